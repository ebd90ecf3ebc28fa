#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "engine/Commands.h"
#include "platform/OpenFileDialog.h"
#include "platform/UiServices.h"

namespace fettafile {

// The splitter and the joiner as the commands call them; tests may put
// recording stand-ins in their place.
struct EngineCalls {
    SplitProcedure split;
    AssembleProcedure assemble;
    // The engine's SplitFileWithHashes and AssembleFile.
    static EngineCalls Real();
};

// The entries of the size list, in their order: the text shown and the part
// size in kilobytes the entry carries.
struct SizeEntry {
    const char* text;
    int kilobytes;
};
inline constexpr std::array<SizeEntry, 9> kSizeEntries{{
    {"16 Kb", 16},
    {"32 Kb", 32},
    {"64 Kb", 64},
    {"128 Kb", 128},
    {"256 Kb", 256},
    {"512 Kb", 512},
    {"720 Kb", 720},
    {"1200 Kb", 1200},
    {"1440 Kb", 1440},
}};

// What the main window's logic needs of the window that shows it: its
// controls, the About window, closing, and the event loop. Each toolkit's
// window implements it and hands its events to Form1Logic.
class Form1Window {
public:
    virtual ~Form1Window() = default;

    // The text of the file-name field, Text1.
    virtual std::string FileName() = 0;
    virtual void SetFileName(const std::string& text) = 0;

    // The size list, Combo1: adds an entry at the end, carrying its size in
    // kilobytes; selects an entry by its index.
    virtual void AddSizeEntry(const std::string& text, int kilobytes) = 0;
    virtual void SelectSizeEntry(int index) = 0;
    // The size carried by the entry the list's field shows; 0 when the user
    // has typed some other text there.
    virtual int SelectedSize() = 0;
    // The text of the list's field.
    virtual std::string SizeText() = 0;

    // The window that the open-file dialog is modal to.
    virtual WindowHandle Handle() = 0;
    // Shows the About window without an owner and without blocking.
    virtual void ShowAbout() = 0;
    // Asks the window system to close the window, as its close button does:
    // the window calls Form_Unload before this returns.
    virtual void Close() = 0;
    // Has Form1Logic::RunKeptRequest called from the event loop, after the
    // handler that runs now has returned.
    virtual void PostKeptRequest() = 0;
};

// What the main window decides, whatever toolkit shows it: the commands
// behind its buttons and menus, the check of the selected file, the outcome
// boxes and the question before closing.
//
// During a split or a join the window keeps answering the window system, so
// requests that come without input (the window manager's close, a screen
// reader's action) can arrive then. They are kept, and run after the
// command's last box one at a time, each once the one before has returned;
// requests that arrive before the kept ones have run wait behind them. Once
// the user has agreed to close the window, the rest are dropped.
class Form1Logic {
public:
    Form1Logic(Form1Window& window, UiServices& ui, OpenFileDialog& dialog,
               EngineCalls engine = EngineCalls::Real());

    // Empties the field, fills the size list and selects its last entry.
    void Form_Load();
    // The window is about to close: Cancel set to true keeps it open.
    void Form_Unload(bool& Cancel);

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void mnuSeleziona_Click();
    void mnuSuddividi_Click();
    void mnuUnisci_Click();
    void mnuChiudi_Click();
    void mnuAbout_Click();

    // Trims the spaces around the field's text, writes it back, and checks
    // that it names an existing file; shows the box of a failure.
    bool CheckForFile();

    // Runs the first kept request; called by the event loop after
    // Form1Window::PostKeptRequest.
    void RunKeptRequest();

    // True while a split or a join runs, from the check of the field to the
    // last box.
    bool Working() const { return working_; }
    // True while requests that arrive are kept: during a split or a join and
    // until the requests kept meanwhile have run.
    bool KeepsRequests() const { return working_ || runningKept_ || !kept_.empty(); }

private:
    enum class Request {
        Command1,
        mnuSeleziona,
        Command2,
        mnuSuddividi,
        Command3,
        mnuUnisci,
        mnuAbout,
        Close,
    };

    // Runs the request now, or keeps it for later.
    void Handle(Request request);
    void Run(Request request);
    // After a request: has the next kept one run, once nothing runs.
    void Continue();

    void SelectFile();
    void Split(const std::string& successText);
    void Join(const std::string& successText);
    std::optional<std::int64_t> SelectedPartSize();

    Form1Window& window_;
    UiServices& ui_;
    OpenFileDialog& dialog_;
    EngineCalls engine_;

    bool working_ = false;
    // Requests running now, nested ones counted.
    int running_ = 0;
    std::deque<Request> kept_;
    bool runningKept_ = false;
    bool posted_ = false;
    // The close now asked for comes from the kept requests.
    bool closeFromKept_ = false;
    // The close question is on screen.
    bool asking_ = false;
};

}  // namespace fettafile
