#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/OpenFileDialog.h"
#include "platform/UiServices.h"
#include "ui/Commands.h"
#include "ui/WindowThread.h"
#include "ui/WorkThread.h"

namespace fettafile {

// The splitter's and the joiner's work as the commands call it; tests may
// put recording stand-ins in its place.
struct EngineCalls {
    SplitWork split;
    JoinWork assemble;
    // The engine's split with the hash file, and its join.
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

// The state the taskbar button shows for the work.
enum class TaskbarState {
    None,    // no work: no progress
    Normal,  // working: done of total
    Error,   // a failure is being reported
};

// What the main window's logic needs of the window that shows it: its
// controls, the About window, closing, and the window's thread (Post, from
// WindowThread). Each toolkit's window implements it and hands its events
// to Form1Logic.
class Form1Window : public WindowThread {
public:
    // The text of the file-name field, Text1.
    virtual std::string FileName() = 0;
    virtual void SetFileName(const std::string& text) = 0;

    // The size list, Combo1: adds an entry at the end, carrying its size in
    // kilobytes; selects an entry by its index.
    virtual void AddSizeEntry(const std::string& text, int kilobytes) = 0;
    virtual void SelectSizeEntry(int index) = 0;
    // The text of the list's field.
    virtual std::string SizeText() = 0;

    // The window that the open-file dialog is modal to.
    virtual WindowHandle Handle() = 0;
    // Shows the About window without an owner and without blocking.
    virtual void ShowAbout() = 0;
    // Asks the window system to close the window, as its close button does:
    // the window calls Form_Unload before this returns.
    virtual void Close() = 0;
    // A split or a join starts, or has ended: while it works, the window
    // shows that it is busy and its controls and menus take no input; it
    // still moves, repaints, and passes Esc and its close to the logic.
    virtual void SetWorking(bool working) = 0;
    // The work's progress on the taskbar button: done bytes of total.
    virtual void ShowProgress(TaskbarState state, std::int64_t done, std::int64_t total) {
        (void)state;
        (void)done;
        (void)total;
    }
};

// Where a split or a join command of the main window stands.
enum class WorkState {
    Idle,         // no command runs
    AskingClose,  // the close question is on screen
    Asking,       // a box before the work is on screen: the refusal or the question
    Working,      // the work runs on its thread
    AskingStop,   // the stop question is on screen; the work waits at its next stop point
    Stopping,     // the user said Sì: the work is on its way to its end
    Reporting,    // the work has ended; its boxes are on screen
};

// What the main window decides, whatever toolkit shows it: the commands
// behind its buttons and menus, the check of the selected file, the outcome
// boxes, the question before closing, and the stop of a split or a join.
//
// A split or a join asks its question on the window's thread, then works on
// a thread of its own (WorkThread), and shows its boxes back on the window's
// thread; the window's thread draws its captions and stays free to draw and
// answer. Meanwhile commands are ignored, not kept: Esc and the window's
// close ask whether to stop it.
class Form1Logic {
public:
    Form1Logic(Form1Window& window, UiServices& ui, OpenFileDialog& dialog,
               EngineCalls engine = EngineCalls::Real());
    // Stops the work, if one runs, and waits for its thread.
    ~Form1Logic();

    // Empties the field, fills the size list and selects its last entry.
    void Form_Load();
    // The window is about to close: Cancel set to true keeps it open. During
    // work the window stays open and the user is asked whether to stop it;
    // the close question comes once the work has ended.
    void Form_Unload(bool& Cancel);

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void mnuSeleziona_Click();
    void mnuSuddividi_Click();
    void mnuUnisci_Click();
    void mnuChiudi_Click();
    void mnuAbout_Click();
    // Esc in the window: during work, asks whether to stop it.
    void EscapePressed();

    // Trims the spaces around the field's text, takes a path in double
    // quotes without them when that names a file, writes it back, and checks
    // that it names an existing file; shows the box of a failure.
    bool CheckForFile();

    // The size carried by the entry the list's field shows: the field's text
    // decides, and an entry counts as selected only while the field shows
    // its text, letter for letter. 0 when the user has typed other text.
    int SelectedSize();

    // Files dropped on the window, by their paths: true when the window
    // takes them, which is when they are one path naming an existing
    // regular file (links followed) and no split or join runs. A folder,
    // several files, a path that names nothing and a drop during a command
    // are refused.
    bool TakesDrop(const std::vector<std::string>& paths);
    // A drop that TakesDrop takes puts its path into Text1; any other drop
    // changes nothing. True when it was taken.
    bool Drop(const std::vector<std::string>& paths);

    // True while a split or a join runs, from its start to its last box.
    bool Working() const { return state_ != WorkState::Idle && state_ != WorkState::AskingClose; }
    WorkState State() const { return state_; }

private:
    void SelectFile();
    void Split(const std::string& successText);
    void Join(const std::string& successText);
    std::optional<std::int64_t> SelectedPartSize();

    // A command from its first box to its last.
    void Start(Command command);
    void WorkEnded(Outcome outcome);
    // The work's outcome boxes, then the command's end.
    void Report(const Outcome& outcome);
    void EndCommand();
    // Esc, or the close during the work: asks "Interrompo l'operazione?"
    // while the work runs, once it runs when the question before it is on
    // screen.
    void RequestStop();
    void AskStopIfDue();
    void AskStop();

    Form1Window& window_;
    UiServices& ui_;
    OpenFileDialog& dialog_;
    EngineCalls engine_;

    WorkState state_ = WorkState::Idle;
    // Intents that wait for the state they need: a close came during the
    // command, and the close question follows its end; the stop question is
    // to be asked once the work runs (posted, or after the question before
    // the work).
    bool closeAfterWork_ = false;
    bool stopDue_ = false;
    std::optional<Command> command_;
    std::unique_ptr<WorkThread> work_;
    // The work's outcome, come while the stop question was on screen.
    std::optional<Outcome> ended_;
};

}  // namespace fettafile
