/*
 * Tests the main window's commands: choosing a file, checking the field, reading the size,
 * splitting, joining, stopping and closing. The logic runs against a fake window, a box recorder,
 * a scripted file dialog and either a recorded or the real engine. A split or join runs on a
 * thread of its own; what that thread wants from the window is posted to a queue, which the test
 * empties on its own thread through RunPosted. Results written by the work are read once RunPosted
 * has returned or the logic is gone. Box answers are scripted in question order.
 */
#include "ui/Form1Logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "platform/Text.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/Form1Expectations.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/ScriptedOpenFileDialog.h"
#include "tests/support/TempDir.h"

namespace fettafile {
namespace {

using testing::Box;
using testing::PatternBytes;
using testing::ReadFile;
using testing::RecordingUiServices;
using testing::ScriptedOpenFileDialog;
using testing::TempDir;
using testing::WriteFile;
using namespace std::string_literals;

using testing::kCloseQuestion;
using testing::kJoinDoneButton;
using testing::kJoinDoneMenu;
using testing::kJoinFailed;
using testing::kJoinQuestionBox;
using testing::kSplitDoneButton;
using testing::kSplitDoneMenu;
using testing::kSplitFailed;
using testing::kSplitQuestionBox;
using testing::SplitCall;
// The success box of the button Command2; the menu entry mnuSuddividi ends with another text,
// kSplitDoneMenu.
const Box kSplitDone{kSplitDoneButton, MbStyle::Ok, "Fettafile"};
const Box kSplitFailedBox{kSplitFailed, MbStyle::Ok, "Fettafile"};

// The window as the logic sees it: a field, a size list whose field shows
// an entry's text or typed text, and the window's thread, whose posted tasks
// the test runs on its own thread.
class RecordingWindow : public Form1Window {
public:
    std::string FileName() override { return fileName; }
    void SetFileName(const std::string& text) override { fileName = text; }
    void AddSizeEntry(const std::string& text, int kilobytes) override {
        entries.emplace_back(text, kilobytes);
    }
    void SelectSizeEntry(int index) override {
        sizeText = entries.at(static_cast<std::size_t>(index)).first;
    }
    std::string SizeText() override { return sizeText; }
    WindowHandle Handle() override { return this; }
    void ShowAbout() override { events.push_back("About"); }
    // Plays the framework's part in a close: the logic is asked through Form_Unload and the window
    // counts as closed only when cancel stays false. Without a logic there is nobody to ask and
    // nothing happens.
    void Close() override {
        if (logic == nullptr)
            return;
        bool cancel = false;
        logic->Form_Unload(cancel);
        if (!cancel)
            closed = true;
    }
    // Called from both threads. The task goes in under the lock and the waiting loop is woken
    // after the lock is released, so the woken thread need not wait for it.
    void Post(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            posted_.push_back(std::move(task));
        }
        wake_.notify_all();
    }
    void SetWorking(bool working) override { workingShown.push_back(working); }
    // Keeps changes of state only and drops the two counts, so a long run of Normal reports is one
    // entry and tests can compare the whole sequence.
    void ShowProgress(TaskbarState state, std::int64_t, std::int64_t) override {
        if (taskbar.empty() || taskbar.back() != state)
            taskbar.push_back(state);
    }

    // From the work's thread: runs action on the window's thread, and waits
    // until it has run.
    void RunOnWindow(std::function<void()> action) {
        // The lambda refers to action and ran on this stack, which holds because the call does not
        // return before ran is set. Called on the window's own thread it would wait for a task
        // that only that thread can run.
        std::promise<void> ran;
        Post([&] {
            action();
            ran.set_value();
        });
        ran.get_future().wait();
    }

    // The event loop: runs what is posted until the work has ended and
    // nothing more is posted.
    void RunPosted() {
        // One limit for the whole loop, not for each task: a command that has not ended after 20
        // seconds fails the test instead of hanging it.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                // Wakes for a task, for the end of the work or when no logic is left. A queue that
                // still holds tasks goes first, so the loop ends normally only once it is empty as
                // well.
                if (!wake_.wait_until(lock, limit, [&] {
                        return !posted_.empty() || logic == nullptr || !logic->Working();
                    })) {
                    ADD_FAILURE() << "the work did not end";
                    return;
                }
                if (posted_.empty())
                    return;
                // The task is taken out under the lock but run after its release, because it may
                // call Post itself and the mutex is not recursive.
                task = std::move(posted_.front());
                posted_.pop_front();
            }
            task();
        }
    }

    // Runs what is posted for a while, as a modal box's own loop does.
    void RunPostedFor(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                if (!wake_.wait_until(lock, end, [&] { return !posted_.empty(); }))
                    return;
                task = std::move(posted_.front());
                posted_.pop_front();
            }
            task();
        }
    }

    // Set by the fixture, and changed by tests that build a logic of their own. It must be null or
    // alive whenever the queue is run, since the loop asks it whether it works.
    Form1Logic* logic = nullptr;
    std::string fileName;
    std::vector<std::pair<std::string, int>> entries;
    std::string sizeText;
    std::vector<std::string> events;
    std::vector<bool> workingShown;
    std::vector<TaskbarState> taskbar;
    bool closed = false;

private:
    // Guards posted_ alone. The other fields have no lock, so code on the work's thread must reach
    // them through a posted task.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> posted_;
};

// Joins the fakes to one logic whose engine calls are recorded before anything else happens in
// them. A test sets the fields that shape the work, calls Press and then compares boxes, window
// and recorded calls.
class Form1LogicTest : public ::testing::Test {
protected:
    // Form_Load fills the size list and leaves 1440 Kb in the field, the size that tests expect
    // when they choose none. window.logic is set first, so that the window can already reach the
    // logic during the load.
    Form1LogicTest() {
        window.logic = &logic;
        logic.Form_Load();
    }

    // The engine's calls, on the work's thread.
    EngineCalls RecordingEngine() {
        // Each call is recorded first, then duringWork gets its turn, and only then comes the real
        // or the scripted result. A call that is later stopped or fails is therefore still found
        // in splits or assembles.
        return {[this](FileServices& disk, ProgressSink& sink, StopToken& stop,
                       const std::string& path, std::int64_t size) {
                    splits.push_back({path, size});
                    Work("split", stop);
                    return realEngine ? Split(disk, sink, stop, path, size, false)
                                      : EngineResult(stop);
                },
                [this](FileServices& disk, ProgressSink& sink, StopToken& stop,
                       const std::string& path) {
                    assembles.push_back(path);
                    Work("join", stop);
                    return realEngine ? Join(disk, sink, stop, path) : EngineResult(stop);
                }};
    }
    // What happens while the engine works: duringWork runs once, on the
    // first call.
    void Work(const char* what, StopToken& stop) {
        engineEvents.push_back(what);
        // Adds the boxes and the choosers open at this moment; 0 means that the engine was started
        // after the question had left the screen.
        modalAtWork.push_back(ui.user.shown + dialog.open);
        // exchange empties duringWork before the call, so a second engine call in the same test
        // runs without it, and the function stays alive in work while it runs.
        if (auto work = std::exchange(duringWork, nullptr))
            work(stop);
    }
    // Without the real engine: done as engineResult says (not done without a
    // box of its own), unless a stop came first. With stopPolls, the work
    // asks that many times, a millisecond apart, whether to stop, as the
    // engine does between its chunks.
    Outcome EngineResult(StopToken& stop) {
        // With stopPolls 300 the work lasts at least 300 ms unless a stop comes; with 0 the loop
        // is skipped and the work does not ask at all.
        for (int i = 0; i < stopPolls; ++i) {
            if (stop.StopRequested()) {
                stopSeen = true;
                if (auto stopped = std::exchange(onStopSeen, nullptr))
                    stopped();
                return Outcome::Stopped();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A false engineResult and a stop give the same outcome, so both lead to the command's
        // failure box.
        return engineResult ? Outcome::Done() : Outcome::Stopped();
    }
    void OnWindow(std::function<void()> action) { window.RunOnWindow(std::move(action)); }

    // A button or menu entry, then the event loop until the work it started
    // has ended.
    void Press(const char* entry) {
        // The handler only starts the work, so boxes and calls are complete after the loop, not
        // after PressOnly.
        PressOnly(entry);
        window.RunPosted();
    }
    void PressOnly(const char* entry) {
        // Names are those of the controls, so a failed case prints the entry it used. A misspelt
        // name fails the test at the end of the method rather than passing as a press that did
        // nothing.
        const std::vector<std::pair<std::string, void (Form1Logic::*)()>> handlers = {
            {"Command1", &Form1Logic::Command1_Click},
            {"mnuSeleziona", &Form1Logic::mnuSeleziona_Click},
            {"Command2", &Form1Logic::Command2_Click},
            {"mnuSuddividi", &Form1Logic::mnuSuddividi_Click},
            {"Command3", &Form1Logic::Command3_Click},
            {"mnuUnisci", &Form1Logic::mnuUnisci_Click},
            {"mnuChiudi", &Form1Logic::mnuChiudi_Click},
            {"mnuAbout", &Form1Logic::mnuAbout_Click},
            {"Esc", &Form1Logic::EscapePressed},
        };
        for (const auto& [name, handler] : handlers) {
            if (name == entry) {
                (logic.*handler)();
                return;
            }
        }
        ADD_FAILURE() << "no handler " << entry;
    }
    std::string File(const char* name, std::size_t size = 100) {
        const std::string path = dir / name;
        WriteFile(path, PatternBytes(size));
        return path;
    }

    // The order matters: logic refers to the members above it, so it is built after them and
    // destroyed before them, and work still running ends while they exist.
    RecordingUiServices ui;
    ScriptedOpenFileDialog dialog;
    RecordingWindow window;
    // Written on the work's thread, read once it has ended.
    std::vector<SplitCall> splits;
    std::vector<std::string> assembles;
    std::vector<std::string> engineEvents;
    bool engineResult = true;
    int stopPolls = 0;
    bool stopSeen = false;
    // The real engine runs after the call is recorded.
    bool realEngine = false;
    std::function<void(StopToken&)> duringWork;
    // On the work's thread, once it has seen the stop, before it ends.
    std::function<void()> onStopSeen;
    // At each call of the engine, how many boxes and choosers were open.
    std::vector<int> modalAtWork;
    TempDir dir;
    Form1Logic logic{window, ui, dialog, RecordingEngine()};
};

// --- The select command --------------------------------------------------------

TEST_F(Form1LogicTest, SelectPutsTheChosenPathIntoTheField) {
    for (const char* entry : {"Command1", "mnuSeleziona"}) {
        const std::string chosen = dir / (std::string(entry) + " non esiste.bin");
        // The spaces check that the path is trimmed on its way to the field. The file does not
        // exist, and still no box appears, because the check for the file belongs to the split and
        // join commands.
        dialog.Choose("  " + chosen + "  ");
        Press(entry);
        EXPECT_EQ(window.fileName, chosen) << entry;
        ASSERT_FALSE(dialog.requests.empty());
        const OpenFileRequest& request = dialog.requests.back();
        EXPECT_EQ(request.owner, window.Handle());
        EXPECT_EQ(request.title, "Seleziona un file");
        // The s suffix keeps the NUL characters inside the text; as a plain C string it would end
        // after the first description.
        EXPECT_EQ(request.filter,
                  "File da suddividere *.*\0*.*\0File da ricomporre *.000\0*.000\0"s);
        EXPECT_EQ(request.defaultExtension, "");
    }
    EXPECT_TRUE(ui.boxes.empty());  // the select command checks nothing
}

TEST_F(Form1LogicTest, CancelFailureOrErrorOfTheDialogLeavesTheFieldAsItWas) {
    // The leading spaces show that the field is not even trimmed when no path was chosen.
    window.fileName = "  testo scritto a mano";
    dialog.Cancel();
    Press("Command1");
    // A path of more than 300 characters does not fit, and the scripted dialog then reports no
    // confirmed choice rather than an error.
    dialog.Choose(dir / std::string(300, 'x'));  // too long for the dialog's buffer
    Press("mnuSeleziona");
    dialog.Fail(Status::Error(err::InvalidCall));
    Press("Command1");
    EXPECT_EQ(window.fileName, "  testo scritto a mano");
    EXPECT_EQ(dialog.requests.size(), 3u);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].title, "Errore 5");
    EXPECT_EQ(ui.boxes[0].style, MbStyle::Ok | MbStyle::IconExclamation);
}

// --- CheckForFile and the commands ---------------------------------------------

TEST_F(Form1LogicTest, BlankFieldIsEmptiedAndReported) {
    for (const char* entry : {"Command2", "mnuSuddividi", "Command3", "mnuUnisci"}) {
        ui.Reset();
        // Four spaces: trimming leaves an empty text, which counts as no selection and not as a
        // missing file, so its box has another title than the one for a wrong path.
        window.fileName = "    ";
        Press(entry);
        EXPECT_EQ(window.fileName, "") << entry;
        EXPECT_EQ(ui.boxes,
                  (std::vector<Box>{{"Devi prima selezionare il file da suddividere o "
                                     "da ricomporre",
                                     MbStyle::IconExclamation, "Nessun file selezionato!"}}))
            << entry;
    }
    EXPECT_TRUE(splits.empty());
    EXPECT_TRUE(assembles.empty());
}

TEST_F(Form1LogicTest, SpacesAroundAnExistingPathAreRemovedBeforeTheSplit) {
    const std::string path = File("foto.zip");
    window.fileName = "  " + path + "  ";
    window.SelectSizeEntry(2);
    Press("Command2");
    EXPECT_EQ(window.fileName, path);
    EXPECT_EQ(splits, (std::vector<SplitCall>{{path, 64}}));
}

// A path pasted as Explorer's "Copia come percorso" copies it: in double
// quotes, which go only when the whole trimmed text is one quoted path and
// the path between them names a file.
TEST_F(Form1LogicTest, OneQuotedPathOfAFileIsTakenWithoutItsQuotes) {
    const std::string whole = File("foto.zip");
    const std::string first = File("foto.000");
    File("a\" \"b");
    std::filesystem::create_directory(dir / "cartella");
    // This file exists, so its quoted path would name something real; it is refused because of the
    // quotes inside.
    const std::string inside = dir / "a\" \"b";
    struct {
        std::string field;
        const char* entry;
        std::string taken;  // the path the engine receives; empty: none
    } cases[] = {
        {'"' + whole + '"', "Command2", whole},
        {"  \"" + whole + "\"  ", "mnuSuddividi", whole},  // spaces around the quotes
        {'"' + first + '"', "Command3", first},
        {'"' + first + '"', "mnuUnisci", first},
        // Not taken: no file there, a folder, quotes only at one end, or a
        // quote between them (two quoted paths, even if a file has that name).
        {'"' + dir / "manca.zip" + '"', "Command2", ""},
        {'"' + dir / "cartella" + '"', "Command2", ""},
        {'"' + whole, "Command2", ""},
        {whole + '"', "Command3", ""},
        {'"' + inside + '"', "Command2", ""},
        {"\"\"", "Command2", ""},
        {"\"", "Command2", ""},
        {"\t\"" + whole + '"', "Command2", ""},  // only spaces are trimmed
    };
    for (const auto& c : cases) {
        ui.Reset();
        splits.clear();
        assembles.clear();
        window.fileName = c.field;
        Press(c.entry);
        std::vector<std::string> engineCalls = assembles;
        for (const SplitCall& call : splits)
            engineCalls.push_back(call.path);
        if (c.taken.empty()) {
            // Even a refused text is written back without its outer spaces, and the box quotes
            // that trimmed text. The case with a tab keeps the tab, since TrimSpaces takes off
            // spaces only.
            const std::string shown = TrimSpaces(c.field);
            EXPECT_EQ(window.fileName, shown) << c.field;
            EXPECT_EQ(ui.boxes, (std::vector<Box>{{"Il file '" + shown + "' non è stato trovato!",
                                                   MbStyle::IconExclamation, "File inesistente!"}}))
                << c.field;
            EXPECT_TRUE(engineCalls.empty()) << c.field;
        } else {
            EXPECT_EQ(window.fileName, c.taken) << c.field;
            EXPECT_EQ(engineCalls, std::vector<std::string>{c.taken}) << c.field;
        }
    }
}

// On Linux a name may hold quotes: a file named with the quoted text itself
// is still found when no file has the name between them, and the file
// between them wins when both are there.
TEST_F(Form1LogicTest, QuotesThatArePartOfALinuxNameStayWhenNoOtherFileIsThere) {
    File("\"vecchio.zip\"");
    File("nuovo.zip");
    File("\"nuovo.zip\"");
    const std::filesystem::path before = std::filesystem::current_path();
    // The names must be relative: a full path starts with the folder, so its first character would
    // not be a quote. The folder is changed back before the end, because TempDir removes it.
    std::filesystem::current_path(dir.path());
    window.fileName = "\"vecchio.zip\"";
    Press("Command2");
    EXPECT_EQ(window.fileName, "\"vecchio.zip\"");
    window.fileName = "\"nuovo.zip\"";
    Press("Command2");
    EXPECT_EQ(window.fileName, "nuovo.zip");
    std::filesystem::current_path(before);
    EXPECT_EQ(splits, (std::vector<SplitCall>{{"\"vecchio.zip\"", 1440}, {"nuovo.zip", 1440}}));
    EXPECT_EQ(ui.boxes,
              (std::vector<Box>{kSplitQuestionBox, kSplitDone, kSplitQuestionBox, kSplitDone}));
}

TEST_F(Form1LogicTest, PathsThatAreNotFoundGetTheirBox) {
    std::filesystem::create_directory(dir / "cartella");
    File("cartella/dentro.txt");
    File(".nascosto");
    const std::string whole = File("foto.zip");
    const std::vector<std::string> missing = {
        dir / "manca.zip",     dir / "cartella", dir / ".nascosto",
        "\t" + whole,           // only spaces are trimmed
        dir / "manca.000",      // the check comes before the join's "000" test
        whole + '\0' + ".000",  // a NUL: the text before it names a file, the whole text none
    };
    for (const std::string& path : missing) {
        for (const char* entry : {"Command2", "mnuSuddividi", "Command3", "mnuUnisci"}) {
            ui.Reset();
            window.fileName = path;
            Press(entry);
            EXPECT_EQ(ui.boxes, (std::vector<Box>{{"Il file '" + path + "' non è stato trovato!",
                                                   MbStyle::IconExclamation, "File inesistente!"}}))
                << path << " " << entry;
            EXPECT_EQ(window.fileName, path);
        }
    }
    EXPECT_TRUE(splits.empty());
    EXPECT_TRUE(assembles.empty());
}

TEST_F(Form1LogicTest, WildcardsAndFolderPathsThatMatchAFileReachTheEngineUnchanged) {
    std::filesystem::create_directory(dir / "cartella");
    File("cartella/dentro.txt");
    File("foto.zip");
    // The check accepts a pattern, or a folder with a slash, when a file matches, but does not
    // replace the text by the match: the engine gets fo?o.* as typed.
    for (const std::string& path : {dir / "fo?o.*", dir / "cartella/"}) {
        splits.clear();
        window.fileName = path;
        Press("Command2");
        EXPECT_EQ(splits, (std::vector<SplitCall>{{path, 1440}}));
    }
}

TEST_F(Form1LogicTest, JoinNeedsAPathEndingIn000) {
    const std::string notPart = File("foto.zip");
    const std::string first = File("foto.000");
    // Only the last three characters count, so anno2000 is accepted although it has no dot.
    const std::string year = File("anno2000");
    const Box wrongExtension{
        "Non è un'estensione valida per un file suddiviso. Devi selezionare il primo dei file.",
        MbStyle::IconExclamation, "Errore!"};

    window.fileName = notPart;
    Press("Command3");
    EXPECT_EQ(ui.boxes, std::vector<Box>{wrongExtension});
    EXPECT_TRUE(assembles.empty());

    // A text shorter than three characters is compared whole.
    File("00");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    ui.Reset();
    // A relative name is needed here, since a full path would be longer than three characters.
    window.fileName = "00";
    Press("mnuUnisci");
    std::filesystem::current_path(before);
    EXPECT_EQ(ui.boxes, std::vector<Box>{wrongExtension});
    EXPECT_TRUE(assembles.empty());

    for (const std::string& path : {first, year}) {
        window.fileName = path;
        Press("Command3");
    }
    EXPECT_EQ(assembles, (std::vector<std::string>{first, year}));
}

TEST_F(Form1LogicTest, OutcomeBoxesFollowTheEngineResult) {
    const std::string whole = File("foto.zip");
    const std::string first = File("foto.000");
    // Button and menu have different success texts but share the failure text. The question comes
    // from the logic, for it appears here although the engine is a recording.
    struct {
        const char* entry;
        const std::string& path;
        bool result;
        const char* prompt;
    } cases[] = {
        {"Command2", whole, true, kSplitDoneButton}, {"mnuSuddividi", whole, true, kSplitDoneMenu},
        {"Command3", first, true, kJoinDoneButton},  {"mnuUnisci", first, true, kJoinDoneMenu},
        {"Command2", whole, false, kSplitFailed},    {"mnuSuddividi", whole, false, kSplitFailed},
        {"Command3", first, false, kJoinFailed},     {"mnuUnisci", first, false, kJoinFailed},
    };
    for (const auto& c : cases) {
        ui.Reset();
        engineResult = c.result;
        window.fileName = c.path;
        Press(c.entry);
        const Box question = c.path == whole ? kSplitQuestionBox : kJoinQuestionBox;
        EXPECT_EQ(ui.boxes, (std::vector<Box>{question, {c.prompt, MbStyle::Ok, "Fettafile"}}))
            << c.entry << " " << c.result;
    }
}

// --- The size list -------------------------------------------------------------

TEST_F(Form1LogicTest, TheSizeListsTextCarriesItsEntrysSize) {
    ASSERT_EQ(window.entries.size(), 9u);
    for (const auto& [text, kilobytes] : window.entries) {
        // The field's text is set directly, without SelectSizeEntry, because the logic goes by the
        // text and not by a selected index.
        window.sizeText = text;
        EXPECT_EQ(logic.SelectedSize(), kilobytes) << text;
    }
    // An entry counts only while the field shows its text letter for letter.
    for (const char* typed : {"1440 kb", " 1440 Kb", "1440", "64 Kb ", ""}) {
        window.sizeText = typed;
        // 0 means that no entry matches. A text such as 1440 kb is still accepted by the split,
        // which parses it; only this lookup is strict.
        EXPECT_EQ(logic.SelectedSize(), 0) << '"' << typed << '"';
    }
}

// --- Drops -----------------------------------------------------------------------

TEST_F(Form1LogicTest, ADropTakesOneExistingRegularFileOnly) {
    std::filesystem::create_directory(dir / "cartella");
    const std::string one = File("foto.zip");
    const std::string other = File("altro.zip");
    // A hidden file is taken when dropped, although the commands report such a file as missing
    // when its path is in the field.
    const std::string hidden = File(".nascosto");
    // Links are judged by what they lead to: the one to foto.zip is taken, the one to a missing
    // file is not.
    std::filesystem::create_symlink(one, dir / "collegamento");
    std::filesystem::create_symlink(dir / "manca.zip", dir / "rotto");
    struct {
        const char* what;
        std::vector<std::string> paths;
        bool taken;
    } cases[] = {
        {"one file", {one}, true},
        {"a hidden file", {hidden}, true},
        {"a link to a file", {dir / "collegamento"}, true},
        {"a folder", {dir / "cartella"}, false},
        {"two files", {one, other}, false},
        {"the same file twice", {one, one}, false},
        {"a file and a folder", {one, dir / "cartella"}, false},
        {"nothing", {}, false},
        {"a path that names nothing", {dir / "manca.zip"}, false},
        {"a dangling link", {dir / "rotto"}, false},
        {"an empty path", {""}, false},
    };
    for (const auto& c : cases) {
        window.fileName = "prima";
        EXPECT_EQ(logic.TakesDrop(c.paths), c.taken) << c.what;
        EXPECT_EQ(window.fileName, "prima") << c.what << ": asking changes nothing";
        EXPECT_EQ(logic.Drop(c.paths), c.taken) << c.what;
        // A taken link keeps its own path in the field, not that of its target. front() is read
        // only for a taken case, so the empty list is not touched.
        EXPECT_EQ(window.fileName, c.taken ? c.paths.front() : "prima") << c.what;
    }
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(window.sizeText, "1440 Kb");
}

TEST_F(Form1LogicTest, ADropDuringACommandIsRefused) {
    const std::string whole = File("foto.zip");
    const std::string other = File("altro.zip");
    window.fileName = whole;
    // Starts as true, so the test also fails when the lambda never runs.
    bool takenDuringWork = true;
    duringWork = [&](StopToken&) {
        // Both calls must refuse: with || the second is made only if the first says false, and
        // either true would remain in takenDuringWork.
        OnWindow([&] { takenDuringWork = logic.TakesDrop({other}) || logic.Drop({other}); });
    };
    Press("Command2");
    EXPECT_FALSE(takenDuringWork);
    EXPECT_EQ(splits, (std::vector<SplitCall>{{whole, 1440}}));
    EXPECT_EQ(window.fileName, whole);
    // The same drop is accepted once the command is over, so the refusal came from the work and
    // not from the file.
    EXPECT_TRUE(logic.Drop({other}));
    EXPECT_EQ(window.fileName, other);
}

// --- The size list's typed text ---------------------------------------------------

struct TypedSize {
    const char* text;
    std::int64_t expected;  // 0: refused
    friend void PrintTo(const TypedSize& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class Form1LogicTypedSizeTest : public Form1LogicTest,
                                public ::testing::WithParamInterface<TypedSize> {};

// The real engine runs behind the recording: a size that reached it would
// cut the 40 Kb file into parts.
TEST_P(Form1LogicTypedSizeTest, SplitReadsTheFieldsText) {
    realEngine = true;
    const std::string path = File("foto.zip", 40 * 1024);
    window.fileName = path;
    window.sizeText = GetParam().text;
    Press("Command2");
    // For an accepted text only the size handed to the engine matters; with 64 Kb and a 40 Kb file
    // the engine itself then refuses the split.
    if (GetParam().expected != 0) {
        EXPECT_EQ(splits, (std::vector<SplitCall>{{path, GetParam().expected}}));
        return;
    }
    EXPECT_TRUE(splits.empty());
    EXPECT_EQ(ui.boxes, (std::vector<Box>{{"La grandezza '" + std::string(GetParam().text) +
                                               "' non è valida. Scegli una grandezza dell'elenco o "
                                               "scrivi un numero di Kb da 16 a 2097151.",
                                           MbStyle::IconExclamation, "Grandezza non valida"}}));
    // A refused size must leave no trace: the file keeps its bytes and no part stands beside it.
    EXPECT_EQ(ReadFile(path), PatternBytes(40 * 1024));
    std::vector<std::string> folder;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        folder.push_back(entry.path().string());
    EXPECT_EQ(folder, std::vector<std::string>{path});
}

// The limits are tested from both sides: 16 and 2097151 pass, 15 and 2097152 do not. The very long
// number exceeds 64 bits and must be refused, not wrap round into the range. Rows are named by
// their index, because the texts hold characters that a test name may not contain.
INSTANTIATE_TEST_SUITE_P(Texts, Form1LogicTypedSizeTest,
                         ::testing::Values(
                             // The entries' own texts.
                             TypedSize{"1200 Kb", 1200}, TypedSize{"16 Kb", 16},
                             // Whole kilobytes, "Kb" in any case, spaces around.
                             TypedSize{"64", 64}, TypedSize{"  100 kb  ", 100},
                             TypedSize{"100KB", 100}, TypedSize{"100 kB", 100},
                             TypedSize{"0016", 16}, TypedSize{"2097151 Kb", 2097151},
                             TypedSize{"1440 kb", 1440},
                             // Refused: outside 16..2097151, not a whole number, other units or
                             // characters, empty.
                             TypedSize{"15", 0}, TypedSize{"0", 0}, TypedSize{"2097152", 0},
                             TypedSize{"99999999999999999999999", 0}, TypedSize{"", 0},
                             TypedSize{"   ", 0}, TypedSize{"abc", 0}, TypedSize{"12.5", 0},
                             TypedSize{"-16", 0}, TypedSize{"+16", 0}, TypedSize{"64 Mb", 0},
                             TypedSize{"64 K", 0}, TypedSize{"6 4", 0}, TypedSize{"64 Kb Kb", 0},
                             TypedSize{"\t64", 0}, TypedSize{"1e3", 0}, TypedSize{"٦٤", 0}),
                         [](const auto& info) { return "Row" + std::to_string(info.index); });

// --- With the real engine ----------------------------------------------------------

class Form1LogicEngineTest : public Form1LogicTest {
protected:
    Form1LogicEngineTest() { realEngine = true; }
};

TEST_F(Form1LogicEngineTest, NoToTheEnginesQuestionIsFollowedByTheFailureBox) {
    const std::string whole = File("foto.zip", 70000);
    const std::string first = File("altro.000", 100);
    struct {
        const char* entry;
        const std::string& path;
        const char* question;
        const char* failure;
    } cases[] = {
        {"Command2", whole, "Suddivido il file?", kSplitFailed},
        {"mnuSuddividi", whole, "Suddivido il file?", kSplitFailed},
        {"Command3", first, "Ricompongo il file?", kJoinFailed},
        {"mnuUnisci", first, "Ricompongo il file?", kJoinFailed},
    };
    for (const auto& c : cases) {
        ui.Reset();
        ui.answers = {MbAnswer::No};
        window.fileName = c.path;
        Press(c.entry);
        ASSERT_EQ(ui.boxes.size(), 2u) << c.entry;
        EXPECT_EQ(ui.boxes[0].prompt, c.question);
        EXPECT_EQ(ui.boxes[1], (Box{c.failure, MbStyle::Ok, "Fettafile"}));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "foto.000"));
    EXPECT_EQ(ReadFile(whole), PatternBytes(70000));
}

TEST_F(Form1LogicEngineTest, FolderPathThatPassesTheCheckFailsInTheSplitter) {
    // "cartella/" counts as found because the folder holds a file; the
    // splitter cannot read a folder and says so, then the command's box.
    std::filesystem::create_directory(dir / "cartella");
    File("cartella/dentro.txt");
    window.fileName = dir / "cartella/";
    Press("Command2");
    ASSERT_EQ(ui.boxes.size(), 3u);
    EXPECT_EQ(ui.boxes[0].prompt, "Suddivido il file?");
    EXPECT_EQ(ui.boxes[1].title.rfind("Errore #", 0), 0u) << ui.boxes[1].title;
    EXPECT_EQ(ui.boxes[2], (Box{kSplitFailed, MbStyle::Ok, "Fettafile"}));
    // The folder still holds dentro.txt alone, so the failed split wrote nothing into it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "cartella"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(Form1LogicEngineTest, FileNotLargerThanThePartGetsTheEnginesBoxThenTheFailureBox) {
    // 1440 * 1024 is 1474560 bytes, exactly one part of the default size. A split needs a file
    // larger than one part, so equality is refused by the engine after the question.
    const std::string whole = File("piccolo.zip", 1440 * 1024);
    window.fileName = whole;
    Press("Command2");
    ASSERT_EQ(ui.boxes.size(), 3u);
    EXPECT_EQ(ui.boxes[1].title, "Grandezza file");
    EXPECT_EQ(ui.boxes[2], (Box{kSplitFailed, MbStyle::Ok, "Fettafile"}));
}

// --- During a split or a join ------------------------------------------------------
// The work runs on a thread of its own; the window's thread stays free, so
// input can arrive then.

const Box kStopQuestion{"Interrompo l'operazione?",
                        MbStyle::YesNo | MbStyle::IconQuestion | MbStyle::DefButton2, "Fettafile"};

class Form1LogicWorkTest : public Form1LogicTest {
protected:
    Form1LogicWorkTest() {
        // Both files hold 100 bytes, far less than a part of 1440 Kb. That does not matter while
        // the recorded engine runs; tests that let the real engine split a file write a larger
        // one.
        whole = File("foto.zip");
        first = File("foto.000");
        window.fileName = whole;
    }
    std::string whole, first;
};

TEST_F(Form1LogicWorkTest, CommandsDuringTheWorkAreIgnoredNotKept) {
    // A script entry for the chooser: if a select command got through, the field would change and
    // a request would be recorded.
    dialog.Choose(first);
    duringWork = [this](StopToken&) {
        // OnWindow holds the work until all the presses have been handled, so each one comes while
        // the command runs.
        OnWindow([this] {
            for (const char* entry : {"Command1", "mnuSeleziona", "Command2", "mnuSuddividi",
                                      "Command3", "mnuUnisci", "mnuAbout"})
                PressOnly(entry);
        });
    };
    Press("Command2");
    EXPECT_EQ(ui.boxes, (std::vector<Box>{kSplitQuestionBox, kSplitDone}));
    EXPECT_TRUE(dialog.requests.empty());
    EXPECT_TRUE(window.events.empty());
    EXPECT_EQ(engineEvents, std::vector<std::string>{"split"});
    EXPECT_EQ(window.fileName, whole);
    // Nothing waits to run once the work has ended.
    window.RunPosted();
    EXPECT_EQ(engineEvents, std::vector<std::string>{"split"});
    EXPECT_EQ(window.workingShown, (std::vector<bool>{true, false}));
    EXPECT_EQ(modalAtWork, std::vector<int>{0});
}

TEST_F(Form1LogicWorkTest, EscOrACloseAsksToStopAndTheAnswerDecides) {
    struct {
        const char* name;
        const char* entry;  // what comes during the work
        MbAnswer answer;    // to the stop question
        std::vector<Box> boxes;
        bool stopped;
        bool closed;  // after a Yes to the close question that follows
    } cases[] = {
        {"Esc, Sì",
         "Esc",
         MbAnswer::Yes,
         {kSplitQuestionBox, kStopQuestion, kSplitFailedBox},
         true,
         false},
        {"Esc, No",
         "Esc",
         MbAnswer::No,
         {kSplitQuestionBox, kStopQuestion, kSplitDone},
         false,
         false},
        {"Chiudi, Sì",
         "mnuChiudi",
         MbAnswer::Yes,
         {kSplitQuestionBox, kStopQuestion, kSplitFailedBox, kCloseQuestion},
         true,
         true},
        {"Chiudi, No",
         "mnuChiudi",
         MbAnswer::No,
         {kSplitQuestionBox, kStopQuestion, kSplitDone, kCloseQuestion},
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.Reset();
        stopSeen = false;
        window.closed = false;
        window.taskbar.clear();
        // If the stop question is answered No, the polls run out and the work ends as done; after
        // a Yes the next poll sees the stop.
        stopPolls = 300;
        // The answers go to the split question, the stop question and the close question. In the
        // Esc cases the third stays unused and Reset drops it.
        ui.answers = {MbAnswer::Yes, c.answer, MbAnswer::Yes};
        duringWork = [&](StopToken&) { OnWindow([&] { PressOnly(c.entry); }); };
        Press("Command2");
        EXPECT_EQ(ui.boxes, c.boxes);
        EXPECT_EQ(stopSeen, c.stopped);
        EXPECT_EQ(window.closed, c.closed);
        EXPECT_FALSE(logic.Working());
        EXPECT_EQ(window.taskbar.front(), TaskbarState::Normal);
        EXPECT_EQ(window.taskbar.back(), TaskbarState::None);
    }
}

TEST_F(Form1LogicWorkTest, StopRequestsWhileTheQuestionIsOnScreenAreAnsweredByIt) {
    stopPolls = 300;
    ui.answers = {MbAnswer::Yes, MbAnswer::No, MbAnswer::No};
    // Esc and a close arrive from inside the stop question. Neither opens a second one, and that a
    // close was asked for is remembered until the command has ended.
    ui.user.whileShown = [this](const Box& box) {
        if (box == kStopQuestion) {
            PressOnly("Esc");
            PressOnly("mnuChiudi");
        }
    };
    duringWork = [this](StopToken&) { OnWindow([this] { PressOnly("mnuChiudi"); }); };
    Press("Command2");
    // One stop question; the close question once the work has ended, and
    // its No keeps the window.
    EXPECT_EQ(ui.boxes,
              (std::vector<Box>{kSplitQuestionBox, kStopQuestion, kSplitDone, kCloseQuestion}));
    EXPECT_FALSE(stopSeen);
    EXPECT_FALSE(window.closed);
}

TEST_F(Form1LogicWorkTest, TheWorkWaitsWhileTheStopQuestionIsOnScreen) {
    std::atomic<bool> shown{false};
    std::atomic<bool> passed{false};
    // Starts as true, so the test fails when the question never appears.
    bool passedDuringQuestion = true;
    ui.answers = {MbAnswer::Yes, MbAnswer::No};
    ui.user.whileShown = [&](const Box& box) {
        if (box == kStopQuestion) {
            shown = true;
            // Gives the work 100 ms to run past its stop point if nothing held it; passed is then
            // copied while the box is still open.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            passedDuringQuestion = passed;
        }
    };
    duringWork = [&](StopToken& stop) {
        // Post and not OnWindow: OnWindow would hold this thread until the press has been handled,
        // and the work could not reach its stop point while the question is open.
        window.Post([this] { PressOnly("Esc"); });
        // Should the question not come, the work goes on after 10 seconds and the checks below
        // fail, rather than the event loop reaching its own limit of 20.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!shown && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A stop point while the question is on screen: it holds the work.
        EXPECT_FALSE(stop.StopRequested());
        passed = true;
    };
    Press("Command2");
    EXPECT_TRUE(shown);
    EXPECT_FALSE(passedDuringQuestion);
    EXPECT_EQ(ui.boxes, (std::vector<Box>{kSplitQuestionBox, kStopQuestion, kSplitDone}));
}

TEST_F(Form1LogicWorkTest, ACloseWhileABoxOfTheWorkIsOnScreenIsAskedOnceItIsAnswered) {
    // The close during the engine's question: the stop is asked where the
    // work goes on; a close during the outcome box: the close question.
    realEngine = true;
    // 3 << 20 is 3145728 bytes, which makes 192 parts of 16 Kb, so much work is left when the stop
    // is asked for.
    const std::string big = File("grande.zip", 3 << 20);
    window.fileName = big;
    window.SelectSizeEntry(0);
    ui.answers = {MbAnswer::Yes, MbAnswer::Yes, MbAnswer::Yes};
    ui.user.whileShown = [this](const Box& box) {
        if (box.prompt == "Suddivido il file?")
            PressOnly("mnuChiudi");
    };
    Press("Command2");
    ASSERT_EQ(ui.boxes.size(), 4u);
    EXPECT_EQ(ui.boxes[0].prompt, "Suddivido il file?");
    EXPECT_EQ(ui.boxes[1], kStopQuestion);
    EXPECT_EQ(ui.boxes[2], kSplitFailedBox);
    EXPECT_EQ(ui.boxes[3], kCloseQuestion);
    EXPECT_TRUE(window.closed);
    EXPECT_FALSE(std::filesystem::exists(dir / "grande.000"));

    ui.Reset();
    window.closed = false;
    // Two answers for three boxes: the success box has one button, so the No goes to the close
    // question.
    ui.answers = {MbAnswer::Yes, MbAnswer::No};
    ui.user.whileShown = [this](const Box& box) {
        if (box.prompt == kSplitDoneButton)
            PressOnly("mnuChiudi");
    };
    window.fileName = whole;
    window.SelectSizeEntry(0);
    // Replaces the 100 bytes written by the constructor: 40 Kb in parts of 16 Kb is a split that
    // succeeds, in three parts.
    File("foto.zip", 40 * 1024);
    Press("Command2");
    ASSERT_EQ(ui.boxes.size(), 3u);
    EXPECT_EQ(ui.boxes[1], kSplitDone);
    EXPECT_EQ(ui.boxes[2], kCloseQuestion);
    EXPECT_FALSE(window.closed);
}

TEST_F(Form1LogicWorkTest, AFailureShowsTheErrorStateUntilTheWorkEnds) {
    realEngine = true;
    std::filesystem::create_directory(dir / "cartella");
    File("cartella/dentro.txt");
    window.fileName = dir / "cartella/";
    Press("Command2");
    EXPECT_EQ(window.taskbar, (std::vector<TaskbarState>{TaskbarState::Normal, TaskbarState::Error,
                                                         TaskbarState::None}));
}

// The logic going away during the work (the program ends) stops it and
// waits for its thread: nothing is left half-written, nothing hangs.
TEST_F(Form1LogicWorkTest, TheWindowGoingAwayStopsTheWork) {
    auto early = std::make_unique<Form1Logic>(window, ui, dialog, RecordingEngine());
    // RunPosted and Close ask window.logic, so it must point to the logic under test; it is set
    // back at the end because early is gone by then.
    window.logic = early.get();
    early->Form_Load();
    window.fileName = whole;
    // 5000 polls would take at least 5 seconds, so the end of the logic comes well inside the
    // work.
    stopPolls = 5000;
    early->Command2_Click();
    EXPECT_TRUE(early->Working());
    early.reset();
    // Read without a lock: the destructor has waited for the work's thread, so its writes are
    // complete.
    EXPECT_TRUE(stopSeen);
    window.logic = &logic;
}

// --- Every event in every state of a command --------------------------------

// What can happen to the window while a command is in a state: Esc, a close
// request, the answer to the box on screen, the end of the work, and the
// window going away (the program ends). A pair that cannot happen has no
// row: the box on screen is the only way out of a state with a box, the
// work ends only while it runs, and the window cannot go away from inside
// the logic's own box.
enum class Event { Esc, Close, Answered, WorkEnded, WindowGone };

// One row of the table: the event, the state in which it arrives, the scripted answers and what
// must be seen at the end. PrintTo makes a failed row show its name and not its bytes.
struct StateCase {
    const char* name;
    WorkState state;  // where the event comes
    Event event;
    std::deque<MbAnswer> answers;  // to the questions, in their order
    std::vector<Box> boxes;        // every box of the run
    bool stopped;                  // the work saw the stop
    bool closed;                   // the window closed
    friend void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }
};

const Box kQ = testing::kSplitQuestionBox;
const Box kClose = kCloseQuestion;
constexpr MbAnswer kSi = MbAnswer::Yes;
constexpr MbAnswer kNo = MbAnswer::No;

class Form1LogicStateTest : public Form1LogicTest, public ::testing::WithParamInterface<StateCase> {
protected:
    // The logic the event is sent to; WindowGone takes it away.
    std::unique_ptr<Form1Logic> owned;
    // fired and stopShown are atomic because the work's thread waits on them while the window's
    // thread sets them.
    std::atomic<bool> fired{false};
    std::atomic<bool> stopShown{false};

    void Fire() {
        const StateCase& c = GetParam();
        // Only the first call counts, since the same box or posted task could bring the event a
        // second time.
        if (fired.exchange(true))
            return;
        ASSERT_NE(owned, nullptr);
        // The row claims a state; this makes sure that the logic is really in it when the event
        // comes.
        EXPECT_EQ(owned->State(), c.state);
        switch (c.event) {
            case Event::Esc:
                owned->EscapePressed();
                return;
            case Event::Close:
                owned->mnuChiudi_Click();
                return;
            case Event::Answered:   // the box's own answer, from the script
            case Event::WorkEnded:  // the work's own end
                return;
            case Event::WindowGone:
                // Cleared before the logic is destroyed: the event loop that runs this task looks
                // at window.logic again afterwards and must find null rather than a dangling
                // pointer. reset() returns once the work's thread has ended.
                window.logic = nullptr;
                owned.reset();
                return;
        }
    }
};

TEST_P(Form1LogicStateTest, EachEventInEachStateEndsTheCommandAsTheTableSays) {
    const StateCase& c = GetParam();
    // A logic of its own beside the fixture's, which stays idle, because WindowGone has to destroy
    // it in the middle of the run.
    owned = std::make_unique<Form1Logic>(window, ui, dialog, RecordingEngine());
    window.logic = owned.get();
    owned->Form_Load();
    window.fileName = File("foto.zip");
    ui.answers = c.answers;
    stopPolls = 300;
    const Box done = kSplitDone;
    // For states with a box the event comes from inside that box, so it arrives before the answer.
    // The states Idle, Working and Stopping have no box and are reached in the second switch.
    ui.user.whileShown = [&](const Box& box) {
        switch (c.state) {
            case WorkState::AskingClose:
                if (box == kClose)
                    Fire();
                break;
            case WorkState::Asking:
                if (box == kQ)
                    Fire();
                break;
            case WorkState::AskingStop:
                if (box == kStopQuestion) {
                    stopShown = true;
                    // The box runs the event loop for 300 ms, so the end of the work is delivered
                    // while the question is open; only then is it answered.
                    if (c.event == Event::WorkEnded)
                        window.RunPostedFor(std::chrono::milliseconds(300));
                    Fire();
                }
                break;
            case WorkState::Reporting:
                if (box == done || box == kSplitFailedBox)
                    Fire();
                break;
            default:
                break;
        }
    };
    // Brings the logic into the row's state, or prepares duringWork and onStopSeen to do so once
    // Command2 has started the work.
    switch (c.state) {
        case WorkState::Idle:
            Fire();
            break;
        case WorkState::AskingClose:
            owned->mnuChiudi_Click();
            break;
        case WorkState::Working:
            // Posted and not waited for: an event that destroys the logic waits for this thread,
            // and waiting for it here would lock both.
            duringWork = [&](StopToken&) { window.Post([&] { Fire(); }); };
            break;
        case WorkState::AskingStop:
            duringWork = [&](StopToken&) {
                window.Post([&] { owned->EscapePressed(); });
                if (c.event == Event::WorkEnded) {
                    // The work ends by itself while the question is on
                    // screen.
                    stopPolls = 0;
                    // Holds the work until the question is up. With no polls it then ends as done
                    // without seeing a stop, so the Yes of the row AskingStopEnded comes too late
                    // and the success box follows.
                    while (!stopShown)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            };
            break;
        case WorkState::Stopping:
            // Esc is answered Yes from the script, which brings the state Stopping; the event is
            // then posted from onStopSeen, once the work has seen the stop and before it ends.
            duringWork = [&](StopToken&) { window.Post([&] { owned->EscapePressed(); }); };
            onStopSeen = [&] {
                window.Post([&] { Fire(); });
                // The window going away waits for the work's thread.
                while (c.event != Event::WindowGone && !fired)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            };
            break;
        default:
            break;
    }
    if (c.state != WorkState::Idle && c.state != WorkState::AskingClose)
        owned->Command2_Click();
    window.RunPosted();

    EXPECT_TRUE(fired || c.state == WorkState::Idle);
    EXPECT_EQ(ui.boxes, c.boxes);
    EXPECT_EQ(stopSeen, c.stopped);
    EXPECT_EQ(window.closed, c.closed);
    // After WindowGone there is no logic to ask; otherwise the command must have come back to
    // Idle, whatever happened in it.
    if (owned) {
        EXPECT_EQ(owned->State(), WorkState::Idle);
    }
}

// A row lists the state, the event, the answers, the boxes, whether the stop was seen and whether
// the window closed. In WorkingClose the answers mean Yes to the split, No to the stop and No to
// the close: the work finishes, so the success box appears, then the close question, and the
// window stays.
INSTANTIATE_TEST_SUITE_P(
    Table, Form1LogicStateTest,
    ::testing::Values(
        // Idle: Esc does nothing; a close asks.
        StateCase{"IdleEsc", WorkState::Idle, Event::Esc, {}, {}, false, false},
        StateCase{"IdleClose", WorkState::Idle, Event::Close, {kNo}, {kClose}, false, false},
        StateCase{"IdleWindowGone", WorkState::Idle, Event::WindowGone, {}, {}, false, false},
        // The close question answers every request that comes meanwhile.
        StateCase{
            "AskingCloseEsc", WorkState::AskingClose, Event::Esc, {kNo}, {kClose}, false, false},
        StateCase{"AskingCloseClose",
                  WorkState::AskingClose,
                  Event::Close,
                  {kNo},
                  {kClose},
                  false,
                  false},
        StateCase{
            "AskingCloseSi", WorkState::AskingClose, Event::Answered, {kSi}, {kClose}, false, true},
        // During the question: a stop is asked once the work runs; a No
        // ends the command with its failure box.
        StateCase{"AskingEsc",
                  WorkState::Asking,
                  Event::Esc,
                  {kSi, kSi},
                  {kQ, kStopQuestion, kSplitFailedBox},
                  true,
                  false},
        StateCase{"AskingClose",
                  WorkState::Asking,
                  Event::Close,
                  {kSi, kSi, kSi},
                  {kQ, kStopQuestion, kSplitFailedBox, kClose},
                  true,
                  true},
        StateCase{"AskingNo",
                  WorkState::Asking,
                  Event::Answered,
                  {kNo},
                  {kQ, kSplitFailedBox},
                  false,
                  false},
        // While the work runs: Esc and a close ask whether to stop; the
        // close question follows the command.
        StateCase{"WorkingEsc",
                  WorkState::Working,
                  Event::Esc,
                  {kSi, kNo},
                  {kQ, kStopQuestion, kSplitDone},
                  false,
                  false},
        StateCase{"WorkingClose",
                  WorkState::Working,
                  Event::Close,
                  {kSi, kNo, kNo},
                  {kQ, kStopQuestion, kSplitDone, kClose},
                  false,
                  false},
        StateCase{"WorkingEnded",
                  WorkState::Working,
                  Event::WorkEnded,
                  {kSi},
                  {kQ, kSplitDone},
                  false,
                  false},
        StateCase{
            "WorkingWindowGone", WorkState::Working, Event::WindowGone, {kSi}, {kQ}, true, false},
        // The stop question answers Esc and a close itself; the work that
        // ends meanwhile is reported once it is answered.
        StateCase{"AskingStopEsc",
                  WorkState::AskingStop,
                  Event::Esc,
                  {kSi, kNo},
                  {kQ, kStopQuestion, kSplitDone},
                  false,
                  false},
        StateCase{"AskingStopClose",
                  WorkState::AskingStop,
                  Event::Close,
                  {kSi, kNo, kNo},
                  {kQ, kStopQuestion, kSplitDone, kClose},
                  false,
                  false},
        StateCase{"AskingStopSi",
                  WorkState::AskingStop,
                  Event::Answered,
                  {kSi, kSi},
                  {kQ, kStopQuestion, kSplitFailedBox},
                  true,
                  false},
        StateCase{"AskingStopEnded",
                  WorkState::AskingStop,
                  Event::WorkEnded,
                  {kSi, kSi},
                  {kQ, kStopQuestion, kSplitDone},
                  false,
                  false},
        // After a Sì the work only has to reach its end.
        StateCase{"StoppingEsc",
                  WorkState::Stopping,
                  Event::Esc,
                  {kSi, kSi},
                  {kQ, kStopQuestion, kSplitFailedBox},
                  true,
                  false},
        StateCase{"StoppingClose",
                  WorkState::Stopping,
                  Event::Close,
                  {kSi, kSi, kNo},
                  {kQ, kStopQuestion, kSplitFailedBox, kClose},
                  true,
                  false},
        StateCase{"StoppingEnded",
                  WorkState::Stopping,
                  Event::WorkEnded,
                  {kSi, kSi},
                  {kQ, kStopQuestion, kSplitFailedBox},
                  true,
                  false},
        StateCase{"StoppingWindowGone",
                  WorkState::Stopping,
                  Event::WindowGone,
                  {kSi, kSi},
                  {kQ, kStopQuestion},
                  true,
                  false},
        // The outcome boxes: nothing left to stop; a close is asked after
        // the last box.
        StateCase{"ReportingEsc",
                  WorkState::Reporting,
                  Event::Esc,
                  {kSi},
                  {kQ, kSplitDone},
                  false,
                  false},
        StateCase{"ReportingClose",
                  WorkState::Reporting,
                  Event::Close,
                  {kSi, kSi},
                  {kQ, kSplitDone, kClose},
                  false,
                  true},
        StateCase{"ReportingAnswered",
                  WorkState::Reporting,
                  Event::Answered,
                  {kSi},
                  {kQ, kSplitDone},
                  false,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Stopping the real engine at each stage ----------------------------------------

enum class Stage { Question, FirstPart, Middle, Flush, LastBox };

// One stop of the real engine: during a join or a split, at which stage, and with which answer. In
// the LastBox rows no stop question comes, so answer goes to the close question instead.
struct StopCase {
    const char* name;
    bool join;
    Stage stage;
    MbAnswer answer;  // to the stop question
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

// Stands apart from Form1LogicTest: the logic is given no recorded engine calls, and the services
// work over a file system whose calls can be watched, which lets a test act at a chosen write.
class Form1LogicStopTest : public ::testing::TestWithParam<StopCase> {
protected:
    Form1LogicStopTest() {
        window.logic = &logic;
        logic.Form_Load();
        window.SelectSizeEntry(0);  // 16 Kb: 13 parts
    }
    std::vector<std::string> Folder() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives names in no fixed order, so they are sorted to make two
        // listings comparable.
        std::sort(names.begin(), names.end());
        return names;
    }
    void OnWindow(std::function<void()> action) { window.RunOnWindow(std::move(action)); }

    // dir comes first and so is removed last, after logic has ended its work on files inside it.
    TempDir dir;
    testing::FaultyFileSystem fs;
    RecordingUiServices ui{fs};
    ScriptedOpenFileDialog dialog;
    RecordingWindow window;
    Form1Logic logic{window, ui, dialog};
};

TEST_P(Form1LogicStopTest, SiLeavesTheFolderAsItWasAndNoFinishesTheWork) {
    const StopCase& c = GetParam();
    // 200 Kb in parts of 16 Kb are 12 full parts and one of 8 Kb.
    const std::string data = PatternBytes(200 * 1024, 3);
    const std::string whole = dir / "dati.bin";
    WriteFile(whole, data);
    if (c.join) {
        // The parts are made through separate services on the system's own files, so fs and ui
        // have seen nothing when the join starts.
        RecordingUiServices splitter;
        ASSERT_TRUE(SplitFileWithHashes(splitter, whole, 16));
        // Moves the original away: the join writes dati.bin again, and a leftover original would
        // hide whether it did.
        std::filesystem::rename(whole, dir / "originale.bin");
    }
    const std::vector<std::string> before = Folder();
    window.fileName = c.join ? dir / "dati.000" : whole;

    const char* question = c.join ? "Ricompongo il file?" : "Suddivido il file?";
    const char* done = c.join ? kJoinDoneButton : kSplitDoneButton;
    const char* failed = c.join ? kJoinFailed : kSplitFailed;
    bool asked = false;
    int writes = 0;
    auto esc = [&] {
        // Several writes or flushes can match; exchange lets the first one ask and the rest pass.
        if (std::exchange(asked, true))
            return;
        // esc runs on the work's thread inside a file call, so the press goes to the window's
        // thread and this one waits until it has been handled.
        OnWindow([&] { logic.EscapePressed(); });
    };
    fs.beforeCall = [&](const testing::FsCall& call) {
        if (call.op == testing::FsOp::Write && call.writing) {
            ++writes;
            if ((c.stage == Stage::FirstPart && writes == 1) ||
                (c.stage == Stage::Middle && writes == 8))
                esc();
        }
        if (c.stage == Stage::Flush && call.op == testing::FsOp::Flush && call.writing)
            esc();
    };
    // At these stages a close, not Esc, asks for the stop, so the run also ends with the close
    // question.
    ui.user.whileShown = [&](const Box& box) {
        // A close while a box of the work is on screen.
        if ((c.stage == Stage::Question && box.prompt == question) ||
            (c.stage == Stage::LastBox && (box.prompt == done || box.prompt == failed)))
            logic.mnuChiudi_Click();
    };
    // Questions alone use up answers. A SplitMiddle row takes the first two; the SplitQuestionSi
    // row takes all three, the last No keeping the window open. In a LastBox row the second answer
    // goes to the close question.
    ui.answers = {MbAnswer::Yes, c.answer, MbAnswer::No};
    if (c.join)
        logic.Command3_Click();
    else
        logic.Command2_Click();
    window.RunPosted();
    fs.beforeCall = nullptr;

    std::vector<std::string> prompts;
    for (const Box& box : ui.boxes)
        prompts.push_back(box.prompt);
    const bool stopped = c.stage != Stage::LastBox && c.answer == MbAnswer::Yes;
    // For SplitMiddleSi this gives the split question, the stop question and the failure text; for
    // JoinQuestionSi the close question follows as a fourth.
    std::vector<std::string> expected = {question};
    if (c.stage != Stage::LastBox)
        expected.push_back("Interrompo l'operazione?");
    expected.push_back(stopped ? failed : done);
    if (c.stage == Stage::Question || c.stage == Stage::LastBox)
        expected.push_back("Sei sicuro di voler chiudere fettafile ?");
    EXPECT_EQ(prompts, expected);

    if (stopped) {
        EXPECT_EQ(Folder(), before);
        return;
    }
    if (c.join) {
        EXPECT_EQ(ReadFile(whole), data);
    } else {
        // A finished split is proved by joining its parts again. The original is moved away first
        // so that the bytes read at the end come from the join.
        std::filesystem::rename(whole, dir / "originale.bin");
        RecordingUiServices joiner;
        ASSERT_TRUE(AssembleFile(joiner, dir / "dati.000"));
        EXPECT_EQ(ReadFile(whole), data);
    }
}

// Rows that answer No to the stop question also check that the result is whole after the work was
// held for it. The Flush stage is used by joins only.
INSTANTIATE_TEST_SUITE_P(
    Stages, Form1LogicStopTest,
    ::testing::Values(StopCase{"SplitQuestionSi", false, Stage::Question, MbAnswer::Yes},
                      StopCase{"SplitFirstPartSi", false, Stage::FirstPart, MbAnswer::Yes},
                      StopCase{"SplitFirstPartNo", false, Stage::FirstPart, MbAnswer::No},
                      StopCase{"SplitMiddleSi", false, Stage::Middle, MbAnswer::Yes},
                      StopCase{"SplitMiddleNo", false, Stage::Middle, MbAnswer::No},
                      StopCase{"SplitLastBox", false, Stage::LastBox, MbAnswer::Yes},
                      StopCase{"JoinQuestionSi", true, Stage::Question, MbAnswer::Yes},
                      StopCase{"JoinFirstPartSi", true, Stage::FirstPart, MbAnswer::Yes},
                      StopCase{"JoinMiddleSi", true, Stage::Middle, MbAnswer::Yes},
                      StopCase{"JoinMiddleNo", true, Stage::Middle, MbAnswer::No},
                      StopCase{"JoinFlushSi", true, Stage::Flush, MbAnswer::Yes},
                      StopCase{"JoinFlushNo", true, Stage::Flush, MbAnswer::No},
                      StopCase{"JoinLastBox", true, Stage::LastBox, MbAnswer::Yes}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fettafile
