/*
 * Checks character counting and slicing on UTF-8 text, conversion to and from Windows-1252, and
 * the wording of byte sizes. The first two groups are plain assertions on literal inputs. The size
 * checks run as a grid of locales and cases: each test switches the C locale for its own length,
 * then compares the formatted text with the expected one.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <tuple>

#include "tests/support/CLocale.h"

namespace fettafile {
namespace {

TEST(TextTest, CountsCharactersNotBytes) {
    EXPECT_EQ(CharacterCount("abc"), 3u);
    EXPECT_EQ(CharacterCount("più"), 3u);
    EXPECT_EQ(CharacterCount("日本語"), 3u);
    EXPECT_EQ(CharacterCount("\xFF\xFE"), 2u);  // stray bytes count one each
    // LastCharacters and DropLastCharacters with the same count cut at the same place: "ca" and
    // "ffè" make up "caffè" again.
    EXPECT_EQ(LastCharacters("caffè", 3), "ffè");
    EXPECT_EQ(DropLastCharacters("caffè", 3), "ca");
    EXPECT_EQ(LastCharacters("ab", 3), "ab");
    EXPECT_EQ(DropLastCharacters("ab", 3), "");
    EXPECT_EQ(FirstCharacters("èèè", 2), "èè");
}

TEST(TextTest, ConvertsTheWesternEuropeanCodePage) {
    // The literal is split because a hex escape takes in all the hex digits after it: \x80a would
    // be one escape, not a byte and an a.
    EXPECT_EQ(ToWindows1252("è€a"), std::optional<std::string>("\xE8\x80"
                                                               "a"));
    EXPECT_EQ(FromWindows1252("\xE8\x80"
                              "a"),
              std::optional<std::string>("è€a"));
    EXPECT_EQ(ToWindows1252("日"), std::nullopt);
    EXPECT_EQ(FromWindows1252("\x81"), std::nullopt);  // no character there
    EXPECT_EQ(ToWindows1252(""), std::optional<std::string>(""));
}

struct SizeCase {
    double bytes;
    SizeStyle style;
    const char* text;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.text;
}

// The sizes in the free-space refusal and on the progress line read the same
// whatever the user's locale: Italian, with a decimal comma and no grouping.
class ReadableSizeTest : public ::testing::TestWithParam<std::tuple<const char*, SizeCase>> {};

TEST_P(ReadableSizeTest, WritesItalianInEveryLocale) {
    const auto& [locale, c] = GetParam();
    testing::ScopedCLocale scoped(locale);
    ASSERT_TRUE(scoped.ok()) << "locale " << locale << " missing: run scripts/install-deps";
    EXPECT_EQ(ReadableSize(c.bytes, c.style), c.text);
}

constexpr SizeStyle kMessage = SizeStyle::Message;
constexpr SizeStyle kProgress = SizeStyle::Progress;

// Two locales by twelve cases give 24 tests. 1048575 is 1023.999 KB and stays in KB as 1024,00,
// since the unit does not move up after rounding. 40000 is 39.0625 units of 1024: two decimals in
// a message, one on the progress line.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ReadableSizeTest,
    ::testing::Combine(
        ::testing::Values(testing::kRunLocale, testing::kItalianLocale),
        ::testing::Values(SizeCase{0, kMessage, "0 byte"}, SizeCase{1023, kMessage, "1023 byte"},
                          SizeCase{1024, kMessage, "1,00 KB"},
                          SizeCase{40000, kMessage, "39,06 KB"},
                          SizeCase{1048575, kMessage, "1024,00 KB"},
                          SizeCase{1048576, kMessage, "1,00 MB"},
                          SizeCase{1234567890123.0, kMessage, "1,12 TB"},
                          SizeCase{static_cast<double>(~std::uint64_t{0}), kMessage, "16,00 EB"},
                          SizeCase{812, kProgress, "812 B"}, SizeCase{40000, kProgress, "39,1 KiB"},
                          SizeCase{1048576, kProgress, "1,0 MiB"},
                          SizeCase{1024.0 * 1024 * 1024 * 1024 * 2048, kProgress, "2048,0 TiB"})));

}  // namespace
}  // namespace fettafile
