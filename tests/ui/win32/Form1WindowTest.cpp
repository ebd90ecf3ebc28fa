#include "ui/win32/Form1.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/WideText.h"
#include "tests/support/Form1Expectations.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/ScriptedOpenFileDialog.h"
#include "tests/support/TempDir.h"
#include "tests/ui/win32/WindowTestSupport.h"
#include "ui/Form1Design.h"
#include "ui/win32/Application.h"
#include "ui/win32/frmAbout.h"

namespace fettafile::testing {
namespace {

using win32::Form1Id;

// The main window, shown, over recorded boxes and a recording engine; the
// controls are found by their identifiers and driven with messages.
class Form1WindowTest : public ::testing::Test {
protected:
    Form1WindowTest()
        : ui(SystemFileSystem()),
          form(ui, adapter, dialog,
               RecordingEngine(splits, assembles, engineResult, [this] { Work(); })) {}

    void SetUp() override {
        ASSERT_NE(form.Create(true), nullptr);
        main = form.Window();
        PumpMessages();
    }
    void TearDown() override {
        if (IsWindow(main))
            DestroyWindow(main);
        if (HWND about = win32::CurrentAboutWindow())
            DestroyWindow(about);
        PumpMessages();
    }

    // What happens while the engine copies: duringWork runs once, then the
    // non-input messages are handed on as the window's Refresh does.
    void Work() {
        if (auto work = std::exchange(duringWork, nullptr)) {
            work();
            for (int step = 0; step < 3; ++step)
                Win32UserInterface::DispatchNonInputMessages();
        }
    }

    HWND Item(int id) { return GetDlgItem(main, id); }
    void Click(int id) { SendMessageW(Item(id), BM_CLICK, 0, 0); }
    void Menu(int id) { SendMessageW(main, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    void SetText(int id, const std::string& text) { SetWindowTextW(Item(id), Widen(text).c_str()); }
    // Drops the files at paths on the window, as Explorer does.
    void Drop(const std::vector<std::string>& paths) {
        std::wstring list;
        for (const std::string& path : paths) {
            std::wstring wide = Widen(path);
            for (wchar_t& c : wide)
                if (c == L'/')
                    c = L'\\';
            list += wide + L'\0';
        }
        list += L'\0';
        HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
        auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
        files->pFiles = sizeof(DROPFILES);
        files->fWide = TRUE;
        memcpy(files + 1, list.data(), list.size() * sizeof(wchar_t));
        GlobalUnlock(memory);
        SendMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    }
    std::string File(const char* name) {
        const std::string path = dir / name;
        WriteFile(path, "0123456789");
        return path;
    }

    TempDir dir;
    RecordingUiServices ui;
    Win32UserInterface adapter;
    ScriptedOpenFileDialog dialog;
    win32::Form1 form;
    HWND main = nullptr;
    std::vector<SplitCall> splits;
    std::vector<std::string> assembles;
    bool engineResult = true;
    std::function<void()> duringWork;
};

UINT Dpi(HWND window) {
    return GetDpiForWindow(window);
}

// Each control of the window's design, made as a control of its kind's
// class with its text, where the design puts it at the screen's density:
// the frames' twips added to its own, then converted once.
TEST_F(Form1WindowTest, ControlsStandWhereTheDesignPutsThemAtTheScreensDensity) {
    struct Made {
        int id;
        const wchar_t* windowClass;
        const char* text;
    };
    const Made made[] = {
        {Form1Id::Frame2, L"Button", "Seleziona il file"},
        {Form1Id::Text1, L"Edit", ""},
        {Form1Id::Command1, L"Button", "..."},
        {Form1Id::Frame3, L"Button", "Seleziona le dimensioni"},
        {Form1Id::Combo1, L"ComboBox", "1440 Kb"},
        {Form1Id::Command2, L"Button", "Suddividi"},
        {Form1Id::Command3, L"Button", "Unisci"},
    };
    for (const Made& m : made) {
        HWND control = Item(m.id);
        ASSERT_NE(control, nullptr) << m.id;
        wchar_t name[32] = {};
        GetClassNameW(control, name, 32);
        EXPECT_STREQ(name, m.windowClass) << m.id;
        EXPECT_EQ(TextOf(control), m.text) << m.id;
    }
    const int dpi = static_cast<int>(Dpi(main));
    std::cout << "control | design at " << dpi << " dpi (left, top, width x height) | measured\n";
    for (const ControlDesign<Form1Control>& row : kForm1Design.controls) {
        HWND control = Item(win32::ControlId(row.id));
        ASSERT_NE(control, nullptr) << row.name;
        EXPECT_EQ(GetParent(control), main) << row.name;
        ExpectPlace(control, row.name, ToPixels(kForm1Design, row.id, dpi));
    }
    RECT client;
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, TwipsToPixels(kForm1Design.clientWidth, dpi));
    EXPECT_EQ(client.bottom, TwipsToPixels(kForm1Design.clientHeight, dpi));
}

TEST_F(Form1WindowTest, StartsCentredWithTheFieldEmptyThe1440EntryAndTheFocusInText1) {
    EXPECT_EQ(TextOf(main), "Fettafile");
    EXPECT_EQ(TextOf(Item(Form1Id::Text1)), "");
    EXPECT_EQ(GetFocus(), Item(Form1Id::Text1));

    HWND combo = Item(Form1Id::Combo1);
    const char* texts[] = {"16 Kb",  "32 Kb",  "64 Kb",   "128 Kb", "256 Kb",
                           "512 Kb", "720 Kb", "1200 Kb", "1440 Kb"};
    const int sizes[] = {16, 32, 64, 128, 256, 512, 720, 1200, 1440};
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 9);
    for (int i = 0; i < 9; ++i) {
        wchar_t text[32] = {};
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(Narrow(text), texts[i]);
        EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, i, 0), sizes[i]);
    }
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 8);

    RECT window;
    GetWindowRect(main, &window);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTOPRIMARY), &monitor);
    EXPECT_NEAR(window.left + window.right, monitor.rcWork.left + monitor.rcWork.right, 1);
    EXPECT_NEAR(window.top + window.bottom, monitor.rcWork.top + monitor.rcWork.bottom, 1);

    // A main window of the system's kind: sizable, minimize, maximize.
    const LONG style = GetWindowLongW(main, GWL_STYLE);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_MAXIMIZEBOX);
    EXPECT_NE(
        SendMessageW(main, WM_GETICON, ICON_BIG, 0) != 0 || GetClassLongPtrW(main, GCLP_HICON) != 0,
        0);
}

// The tooltips of the field, the buttons and the size list; the frames have
// none.
TEST_F(Form1WindowTest, ControlsCarryTheirTooltips) {
    HWND tooltip = nullptr;
    while ((tooltip = FindWindowExW(nullptr, tooltip, TOOLTIPS_CLASSW, nullptr)) != nullptr)
        if (GetWindow(tooltip, GW_OWNER) == main)
            break;
    ASSERT_NE(tooltip, nullptr);
    auto tip = [tooltip, this](int id) {
        wchar_t text[256] = {};
        TTTOOLINFOW info{};
        info.cbSize = sizeof info;
        info.hwnd = main;
        info.uId = reinterpret_cast<UINT_PTR>(Item(id));
        info.lpszText = text;
        SendMessageW(tooltip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&info));
        return Narrow(text);
    };
    EXPECT_EQ(tip(Form1Id::Text1), "Seleziona il file da suddividere o da ricomporre");
    EXPECT_EQ(tip(Form1Id::Command1),
              "Clicca qui per cercare il file da suddividere o da ricomporre");
    EXPECT_EQ(tip(Form1Id::Combo1), "Seleziona la grandezza dei nuovi files");
    EXPECT_EQ(tip(Form1Id::Command2), "Clicca qui per iniziare la suddivisione");
    EXPECT_EQ(tip(Form1Id::Command3), "Clicca qui per riassemblare il file");
    EXPECT_EQ(tip(Form1Id::Frame2), "");
}

TEST_F(Form1WindowTest, TabVisitsTheButtonsBeforeTheSizeList) {
    const int order[] = {Form1Id::Command1, Form1Id::Command2, Form1Id::Command3, Form1Id::Combo1,
                         Form1Id::Text1};
    HWND at = Item(Form1Id::Text1);
    for (int id : order) {
        at = GetNextDlgTabItem(main, at, FALSE);
        EXPECT_EQ(GetDlgCtrlID(at), id);
    }
}

TEST_F(Form1WindowTest, MenusHoldTheDesignsEntriesWithTheirAccessKeys) {
    HMENU bar = GetMenu(main);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    auto text = [](HMENU menu, int position) {
        wchar_t buffer[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(position), buffer, 64, MF_BYPOSITION);
        return Narrow(buffer);
    };
    EXPECT_EQ(text(bar, 0), "&File");
    EXPECT_EQ(text(bar, 1), "&?");
    HMENU file = GetSubMenu(bar, 0);
    const std::pair<int, const char*> entries[] = {{Form1Id::mnuSeleziona, "Seleziona File"},
                                                   {Form1Id::mnuSuddividi, "Suddividi"},
                                                   {Form1Id::mnuUnisci, "Unisci"},
                                                   {Form1Id::mnuChiudi, "Chiudi"}};
    ASSERT_EQ(GetMenuItemCount(file), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(static_cast<int>(GetMenuItemID(file, i)), entries[i].first);
        EXPECT_EQ(text(file, i), entries[i].second);
    }
    HMENU info = GetSubMenu(bar, 1);
    ASSERT_EQ(GetMenuItemCount(info), 1);
    EXPECT_EQ(static_cast<int>(GetMenuItemID(info, 0)), Form1Id::mnuAbout);
    EXPECT_EQ(text(info, 0), "&Informazioni su..");
}

// Each button and menu entry reaches its command, with its own success text.
TEST_F(Form1WindowTest, ButtonsAndMenuEntriesRunTheirCommands) {
    const std::string whole = File("foto.zip");
    const std::string part = File("foto.000");
    struct Case {
        const char* name;
        int id;
        bool menu;
        bool join;
        const char* done;
    };
    const Case cases[] = {
        {"Command2", Form1Id::Command2, false, false, kSplitDoneButton},
        {"mnuSuddividi", Form1Id::mnuSuddividi, true, false, kSplitDoneMenu},
        {"Command3", Form1Id::Command3, false, true, kJoinDoneButton},
        {"mnuUnisci", Form1Id::mnuUnisci, true, true, kJoinDoneMenu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.Reset();
        splits.clear();
        assembles.clear();
        SetText(Form1Id::Text1, "  " + (c.join ? part : whole) + "  ");
        if (c.menu)
            Menu(c.id);
        else
            Click(c.id);
        EXPECT_EQ(TextOf(Item(Form1Id::Text1)), c.join ? part : whole);
        if (c.join) {
            EXPECT_EQ(assembles, std::vector<std::string>{part});
            EXPECT_TRUE(splits.empty());
        } else {
            EXPECT_EQ(splits, std::vector<SplitCall>({{whole, 1440}}));
            EXPECT_TRUE(assembles.empty());
        }
        EXPECT_EQ(ui.boxes, std::vector<Box>({{c.done, MbStyle::Ok, "Fettafile"}}));
    }
}

TEST_F(Form1WindowTest, TheSizeListHandsTheSplitTheChosenOrTypedSize) {
    const std::string whole = File("foto.zip");
    SetText(Form1Id::Text1, whole);
    SendMessageW(Item(Form1Id::Combo1), CB_SETCURSEL, 0, 0);
    Click(Form1Id::Command2);
    SetText(Form1Id::Combo1, "100 Kb");
    Click(Form1Id::Command2);
    EXPECT_EQ(splits, std::vector<SplitCall>({{whole, 16}, {whole, 100}}));
}

TEST_F(Form1WindowTest, RefusalsShowTheirBoxesAndCallNoEngine) {
    const std::string whole = File("foto.zip");
    struct Case {
        std::string field;
        int command;
        Box box;
    };
    const Case cases[] = {
        {"   ",
         Form1Id::Command2,
         {"Devi prima selezionare il file da suddividere o da ricomporre", MbStyle::IconExclamation,
          "Nessun file selezionato!"}},
        {dir / "manca.zip",
         Form1Id::Command3,
         {"Il file '" + (dir / "manca.zip") + "' non è stato trovato!", MbStyle::IconExclamation,
          "File inesistente!"}},
        {whole,
         Form1Id::Command3,
         {"Non è un'estensione valida per un file suddiviso. Devi selezionare il primo dei file.",
          MbStyle::IconExclamation, "Errore!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ui.Reset();
        SetText(Form1Id::Text1, c.field);
        Click(c.command);
        EXPECT_EQ(ui.boxes, std::vector<Box>{c.box});
    }
    EXPECT_TRUE(splits.empty());
    EXPECT_TRUE(assembles.empty());
}

// Explorer's "Copia come percorso" puts the path in double quotes, which no
// Windows name can hold: the commands take the file between them, and keep
// the quotes of a path that names no file.
TEST_F(Form1WindowTest, APathCopiedAsExplorerCopiesItIsTakenWithoutItsQuotes) {
    const std::string whole = File("foto è.zip");
    const std::string part = File("foto è.000");
    SetText(Form1Id::Text1, '"' + whole + '"');
    Click(Form1Id::Command2);
    SetText(Form1Id::Text1, " \"" + part + "\" ");
    Menu(Form1Id::mnuUnisci);
    EXPECT_EQ(TextOf(Item(Form1Id::Text1)), part);
    EXPECT_EQ(splits, std::vector<SplitCall>({{whole, 1440}}));
    EXPECT_EQ(assembles, std::vector<std::string>{part});

    const std::string missing = '"' + (dir / "manca.zip") + '"';
    ui.Reset();
    SetText(Form1Id::Text1, missing);
    Click(Form1Id::Command3);
    EXPECT_EQ(TextOf(Item(Form1Id::Text1)), missing);
    EXPECT_EQ(ui.boxes, std::vector<Box>({{"Il file '" + missing + "' non è stato trovato!",
                                           MbStyle::IconExclamation, "File inesistente!"}}));
    EXPECT_EQ(assembles.size(), 1u);
}

TEST_F(Form1WindowTest, AFailedSplitEndsInTheGenericBox) {
    SetText(Form1Id::Text1, File("foto.zip"));
    engineResult = false;
    Click(Form1Id::Command2);
    EXPECT_EQ(ui.boxes, std::vector<Box>({{kSplitFailed, MbStyle::Ok, "Fettafile"}}));
}

// A path with letters of no single-byte code page reaches the engine whole.
TEST_F(Form1WindowTest, APathOutsideTheCodePageReachesTheEngine) {
    const std::string path = File("Übung ✓ файл 漢字.bin");
    SetText(Form1Id::Text1, path);
    Click(Form1Id::Command2);
    EXPECT_EQ(splits, std::vector<SplitCall>({{path, 1440}}));
}

// Every way of closing asks; No keeps the window as it was.
TEST_F(Form1WindowTest, EveryWayOfClosingAsksAndNoKeepsTheWindow) {
    struct Way {
        const char* name;
        std::function<void(HWND)> close;
    };
    const Way ways[] = {
        {"close button", [](HWND w) { SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"WM_CLOSE", [](HWND w) { SendMessageW(w, WM_CLOSE, 0, 0); }},
        {"Chiudi", [](HWND w) { SendMessageW(w, WM_COMMAND, Form1Id::mnuChiudi, 0); }},
    };
    SetText(Form1Id::Text1, "C:\\dati\\foto.zip");
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ui.Reset();
        ui.answers = {MbAnswer::No};
        way.close(main);
        PumpMessages();
        EXPECT_EQ(ui.boxes, std::vector<Box>{kCloseQuestion});
        ASSERT_TRUE(IsWindow(main));
        EXPECT_EQ(TextOf(Item(Form1Id::Text1)), "C:\\dati\\foto.zip");
    }
    ui.Reset();
    ui.answers = {MbAnswer::Yes};
    SendMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    PumpMessages();
    EXPECT_EQ(ui.boxes, std::vector<Box>{kCloseQuestion});
    EXPECT_FALSE(IsWindow(main));
}

// Alt+F4 from the keyboard closes through the same question.
TEST_F(Form1WindowTest, AltF4Asks) {
    SetForegroundWindow(main);
    PumpMessages(std::chrono::milliseconds(50));
    ui.answers = {MbAnswer::No};
    INPUT keys[4] = {};
    for (INPUT& key : keys)
        key.type = INPUT_KEYBOARD;
    keys[0].ki.wVk = VK_MENU;
    keys[1].ki.wVk = VK_F4;
    keys[2].ki.wVk = VK_F4;
    keys[2].ki.dwFlags = KEYEVENTF_KEYUP;
    keys[3].ki.wVk = VK_MENU;
    keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, keys, sizeof(INPUT));
    PumpMessages(std::chrono::milliseconds(300));
    EXPECT_EQ(ui.boxes, std::vector<Box>{kCloseQuestion});
    EXPECT_TRUE(IsWindow(main));
}

// Requests made while a command works wait for its end; a close asked for
// several times is asked once.
TEST_F(Form1WindowTest, RequestsDuringACommandRunAfterIt) {
    const std::string whole = File("foto.zip");
    const std::string part = File("foto.000");
    SetText(Form1Id::Text1, whole);
    duringWork = [&] {
        PostMessageW(main, WM_CLOSE, 0, 0);
        PostMessageW(main, WM_CLOSE, 0, 0);
        PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
        // The field changes only after the command has read it.
        EXPECT_EQ(TextOf(main), "Fettafile");
    };
    ui.answers = {MbAnswer::No};
    Click(Form1Id::Command2);
    EXPECT_EQ(ui.boxes, std::vector<Box>({{kSplitDoneButton, MbStyle::Ok, "Fettafile"}}));
    PumpMessages(std::chrono::milliseconds(50));
    EXPECT_EQ(ui.boxes,
              std::vector<Box>({{kSplitDoneButton, MbStyle::Ok, "Fettafile"}, kCloseQuestion}));
    EXPECT_TRUE(IsWindow(main));
    (void)part;
}

// The messages handed on while a command works are never input: a key
// pressed meanwhile reaches the field once the command is over.
TEST_F(Form1WindowTest, KeysPressedDuringACommandWaitForItsEnd) {
    const std::string path = File("foto.zip");
    SetText(Form1Id::Text1, path);
    SetForegroundWindow(main);
    PumpMessages(std::chrono::milliseconds(50));
    std::string duringCommand;
    duringWork = [&] {
        SetFocus(Item(Form1Id::Text1));
        SendMessageW(Item(Form1Id::Text1), EM_SETSEL, 0, -1);
        INPUT keys[2] = {};
        keys[0].type = keys[1].type = INPUT_KEYBOARD;
        keys[0].ki.wVk = keys[1].ki.wVk = 'X';
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, keys, sizeof(INPUT));
        Sleep(100);
        for (int step = 0; step < 5; ++step)
            Win32UserInterface::DispatchNonInputMessages();
        duringCommand = TextOf(Item(Form1Id::Text1));
    };
    Click(Form1Id::Command2);
    EXPECT_EQ(duringCommand, path);
    EXPECT_EQ(TextOf(Item(Form1Id::Text1)), path);
    PumpMessages(std::chrono::milliseconds(100));
    EXPECT_EQ(TextOf(Item(Form1Id::Text1)), "x");
}

// A drop from Explorer: one file fills the field; a folder, several files,
// a file that is not there or a drop during a command are refused.
TEST_F(Form1WindowTest, DropsFillTheFieldWithOneFileOnly) {
    const std::string one = File("foto.zip");
    const std::string two = File("altro.zip");
    auto drop = [this](const std::vector<std::string>& paths) {
        std::wstring list;
        for (const std::string& path : paths) {
            std::wstring wide = Widen(path);
            for (wchar_t& c : wide)
                if (c == L'/')
                    c = L'\\';
            list += wide + L'\0';
        }
        list += L'\0';
        HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
        auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
        files->pFiles = sizeof(DROPFILES);
        files->fWide = TRUE;
        memcpy(files + 1, list.data(), list.size() * sizeof(wchar_t));
        GlobalUnlock(memory);
        SendMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
    };
    auto slashes = [](std::string path) {
        for (char& c : path)
            if (c == '\\')
                c = '/';
        return path;
    };
    const struct {
        const char* what;
        std::vector<std::string> paths;
    } refused[] = {
        {"a folder", {dir.path()}},
        {"two files", {one, two}},
        {"a file that is not there", {dir / "manca.zip"}},
    };
    for (const auto& r : refused) {
        SetText(Form1Id::Text1, "prima");
        drop(r.paths);
        EXPECT_EQ(TextOf(Item(Form1Id::Text1)), "prima") << r.what;
    }

    SetText(Form1Id::Text1, one);
    std::string fieldDuringWork;
    duringWork = [&] {
        drop({two});
        fieldDuringWork = TextOf(Item(Form1Id::Text1));
    };
    Click(Form1Id::Command2);
    EXPECT_EQ(fieldDuringWork, one);
    EXPECT_EQ(TextOf(Item(Form1Id::Text1)), one);
    EXPECT_EQ(splits, std::vector<SplitCall>({{one, 1440}}));

    drop({two});
    EXPECT_EQ(slashes(TextOf(Item(Form1Id::Text1))), slashes(two));
    EXPECT_EQ(TextOf(Item(Form1Id::Combo1)), "1440 Kb");
    EXPECT_EQ(ui.boxes, std::vector<Box>({{kSplitDoneButton, MbStyle::Ok, "Fettafile"}}));

    // The window after the drop, for the documentation when
    // FETTAFILE_SCREENSHOTS names a folder.
    if (const char* folder = std::getenv("FETTAFILE_SCREENSHOTS")) {
        SetForegroundWindow(main);
        RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        PumpMessages(std::chrono::milliseconds(200));
        EXPECT_TRUE(
            SaveWindowPicture(main, std::string(folder) + "/fettafile-windows-trascinato.bmp"));
    }
}

// A path longer than the field shows its end, the file's name, however it
// came: a drop, the chooser, or the command line ("Open with").
TEST_F(Form1WindowTest, ALongPathShowsTheFilesNameInTheField) {
    std::string folder = dir / "una cartella dal nome lungo, dentro un'altra cartella";
    for (char& c : folder)
        if (c == '/')
            c = '\\';
    ASSERT_TRUE(CreateDirectoryW(Widen(folder).c_str(), nullptr));
    const std::string path = folder + "\\foto delle vacanze.zip";
    WriteFile(path, "0123456789");
    const char* shots = std::getenv("FETTAFILE_SCREENSHOTS");
    HWND field = Item(Form1Id::Text1);
    const struct {
        const char* how;
        std::function<void()> put;
        const char* picture;
    } ways[] = {
        {"drop", [&] { Drop({path}); }, "fettafile-windows-campo-trascinato.bmp"},
        {"chooser",
         [&] {
             dialog.Choose(path);
             Click(Form1Id::Command1);
         },
         "fettafile-windows-campo-scelto.bmp"},
        {"command line", [&] { form.SetFileName(path); }, nullptr},
    };
    for (const auto& way : ways) {
        SetText(Form1Id::Text1, "");
        way.put();
        PumpMessages();
        ASSERT_EQ(TextOf(field), path) << way.how;
        // The first character shown is past the start, and the last one
        // stands inside the field.
        EXPECT_GT(SendMessageW(field, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << way.how;
        RECT inside;
        SendMessageW(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&inside));
        const auto last = static_cast<WPARAM>(GetWindowTextLengthW(field) - 1);
        const auto x = static_cast<short>(LOWORD(SendMessageW(field, EM_POSFROMCHAR, last, 0)));
        EXPECT_GE(x, inside.left) << way.how;
        EXPECT_LT(x, inside.right) << way.how;
        if (shots != nullptr && way.picture != nullptr) {
            RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            PumpMessages(std::chrono::milliseconds(300));
            EXPECT_TRUE(SaveWindowPicture(main, std::string(shots) + "\\" + way.picture));
        }
    }
}

TEST_F(Form1WindowTest, TheSelectButtonAndEntryFillTheFieldUnlessCancelled) {
    SetText(Form1Id::Text1, "scritto");
    dialog.Cancel();
    Click(Form1Id::Command1);
    EXPECT_EQ(TextOf(Item(Form1Id::Text1)), "scritto");
    dialog.Choose("C:\\dati\\foto.zip");
    Menu(Form1Id::mnuSeleziona);
    EXPECT_EQ(TextOf(Item(Form1Id::Text1)), "C:\\dati\\foto.zip");
    ASSERT_EQ(dialog.requests.size(), 2u);
    EXPECT_EQ(dialog.requests[0].owner, main);
    EXPECT_EQ(dialog.requests[0].title, "Seleziona un file");
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(Form1WindowTest, EnterPressesTheFocusedButtonOnly) {
    SetText(Form1Id::Text1, File("foto.zip"));
    // Enter in the field starts nothing.
    SendMessageW(main, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(splits.empty());
    SetFocus(Item(Form1Id::Command2));
    SendMessageW(main, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(splits.size(), 1u);
}

TEST_F(Form1WindowTest, TheAboutEntryOpensOneAboutWindowThatLeavesTheMainWindowFree) {
    Menu(Form1Id::mnuAbout);
    HWND about = win32::CurrentAboutWindow();
    ASSERT_NE(about, nullptr);
    Menu(Form1Id::mnuAbout);
    EXPECT_EQ(win32::CurrentAboutWindow(), about);
    EXPECT_NE(GetWindow(about, GW_OWNER), main);
    EXPECT_TRUE(IsWindowEnabled(main));
}

}  // namespace
}  // namespace fettafile::testing
