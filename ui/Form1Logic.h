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
#include "ui/WorkRelay.h"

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

// What the main window decides, whatever toolkit shows it: the commands
// behind its buttons and menus, the check of the selected file, the outcome
// boxes, the question before closing, and the stop of a split or a join.
//
// A split or a join runs on a thread of its own (WorkThread), from the
// engine's question to the outcome box; the window's thread shows its boxes
// and captions and stays free to draw and answer. Meanwhile commands are
// ignored, not kept: Esc and the window's close ask whether to stop it.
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
    bool Working() const { return work_ != nullptr; }

private:
    void SelectFile();
    void Split(const std::string& successText);
    void Join(const std::string& successText);
    std::optional<std::int64_t> SelectedPartSize();

    void StartWork(WorkThread::Job job);
    void WorkEnded();
    // Asks "Interrompo l'operazione?" now, or once the box of the work on
    // screen is answered.
    void AskStop();

    Form1Window& window_;
    UiServices& ui_;
    OpenFileDialog& dialog_;
    EngineCalls engine_;

    std::unique_ptr<WorkThread> work_;
    // The close question is on screen.
    bool askingClose_ = false;
    // The stop question is on screen; the work ended meanwhile.
    bool askingStop_ = false;
    bool endedWhileAsking_ = false;
    // A box of the work is on screen; the stop is to be asked once it is
    // answered.
    bool boxOnScreen_ = false;
    bool stopAfterBox_ = false;
    // The user said Sì to the stop.
    bool stopping_ = false;
    // A close came during the work: the stop question is on its way, and
    // the close question follows the work's end.
    bool stopAskPosted_ = false;
    bool closeAfterWork_ = false;
};

}  // namespace fettafile
