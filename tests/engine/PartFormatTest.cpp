#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

#include "engine/PartFormat.h"
#include "tests/support/CLocale.h"
#include "tests/support/CaseName.h"

namespace fettafile {
namespace {

using testing::CaseName;

// --- Number reading --------------------------------------------------------

struct NumberCase {
    std::string text;
    int expected;  // value, unless overflow
    bool overflow = false;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

const NumberCase kNumberCases[] = {
    {"000", 0},
    {"003", 3},
    {"998", 998},
    {"0A1", 0},   // the letter ends the number
    {"   ", 0},   // no number reads as 0
    {"1 2", 12},  // blanks are skipped anywhere
    {"1\t2", 12},
    {"1\n2", 12},
    {"1\r2", 1},  // a carriage return is not skipped
    {"2.5", 2},   // a half goes to the even neighbour
    {"3.5", 4},
    {"0.5", 0},
    {"1.5", 2},
    {".51", 1},
    {"-2.5", -2},
    // The decimal point is a point in every locale, and a comma ends the
    // number even where the comma is the decimal separator.
    {"1,5", 1},
    {"3,5", 3},
    {"2,9", 2},
    {"-01", -1},
    {"+7", 7},
    {"1E2", 100},
    {"1d2", 100},
    {"1E", 1},  // an exponent without digits is ignored
    {"&HF", 15},
    {"&hff", 255},
    {"&O17", 15},
    {"&O8", 0},
    {"&", 0},
    {"&X1", 0},
    {"--1", 0},
    {"", 0},
    {"32767", 32767},
    {"-32768", -32768},
    // Values past 16 bits are errors.
    {"32768", 0, true},
    {"32767.5", 0, true},
    {"-32769", 0, true},
    {"1E9", 0, true},
    {"9E999", 0, true},
    {"&HFFFFF", 0, true},
    // Beyond a double's range both ways.
    {"1E-999", 0},
    {"-9E999", 0, true},
};

// Every case under the locale of the test run and under the Italian one,
// set in the C library the way QApplication sets it.
class ReadNumberTest : public ::testing::TestWithParam<std::tuple<const char*, NumberCase>> {};

TEST_P(ReadNumberTest, ReadsLikeTheHeaderFieldsInEveryLocale) {
    const auto& [locale, c] = GetParam();
    testing::ScopedCLocale scoped(locale);
    ASSERT_TRUE(scoped.ok()) << "locale " << locale << " missing: run scripts/install-deps";
    std::int16_t value = 12345;
    Status status = ReadNumber(c.text, &value);
    if (c.overflow) {
        EXPECT_EQ(status.number(), err::Overflow);
        EXPECT_EQ(status.description(), "Overflow");
    } else {
        ASSERT_TRUE(status.ok()) << status.description();
        EXPECT_EQ(value, c.expected) << '"' << c.text << '"';
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, ReadNumberTest,
                         ::testing::Combine(::testing::Values(testing::kRunLocale,
                                                              testing::kItalianLocale),
                                            ::testing::ValuesIn(kNumberCases)),
                         [](const auto& info) {
                             const std::string locale = std::get<0>(info.param);
                             return CaseName(info.index, (locale.empty() ? "run" : locale) + " " +
                                                             std::get<1>(info.param).text);
                         });

// --- Header --------------------------------------------------------------

TEST(PartHeaderTest, WritesTheSixteenCharacters) {
    EXPECT_EQ(PartHeader::Make(2, 5, "zip").Bytes(), "SPLITIT002005zip");
    EXPECT_EQ(PartHeader::Make(0, 2, "zip").Bytes(), "SPLITIT000002zip");
    // Four digits make the text longer than 16 characters: it is cut.
    EXPECT_EQ(PartHeader::Make(1234, 1500, "zip").Bytes(), "SPLITIT12341500z");
    // A short tail is padded with spaces.
    EXPECT_EQ(PartHeader::Make(1, 3, "a").Bytes(), "SPLITIT001003a  ");
}

struct HeaderCase {
    std::string bytes;
    bool magic;
    int index;
    int count;
    std::string tail;
};

class PartHeaderReadTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(PartHeaderReadTest, ReadsTheFields) {
    const HeaderCase& c = GetParam();
    PartHeader header = PartHeader::FromBytes(c.bytes);
    EXPECT_EQ(header.Bytes().size(), 16u);
    EXPECT_EQ(header.HasMagic(), c.magic);
    std::int16_t index = -1, count = -1;
    ASSERT_TRUE(header.Index(&index).ok());
    ASSERT_TRUE(header.Count(&count).ok());
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(header.TailBytes(), c.tail);
}

INSTANTIATE_TEST_SUITE_P(Headers, PartHeaderReadTest,
                         ::testing::Values(HeaderCase{"SPLITIT000003zip", true, 0, 3, "zip"},
                                           HeaderCase{"SPLITIT0A1003zip", true, 0, 3, "zip"},
                                           HeaderCase{"SPLITIT   003zip", true, 0, 3, "zip"},
                                           HeaderCase{"SPLITIT1 2003zip", true, 12, 3, "zip"},
                                           HeaderCase{"SPLITIT2.53.5zip", true, 2, 4, "zip"},
                                           // Longer content: only the first 16 bytes count.
                                           HeaderCase{"SPLITIT001002zipPAYLOAD", true, 1, 2, "zip"},
                                           // Short files are padded with spaces.
                                           HeaderCase{"SPLITIT", true, 0, 0, "   "},
                                           HeaderCase{"SPLITIT01", true, 1, 0, "   "},
                                           HeaderCase{"", false, 0, 0, "   "},
                                           // The magic is compared case for case.
                                           HeaderCase{"splitit000003zip", false, 0, 3, "zip"},
                                           HeaderCase{"SPLITIX000003zip", false, 0, 3, "zip"}),
                         [](const auto& info) { return CaseName(info.index, info.param.bytes); });

TEST(PartHeaderTest, CountPastSixteenBitsIsAnError) {
    PartHeader header = PartHeader::FromBytes("SPLITIT0001E9zip");
    std::int16_t count = 0;
    EXPECT_EQ(header.Count(&count).number(), err::Overflow);
}

TEST(FormatIndexTest, PadsToThreeDigitsAtLeast) {
    EXPECT_EQ(FormatIndex(0), "000");
    EXPECT_EQ(FormatIndex(7), "007");
    EXPECT_EQ(FormatIndex(998), "998");
    EXPECT_EQ(FormatIndex(1234), "1234");
}

// --- Naming ----------------------------------------------------------------

struct NamingCase {
    std::string path;
    std::optional<std::string> stem;  // nullopt: the path is too short
    std::string tailBytes;            // what the headers store
};

class NamingTest : public ::testing::TestWithParam<NamingCase> {};

TEST_P(NamingTest, SwapsTheLastThreeCharacters) {
    const NamingCase& c = GetParam();
    EXPECT_EQ(Stem(c.path), c.stem);
    if (!c.stem)
        return;
    TailResult tail = TailOf(c.path);
    ASSERT_TRUE(tail.refusal.empty()) << tail.refusal;
    EXPECT_EQ(tail.bytes, c.tailBytes);
    // The first part's path and the joined path lead back to the file.
    EXPECT_EQ(PartPath(*c.stem, 0), *c.stem + "000");
    JoinedPathResult joined = JoinedPath(*c.stem, tail.bytes);
    ASSERT_TRUE(joined.refusal.empty()) << joined.refusal;
    EXPECT_EQ(joined.path, c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NamingTest,
    ::testing::Values(NamingCase{"/dati/foto.zip", "/dati/foto.", "zip"},
                      NamingCase{"/dati/relazione.html", "/dati/relazione.h", "tml"},
                      NamingCase{"/dati/LEGGIMI", "/dati/LEGG", "IMI"},
                      NamingCase{"abc", "", "abc"},
                      // Accented letters are one character and one byte in the header.
                      NamingCase{"/dati/caffè", "/dati/ca", "ff\xE8"},
                      NamingCase{"/dati/perché.più", "/dati/perché.", "pi\xF9"},
                      NamingCase{"ab", std::nullopt, ""}, NamingCase{"", std::nullopt, ""}),
    [](const auto& info) { return CaseName(info.index, info.param.path); });

TEST(NamingTest, PartPathsCountFromTheStem) {
    EXPECT_EQ(PartPath("/dati/foto.", 1), "/dati/foto.001");
    EXPECT_EQ(PartPath("/dati/foto.", 1000), "/dati/foto.1000");
}

TEST(NamingTest, RefusesATailTheCodePageCannotHold) {
    TailResult tail = TailOf("/dati/file.日本語");
    EXPECT_TRUE(tail.bytes.empty());
    EXPECT_NE(tail.refusal.find("Rinomina"), std::string::npos);
}

struct BadTail {
    std::string bytes;
};

class JoinedPathRefusalTest : public ::testing::TestWithParam<BadTail> {};

// A tail comes from a file the user was given: it must not lead the output
// elsewhere or make an unusable name.
TEST_P(JoinedPathRefusalTest, RefusesTailsThatAreNoName) {
    JoinedPathResult joined = JoinedPath("/dati/foto.", GetParam().bytes);
    EXPECT_TRUE(joined.path.empty());
    EXPECT_FALSE(joined.refusal.empty());
}

INSTANTIATE_TEST_SUITE_P(Tails, JoinedPathRefusalTest,
                         ::testing::Values(BadTail{"a/b"}, BadTail{"../"}, BadTail{"a\\b"},
                                           BadTail{std::string("a\0b", 3)}, BadTail{"a\nb"},
                                           BadTail{"\x1b[m"},
                                           BadTail{"a\x7f"
                                                   "b"},
                                           BadTail{"a\x81z"}),
                         [](const auto& info) {
                             return CaseName(info.index, info.param.bytes);
                         });  // undefined in the code page

}  // namespace
}  // namespace fettafile
