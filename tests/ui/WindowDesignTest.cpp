/*
 * Pins the layout tables of the main window and the About window to values written out here, so a
 * changed place, text, tooltip, tab index or menu entry fails by name. The tables are first
 * flattened into rows that no longer depend on a window's own id type, then compared field by
 * field and in order. Further tests check what the order of a table must guarantee, and how twips
 * turn into pixels at several resolutions, alone and through nested frames. The tests only read
 * constant tables, so they share no changing state and can run in any order.
 */
#include "ui/WindowDesign.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/AboutDesign.h"
#include "ui/Form1Design.h"

namespace fettafile {
namespace {

// A control as the window's drawing gives it, written out: places in twips
// in its container; an empty container is the window; tab index -1: none.
struct Row {
    std::string name;
    ControlKind kind;
    std::string container;
    // Left, top, width and height, with left and top counted from the container's corner. Text1's
    // {126, 252, ...} is therefore measured inside Frame2, not from the window.
    TwipsRect place;
    std::string text;
    std::string tooltip;
    int tabIndex;
};

// Each window has its own id type (Form1Control, AboutControl), so this is a template; the rows it
// returns name a container by its text, which lets one ExpectRows serve both windows.
template <class Id>
std::vector<Row> RowsOf(const WindowDesign<Id>& window) {
    std::vector<Row> rows;
    for (const ControlDesign<Id>& c : window.controls) {
        // The container is looked up only when there is one, since an empty optional must not be
        // dereferenced. A null tooltip becomes an empty string because a std::string cannot be
        // built from a null pointer; the expected rows therefore write "" for no tooltip.
        rows.push_back({c.name, c.kind, c.container ? window[*c.container].name : "", c.place,
                        c.text, c.tooltip != nullptr ? c.tooltip : "", c.tabIndex});
    }
    return rows;
}

void ExpectRows(const std::vector<Row>& actual, const std::vector<Row>& expected) {
    // The sizes must agree before the loop indexes both vectors by the same i. A failed ASSERT
    // returns from this helper only, which is why it returns void, and the calling test carries on
    // after it.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Puts the expected control's name on each failure below. Two swapped rows are thus
        // reported under the names that should stand there.
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(actual[i].name, expected[i].name);
        EXPECT_EQ(actual[i].kind, expected[i].kind);
        EXPECT_EQ(actual[i].container, expected[i].container);
        EXPECT_EQ(actual[i].place, expected[i].place);
        EXPECT_EQ(actual[i].text, expected[i].text);
        EXPECT_EQ(actual[i].tooltip, expected[i].tooltip);
        EXPECT_EQ(actual[i].tabIndex, expected[i].tabIndex);
    }
}

// In the order the controls are made, front to back.
TEST(WindowDesign, MainWindowHoldsItsControlsAtTheirTwips) {
    using K = ControlKind;
    // The std::string makes EXPECT_EQ compare the characters; two C strings would be compared by
    // address.
    EXPECT_EQ(std::string(kForm1Design.name), "Form1");
    EXPECT_EQ(kForm1Design.clientWidth, 3486);
    EXPECT_EQ(kForm1Design.clientHeight, 2016);
    // This window names neither a default nor a cancel button, unlike the About window, where
    // cmdOK is both.
    EXPECT_FALSE(kForm1Design.defaultButton);
    EXPECT_FALSE(kForm1Design.cancelButton);
    ExpectRows(
        RowsOf(kForm1Design),
        {
            {"Text1",
             K::TextBox,
             "Frame2",
             {126, 252, 2534, 266},
             "",
             "Seleziona il file da suddividere o da ricomporre",
             1},
            {"Command1",
             K::PushButton,
             "Frame2",
             {2646, 252, 518, 266},
             "...",
             "Clicca qui per cercare il file da suddividere o da ricomporre",
             2},
            {"Command2",
             K::PushButton,
             "",
             {126, 1512, 1652, 392},
             "Suddividi",
             "Clicca qui per iniziare la suddivisione",
             3},
            {"Command3",
             K::PushButton,
             "",
             {1890, 1512, 1526, 392},
             "Unisci",
             "Clicca qui per riassemblare il file",
             4},
            {"Combo1",
             K::ComboBox,
             "Frame3",
             {126, 252, 3038, 294},
             "1440 Kb",
             "Seleziona la grandezza dei nuovi files",
             6},
            {"Frame2", K::Frame, "", {126, 0, 3290, 644}, "Seleziona il file", "", 0},
            {"Frame3", K::Frame, "", {126, 756, 3290, 644}, "Seleziona le dimensioni", "", 5},
        });
}

TEST(WindowDesign, MainWindowMenusHoldTheirEntriesInOrder) {
    struct Entry {
        std::string name, caption;
        bool operator==(const Entry&) const = default;
    };
    // The first string of each pair is the menu's name and its caption joined by a space, as the
    // loop below builds it: "mnuFile" and "&File" give "mnuFile &File".
    const std::vector<std::pair<std::string, std::vector<Entry>>> expected = {
        {"mnuFile &File",
         {{"mnuSeleziona", "Seleziona File"},
          {"mnuSuddividi", "Suddividi"},
          {"mnuUnisci", "Unisci"},
          {"mnuChiudi", "Chiudi"}}},
        {"mnuInfo &?", {{"mnuAbout", "&Informazioni su.."}}},
    };
    // Stops the test here if the number of menus differs, as the loop indexes kForm1Menus up to
    // the expected size.
    ASSERT_EQ(kForm1Menus.size(), expected.size());
    for (std::size_t m = 0; m < expected.size(); ++m) {
        EXPECT_EQ(std::string(kForm1Menus[m].name) + " " + kForm1Menus[m].caption,
                  expected[m].first);
        std::vector<Entry> entries;
        for (const auto& entry : kForm1Menus[m].entries)
            entries.push_back({entry.name, entry.caption});
        // Comparing whole vectors checks the number of entries, their order, names and captions at
        // once; the menu's name is added to tell which one failed.
        EXPECT_EQ(entries, expected[m].second) << expected[m].first;
    }
}

TEST(WindowDesign, AboutWindowHoldsItsControlsAtTheirTwips) {
    using K = ControlKind;
    const std::string tip = "Officina Bit - piccoli programmi per grandi idee";
    EXPECT_EQ(std::string(kAboutDesign.name), "frmAbout");
    EXPECT_EQ(kAboutDesign.clientWidth, 5922);
    EXPECT_EQ(kAboutDesign.clientHeight, 3724);
    EXPECT_EQ(kAboutDesign.defaultButton, AboutControl::cmdOK);
    EXPECT_EQ(kAboutDesign.cancelButton, AboutControl::cmdOK);
    ExpectRows(
        RowsOf(kAboutDesign),
        {
            {"Picture1", K::PictureBox, "Frame1", {252, 252, 1148, 392}, "", tip, 2},
            {"cmdSysInfo",
             K::PushButton,
             "Frame2",
             {4410, 2898, 1120, 345},
             "&System Info...",
             "",
             3},
            {"cmdOK", K::PushButton, "Frame2", {4410, 2394, 1134, 345}, "OK", "", 4},
            {"Text1", K::MultiLineTextBox, "", {252, 1890, 4172, 1652}, kGreetingText, "", 5},
            {"Frame1", K::Frame, "Frame2", {3906, 126, 1652, 770}, "bit.example.org", tip, 1},
            {"Image1", K::Image, "Frame2", {126, 126, 448, 448}, "", "", -1},
            {"Label1", K::Label, "Frame2", {630, 126, 4172, 392}, "Fettafile 1.0", "", 8},
            {"Label2",
             K::Label,
             "Frame2",
             {630, 504, 3920, 266},
             "Programma freeware realizzato da ",
             "",
             7},
            {"Label3",
             K::Label,
             "Frame2",
             {630, 756, 3794, 266},
             "Nando Fettucci (nando@bit.example.org)",
             "",
             6},
            {"Label4",
             K::Label,
             "Frame2",
             {630, 1008, 3668, 266},
             "per Officina Bit (bit.example.org)",
             "",
             9},
            {"Frame2", K::Frame, "", {126, 0, 5684, 3668}, "", "", 0},
        });
    // The title alone has a font of its own.
    for (const auto& control : kAboutControls) {
        SCOPED_TRACE(control.name);
        if (control.id != AboutControl::Label1) {
            // A null font means the control sets none of its own.
            EXPECT_EQ(control.font, nullptr);
            continue;
        }
        // ASSERT rather than EXPECT, because the lines below dereference the pointer.
        ASSERT_NE(control.font, nullptr);
        EXPECT_EQ(std::string(control.font->face), "MS Sans Serif");
        EXPECT_DOUBLE_EQ(control.font->points, 12.96);
        EXPECT_TRUE(control.font->bold);
    }
}

// The Windows windows take their focus order and stacking from the order
// the controls are made in; the Qt windows make each frame before what it
// holds. Both need the table's order to agree with the tab indexes and the
// frames.
template <class Id>
void ExpectMadeInTabOrderWithFramesAfterTheirControls(const WindowDesign<Id>& window) {
    // Starts below any real index, so a first control with tab index 0 would pass. Indexes must
    // strictly rise but may leave gaps: the main window's run 1, 2, 3, 4, 6, as its frames hold 0
    // and 5.
    int lastTab = -1;
    // Once set, this stays set: the first control that takes no focus closes the group of those
    // that do. Tab indexes after that are not compared, so the About window's labels may stand as
    // 8, 7, 6, 9.
    bool focusableDone = false;
    for (std::size_t i = 0; i < window.controls.size(); ++i) {
        const ControlDesign<Id>& c = window.controls[i];
        SCOPED_TRACE(c.name);
        if (TakesFocus(c.kind)) {
            EXPECT_FALSE(focusableDone) << "a control that takes the focus after one that does not";
            EXPECT_GT(c.tabIndex, lastTab);
            lastTab = c.tabIndex;
        } else {
            focusableDone = true;
        }
        // Looks back over the controls already passed and fails if one of them is this control's
        // frame. The test of c.container in the loop condition skips controls that lie directly on
        // the window, so the empty optional is never read.
        for (std::size_t j = 0; j < i && c.container; ++j)
            EXPECT_NE(window.controls[j].id, *c.container) << "its frame comes before it";
    }
}

TEST(WindowDesign, ControlsAreMadeInTabOrderAndFramesAfterWhatTheyHold) {
    ExpectMadeInTabOrderWithFramesAfterTheirControls(kForm1Design);
    // The deeper case: Picture1 lies in Frame1, which itself lies in Frame2, so the three must
    // come in that order.
    ExpectMadeInTabOrderWithFramesAfterTheirControls(kAboutDesign);
}

TEST(WindowDesign, TwipsBecomePixelsRoundedToTheNearest) {
    // An inch is 1440 twips, so the exact value is twips * dpi / 1440: 7 at 96 dpi is 0.47 and
    // gives 0, while 8 is 0.53 and gives 1. Halves go away from zero on both sides: 5 at 144 dpi
    // is 0.5 and gives 1, and -5 gives -1.
    struct Case {
        int twips, dpi, pixels;
    } cases[] = {
        {15, 96, 1}, {7, 96, 0},    {8, 96, 1},   {252, 96, 17},    {3486, 96, 232},
        {5, 144, 1}, {4, 144, 0},   {15, 144, 2}, {252, 144, 25},   {1440, 120, 120},
        {0, 96, 0},  {-5, 144, -1}, {-4, 144, 0}, {2016, 192, 269},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TwipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " at " << c.dpi;
}

// The frames' twips are added to the control's, then converted once: Text1
// stands at 126 + 126 = 252 twips, 16.8 pixels at 96 dpi, so 17, not the 8 +
// 8 of each frame rounded on its own.
TEST(WindowDesign, PlacesAddTheFramesTwipsFirstThenConvertOnce) {
    // A place in a container is expected to be the difference of two places already rounded in the
    // window. Text1 in Frame2 has left 17 - 8 = 9, though its own 126 twips are 8.4 pixels and
    // would round to 8. This keeps a control on the same window pixel whether it is placed through
    // its frame or directly. Widths and heights are converted on their own: 2534 twips are 168.9
    // pixels, so 169.
    struct Case {
        const char* what;
        PixelRect actual, expected;
    } cases[] = {
        {"Text1 at 96 dpi", ToPixels(kForm1Design, Form1Control::Text1, 96), {17, 17, 169, 18}},
        {"Text1 at 144 dpi", ToPixels(kForm1Design, Form1Control::Text1, 144), {25, 25, 253, 27}},
        {"Text1 in Frame2 at 96 dpi",
         ToPixelsInContainer(kForm1Design, Form1Control::Text1, 96),
         {9, 17, 169, 18}},
        {"Frame2 at 96 dpi",
         ToPixelsInContainer(kForm1Design, Form1Control::Frame2, 96),
         {8, 0, 219, 43}},
        {"Combo1 at 96 dpi", ToPixels(kForm1Design, Form1Control::Combo1, 96), {17, 67, 203, 20}},
        // Two frames deep: 126 + 3906 + 252 and 0 + 126 + 252 twips.
        {"Picture1 at 96 dpi",
         ToPixels(kAboutDesign, AboutControl::Picture1, 96),
         {286, 25, 77, 26}},
        {"Picture1 in Frame1 at 96 dpi",
         ToPixelsInContainer(kAboutDesign, AboutControl::Picture1, 96),
         {17, 17, 77, 26}},
        {"Picture1 at 144 dpi",
         ToPixels(kAboutDesign, AboutControl::Picture1, 144),
         {428, 38, 115, 39}},
    };
    for (const Case& c : cases) {
        // The message spells out the actual rectangle's four numbers, so a failure can be read
        // against the expected ones.
        EXPECT_EQ(c.actual, c.expected) << c.what << ": " << c.actual.left << ", " << c.actual.top
                                        << ", " << c.actual.width << " x " << c.actual.height;
    }
}

}  // namespace
}  // namespace fettafile
