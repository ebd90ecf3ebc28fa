// The hashing that runs beside the copy: what it hashes, in what order, and
// that a ring smaller than the bytes handed over neither loses nor mixes any.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/HashLanes.h"
#include "platform/Sha256.h"
#include "platform/Sha256Pair.h"

namespace fettafile::testing {
namespace {

std::string Bytes(std::size_t n, unsigned seed) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xff);
    return bytes;
}

std::string Hex(const std::string& bytes) {
    Sha256 hash;
    hash.Update(bytes);
    return Sha256::Hex(hash.Finish());
}

// Hands `data` to the lanes in runs of the ring's buffer size, each run to
// the lanes in `lanes`.
void HandOver(HashLanes& hashing, const std::string& data, HashLanes::Lanes lanes) {
    for (std::size_t at = 0; at < data.size(); at += hashing.BufferBytes()) {
        const std::size_t n = std::min(hashing.BufferBytes(), data.size() - at);
        char* buffer = hashing.Take();
        std::memcpy(buffer, data.data() + at, n);
        hashing.Hand(buffer, n, lanes);
        // The caller may still read what it handed over, as the copy writes it.
        EXPECT_EQ(std::memcmp(buffer, data.data() + at, n), 0);
        hashing.Drop(buffer);
    }
}

// Two lanes as the split uses them: one digest for each part (a header and
// the bytes after it), one for the whole; the ring holds far fewer bytes than
// are handed over, so the caller waits for the lanes again and again.
// Each test runs with lanes 0 and 1 on threads of their own, and paired on
// one thread (where the processor hashes two digests at once).
class HashLanesTest : public ::testing::TestWithParam<bool> {};

TEST_P(HashLanesTest, EachLaneHashesWhatItWasGivenInOrder) {
    for (int buffers : {1, 2, 4}) {
        SCOPED_TRACE(buffers);
        HashLanes hashing(2, buffers, 4096, GetParam());
        std::vector<std::string> expectedParts;
        std::string whole;
        for (int part = 0; part < 5; ++part) {
            const std::string header = "head" + std::to_string(part);
            const std::string bytes =
                Bytes(static_cast<std::size_t>(part * 10000 + 1), static_cast<unsigned>(part));
            hashing.Add(0, header);
            HandOver(hashing, bytes, HashLanes::Lane(0) | HashLanes::Lane(1));
            hashing.Cut(0);
            expectedParts.push_back(Hex(header + bytes));
            whole += bytes;
        }
        // A lane with nothing handed over since its last cut: the empty digest.
        hashing.Cut(0);
        expectedParts.push_back(Hex(""));
        hashing.Cut(1);
        EXPECT_EQ(hashing.Digests(0, true), expectedParts);
        // From a given digest on, as a caller that compares them as they come.
        EXPECT_EQ(hashing.Digests(0, false, 4),
                  (std::vector<std::string>{expectedParts[4], expectedParts[5]}));
        EXPECT_TRUE(hashing.Digests(0, false, 6).empty());
        EXPECT_EQ(hashing.Digests(1, true), std::vector<std::string>{Hex(whole)});
    }
}

// Bytes handed to one lane only are not hashed by the other.
TEST_P(HashLanesTest, ALaneHashesOnlyWhatIsHandedToIt) {
    HashLanes hashing(2, 2, 8, GetParam());
    HandOver(hashing, "alpha", HashLanes::Lane(0));
    HandOver(hashing, "beta", HashLanes::Lane(1));
    HandOver(hashing, "!", HashLanes::Lane(0) | HashLanes::Lane(1));
    hashing.Cut(0);
    hashing.Cut(1);
    EXPECT_EQ(hashing.Digests(0, true), std::vector<std::string>{Hex("alpha!")});
    EXPECT_EQ(hashing.Digests(1, true), std::vector<std::string>{Hex("beta!")});
}

// A split or join that stops or fails leaves bytes unhashed: the lanes end
// without waiting for more (a hang fails the test by its time limit, a race
// under the thread sanitizer).
TEST_P(HashLanesTest, EndsWithBytesStillToHash) {
    const std::string big = Bytes(8 << 20, 3);
    {
        HashLanes hashing(2, 3, 1 << 20, GetParam());
        HandOver(hashing, big, HashLanes::Lane(0) | HashLanes::Lane(1));
        hashing.Add(0, "x");
    }
    { HashLanes idle(1, 1, 16); }
}

// Paired where the processor can hash two digests at once, and only then.
TEST_P(HashLanesTest, PairsOnlyWhereItPays) {
    HashLanes hashing(2, 1, 16, GetParam());
    EXPECT_EQ(hashing.Paired(), GetParam() && Sha256Pair().Interleaved());
    HashLanes three(3, 1, 16, GetParam());
    EXPECT_FALSE(three.Paired());
}

INSTANTIATE_TEST_SUITE_P(Threads, HashLanesTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Paired" : "OwnThreads"; });

}  // namespace
}  // namespace fettafile::testing
