#include "platform/Sha256Pair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/support/TempDir.h"

namespace fettafile {
namespace {

using testing::PatternBytes;

std::string Hex(const Sha256::Digest& digest) {
    return Sha256::Hex(digest);
}

// The one-stream hash of the system library, for comparison.
std::string Reference(const std::string& bytes) {
    Sha256 sha;
    sha.Update(bytes);
    return Hex(sha.Finish());
}

const std::string kEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Every case runs on both ways of hashing: the SHA instructions (where the
// processor has them) and the system library.
class Sha256PairTest : public ::testing::TestWithParam<Sha256Pair::Engine> {
protected:
    Sha256Pair pair{GetParam()};
};

TEST_P(Sha256PairTest, KnownAnswers) {
    struct Known {
        std::string text;
        std::string hex;
    };
    const Known known[] = {
        {"", kEmpty},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits in the block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const Known& k : known) {
        SCOPED_TRACE(k.text);
        pair.UpdateBoth(k.text.data(), k.text.size());
        EXPECT_EQ(Hex(pair.Finish(0)), k.hex);
        EXPECT_EQ(Hex(pair.Finish(1)), k.hex);
        // Digest 1 alone: digest 0 stays empty.
        pair.Update(1, k.text.data(), k.text.size());
        EXPECT_EQ(Hex(pair.Finish(0)), kEmpty);
        EXPECT_EQ(Hex(pair.Finish(1)), k.hex);
    }
}

// Bytes for one digest only, then the same bytes for both: each digest at
// its own place in its block, around the ends of blocks and of the padding.
TEST_P(Sha256PairTest, PrefixesThenCommonBytes) {
    const std::size_t prefixes[] = {0, 1, 16, 55, 56, 63, 64, 65, 100};
    const std::size_t lengths[] = {0,   1,   15,  16,  48,   55,   56,  57,  63,
                                   64,  65,  119, 120, 127,  128,  129, 191, 192,
                                   193, 256, 320, 999, 1000, 4096, 4097};
    const std::string all = PatternBytes(4097, 7);
    for (std::size_t prefix0 : prefixes) {
        for (std::size_t prefix1 : {std::size_t{0}, std::size_t{16}, prefix0 + 3}) {
            for (std::size_t length : lengths) {
                SCOPED_TRACE("prefix0 " + std::to_string(prefix0) + ", prefix1 " +
                             std::to_string(prefix1) + ", length " + std::to_string(length));
                const std::string head0 = PatternBytes(prefix0, 8);
                const std::string head1 = PatternBytes(prefix1, 9);
                const std::string common = all.substr(0, length);
                pair.Update(0, head0.data(), head0.size());
                pair.Update(1, head1.data(), head1.size());
                pair.UpdateBoth(common.data(), common.size());
                EXPECT_EQ(Hex(pair.Finish(0)), Reference(head0 + common));
                EXPECT_EQ(Hex(pair.Finish(1)), Reference(head1 + common));
            }
        }
    }
}

// As a split hashes a part and the whole file: digest 0 has a 16-byte
// header first, then both take the file's bytes in uneven pieces.
TEST_P(Sha256PairTest, LongDataInUnevenPieces) {
    const std::size_t pieces[] = {1, 63, 64, 1000, (1 << 20) + 5, 7, 65, 128, 3, 0, 4096, 191};
    std::size_t total = 0;
    for (std::size_t piece : pieces)
        total += piece;
    const std::string data = PatternBytes(total, 11);
    const std::string header = PatternBytes(16, 12);

    pair.Update(0, header.data(), header.size());
    std::size_t at = 0;
    for (std::size_t piece : pieces) {
        pair.UpdateBoth(data.data() + at, piece);
        at += piece;
    }
    EXPECT_EQ(Hex(pair.Finish(0)), Reference(header + data));
    EXPECT_EQ(Hex(pair.Finish(1)), Reference(data));
}

// Digest 0 ends at each part's end and starts over on the next part's
// header, while digest 1 goes on over the whole file.
TEST_P(Sha256PairTest, OneDigestEndsWhileTheOtherGoesOn) {
    const std::size_t parts[] = {1000, 64, (1 << 18) + 3, 0, 77, 130, 5000};
    std::size_t total = 0;
    for (std::size_t part : parts)
        total += part;
    const std::string data = PatternBytes(total, 21);

    std::size_t at = 0;
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        SCOPED_TRACE("part " + std::to_string(i));
        const std::string header = PatternBytes(16, 100 + static_cast<std::uint32_t>(i));
        pair.Update(0, header.data(), header.size());
        // In two pieces, the first ending mid-block.
        const std::size_t first = std::min<std::size_t>(parts[i], 37);
        pair.UpdateBoth(data.data() + at, first);
        pair.UpdateBoth(data.data() + at + first, parts[i] - first);
        EXPECT_EQ(Hex(pair.Finish(0)), Reference(header + data.substr(at, parts[i])));
        at += parts[i];
    }
    EXPECT_EQ(Hex(pair.Finish(1)), Reference(data));
}

TEST_P(Sha256PairTest, FinishStartsOverEmpty) {
    const std::string data = PatternBytes(200, 31);
    pair.UpdateBoth(data.data(), data.size());
    pair.Update(0, data.data(), 5);
    EXPECT_EQ(Hex(pair.Finish(0)), Reference(data + data.substr(0, 5)));
    EXPECT_EQ(Hex(pair.Finish(0)), kEmpty);
    EXPECT_EQ(Hex(pair.Finish(1)), Reference(data));
    EXPECT_EQ(Hex(pair.Finish(1)), kEmpty);
    // And hashes again from the start afterwards.
    pair.UpdateBoth(data.data(), 100);
    EXPECT_EQ(Hex(pair.Finish(0)), Reference(data.substr(0, 100)));
    EXPECT_EQ(Hex(pair.Finish(1)), Reference(data.substr(0, 100)));
}

INSTANTIATE_TEST_SUITE_P(Engines, Sha256PairTest,
                         ::testing::Values(Sha256Pair::Engine::kBest,
                                           Sha256Pair::Engine::kSystemLibrary),
                         [](const ::testing::TestParamInfo<Sha256Pair::Engine>& info) {
                             return info.param == Sha256Pair::Engine::kBest ? "Best"
                                                                            : "SystemLibrary";
                         });

#if defined(__linux__)
// What the kernel says of the processor: the SHA instructions, SSSE3 and
// SSE4.1.
bool CpuinfoHasSha() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) != 0)
            continue;
        std::istringstream words(line.substr(line.find(':') + 1));
        bool sha = false, ssse3 = false, sse41 = false;
        for (std::string flag; words >> flag;) {
            sha |= flag == "sha_ni";
            ssse3 |= flag == "ssse3";
            sse41 |= flag == "sse4_1";
        }
        return sha && ssse3 && sse41;
    }
    return false;
}
#endif

// The Best cases above hash with the SHA instructions wherever the processor
// has them, and the SystemLibrary cases never do.
TEST(Sha256PairEngineTest, ShaInstructionsWhereTheProcessorHasThem) {
    EXPECT_FALSE(Sha256Pair(Sha256Pair::Engine::kSystemLibrary).Interleaved());
#if defined(__linux__) && defined(__x86_64__)
    EXPECT_EQ(Sha256Pair().Interleaved(), CpuinfoHasSha());
#elif !defined(__x86_64__)
    EXPECT_FALSE(Sha256Pair().Interleaved());
#endif
}

}  // namespace
}  // namespace fettafile
