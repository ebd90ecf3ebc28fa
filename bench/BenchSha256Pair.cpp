// The two SHA-256 digests of a split, a part's and the whole file's, made
// three ways on one thread: two passes of the system library (two Sha256
// objects), Sha256Pair with the SHA instructions (both digests' rounds
// interleaved in one pass), and Sha256Pair on the system library.
//
//   fettafile_bench_sha256pair [MIB]
//
// Hashes MIB mebibytes (512 by default) in 1 MiB pieces, from a 64 MiB
// buffer of random bytes gone over again as needed; digest 0 takes a 16-byte
// header first, as a part does. Each way runs three times, the best kept;
// the ratio is the pair's time over that of the two passes. Exits 1 when the
// ways' digests differ.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/Sha256.h"
#include "platform/Sha256Pair.h"

namespace {

using fettafile::Sha256;
using fettafile::Sha256Pair;

constexpr std::size_t kPiece = std::size_t{1} << 20;
constexpr std::size_t kBuffer = 64 * kPiece;

struct Digests {
    std::string part, whole;
    bool operator==(const Digests&) const = default;
};

template <class Hash>
double Best(Hash hash, Digests* digests) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        *digests = hash();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const long mib = argc > 1 ? std::atol(argv[1]) : 512;
    if (mib <= 0) {
        std::fprintf(stderr, "usage: %s [MIB]\n", argv[0]);
        return 2;
    }
    std::vector<unsigned char> buffer(kBuffer);
    std::mt19937_64 random(1);
    for (std::size_t i = 0; i < buffer.size(); i += 8) {
        const auto word = random();
        for (int j = 0; j < 8; ++j)
            buffer[i + j] = static_cast<unsigned char>(word >> (8 * j));
    }
    const unsigned char header[16] = "part header....";
    const auto piece = [&](long i) { return buffer.data() + (i * kPiece) % kBuffer; };

    Digests twoPasses, interleaved, pairOnLibrary;
    const double secondsTwo = Best(
        [&] {
            Sha256 part, whole;
            part.Update(header, sizeof header);
            for (long i = 0; i < mib; ++i) {
                part.Update(piece(i), kPiece);
                whole.Update(piece(i), kPiece);
            }
            return Digests{Sha256::Hex(part.Finish()), Sha256::Hex(whole.Finish())};
        },
        &twoPasses);
    const auto pairWith = [&](Sha256Pair::Engine engine) {
        return [&, engine] {
            Sha256Pair pair(engine);
            pair.Update(0, header, sizeof header);
            for (long i = 0; i < mib; ++i)
                pair.UpdateBoth(piece(i), kPiece);
            return Digests{Sha256::Hex(pair.Finish(0)), Sha256::Hex(pair.Finish(1))};
        };
    };
    const double secondsPair = Best(pairWith(Sha256Pair::Engine::kBest), &interleaved);
    const double secondsLibrary =
        Best(pairWith(Sha256Pair::Engine::kSystemLibrary), &pairOnLibrary);

    const bool sha = Sha256Pair().Interleaved();
    std::printf("%ld MiB in 1 MiB pieces, two SHA-256 digests, one thread\n", mib);
    std::printf("  two passes of the system library   %.3f s  %6.0f MiB/s\n", secondsTwo,
                mib / secondsTwo);
    std::printf("  Sha256Pair, %-23s %.3f s  %6.0f MiB/s\n",
                sha ? "SHA instructions" : "system library (no SHA)", secondsPair,
                mib / secondsPair);
    std::printf("  Sha256Pair, system library         %.3f s  %6.0f MiB/s\n", secondsLibrary,
                mib / secondsLibrary);
    std::printf("  one pass vs two passes: %.2f\n", secondsPair / secondsTwo);
    if (!(interleaved == twoPasses) || !(pairOnLibrary == twoPasses)) {
        std::fprintf(stderr, "the digests differ\n");
        return 1;
    }
    return 0;
}
