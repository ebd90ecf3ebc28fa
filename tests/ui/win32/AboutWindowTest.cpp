/*
 * Exercises the real About window on the desktop and checks what Windows reports back about it:
 * places, texts, styles, focus order, keys and lifetime. The fixture first redirects the registry
 * path behind "System Info", then opens the window over a recording set of UI services, so a
 * message box ends up as an entry in ui.boxes. Tests act through window messages and pump the
 * queue before they look at the result. Control lookups go through the handle kept in about, so a
 * test that reopens the window has to store the new handle first.
 */
#include "ui/win32/frmAbout.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/win32/WideText.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/ui/win32/WindowTestSupport.h"
#include "ui/AboutDesign.h"
#include "ui/AboutTexts.h"
#include "ui/win32/Application.h"

namespace fettafile::testing {
namespace {

using win32::AboutId;

// The registry's path of the system-information program names nothing
// while a test runs, so that "System Info" answers with its box.
class MissingSystemInformation {
public:
    // Opens the key, or creates it if absent, keeps the present value and its type for the
    // destructor, then writes the false path over it.
    MissingSystemInformation() {
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", 0,
                        nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
        DWORD size = static_cast<DWORD>(saved_.size());
        had_ =
            RegQueryValueExW(key_, L"PATH", nullptr, &type_, saved_.data(), &size) == ERROR_SUCCESS;
        // Cut to the byte count the query reported, so that the destructor writes back exactly
        // those bytes.
        saved_.resize(size);
        const std::wstring missing = L"C:\\manca\\msinfo32.exe";
        // The registry takes the size in bytes with the terminator counted: 21 characters plus 1,
        // at 2 bytes each, give 44.
        RegSetValueExW(key_, L"PATH", 0, REG_SZ, reinterpret_cast<const BYTE*>(missing.c_str()),
                       static_cast<DWORD>((missing.size() + 1) * sizeof(wchar_t)));
    }
    // Puts back the value with its original type, or deletes it if there was none before; the key
    // itself stays.
    ~MissingSystemInformation() {
        if (had_)
            RegSetValueExW(key_, L"PATH", 0, type_, saved_.data(),
                           static_cast<DWORD>(saved_.size()));
        else
            RegDeleteValueW(key_, L"PATH");
        RegCloseKey(key_);
    }

private:
    HKEY key_ = nullptr;
    // The buffer needs its full size before the query, which writes straight into it.
    std::vector<BYTE> saved_ = std::vector<BYTE>(2048);
    DWORD type_ = 0;
    bool had_ = false;
};

// The members' order matters: missing is built first and destroyed last, so the registry holds the
// false path for as long as ui and the window exist.
class AboutWindowTest : public ::testing::Test {
protected:
    AboutWindowTest() : ui(SystemFileSystem()) {}
    void SetUp() override {
        about = win32::ShowAboutWindow(ui);
        // A fatal failure here skips the test's body, but TearDown still runs.
        ASSERT_NE(about, nullptr);
        PumpMessages(std::chrono::milliseconds(30));
    }
    void TearDown() override {
        // Asks for the window open now instead of using about, which may name one the test has
        // already closed.
        if (HWND open = win32::CurrentAboutWindow())
            DestroyWindow(open);
        PumpMessages();
    }
    HWND Item(int id) { return GetDlgItem(about, id); }

    MissingSystemInformation missing;
    RecordingUiServices ui;
    HWND about = nullptr;
};

// Each control where the window's design puts it at the screen's density:
// the frames' twips added to its own, then converted once.
TEST_F(AboutWindowTest, ControlsStandWhereTheDesignPutsThem) {
    const int dpi = static_cast<int>(GetDpiForWindow(about));
    std::cout << "control | design at " << dpi << " dpi (left, top, width x height) | measured\n";
    for (const ControlDesign<AboutControl>& row : kAboutDesign.controls) {
        HWND control = Item(win32::ControlId(row.id));
        ASSERT_NE(control, nullptr) << row.name;
        EXPECT_EQ(GetParent(control), about) << row.name;
        ExpectPlace(control, row.name, ToPixels(kAboutDesign, row.id, dpi));
    }
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    RECT client;
    GetClientRect(about, &client);
    EXPECT_EQ(client.right, TwipsToPixels(kAboutDesign.clientWidth, dpi));
    EXPECT_EQ(client.bottom, TwipsToPixels(kAboutDesign.clientHeight, dpi));
}

TEST_F(AboutWindowTest, ShowsTheTextsOfTheProgramAndItsMaker) {
    EXPECT_EQ(TextOf(about), "Fettafile 1.0");
    EXPECT_EQ(TextOf(Item(AboutId::Label1)), "Fettafile 1.0");
    EXPECT_EQ(TextOf(Item(AboutId::Label2)), "Programma freeware realizzato da ");
    EXPECT_EQ(TextOf(Item(AboutId::Label3)), kAboutAuthor);
    EXPECT_EQ(TextOf(Item(AboutId::Label4)), kAboutDedication);
    EXPECT_EQ(TextOf(Item(AboutId::Frame1)), kCommunityAddress);
    EXPECT_EQ(TextOf(Item(AboutId::cmdOK)), "OK");
    EXPECT_EQ(TextOf(Item(AboutId::cmdSysInfo)), "&System Info...");
    EXPECT_EQ(TextOf(Item(AboutId::Text1)), kGreetingText);
    EXPECT_NE(SendMessageW(Item(AboutId::Image1), STM_GETICON, 0, 0), 0);
    LOGFONTW title{};
    // Should the label have no font set, the call fills nothing, the weight stays 0 and the check
    // below fails.
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Item(AboutId::Label1), WM_GETFONT, 0, 0)),
               sizeof title, &title);
    EXPECT_EQ(title.lfWeight, FW_BOLD);
}

// A fixed dialog frame with the close button only, no taskbar button, owned
// by none of the program's visible windows.
TEST_F(AboutWindowTest, IsAFixedDialogOfItsOwn) {
    const LONG style = GetWindowLongW(about, GWL_STYLE);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(GetWindowLongW(about, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    HWND owner = GetWindow(about, GW_OWNER);
    ASSERT_NE(owner, nullptr);  // an owned window has no taskbar button
    EXPECT_FALSE(IsWindowVisible(owner));
    EXPECT_EQ(owner, win32::Application::HiddenOwner());
}

TEST_F(AboutWindowTest, FocusStartsOnThePictureAndTabGoesToTheButtonsThenTheText) {
    EXPECT_EQ(GetFocus(), Item(AboutId::Picture1));
    // The last entry is the starting control again, which proves that the tab order closes into a
    // ring of these four.
    const int order[] = {AboutId::cmdSysInfo, AboutId::cmdOK, AboutId::Text1, AboutId::Picture1};
    HWND at = Item(AboutId::Picture1);
    for (int id : order) {
        at = GetNextDlgTabItem(about, at, FALSE);
        EXPECT_EQ(GetDlgCtrlID(at), id);
    }
}

// Esc and Enter close the window wherever the focus is, but Enter on
// "System Info" presses that button.
TEST_F(AboutWindowTest, EscAndEnterPressOkUnlessEnterIsOnSystemInfo) {
    struct Case {
        const char* name;
        int focus;
        WPARAM key;
        bool closes;
    };
    const Case cases[] = {
        {"Esc on the picture", AboutId::Picture1, VK_ESCAPE, true},
        {"Esc in the text", AboutId::Text1, VK_ESCAPE, true},
        {"Enter in the text", AboutId::Text1, VK_RETURN, true},
        {"Enter on OK", AboutId::cmdOK, VK_RETURN, true},
        {"Enter on System Info", AboutId::cmdSysInfo, VK_RETURN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.Reset();
        // Opens a new window when the case before closed it; in the first case it returns the one
        // SetUp opened.
        about = win32::ShowAboutWindow(ui);
        SetFocus(Item(c.focus));
        // The message is built by hand and given to Dispatch, as the message loop would do; sent
        // straight to the control, it would bypass the keyboard handling under test.
        MSG msg{Item(c.focus), WM_KEYDOWN, c.key, 0, 0, {}};
        win32::Application::Dispatch(msg);
        PumpMessages(std::chrono::milliseconds(30));
        EXPECT_EQ(IsWindow(about) == FALSE, c.closes);
        EXPECT_EQ(ui.boxes.size(), c.closes ? 0u : 1u);  // System Info's box
    }
}

TEST_F(AboutWindowTest, ShownAgainItIsTheSameWindowAndClosedItIsNewAgain) {
    // A text typed in marks this window: it must survive a second showing and be gone from a newly
    // made window.
    SetWindowTextW(Item(AboutId::Text1), L"scritto");
    EXPECT_EQ(win32::ShowAboutWindow(ui), about);
    EXPECT_EQ(TextOf(Item(AboutId::Text1)), "scritto");
    // The same command the close button in the title bar sends.
    SendMessageW(about, WM_SYSCOMMAND, SC_CLOSE, 0);
    PumpMessages();
    EXPECT_FALSE(IsWindow(about));
    EXPECT_EQ(win32::CurrentAboutWindow(), nullptr);
    about = win32::ShowAboutWindow(ui);
    EXPECT_EQ(TextOf(Item(AboutId::Text1)), kGreetingText);
    EXPECT_TRUE(ui.boxes.empty());  // nothing asks before it closes
}

// "System Info" reads the registry: a program path there that names
// nothing ends in the box, once, and the window stays open.
TEST_F(AboutWindowTest, SystemInfoWithAMissingProgramSaysItIsNotAvailable) {
    SendMessageW(Item(AboutId::cmdSysInfo), BM_CLICK, 0, 0);
    PumpMessages(std::chrono::milliseconds(30));
    // Comparing the whole list also catches a second box, not just a wrong text.
    EXPECT_EQ(
        ui.boxes,
        std::vector<Box>({{"Informazioni sul sistema non disponibili", MbStyle::Ok, "Fettafile"}}));
    EXPECT_TRUE(IsWindow(about));
}

}  // namespace
}  // namespace fettafile::testing
