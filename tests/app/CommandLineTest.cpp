/*
 * Checks how the window program's command line is read, one table row per test. Each row's
 * arguments go through ParseStartOptions, and the test compares the exit code, the path and the
 * beginning of both output texts. The rows follow one pattern: no exit code means both texts are
 * empty, 0 comes with text for standard output, and 2 with text for standard error. A row with an
 * exit code expects an empty path.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

#include "app/CommandLine.h"

namespace fettafile {
namespace {

// The rows fill these fields by position, so a new field or a changed order affects every row;
// swapping two of the QString fields would still compile.
struct StartCase {
    const char* name;
    QStringList arguments;
    // std::nullopt differs from 0: a row without an exit code fails if the parser asks for a
    // successful exit.
    std::optional<int> exitCode;
    QString path;
    QString outputStart;  // what standard output starts with
    QString errorStart;   // what standard error starts with
    // GoogleTest finds this by argument-dependent lookup and shows the row's name instead of the
    // raw bytes of the struct.
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

class StartOptionsTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartOptionsTest, ReadsTheCommandLine) {
    const StartCase& c = GetParam();
    // The program's own path is put in front, as in argv, so rows list only what follows it. The
    // row "Nothing" checks that this first element is not taken for the file to open.
    const StartOptions options = ParseStartOptions(QStringList{"/usr/bin/fettafile"} + c.arguments);
    EXPECT_EQ(options.exitCode, c.exitCode);
    EXPECT_EQ(options.path.toStdString(), c.path.toStdString());
    // The pairs hold references, not copies; options and the row both outlive the loop.
    const std::pair<const QString&, const QString&> streams[] = {
        {options.standardOutput, c.outputStart}, {options.standardError, c.errorStart}};
    for (const auto& [text, start] : streams) {
        // Every text starts with an empty string, so startsWith would pass whatever was written.
        // An empty expectation therefore demands an empty text, while "Uso: fettafile" accepts
        // anything after those words.
        if (start.isEmpty()) {
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
        } else {
            EXPECT_TRUE(text.startsWith(start)) << text.toStdString();
        }
    }
}

// The last argument names each test after its row, so names must be unique and made of letters and
// digits. Rows with Qt options depend on which of them take a value: after "-qwindowtitle",
// "b.zip" is its value and "/tmp/a.zip" stays the only file, but "-reverse" takes none, so "b.zip"
// after it is a second file and the exit code is 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartOptionsTest,
    ::testing::Values(
        StartCase{"Nothing", {}, std::nullopt, "", "", ""},
        StartCase{"Path", {"/home/anna/foto.zip"}, std::nullopt, "/home/anna/foto.zip", "", ""},
        StartCase{"PathWithSpacesAndAccents",
                  {" /tmp/però file.000"},
                  std::nullopt,
                  " /tmp/però file.000",
                  "",
                  ""},
        StartCase{"PathLikeAnOptionAfterDashes", {"--", "-x.zip"}, std::nullopt, "-x.zip", "", ""},
        StartCase{"Help", {"--help"}, 0, "", "Uso: fettafile [OPZIONE] [FILE]\n", ""},
        StartCase{"ShortHelp", {"-h"}, 0, "", "Uso: fettafile", ""},
        StartCase{"Version", {"--version"}, 0, "", "Fettafile 1.00\n", ""},
        StartCase{"UnknownLongOption",
                  {"--suddividi", "a.zip"},
                  2,
                  "",
                  "",
                  "fettafile: opzione non valida: --suddividi\nUsa «fettafile --help»"},
        StartCase{"UnknownShortOption", {"-x"}, 2, "", "", "fettafile: opzione non valida: -x\n"},
        StartCase{"TwoFiles", {"a.zip", "b.zip"}, 2, "", "", "fettafile: troppi argomenti"},
        // Qt's own options, with one dash or two, are Qt's: their values are
        // no file, and what is left is read as usual.
        StartCase{"QtOptionsBeforeThePath",
                  {"-platform", "xcb", "-style", "Fusion", "-reverse", "/tmp/a.zip"},
                  std::nullopt,
                  "/tmp/a.zip",
                  "",
                  ""},
        StartCase{
            "QtOptionsAfterThePath",
            {"/tmp/a.zip", "--platformtheme", "gtk3",    "-qwindowtitle", "b.zip", "-stylesheet",
             "c.qss",      "-geometry",       "300x200", "-title",        "d.zip", "-display",
             ":1",         "-name",           "e",       "-session",      "f",     "-plugin",
             "g",          "-widgetcount"},
            std::nullopt,
            "/tmp/a.zip",
            "",
            ""},
        StartCase{"QtOptionsWithTheirValueAttached",
                  {"--style=Fusion", "-stylesheet=a.qss", "-qmljsdebugger=port:1", "b.zip"},
                  std::nullopt,
                  "b.zip",
                  "",
                  ""},
        StartCase{"QtOptionsAndNoPath", {"-platform", "offscreen"}, std::nullopt, "", "", ""},
        StartCase{"QtOptionsAndHelp",
                  {"-platform", "offscreen", "-reverse", "--help"},
                  0,
                  "",
                  "Uso: fettafile [OPZIONE] [FILE]\n",
                  ""},
        StartCase{"QtOptionsAndAnUnknownOne",
                  {"-style", "Fusion", "--suddividi"},
                  2,
                  "",
                  "",
                  "fettafile: opzione non valida: --suddividi\n"},
        StartCase{"QtOptionsAndTwoFiles",
                  {"a.zip", "-reverse", "b.zip"},
                  2,
                  "",
                  "",
                  "fettafile: troppi argomenti"},
        // After "--" every argument is a file.
        StartCase{"QtOptionNameAfterDashes", {"--", "-reverse"}, std::nullopt, "-reverse", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fettafile
