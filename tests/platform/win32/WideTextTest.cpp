/*
 * Checks the passage between the program's UTF-8 text and the wide text Windows takes. SystemPath
 * is tried from three sides: paths it must turn into the long form, device names and malformed
 * text it must refuse, and a path with a NUL inside, which gets a different error from the
 * refusals. Widen and Narrow are then run as a round trip, and DisplayPath is shown to take the
 * long form's prefix off again.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/WideText.h"

namespace fettafile {
namespace {

struct PathCase {
    // Becomes the end of the test's name, so it must be unique in the list and hold no spaces or
    // punctuation.
    const char* name;
    std::string path;
    std::wstring system;
};

class SystemPathTest : public ::testing::TestWithParam<PathCase> {};

// Every path reaches Windows in its \\?\ form, so no 260-character limit
// applies, read the way Windows reads a path typed by a user.
TEST_P(SystemPathTest, GivesTheLongForm) {
    std::wstring system;
    ASSERT_TRUE(SystemPath(GetParam().path, &system).ok());
    EXPECT_EQ(system, GetParam().system);
}

// A share loses its two leading slashes and gets UNC in their place. In the last case CONSOLE
// merely begins with a device's name, COM10 goes one digit past COM1, and LPT is an extension:
// none of these is a match.
INSTANTIATE_TEST_SUITE_P(
    Paths, SystemPathTest,
    ::testing::Values(
        PathCase{"Drive", "C:\\dati\\foto.zip", L"\\\\?\\C:\\dati\\foto.zip"},
        PathCase{"ForwardSlashes", "C:/dati/foto.zip", L"\\\\?\\C:\\dati\\foto.zip"},
        PathCase{"Unc", "\\\\server\\share\\foto.zip", L"\\\\?\\UNC\\server\\share\\foto.zip"},
        PathCase{"UncForwardSlashes", "//server/share/foto.zip",
                 L"\\\\?\\UNC\\server\\share\\foto.zip"},
        PathCase{"AlreadyLong", "\\\\?\\C:\\dati\\foto.zip", L"\\\\?\\C:\\dati\\foto.zip"},
        PathCase{"DotsResolved", "C:\\dati\\sub\\..\\.\\foto.zip", L"\\\\?\\C:\\dati\\foto.zip"},
        PathCase{"TrailingDotAndSpaceDropped", "C:\\dati\\foto.zip. ",
                 L"\\\\?\\C:\\dati\\foto.zip"},
        PathCase{"OutsideTheCodePage", "C:\\dati\\\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.zip",
                 L"\\\\?\\C:\\dati\\\u65E5\u672C \U0001F600.zip"},
        PathCase{"NamesThatOnlyLookLikeDevices", "C:\\CONSOLE\\COM10\\nul_file.LPT",
                 L"\\\\?\\C:\\CONSOLE\\COM10\\nul_file.LPT"}),
    [](const auto& info) { return std::string(info.param.name); });

// A device in a file's or a folder's place is no file: refused before the
// system is asked, with the program's "bad file name" error.
TEST(SystemPathRefusalTest, DevicesAndBadTextAreBadFileNames) {
    for (std::string path :
         {"CON", "nul", "C:\\dati\\NUL", "C:\\dati\\nul.txt", "C:/dati/Com1", "C:\\dati\\lpt9.zip",
          "C:\\dati\\CON .zip", "C:\\aux\\foto.zip", "C:\\dati\\CONOUT$", "\\\\.\\COM1",
          "\\\\.\\PhysicalDrive0", "//./pipe/x", "\\\\?\\C:\\dati\\prn", "", "C:\\dati\\\xFF.zip",
          "C:\\dati\\COM\xC2\xB9"}) {
        // Filled beforehand so that the last check proves a refusal empties the result.
        std::wstring system = L"untouched";
        const Status status = SystemPath(path, &system);
        EXPECT_EQ(status.number(), err::BadFileName) << path;
        EXPECT_EQ(status.description(), "Nome o numero di file non valido") << path;
        EXPECT_EQ(status.fault(), Fault::BadName) << path;
        EXPECT_TRUE(system.empty()) << path;
    }
}

TEST(SystemPathRefusalTest, ANulNamesNoFile) {
    std::wstring system;
    // The length is given because a plain literal would end at the NUL: 16 characters of path, the
    // NUL and 4 more make 21.
    const Status status = SystemPath(std::string("C:\\dati\\foto.zip\0.exe", 21), &system);
    EXPECT_EQ(status.number(), err::FileNotFound);
    EXPECT_EQ(status.fault(), Fault::NotFound);
}

// The characters take one to four bytes in UTF-8. The four-byte one lies past U+FFFF, so in
// Windows' 16-bit wide text it needs a pair of units, which Narrow must join again.
TEST(WideTextTest, RoundTripsEveryPlane) {
    const std::string text = "Citt\xC3\xA0 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \xE2\x82\xAC";
    std::wstring wide;
    ASSERT_TRUE(Widen(text, &wide));
    EXPECT_EQ(wide, L"Citt\u00E0 \u65E5\u672C \U0001F600 \u20AC");
    EXPECT_EQ(Narrow(wide), text);
    // \xC3 announces a second byte that never comes.
    EXPECT_FALSE(Widen("a\xC3", &wide));  // cut inside a character
    EXPECT_EQ(DisplayPath(L"\\\\?\\C:\\dati\\a.zip"), "C:\\dati\\a.zip");
    EXPECT_EQ(DisplayPath(L"\\\\?\\UNC\\server\\share\\a.zip"), "\\\\server\\share\\a.zip");
}

}  // namespace
}  // namespace fettafile
