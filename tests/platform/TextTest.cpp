#include <gtest/gtest.h>

#include "platform/Text.h"

namespace fettafile {
namespace {

TEST(TextTest, CountsCharactersNotBytes) {
    EXPECT_EQ(CharacterCount("abc"), 3u);
    EXPECT_EQ(CharacterCount("più"), 3u);
    EXPECT_EQ(CharacterCount("日本語"), 3u);
    EXPECT_EQ(CharacterCount("\xFF\xFE"), 2u);  // stray bytes count one each
    EXPECT_EQ(LastCharacters("caffè", 3), "ffè");
    EXPECT_EQ(DropLastCharacters("caffè", 3), "ca");
    EXPECT_EQ(LastCharacters("ab", 3), "ab");
    EXPECT_EQ(DropLastCharacters("ab", 3), "");
    EXPECT_EQ(FirstCharacters("èèè", 2), "èè");
}

TEST(TextTest, ConvertsTheWesternEuropeanCodePage) {
    EXPECT_EQ(ToWindows1252("è€a"), std::optional<std::string>("\xE8\x80"
                                                               "a"));
    EXPECT_EQ(FromWindows1252("\xE8\x80"
                              "a"),
              std::optional<std::string>("è€a"));
    EXPECT_EQ(ToWindows1252("日"), std::nullopt);
    EXPECT_EQ(FromWindows1252("\x81"), std::nullopt);  // no character there
    EXPECT_EQ(ToWindows1252(""), std::optional<std::string>(""));
}

}  // namespace
}  // namespace fettafile
