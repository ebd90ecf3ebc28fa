#include "platform/Sha256Pair.h"

#include <algorithm>
#include <cstring>

// The SHA instructions, on x86-64 with GCC or Clang (MinGW's g++ included).
// Only the functions that use them are compiled for them (the target
// attribute), and only called once cpuid has said the processor has them:
// the rest of the program keeps the baseline instruction set.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define FETTAFILE_SHA_INSTRUCTIONS 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define FETTAFILE_SHA_INSTRUCTIONS 0
#endif

namespace fettafile {
namespace {

constexpr std::size_t kBlock = 64;

constexpr std::array<std::uint32_t, 8> kInitialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

#if FETTAFILE_SHA_INSTRUCTIONS

alignas(16) constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// SHA (leaf 7, EBX bit 29), SSSE3 and SSE4.1 (leaf 1, ECX bits 9 and 19).
bool ProcessorHasSha() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0 || (b & (1u << 29)) == 0)
        return false;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0)
        return false;
    return (c & (1u << 9)) != 0 && (c & (1u << 19)) != 0;
}

// Hashes `blocks` 64-byte blocks into each of N states (N is 1 or 2), the
// blocks of state s from data[s] on. With two, each group of four rounds of
// one is followed by the same group of the other: the two chains of
// sha256rnds2, each waiting on its own previous result, overlap.
//
// The states are kept as SHA-256 writes them (a..h); the instructions want
// them as ABEF and CDGH, and the message words byte-swapped to little-endian
// order.
template <int N>
__attribute__((target("sha,ssse3,sse4.1"))) void Compress(std::uint32_t* const* states,
                                                          const unsigned char* const* data,
                                                          std::size_t blocks) {
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i abef[N], cdgh[N];
    for (int s = 0; s < N; ++s) {
        const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(states[s]));
        const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(states[s] + 4));
        const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
        const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
        abef[s] = _mm_alignr_epi8(cdab, efgh, 8);
        cdgh[s] = _mm_blend_epi16(efgh, cdab, 0xF0);
    }
    for (std::size_t block = 0; block < blocks; ++block) {
        __m128i savedAbef[N], savedCdgh[N];
        // The message schedule's last 16 words, four to a vector.
        __m128i words[N][4];
        for (int s = 0; s < N; ++s) {
            savedAbef[s] = abef[s];
            savedCdgh[s] = cdgh[s];
        }
#pragma GCC unroll 16
        for (int group = 0; group < 16; ++group) {
            const __m128i constants =
                _mm_load_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * group));
#pragma GCC unroll 2
            for (int s = 0; s < N; ++s) {
                __m128i w;
                if (group < 4) {
                    const auto* at = data[s] + block * kBlock + 16 * group;
                    w = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                                         byteSwap);
                } else {
                    // W[t] from W[t-16], W[t-15], W[t-7] and W[t-2].
                    const __m128i w16 = words[s][group & 3];
                    const __m128i w12 = words[s][(group + 1) & 3];
                    const __m128i w8 = words[s][(group + 2) & 3];
                    const __m128i w4 = words[s][(group + 3) & 3];
                    w = _mm_sha256msg2_epu32(
                        _mm_add_epi32(_mm_sha256msg1_epu32(w16, w12), _mm_alignr_epi8(w4, w8, 4)),
                        w4);
                }
                words[s][group & 3] = w;
                const __m128i message = _mm_add_epi32(w, constants);
                cdgh[s] = _mm_sha256rnds2_epu32(cdgh[s], abef[s], message);
                abef[s] = _mm_sha256rnds2_epu32(abef[s], cdgh[s], _mm_shuffle_epi32(message, 0x0E));
            }
        }
        for (int s = 0; s < N; ++s) {
            abef[s] = _mm_add_epi32(abef[s], savedAbef[s]);
            cdgh[s] = _mm_add_epi32(cdgh[s], savedCdgh[s]);
        }
    }
    for (int s = 0; s < N; ++s) {
        const __m128i feba = _mm_shuffle_epi32(abef[s], 0x1B);
        const __m128i dchg = _mm_shuffle_epi32(cdgh[s], 0xB1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(states[s]), _mm_blend_epi16(feba, dchg, 0xF0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(states[s] + 4), _mm_alignr_epi8(dchg, feba, 8));
    }
}

void CompressOne(std::uint32_t* state, const unsigned char* data, std::size_t blocks) {
    if (blocks > 0)
        Compress<1>(&state, &data, blocks);
}

void CompressTwo(std::uint32_t* state0, const unsigned char* data0, std::uint32_t* state1,
                 const unsigned char* data1, std::size_t blocks) {
    if (blocks == 0)
        return;
    std::uint32_t* const states[2] = {state0, state1};
    const unsigned char* const data[2] = {data0, data1};
    Compress<2>(states, data, blocks);
}

#else

bool ProcessorHasSha() {
    return false;
}
// Never called: without the SHA instructions both digests are the system
// library's.
void CompressOne(std::uint32_t*, const unsigned char*, std::size_t) {}
void CompressTwo(std::uint32_t*, const unsigned char*, std::uint32_t*, const unsigned char*,
                 std::size_t) {}

#endif

bool UseShaInstructions() {
    static const bool has = ProcessorHasSha();
    return has;
}

}  // namespace

Sha256Pair::Sha256Pair() : Sha256Pair(Engine::kBest) {}

Sha256Pair::Sha256Pair(Engine engine) {
    for (Stream& stream : streams_)
        Start(stream);
    if (engine == Engine::kSystemLibrary || !UseShaInstructions()) {
        system_[0].emplace();
        system_[1].emplace();
    }
}

void Sha256Pair::Start(Stream& stream) {
    stream.state = kInitialState;
    stream.tailLength = 0;
    stream.length = 0;
}

std::size_t Sha256Pair::FillTail(Stream& stream, const unsigned char* data, std::size_t length) {
    if (stream.tailLength == 0 || length == 0)
        return 0;
    const std::size_t taken = std::min(length, kBlock - stream.tailLength);
    std::memcpy(stream.tail.data() + stream.tailLength, data, taken);
    stream.tailLength += taken;
    if (stream.tailLength == kBlock) {
        CompressOne(stream.state.data(), stream.tail.data(), 1);
        stream.tailLength = 0;
    }
    return taken;
}

void Sha256Pair::KeepTail(Stream& stream, const unsigned char* data, std::size_t length) {
    if (length > 0)
        std::memcpy(stream.tail.data() + stream.tailLength, data, length);
    stream.tailLength += length;
}

void Sha256Pair::Update(int digest, const void* data, std::size_t length) {
    if (system_[digest]) {
        system_[digest]->Update(data, length);
        return;
    }
    Stream& stream = streams_[digest];
    const auto* bytes = static_cast<const unsigned char*>(data);
    stream.length += length;
    const std::size_t taken = FillTail(stream, bytes, length);
    bytes += taken;
    length -= taken;
    const std::size_t blocks = length / kBlock;
    CompressOne(stream.state.data(), bytes, blocks);
    KeepTail(stream, bytes + blocks * kBlock, length - blocks * kBlock);
}

void Sha256Pair::UpdateBoth(const void* data, std::size_t length) {
    if (system_[0]) {
        system_[0]->Update(data, length);
        system_[1]->Update(data, length);
        return;
    }
    // Each digest first completes its own unfinished block; after that their
    // blocks start at their own offsets in data, and as many as both have go
    // through two at a time.
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t start[2];
    std::size_t blocks[2];
    for (int s = 0; s < 2; ++s) {
        streams_[s].length += length;
        start[s] = FillTail(streams_[s], bytes, length);
        blocks[s] = (length - start[s]) / kBlock;
    }
    const std::size_t paired = std::min(blocks[0], blocks[1]);
    CompressTwo(streams_[0].state.data(), bytes + start[0], streams_[1].state.data(),
                bytes + start[1], paired);
    for (int s = 0; s < 2; ++s) {
        const std::size_t done = start[s] + paired * kBlock;
        CompressOne(streams_[s].state.data(), bytes + done, blocks[s] - paired);
        const std::size_t end = start[s] + blocks[s] * kBlock;
        KeepTail(streams_[s], bytes + end, length - end);
    }
}

Sha256::Digest Sha256Pair::Finish(int digest) {
    if (system_[digest])
        return system_[digest]->Finish();
    // The tail, a 1 bit, zeros up to 8 bytes short of a block's end (in this
    // block or the next), then the message's length in bits, big-endian.
    Stream& stream = streams_[digest];
    unsigned char last[2 * kBlock] = {};
    std::memcpy(last, stream.tail.data(), stream.tailLength);
    last[stream.tailLength] = 0x80;
    const std::size_t size = stream.tailLength + 1 + 8 <= kBlock ? kBlock : 2 * kBlock;
    const std::uint64_t bits = stream.length * 8;
    for (int i = 0; i < 8; ++i)
        last[size - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    CompressOne(stream.state.data(), last, size / kBlock);

    Sha256::Digest result;
    for (std::size_t i = 0; i < stream.state.size(); ++i) {
        for (int j = 0; j < 4; ++j)
            result[4 * i + j] = static_cast<unsigned char>(stream.state[i] >> (24 - 8 * j));
    }
    Start(stream);
    return result;
}

}  // namespace fettafile
