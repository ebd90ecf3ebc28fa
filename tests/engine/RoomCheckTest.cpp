/*
 * Checks the text ReadableSize gives for byte counts around the unit boundaries, running each
 * count once under each of two locales and expecting the same string both times.
 */
#include "engine/RoomCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

#include "tests/support/CLocale.h"

namespace fettafile::engine {
namespace {

struct SizeCase {
    std::uint64_t bytes;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in SizeCase's namespace;
// without it a failure would dump the struct's raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.bytes;
}

// The sizes in the free-space refusal read the same whatever the user's
// locale: Italian, with a decimal comma and no grouping.
class ReadableSizeTest : public ::testing::TestWithParam<std::tuple<const char*, SizeCase>> {};

TEST_P(ReadableSizeTest, WritesItalianInEveryLocale) {
    const auto& [locale, c] = GetParam();
    testing::ScopedCLocale scoped(locale);
    ASSERT_TRUE(scoped.ok()) << "locale " << locale << " missing: run scripts/install-deps";
    EXPECT_EQ(ReadableSize(c.bytes), c.text);
}

// Units step by 1024 and are chosen before rounding: 1048575 is one byte short of 1 MB, so it
// stays in KB and 1023.999 rounds to 1024,00.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ReadableSizeTest,
    ::testing::Combine(::testing::Values(testing::kRunLocale, testing::kItalianLocale),
                       ::testing::Values(SizeCase{0, "0 byte"}, SizeCase{1023, "1023 byte"},
                                         SizeCase{1024, "1,00 KB"}, SizeCase{40000, "39,06 KB"},
                                         SizeCase{1048575, "1024,00 KB"},
                                         SizeCase{1048576, "1,00 MB"},
                                         SizeCase{std::uint64_t{1234567890123}, "1,12 TB"},
                                         SizeCase{~std::uint64_t{0}, "16,00 EB"})));

}  // namespace
}  // namespace fettafile::engine
