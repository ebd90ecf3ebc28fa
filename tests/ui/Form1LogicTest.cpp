#include "ui/Form1Logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "platform/Text.h"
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
using testing::kSplitDoneButton;
using testing::kSplitDoneMenu;
using testing::kSplitFailed;
using testing::SplitCall;
const Box kSplitDone{kSplitDoneButton, MB_OK, "Fettafile"};

// The window as the logic sees it: a field, a size list whose field shows
// an entry's text or typed text, and an event loop of posted requests that
// the test runs.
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
    int SelectedSize() override {
        for (const auto& [text, kilobytes] : entries) {
            if (text == sizeText)
                return kilobytes;
        }
        return 0;
    }
    std::string SizeText() override { return sizeText; }
    WindowHandle Handle() override { return this; }
    void ShowAbout() override { events.push_back("About"); }
    void Close() override {
        bool cancel = false;
        logic->Form_Unload(cancel);
        if (!cancel)
            closed = true;
    }
    void PostKeptRequest() override { ++posted; }

    // The event loop: delivers what was posted, as long as something is.
    void RunPosted() {
        while (posted > 0) {
            --posted;
            logic->RunKeptRequest();
        }
    }

    Form1Logic* logic = nullptr;
    std::string fileName;
    std::vector<std::pair<std::string, int>> entries;
    std::string sizeText;
    std::vector<std::string> events;
    int posted = 0;
    bool closed = false;
};

class Form1LogicTest : public ::testing::Test {
protected:
    Form1LogicTest() {
        window.logic = &logic;
        logic.Form_Load();
    }

    EngineCalls RecordingEngine() {
        return {[this](UiServices& services, const std::string& path, std::int64_t size) {
                    splits.push_back({path, size});
                    Work("split");
                    return realEngine ? SplitFile(services, path, size) : engineResult;
                },
                [this](UiServices& services, const std::string& path) {
                    assembles.push_back(path);
                    Work("join");
                    return realEngine ? AssembleFile(services, path) : engineResult;
                }};
    }
    // What happens while the engine works: duringWork runs once, on the
    // first call.
    void Work(const char* what) {
        window.events.push_back(what);
        modalAtWork.push_back(ui.user.shown + dialog.open);
        if (auto work = std::exchange(duringWork, nullptr))
            work();
    }

    void Press(const char* entry) {
        const std::vector<std::pair<std::string, void (Form1Logic::*)()>> handlers = {
            {"Command1", &Form1Logic::Command1_Click},
            {"mnuSeleziona", &Form1Logic::mnuSeleziona_Click},
            {"Command2", &Form1Logic::Command2_Click},
            {"mnuSuddividi", &Form1Logic::mnuSuddividi_Click},
            {"Command3", &Form1Logic::Command3_Click},
            {"mnuUnisci", &Form1Logic::mnuUnisci_Click},
            {"mnuChiudi", &Form1Logic::mnuChiudi_Click},
            {"mnuAbout", &Form1Logic::mnuAbout_Click},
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

    RecordingUiServices ui;
    ScriptedOpenFileDialog dialog;
    RecordingWindow window;
    std::vector<SplitCall> splits;
    std::vector<std::string> assembles;
    bool engineResult = true;
    // The real engine runs after the call is recorded.
    bool realEngine = false;
    std::function<void()> duringWork;
    // At each call of the engine, how many boxes and choosers were open.
    std::vector<int> modalAtWork;
    TempDir dir;
    Form1Logic logic{window, ui, dialog, RecordingEngine()};
};

// --- The select command --------------------------------------------------------

TEST_F(Form1LogicTest, SelectPutsTheChosenPathIntoTheField) {
    for (const char* entry : {"Command1", "mnuSeleziona"}) {
        const std::string chosen = dir / (std::string(entry) + " non esiste.bin");
        dialog.Choose("  " + chosen + "  ");
        Press(entry);
        EXPECT_EQ(window.fileName, chosen) << entry;
        ASSERT_FALSE(dialog.requests.empty());
        const OpenFileRequest& request = dialog.requests.back();
        EXPECT_EQ(request.owner, window.Handle());
        EXPECT_EQ(request.title, "Seleziona un file");
        EXPECT_EQ(request.filter,
                  "File da suddividere *.*\0*.*\0File da ricomporre *.000\0*.000\0"s);
        EXPECT_EQ(request.defaultExtension, "");
    }
    EXPECT_TRUE(ui.boxes.empty());  // the select command checks nothing
}

TEST_F(Form1LogicTest, CancelFailureOrErrorOfTheDialogLeavesTheFieldAsItWas) {
    window.fileName = "  testo scritto a mano";
    dialog.Cancel();
    Press("Command1");
    dialog.Choose(dir / std::string(300, 'x'));  // too long for the dialog's buffer
    Press("mnuSeleziona");
    dialog.Fail(Status::Error(err::InvalidCall));
    Press("Command1");
    EXPECT_EQ(window.fileName, "  testo scritto a mano");
    EXPECT_EQ(dialog.requests.size(), 3u);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].title, "Errore 5");
    EXPECT_EQ(ui.boxes[0].style, MB_OK | MB_ICONEXCLAMATION);
}

// --- CheckForFile and the commands ---------------------------------------------

TEST_F(Form1LogicTest, BlankFieldIsEmptiedAndReported) {
    for (const char* entry : {"Command2", "mnuSuddividi", "Command3", "mnuUnisci"}) {
        ui.Reset();
        window.fileName = "    ";
        Press(entry);
        EXPECT_EQ(window.fileName, "") << entry;
        EXPECT_EQ(ui.boxes, (std::vector<Box>{{"Devi prima selezionare il file da suddividere o "
                                               "da ricomporre",
                                               MB_ICONEXCLAMATION, "Nessun file selezionato!"}}))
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
            const std::string shown = TrimSpaces(c.field);
            EXPECT_EQ(window.fileName, shown) << c.field;
            EXPECT_EQ(ui.boxes, (std::vector<Box>{{"Il file '" + shown + "' non è stato trovato!",
                                                   MB_ICONEXCLAMATION, "File inesistente!"}}))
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
    std::filesystem::current_path(dir.path());
    window.fileName = "\"vecchio.zip\"";
    Press("Command2");
    EXPECT_EQ(window.fileName, "\"vecchio.zip\"");
    window.fileName = "\"nuovo.zip\"";
    Press("Command2");
    EXPECT_EQ(window.fileName, "nuovo.zip");
    std::filesystem::current_path(before);
    EXPECT_EQ(splits, (std::vector<SplitCall>{{"\"vecchio.zip\"", 1440}, {"nuovo.zip", 1440}}));
    EXPECT_EQ(ui.boxes, (std::vector<Box>{kSplitDone, kSplitDone}));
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
                                                   MB_ICONEXCLAMATION, "File inesistente!"}}))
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
    const std::string year = File("anno2000");
    const Box wrongExtension{
        "Non è un'estensione valida per un file suddiviso. Devi selezionare il primo dei file.",
        MB_ICONEXCLAMATION, "Errore!"};

    window.fileName = notPart;
    Press("Command3");
    EXPECT_EQ(ui.boxes, std::vector<Box>{wrongExtension});
    EXPECT_TRUE(assembles.empty());

    // A text shorter than three characters is compared whole.
    File("00");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    ui.Reset();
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
        EXPECT_EQ(ui.boxes, (std::vector<Box>{{c.prompt, MB_OK, "Fettafile"}}))
            << c.entry << " " << c.result;
    }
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
    if (GetParam().expected != 0) {
        EXPECT_EQ(splits, (std::vector<SplitCall>{{path, GetParam().expected}}));
        return;
    }
    EXPECT_TRUE(splits.empty());
    EXPECT_EQ(ui.boxes, (std::vector<Box>{{"La grandezza '" + std::string(GetParam().text) +
                                               "' non è valida. Scegli una grandezza dell'elenco o "
                                               "scrivi un numero di Kb da 16 a 2097151.",
                                           MB_ICONEXCLAMATION, "Grandezza non valida"}}));
    EXPECT_EQ(ReadFile(path), PatternBytes(40 * 1024));
    std::vector<std::string> folder;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        folder.push_back(entry.path().string());
    EXPECT_EQ(folder, std::vector<std::string>{path});
}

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
        ui.answers = {IDNO};
        window.fileName = c.path;
        Press(c.entry);
        ASSERT_EQ(ui.boxes.size(), 2u) << c.entry;
        EXPECT_EQ(ui.boxes[0].prompt, c.question);
        EXPECT_EQ(ui.boxes[1], (Box{c.failure, MB_OK, "Fettafile"}));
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
    EXPECT_EQ(ui.boxes[2], (Box{kSplitFailed, MB_OK, "Fettafile"}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "cartella"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(Form1LogicEngineTest, FileNotLargerThanThePartGetsTheEnginesBoxThenTheFailureBox) {
    const std::string whole = File("piccolo.zip", 1440 * 1024);
    window.fileName = whole;
    Press("Command2");
    ASSERT_EQ(ui.boxes.size(), 3u);
    EXPECT_EQ(ui.boxes[1].title, "Grandezza file");
    EXPECT_EQ(ui.boxes[2], (Box{kSplitFailed, MB_OK, "Fettafile"}));
}

// --- Requests during a command ------------------------------------------------------
// The window keeps answering the window system during a split or a join, so
// requests can arrive then. The modal loops of the chooser and of the boxes
// deliver what the window posted, as real ones do.

class Form1LogicKeptTest : public Form1LogicTest {
protected:
    Form1LogicKeptTest() {
        dialog.whileOpen = [this] { window.RunPosted(); };
        ui.user.whileShown = [this](const Box&) { window.RunPosted(); };
        whole = File("foto.zip");
        first = File("foto.000");
        window.fileName = whole;
    }
    std::string whole, first;
};

TEST_F(Form1LogicKeptTest, RunAfterTheCommandInTheirOrderEachAfterTheOneBefore) {
    dialog.Choose(first);
    ui.answers = {IDNO};
    duringWork = [this] {
        for (const char* entry : {"Command1", "mnuChiudi", "mnuAbout", "mnuChiudi", "Command3"})
            Press(entry);
    };
    Press("Command2");
    EXPECT_EQ(ui.boxes, std::vector<Box>{kSplitDone});
    EXPECT_TRUE(dialog.requests.empty());
    EXPECT_EQ(window.posted, 1);

    window.RunPosted();
    // The chooser, the close question once, the About window, then the join
    // of the file chosen in the chooser.
    EXPECT_EQ(dialog.requests.size(), 1u);
    EXPECT_EQ(assembles, std::vector<std::string>{first});
    EXPECT_EQ(ui.boxes, (std::vector<Box>{
                            kSplitDone, kCloseQuestion, {kJoinDoneButton, MB_OK, "Fettafile"}}));
    EXPECT_EQ(window.events, (std::vector<std::string>{"split", "About", "join"}));
    EXPECT_EQ(modalAtWork, (std::vector<int>{0, 0}));
    EXPECT_FALSE(window.closed);
    EXPECT_FALSE(logic.KeepsRequests());
}

TEST_F(Form1LogicKeptTest, RequestsArrivingWhileKeptOnesRunWaitBehindThem) {
    // While the kept chooser is open, a screen reader presses "Unisci": it
    // runs after the About window kept before it, and on the chosen file.
    dialog.Choose(first);
    dialog.whileOpen = [this] {
        Press("Command3");
        window.RunPosted();
    };
    duringWork = [this] {
        Press("Command1");
        Press("mnuAbout");
    };
    Press("Command2");
    window.RunPosted();
    EXPECT_EQ(window.events, (std::vector<std::string>{"split", "About", "join"}));
    EXPECT_EQ(assembles, std::vector<std::string>{first});
    EXPECT_EQ(modalAtWork, (std::vector<int>{0, 0}));
}

TEST_F(Form1LogicKeptTest, OnceTheCloseIsAcceptedTheRestAreDropped) {
    duringWork = [this] {
        Press("mnuChiudi");
        Press("Command1");
        Press("mnuAbout");
    };
    Press("Command2");
    window.RunPosted();
    EXPECT_TRUE(window.closed);
    EXPECT_EQ(ui.boxes, (std::vector<Box>{kSplitDone, kCloseQuestion}));
    EXPECT_TRUE(dialog.requests.empty());
    EXPECT_EQ(window.events, std::vector<std::string>{"split"});
    EXPECT_FALSE(logic.KeepsRequests());
}

TEST_F(Form1LogicKeptTest, ACloseAskedForWhileTheQuestionIsOpenIsAnsweredByIt) {
    ui.answers = {IDNO};
    ui.user.whileShown = [this](const Box& box) {
        if (box == kCloseQuestion)
            Press("mnuChiudi");
        window.RunPosted();
    };
    duringWork = [this] { Press("mnuChiudi"); };
    Press("Command2");
    window.RunPosted();
    EXPECT_EQ(ui.boxes, (std::vector<Box>{kSplitDone, kCloseQuestion}));
    EXPECT_FALSE(window.closed);
    EXPECT_FALSE(logic.KeepsRequests());
}

}  // namespace
}  // namespace fettafile
