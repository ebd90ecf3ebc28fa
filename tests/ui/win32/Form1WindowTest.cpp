#include "ui/win32/Form1.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "platform/win32/WideText.h"
#include "tests/support/Form1Expectations.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/ScriptedOpenFileDialog.h"
#include "tests/support/TempDir.h"
#include "tests/ui/win32/WindowTestSupport.h"
#include "ui/Form1Design.h"
#include "ui/WorkRelay.h"
#include "ui/win32/Application.h"
#include "ui/win32/frmAbout.h"

namespace fettafile::testing {
namespace {

using win32::Form1Id;

// The main window, shown, over recorded boxes and a recording engine (or
// the real one); the controls are found by their identifiers and driven with
// messages.
class Form1WindowTest : public ::testing::Test {
protected:
    explicit Form1WindowTest(bool realEngine = false)
        : ui(SystemFileSystem()),
          form(ui, adapter, dialog,
               realEngine ? EngineCalls::Real()
                          : RecordingEngine(splits, assembles, engineResult, [this] { Work(); })) {}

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

    // What happens while the engine copies, on the work's thread: on the
    // window's thread, duringWork runs once, on the first call, the window
    // handles its messages a moment, then afterWork checks; the engine goes
    // on once they have.
    void Work() {
        std::promise<void> ran;
        form.Post([&] {
            if (auto work = std::exchange(duringWork, nullptr)) {
                work();
                PumpMessages(std::chrono::milliseconds(100));
                if (afterWork)
                    afterWork();
            }
            ran.set_value();
        });
        ran.get_future().wait();
    }
    // The window's messages, until the work started has ended.
    void WaitForWork() {
        EXPECT_TRUE(PumpMessagesUntil([this] { return !form.Working(); }))
            << "the work did not end";
    }

    HWND Item(int id) { return GetDlgItem(main, id); }
    // A click or a menu entry, and the work it started, to its end.
    void Click(int id) {
        SendMessageW(Item(id), BM_CLICK, 0, 0);
        WaitForWork();
    }
    void Menu(int id) {
        SendMessageW(main, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        WaitForWork();
    }
    bool Greyed(int entry) {
        return (GetMenuState(GetMenu(main), static_cast<UINT>(entry), MF_BYCOMMAND) & MF_GRAYED) !=
               0;
    }
    // The pointer the window shows over its client area.
    HCURSOR PointerOverClient() {
        SendMessageW(main, WM_SETCURSOR, reinterpret_cast<WPARAM>(main),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    }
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
    // Written on the work's thread, read once it has ended.
    std::vector<SplitCall> splits;
    std::vector<std::string> assembles;
    bool engineResult = true;
    std::function<void()> duringWork;
    std::function<void()> afterWork;  // checks before the engine goes on
};

// The controls that take input.
const int kControls[] = {Form1Id::Text1, Form1Id::Command1, Form1Id::Command2, Form1Id::Command3,
                         Form1Id::Combo1};

const Box kStopQuestion{"Interrompo l'operazione?",
                        MbStyle::YesNo | MbStyle::IconQuestion | MbStyle::DefButton2, "Fettafile"};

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
        EXPECT_EQ(ui.boxes, std::vector<Box>({c.join ? kJoinQuestionBox : kSplitQuestionBox,
                                              {c.done, MbStyle::Ok, "Fettafile"}}));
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
    EXPECT_EQ(ui.boxes,
              std::vector<Box>({kSplitQuestionBox, {kSplitFailed, MbStyle::Ok, "Fettafile"}}));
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

// Buttons and menu entries pressed during the work (as a screen reader
// presses them: posted commands) start nothing, then or later; meanwhile the
// controls and every menu entry but "Chiudi" take no input, still showing
// what they hold, and the pointer is busy.
// The system refuses a post while the window's queue is full of other
// messages: a task posted then, from the work's thread or the window's own,
// still runs, in the order posted. A task lost would leave the work waiting
// for ever on the box it asked for.
std::atomic<int> refusals{0};
BOOL WINAPI RefusingPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    for (int left = refusals.load(); left > 0;) {
        if (refusals.compare_exchange_weak(left, left - 1)) {
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return FALSE;
        }
    }
    return PostMessageW(window, message, wParam, lParam);
}

TEST_F(Form1WindowTest, TasksPostedWhileTheQueueIsFullStillRunInOrder) {
    const auto system = std::exchange(win32::Form1::postMessage, &RefusingPost);
    std::vector<int> ran;  // on the window's thread only
    for (int refused : {1, 3, 50}) {
        SCOPED_TRACE(refused);
        ran.clear();
        refusals = refused;
        form.Post([&] { ran.push_back(1); });
        std::thread work([&] {
            form.Post([&] { ran.push_back(2); });
            form.Post([&] { ran.push_back(3); });
        });
        EXPECT_TRUE(PumpMessagesUntil([&] { return ran.size() == 3; }));
        work.join();
        EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
        // And while the window's thread is busy: the work's thread waits
        // for room instead of dropping its task.
        ran.clear();
        refusals = refused;
        std::thread later([&] {
            form.Post([&] { ran.push_back(4); });
            form.Post([&] { ran.push_back(5); });
        });
        later.join();
        EXPECT_TRUE(PumpMessagesUntil([&] { return ran.size() == 2; }));
        EXPECT_EQ(ran, (std::vector<int>{4, 5}));
    }
    win32::Form1::postMessage = system;
}

TEST_F(Form1WindowTest, RequestsDuringTheWorkAreIgnoredNotKept) {
    const std::string whole = File("foto.zip");
    const std::string part = File("foto.000");
    SetText(Form1Id::Text1, whole);
    SetText(Form1Id::Combo1, "64");
    dialog.Choose(part);
    const int requests[] = {Form1Id::Command1, Form1Id::Command2, Form1Id::Command3};
    const int entries[] = {Form1Id::mnuSeleziona, Form1Id::mnuSuddividi, Form1Id::mnuUnisci,
                           Form1Id::mnuAbout};
    duringWork = [&] {
        for (int id : requests)
            PostMessageW(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(Item(id)));
        for (int id : entries)
            PostMessageW(main, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    };
    std::vector<int> enabledInside;
    std::vector<int> entriesOpenInside;
    bool chiudiOpenInside = false;
    std::string fieldInside, sizeInside;
    bool busyInside = false;
    afterWork = [&] {
        for (int id : kControls)
            if (IsWindowEnabled(Item(id)))
                enabledInside.push_back(id);
        for (int id : entries)
            if (!Greyed(id))
                entriesOpenInside.push_back(id);
        chiudiOpenInside = !Greyed(Form1Id::mnuChiudi);
        fieldInside = TextOf(Item(Form1Id::Text1));
        sizeInside = TextOf(Item(Form1Id::Combo1));
        busyInside = PointerOverClient() == LoadCursorW(nullptr, IDC_APPSTARTING);
    };
    Click(Form1Id::Command2);
    PumpMessages(std::chrono::milliseconds(100));

    EXPECT_EQ(enabledInside, std::vector<int>{});
    EXPECT_EQ(entriesOpenInside, std::vector<int>{});
    EXPECT_TRUE(chiudiOpenInside);
    EXPECT_EQ(fieldInside, whole);
    EXPECT_EQ(sizeInside, "64");
    EXPECT_TRUE(busyInside);
    EXPECT_EQ(splits, std::vector<SplitCall>({{whole, 64}}));
    EXPECT_TRUE(assembles.empty());
    EXPECT_TRUE(dialog.requests.empty());
    EXPECT_EQ(win32::CurrentAboutWindow(), nullptr);
    EXPECT_EQ(TextOf(Item(Form1Id::Text1)), whole);
    EXPECT_EQ(ui.boxes,
              std::vector<Box>({kSplitQuestionBox, {kSplitDoneButton, MbStyle::Ok, "Fettafile"}}));
    // Afterwards everything takes its input again.
    for (int id : kControls)
        EXPECT_TRUE(IsWindowEnabled(Item(id))) << id;
    for (int id : entries)
        EXPECT_FALSE(Greyed(id)) << id;
    EXPECT_NE(PointerOverClient(), LoadCursorW(nullptr, IDC_APPSTARTING));
}

// Keys typed and clicks made during the work reach no control: the field
// stays as the work read it, then and afterwards, and the focus comes back
// where it was. Esc asks whether to stop, and Sì stops.
TEST_F(Form1WindowTest, KeysAndClicksDuringTheWorkAreNotTakenButEscAsksToStop) {
    const std::string path = File("foto.000");
    SetText(Form1Id::Text1, path);
    SetForegroundWindow(main);
    PumpMessages(std::chrono::milliseconds(50));
    SetFocus(Item(Form1Id::Text1));
    SendMessageW(Item(Form1Id::Text1), EM_SETSEL, 0, -1);
    auto press = [](WORD key) {
        INPUT keys[2] = {};
        keys[0].type = keys[1].type = INPUT_KEYBOARD;
        keys[0].ki.wVk = keys[1].ki.wVk = key;
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, keys, sizeof(INPUT));
    };
    HWND focusInside = nullptr;
    duringWork = [&] {
        focusInside = GetFocus();
        press('X');
        // A click in the middle of "Unisci".
        RECT button;
        GetWindowRect(Item(Form1Id::Command3), &button);
        SetCursorPos((button.left + button.right) / 2, (button.top + button.bottom) / 2);
        INPUT click[2] = {};
        click[0].type = click[1].type = INPUT_MOUSE;
        click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, click, sizeof(INPUT));
        press(VK_ESCAPE);
    };
    std::string fieldInside;
    afterWork = [&] { fieldInside = TextOf(Item(Form1Id::Text1)); };
    ui.answers = {MbAnswer::Yes, MbAnswer::Yes};
    // From the menu: the field keeps the focus, its text selected.
    Menu(Form1Id::mnuSuddividi);
    PumpMessages(std::chrono::milliseconds(100));

    EXPECT_EQ(focusInside, main);
    EXPECT_EQ(fieldInside, path);
    EXPECT_EQ(TextOf(Item(Form1Id::Text1)), path);
    EXPECT_TRUE(assembles.empty());
    EXPECT_EQ(ui.boxes,
              (std::vector<Box>{
                  kSplitQuestionBox, kStopQuestion, {kSplitFailed, MbStyle::Ok, "Fettafile"}}));
    EXPECT_EQ(GetFocus(), Item(Form1Id::Text1));
}

// A close during the work, however it comes and however often, asks once
// whether to stop it; whatever the answer, the close question follows the
// work's last box.
TEST_F(Form1WindowTest, ACloseDuringTheWorkAsksToStopThenAfterTheWorkToClose) {
    struct Way {
        const char* name;
        std::function<void(HWND)> close;
    };
    const Way ways[] = {
        {"WM_CLOSE twice",
         [](HWND w) {
             PostMessageW(w, WM_CLOSE, 0, 0);
             PostMessageW(w, WM_CLOSE, 0, 0);
         }},
        {"close button", [](HWND w) { PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Chiudi", [](HWND w) { PostMessageW(w, WM_COMMAND, Form1Id::mnuChiudi, 0); }},
    };
    struct Answer {
        MbAnswer stop;
        const char* outcome;
    };
    const Answer answers[] = {{MbAnswer::No, kSplitDoneButton}, {MbAnswer::Yes, kSplitFailed}};
    const std::string whole = File("foto.zip");
    SetText(Form1Id::Text1, whole);
    for (const Way& way : ways) {
        for (const Answer& answer : answers) {
            SCOPED_TRACE(std::string(way.name) + (answer.stop == MbAnswer::Yes ? ", Sì" : ", No"));
            ui.Reset();
            ui.answers = {MbAnswer::Yes, answer.stop, MbAnswer::No};
            bool openInside = false;
            duringWork = [&] { way.close(main); };
            afterWork = [&] { openInside = IsWindowVisible(main) != FALSE; };
            Click(Form1Id::Command2);
            PumpMessages(std::chrono::milliseconds(50));
            EXPECT_TRUE(openInside);
            EXPECT_EQ(ui.boxes, (std::vector<Box>{kSplitQuestionBox,
                                                  kStopQuestion,
                                                  {answer.outcome, MbStyle::Ok, "Fettafile"},
                                                  kCloseQuestion}));
            ASSERT_TRUE(IsWindow(main));  // No to the close
        }
    }
    // Sì to the close question closes the window.
    ui.Reset();
    ui.answers = {MbAnswer::Yes, MbAnswer::No, MbAnswer::Yes};
    duringWork = [&] { PostMessageW(main, WM_CLOSE, 0, 0); };
    afterWork = nullptr;
    Click(Form1Id::Command2);
    PumpMessages(std::chrono::milliseconds(50));
    EXPECT_EQ(ui.boxes, (std::vector<Box>{kSplitQuestionBox,
                                          kStopQuestion,
                                          {kSplitDoneButton, MbStyle::Ok, "Fettafile"},
                                          kCloseQuestion}));
    EXPECT_FALSE(IsWindow(main));
}

// A drop from Explorer: one file fills the field; a folder, several files,
// a file that is not there or a drop during a command are refused.
TEST_F(Form1WindowTest, DropsFillTheFieldWithOneFileOnly) {
    const std::string one = File("foto.zip");
    const std::string two = File("altro.zip");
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
        Drop(r.paths);
        EXPECT_EQ(TextOf(Item(Form1Id::Text1)), "prima") << r.what;
    }

    SetText(Form1Id::Text1, one);
    std::string fieldDuringWork;
    duringWork = [&] {
        Drop({two});
        fieldDuringWork = TextOf(Item(Form1Id::Text1));
    };
    Click(Form1Id::Command2);
    EXPECT_EQ(fieldDuringWork, one);
    EXPECT_EQ(TextOf(Item(Form1Id::Text1)), one);
    EXPECT_EQ(splits, std::vector<SplitCall>({{one, 1440}}));

    Drop({two});
    EXPECT_EQ(slashes(TextOf(Item(Form1Id::Text1))), slashes(two));
    EXPECT_EQ(TextOf(Item(Form1Id::Combo1)), "1440 Kb");
    EXPECT_EQ(ui.boxes,
              std::vector<Box>({kSplitQuestionBox, {kSplitDoneButton, MbStyle::Ok, "Fettafile"}}));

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

TEST_F(Form1WindowTest, EnterPressesTheFocusedButtonOnlyAndEscStartsNothing) {
    SetText(Form1Id::Text1, File("foto.zip"));
    // Enter in the field starts nothing.
    SendMessageW(main, WM_COMMAND, IDOK, 0);
    WaitForWork();
    EXPECT_TRUE(splits.empty());
    // Esc, as the keyboard navigation hands it on, starts nothing either,
    // from a field or from a button.
    for (int id : {Form1Id::Text1, Form1Id::Command2}) {
        SetFocus(Item(id));
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
        PumpMessages(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(splits.empty());
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(IsWindow(main));
    SetFocus(Item(Form1Id::Command2));
    SendMessageW(main, WM_COMMAND, IDOK, 0);
    WaitForWork();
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

// --- With the real engine ----------------------------------------------------

// --- A work's captions, on the window's timer -------------------------------

// A caption held back goes on the window once its interval has passed, on
// the window's own timer (PostAfter), with no other caption or box to push
// it out; the next one waits its interval too.
TEST_F(Form1WindowTest, AHeldBackCaptionShowsOnceItsIntervalHasPassed) {
    WorkRelay relay(form, adapter);
    relay.SetCaptionInterval(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
    relay.SetCaption("Splitta file : 0 (0 Kb)");
    ASSERT_TRUE(PumpMessagesUntil([&] { return TextOf(main) == "Splitta file : 0 (0 Kb)"; }));
    relay.SetCaption("Splitta file : 1 (64 Kb)");
    PumpMessages();
    if (elapsed() < std::chrono::milliseconds(250)) {
        EXPECT_EQ(TextOf(main), "Splitta file : 0 (0 Kb)");
    }
    EXPECT_TRUE(PumpMessagesUntil([&] { return TextOf(main) == "Splitta file : 1 (64 Kb)"; },
                                  std::chrono::seconds(5)))
        << TextOf(main);
    EXPECT_GE(elapsed(), std::chrono::milliseconds(295));
    relay.SetCaption("Splitta file : 2 (128 Kb)");
    PumpMessages();
    if (elapsed() < std::chrono::milliseconds(550)) {
        EXPECT_EQ(TextOf(main), "Splitta file : 1 (64 Kb)");
    }
    EXPECT_TRUE(PumpMessagesUntil([&] { return TextOf(main) == "Splitta file : 2 (128 Kb)"; },
                                  std::chrono::seconds(5)))
        << TextOf(main);
    EXPECT_GE(elapsed(), std::chrono::milliseconds(595));
}

// The caption held back is on the window when the end of the work shows
// its box.
TEST_F(Form1WindowTest, TheHeldBackCaptionShowsBeforeTheOutcomeBox) {
    WorkRelay relay(form, adapter);
    relay.SetCaptionInterval(std::chrono::hours(1));
    relay.SetCaption("Splitta file : 0 (0 Kb)");
    ASSERT_TRUE(PumpMessagesUntil([&] { return TextOf(main) == "Splitta file : 0 (0 Kb)"; }));
    relay.SetCaption("Splitta file : 1 (64 Kb)");
    PumpMessages(std::chrono::milliseconds(50));
    EXPECT_EQ(TextOf(main), "Splitta file : 0 (0 Kb)");

    std::string captionAtBox;
    BoxAnswerer answerer([&](HWND box, const SeenBox&) {
        captionAtBox = TextOf(main);
        PressButton(box, IDOK);
    });
    bool answered = false;
    std::thread work([&] {
        relay.PostAfterNotes([&] {
            adapter.MessageBox("Terminato", MbStyle::Ok);
            answered = true;
        });
    });
    work.join();
    EXPECT_TRUE(PumpMessagesUntil([&] { return answered; }));
    EXPECT_EQ(captionAtBox, "Splitta file : 1 (64 Kb)");
}

class Form1WindowEngineTest : public Form1WindowTest {
protected:
    Form1WindowEngineTest() : Form1WindowTest(true) {}

    std::vector<std::string> Folder() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Esc while the engine asks its question: once it is answered, the window
// asks whether to stop. Sì leaves the folder as it was; No lets the work
// finish, its file whole.
TEST_F(Form1WindowEngineTest, EscThenSiLeavesTheFolderAsItWasAndNoFinishesTheWork) {
    struct Case {
        const char* name;
        bool join;
        MbAnswer stop;
    };
    const Case cases[] = {{"split, Sì", false, MbAnswer::Yes},
                          {"split, No", false, MbAnswer::No},
                          {"join, Sì", true, MbAnswer::Yes},
                          {"join, No", true, MbAnswer::No}};
    const std::string data = PatternBytes(200 * 1024, 3);
    const std::string whole = dir / "dati.bin";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& file : std::filesystem::directory_iterator(dir.path()))
            std::filesystem::remove(file.path());
        WriteFile(whole, data);
        if (c.join) {
            RecordingUiServices splitter;
            ASSERT_TRUE(SplitFile(splitter, whole, 16));
            std::filesystem::rename(whole, dir / "originale.bin");
        }
        const std::vector<std::string> before = Folder();
        SetText(Form1Id::Text1, c.join ? dir / "dati.000" : whole);
        SendMessageW(Item(Form1Id::Combo1), CB_SETCURSEL, 0, 0);  // 16 Kb: 13 parts

        const char* question = c.join ? "Ricompongo il file?" : "Suddivido il file?";
        ui.Reset();
        ui.answers = {MbAnswer::Yes, c.stop};
        ui.user.whileShown = [&](const Box& box) {
            // Esc reaches the window while the box is open, as a modal box
            // hands on the window's messages.
            if (box.prompt == question) {
                PostMessageW(main, WM_KEYDOWN, VK_ESCAPE, 0);
                PumpMessages();
            }
        };
        Click(c.join ? Form1Id::Command3 : Form1Id::Command2);
        ui.user.whileShown = nullptr;

        std::vector<std::string> prompts;
        for (const Box& box : ui.boxes)
            prompts.push_back(box.prompt);
        const char* outcome = c.stop == MbAnswer::Yes
                                  ? (c.join ? kJoinFailed : kSplitFailed)
                                  : (c.join ? kJoinDoneButton : kSplitDoneButton);
        EXPECT_EQ(prompts, (std::vector<std::string>{question, kStopQuestion.prompt, outcome}));
        if (c.stop == MbAnswer::Yes) {
            EXPECT_EQ(Folder(), before);
        } else if (c.join) {
            EXPECT_TRUE(ReadFile(whole) == data);
        } else {
            std::filesystem::rename(whole, dir / "originale.bin");
            RecordingUiServices joiner;
            ASSERT_TRUE(AssembleFile(joiner, dir / "dati.000"));
            EXPECT_TRUE(ReadFile(whole) == data);
        }
    }
}

// --- The taskbar button ------------------------------------------------------

// A taskbar of the shell's kind that records what it is asked to show.
class RecordingTaskbar final : public ITaskbarList3 {
public:
    std::vector<std::string> calls;
    std::vector<HWND> windows;
    ULONG references = 1;
    bool fails = false;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == __uuidof(ITaskbarList) ||
            iid == __uuidof(ITaskbarList2) || iid == __uuidof(ITaskbarList3)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE HrInit() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND window, ULONGLONG done,
                                               ULONGLONG total) override {
        windows.push_back(window);
        calls.push_back(std::to_string(done) + "/" + std::to_string(total));
        return fails ? E_FAIL : S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND window, TBPFLAG flag) override {
        windows.push_back(window);
        const char* name = flag == TBPF_NOPROGRESS      ? "none"
                           : flag == TBPF_NORMAL        ? "normal"
                           : flag == TBPF_ERROR         ? "error"
                           : flag == TBPF_INDETERMINATE ? "indeterminate"
                                                        : "paused";
        calls.push_back(name);
        return fails ? E_FAIL : S_OK;
    }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return E_NOTIMPL; }
};

// A real split shows its progress on the window's button, rising to the
// whole, and takes it away at the end.
TEST_F(Form1WindowEngineTest, TheSplitShowsItsProgressOnTheTaskbarButton) {
    RecordingTaskbar taskbar;
    form.Taskbar().Use(&taskbar);
    const std::string whole = dir / "dati.bin";
    WriteFile(whole, PatternBytes(200 * 1024, 3));
    SetText(Form1Id::Text1, whole);
    SendMessageW(Item(Form1Id::Combo1), CB_SETCURSEL, 0, 0);
    Click(Form1Id::Command2);

    ASSERT_GE(taskbar.calls.size(), 4u);
    EXPECT_EQ(taskbar.calls.front(), "normal");
    EXPECT_EQ(taskbar.calls[1], "0/1000");
    EXPECT_EQ(taskbar.calls[taskbar.calls.size() - 2], "1000/1000");
    EXPECT_EQ(taskbar.calls.back(), "none");
    // In between, values only, each higher than the one before.
    int last = -1;
    for (std::size_t i = 1; i + 1 < taskbar.calls.size(); ++i) {
        const std::string& call = taskbar.calls[i];
        ASSERT_NE(call.find("/1000"), std::string::npos) << call;
        const int value = std::stoi(call);
        EXPECT_GT(value, last) << call;
        last = value;
    }
    for (HWND window : taskbar.windows)
        EXPECT_EQ(window, main);
    form.Taskbar().Use(nullptr);
    EXPECT_EQ(taskbar.references, 1u);
}

// What each state of the work shows on the button; a call the shell refuses
// is made again next time.
TEST(TaskbarProgressTest, EachStateShowsOnTheButton) {
    HWND window = CreateWindowExW(0, L"STATIC", L"Fettafile", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                  nullptr, nullptr, nullptr, nullptr);
    RecordingTaskbar taskbar;
    {
        win32::TaskbarProgress progress;
        progress.Use(&taskbar);
        progress.Show(window, TaskbarState::Normal, 0, 0);
        progress.Show(window, TaskbarState::Normal, 50, 200);
        progress.Show(window, TaskbarState::Normal, 50, 200);   // the same: nothing
        progress.Show(window, TaskbarState::Normal, 300, 200);  // at most the whole
        progress.Show(window, TaskbarState::Error, 0, 0);
        progress.Show(window, TaskbarState::None, 0, 0);
        progress.Show(window, TaskbarState::None, 0, 0);
        progress.Show(window, TaskbarState::Normal, 1, 3);
        EXPECT_EQ(taskbar.calls,
                  (std::vector<std::string>{"normal", "0/1000", "250/1000", "1000/1000", "error",
                                            "none", "normal", "333/1000"}));
        taskbar.calls.clear();
        taskbar.fails = true;
        progress.Show(window, TaskbarState::Error, 0, 0);
        progress.Show(window, TaskbarState::Error, 0, 0);
        EXPECT_EQ(taskbar.calls, (std::vector<std::string>{"error", "error"}));
        // No window: nothing to show it on.
        taskbar.calls.clear();
        progress.Show(nullptr, TaskbarState::Normal, 1, 2);
        EXPECT_TRUE(taskbar.calls.empty());
    }
    EXPECT_EQ(taskbar.references, 1u);
    DestroyWindow(window);
}

}  // namespace
}  // namespace fettafile::testing
