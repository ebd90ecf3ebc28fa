/*
 * Checks the text handling around an open-file dialog: replacing text within a 16-bit position
 * limit, filling the dialog's request record, and reading the chosen path back out of a NUL-filled
 * buffer. The browsing tests share a fixture with a scripted dialog and a recording user
 * interface. Where the dialog's answer matters, a test scripts it first, then calls Browse, then
 * looks at the returned text, the recorded requests and the boxes shown. Lengths and positions are
 * expected in characters while the strings hold bytes, so accented letters appear wherever the two
 * counts would differ.
 */
#include "ui/Modulo1.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/RecordingUserInterface.h"
#include "tests/support/ScriptedOpenFileDialog.h"

namespace fettafile {
namespace {

using testing::Box;
using testing::RecordingUiServices;
using testing::ScriptedOpenFileDialog;
using namespace std::string_literals;

// Label and pattern alternate, and each item ends with a bar, the last one included. The request
// record is expected to hold the same text with a NUL in place of each bar.
const std::string kProgramFilter = "File da suddividere *.*|*.*|File da ricomporre *.000|*.000|";

// --- ReplaceAll ------------------------------------------------------------

struct ReplaceCase {
    const char* name;
    std::string text, search, replacement, expected;
    friend void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }
};

class ReplaceAllTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAllTest, Replaces) {
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(ReplaceAll(c.text, c.search, c.replacement), c.expected);
}

// Works on a whole string because "è" takes two bytes, which the count-and-character constructor
// of std::string cannot repeat.
std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// A bar appended to this text is character 32767 counting from 1; with one more "x" between them
// it is character 32768.
const std::string k32766 = std::string(32766, 'x');
// 32766 characters in 49149 bytes.
const std::string kHalfX = Repeat("x", 16383);
const std::string kHalfE = Repeat("è", 16383);

// The "\0"s suffix matters: a plain "\0" would convert to an empty std::string, since the
// conversion stops at the first NUL. In "aabb" the first removal takes the middle "ab" and leaves
// "ab", which the next pass removes too, hence the empty result. The names become part of the test
// names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAllTest,
    ::testing::Values(
        ReplaceCase{"BarsToNuls", "a|b|", "|", "\0"s, "a\0b\0"s},
        ReplaceCase{"NoOccurrence", "abc", "|", "\0"s, "abc"},
        ReplaceCase{"Empty", "", "|", "\0"s, ""},
        ReplaceCase{"LongerSearchAndReplacement", "uno, due, tre", ", ", " e ", "uno e due e tre"},
        ReplaceCase{"CaseSensitive", "aAa", "A", "b", "aba"},
        // Each pass searches again from the start, so a removal can join
        // two halves into a new occurrence.
        ReplaceCase{"SearchesAgainFromStart", "aabb", "ab", "", ""},
        // The position is a signed 16-bit number: 32767 is the last one.
        ReplaceCase{"OccurrenceAt32767", k32766 + "|", "|", "-", k32766 + "-"},
        ReplaceCase{"OccurrenceAt32768EndsWithEmptyText", k32766 + "x|", "|", "-", ""},
        ReplaceCase{"LaterOccurrenceAfter32767", "|" + k32766 + "x|", "|", "-", ""},
        // Positions count characters, not bytes.
        ReplaceCase{"AccentedCharactersCountOnce", kHalfX + kHalfE + "|", "|", "-",
                    kHalfX + kHalfE + "-"},
        // Searches that could never end give empty text at once.
        ReplaceCase{"EmptySearch", "abc", "", "x", ""},
        ReplaceCase{"ReplacementHoldsSearch", "a|b", "|", "||", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- BrowseForFile -----------------------------------------------------------

class BrowseForFileTest : public ::testing::Test {
protected:
    // Calls within one test share the same dialog and user interface, so a test that counts
    // requests over several calls must clear them in between.
    std::string Browse(const std::string& filter = kProgramFilter) {
        return BrowseForFile(ui, dialog, filter, "Seleziona un file", "", &owner);
    }

    RecordingUiServices ui;
    ScriptedOpenFileDialog dialog;
    int owner = 0;  // stands for the main window
};

TEST_F(BrowseForFileTest, FillsTheRequestRecord) {
    dialog.Cancel();
    Browse();
    ASSERT_EQ(dialog.requests.size(), 1u);
    const OpenFileRequest& r = dialog.requests[0];
    EXPECT_EQ(r.owner, &owner);
    EXPECT_EQ(r.filter, "File da suddividere *.*\0*.*\0File da ricomporre *.000\0*.000\0"s);
    EXPECT_EQ(r.filterIndex, 1);
    // The buffer is one character longer than the stated maximum, 256 + 1, and holds nothing but
    // NULs before the dialog writes to it.
    EXPECT_EQ(r.file, std::string(257, '\0'));
    EXPECT_EQ(r.maxFile, 256);
    EXPECT_EQ(r.fileTitle, std::string(257, '\0'));
    EXPECT_EQ(r.maxFileTitle, 256);
    EXPECT_EQ(r.initialDir, "");
    EXPECT_EQ(r.title, "Seleziona un file");
    EXPECT_EQ(r.defaultExtension, "");
}

// A filter without a closing bar gains a NUL, while one that already ends in a bar gains no second
// one, so both spellings of "Tutti" give the same list.
TEST_F(BrowseForFileTest, ClosesTheFilterListWithOneNul) {
    struct {
        std::string filter, expected;
    } cases[] = {
        {"Tutti|*.*", "Tutti\0*.*\0"s},
        {"Tutti|*.*|", "Tutti\0*.*\0"s},
        {"", "\0"s},
        // An occurrence past character 32767 empties the filter; the dialog
        // then opens with no file types.
        {std::string(40000, 'x') + "|*.*|", "\0"s},
    };
    for (const auto& c : cases) {
        // Drops the request of the previous case, so that index 0 below is the one made for this
        // filter.
        dialog.requests.clear();
        Browse(c.filter);
        ASSERT_EQ(dialog.requests.size(), 1u);
        EXPECT_EQ(dialog.requests[0].filter, c.expected);
    }
    EXPECT_TRUE(ui.boxes.empty());
}

// Spaces go from both ends but tabs stay, and spaces inside the path are kept. A path that does
// not exist yet is returned like any other.
TEST_F(BrowseForFileTest, ReturnsThePathBeforeTheNulsTrimmedOfSpacesOnly) {
    struct {
        std::string chosen, expected;
    } cases[] = {
        {"/home/anna/foto.zip", "/home/anna/foto.zip"},
        {"  /home/anna/foto.zip  ", "/home/anna/foto.zip"},
        {"\t/home/anna/foto.zip\t", "\t/home/anna/foto.zip\t"},
        {"/home/anna/non esiste ancora.txt", "/home/anna/non esiste ancora.txt"},
        {"/home/anna/perché.zip", "/home/anna/perché.zip"},
    };
    for (const auto& c : cases) {
        dialog.Choose(c.chosen);
        EXPECT_EQ(Browse(), c.expected);
    }
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(BrowseForFileTest, CancelGivesEmptyTextAndNoBox) {
    dialog.Cancel();
    EXPECT_EQ(Browse(), "");
    EXPECT_TRUE(ui.boxes.empty());
}

// The maximum of 256 leaves room for 255 characters and the closing NUL. One character more gives
// empty text without a box, as a cancel does, unlike the dialog error tested below.
TEST_F(BrowseForFileTest, PathOf255CharactersFitsLongerOneFailsTheDialog) {
    const std::string dir = "/tmp/";
    const std::string fits = dir + std::string(255 - dir.size(), 'a');
    std::string accented = dir;
    // Adds 250 letters of two bytes to the 5 bytes of "/tmp/", stopping at 505 bytes.
    while (accented.size() < dir.size() + 2 * (255 - dir.size()))
        accented += "à";
    const std::string tooLong = fits + "b";
    struct {
        std::string chosen, expected;
    } cases[] = {
        {fits, fits},
        {accented, accented},  // 255 characters in 505 bytes
        {tooLong, ""},
        {accented + "b", ""},
    };
    for (const auto& c : cases) {
        dialog.Choose(c.chosen);
        EXPECT_EQ(Browse(), c.expected) << c.chosen.size() << " bytes";
    }
    EXPECT_TRUE(ui.boxes.empty());
}

// An error status, unlike a cancel or a path that is too long, must reach the user: the number
// goes into the title and its message into the prompt.
TEST_F(BrowseForFileTest, DialogErrorShowsOneBoxAndGivesEmptyText) {
    dialog.Fail(Status::Error(err::InvalidCall));
    EXPECT_EQ(Browse(), "");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0], (Box{"Chiamata di routine o argomento non validi",
                                MbStyle::Ok | MbStyle::IconExclamation, "Errore 5"}));
}

TEST_F(BrowseForFileTest, MalformedRecordIsReportedAsError) {
    // The dialog layer refuses a buffer shorter than its stated maximum.
    OpenFileRequest request;
    request.filter = "a\0*\0"s;
    request.file = std::string(10, '\0');
    request.maxFile = 256;
    // Starts as true so that the check below proves the refused call sets it to false.
    bool confirmed = true;
    EXPECT_EQ(dialog.GetOpenFileName(request, &confirmed).number(), err::InvalidCall);
    EXPECT_FALSE(confirmed);
}

TEST(StoreInBufferTest, KeepsTheBufferLengthInCharacters) {
    std::string buffer(257, '\0');
    ASSERT_TRUE(StoreInBuffer(buffer, 256, "/tmp/è"));
    // The text is 6 characters in 7 bytes, so 8 bytes cover it and the NUL after it. The buffer
    // grows by one byte but still counts 257 characters.
    EXPECT_EQ(buffer.substr(0, 8), "/tmp/è\0"s);
    EXPECT_EQ(buffer.size(), 257u + 1);  // "è" takes two bytes
    EXPECT_EQ(buffer.back(), '\0');
    EXPECT_EQ(TextBeforeNul(buffer), "/tmp/è");
}

}  // namespace
}  // namespace fettafile
