#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/Sha256.h"

namespace fettafile {

// Two SHA-256 digests, numbered 0 and 1, made in one pass where they take the
// same bytes: a split's digest of the part being written and its digest of
// the whole file. One chain of the processor's SHA rounds spends much of its
// time waiting on its own previous round, and a second chain, of the other
// digest, run beside it fills much of that wait: on an AMD EPYC the two
// digests take about 0.7 of the time of two passes of the system library
// (bench/BenchSha256Pair.cpp).
//
// Where the processor has no SHA instructions (or with kSystemLibrary) the
// two digests come from two Sha256 objects, the system's own library.
class Sha256Pair {
public:
    enum class Engine {
        kBest,           // the SHA instructions where the processor has them
        kSystemLibrary,  // always two Sha256 objects
    };

    Sha256Pair();
    explicit Sha256Pair(Engine engine);

    // Bytes for one digest only (for example a part's 16-byte header for
    // digest 0). Here and in Finish, digest is 0 or 1.
    void Update(int digest, const void* data, std::size_t length);
    // The same bytes for both digests: hashed in one pass, both digests'
    // rounds interleaved, where the processor has the SHA instructions.
    void UpdateBoth(const void* data, std::size_t length);
    // Ends one digest (and starts it over, empty); the other goes on.
    Sha256::Digest Finish(int digest);

    // Whether this pair hashes with the SHA instructions, two digests at once.
    bool Interleaved() const { return !system_[0].has_value(); }

private:
    // One digest made with the SHA instructions: its state, the bytes of its
    // last block still short of 64, and how many bytes it has taken.
    struct Stream {
        std::array<std::uint32_t, 8> state;
        std::array<unsigned char, 64> tail;
        std::size_t tailLength;
        std::uint64_t length;
    };

    static void Start(Stream& stream);
    // Tops up the stream's unfinished block from data and hashes it once
    // full; returns how many bytes it took.
    static std::size_t FillTail(Stream& stream, const unsigned char* data, std::size_t length);
    static void KeepTail(Stream& stream, const unsigned char* data, std::size_t length);

    std::array<Stream, 2> streams_;
    std::array<std::optional<Sha256>, 2> system_;  // set when not Interleaved()
};

}  // namespace fettafile
