// The procedures the commands run around the engine: the question first,
// then the work, the user interface told that it has ended, and last the
// box of its outcome; a No writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/PartFormat.h"
#include "tests/support/ErrorBoxes.h"
#include "tests/support/FaultyFileSystem.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "ui/Commands.h"

namespace fettafile::testing {
namespace {

namespace fsys = std::filesystem;

// The questions, written out here rather than taken from the program.
const Box kSplitQuestion{"Suddivido il file?", MbStyle::YesNo | MbStyle::IconQuestion, "Split?"};
const Box kJoinQuestion{"Ricompongo il file?",
                        MbStyle::YesNo | MbStyle::IconQuestion | MbStyle::DefButton2, "Ricomponi"};

enum class Procedure { Split, SplitWithHashes, Join };

// What the folder holds before the procedure runs.
enum class Folder {
    Empty,
    File,       // dati.bin, 20000 bytes
    SmallFile,  // dati.bin, smaller than one part
    Parts,      // dati.000 and dati.001, the parts of a 20000-byte dati.bin
    NotAPart,   // dati.000, which is no part
};

struct ProcedureCase {
    const char* name;
    Procedure procedure;
    Folder folder;
    MbAnswer answer;
    std::optional<Box> box;  // the outcome's box, after the question; {dir}: the folder
    std::string about;       // what an "Errore #" box is about; {dir}: the folder
    bool done;
    std::string after;  // the names in the folder afterwards, sorted, one space apart
};

std::string WithDir(std::string text, const std::string& dir) {
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;)
        text.replace(at, 5, dir);
    return text;
}

class ProceduresTest : public ::testing::TestWithParam<ProcedureCase> {
protected:
    void Prepare(Folder folder) {
        const std::string data = PatternBytes(20000, 4);
        switch (folder) {
            case Folder::Empty:
                break;
            case Folder::File:
                WriteFile(dir / "dati.bin", data);
                break;
            case Folder::SmallFile:
                WriteFile(dir / "dati.bin", data.substr(0, 100));
                break;
            case Folder::Parts:
                WriteFile(dir / "dati.000",
                          PartHeader::Make(0, 2, "bin").Bytes() + data.substr(0, 16384));
                WriteFile(dir / "dati.001",
                          PartHeader::Make(1, 2, "bin").Bytes() + data.substr(16384));
                break;
            case Folder::NotAPart:
                WriteFile(dir / "dati.000", "niente di suddiviso");
                break;
        }
    }
    // The names in the folder, sorted, one space apart.
    std::string Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fsys::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string joined;
        for (const std::string& name : names)
            joined += (joined.empty() ? "" : " ") + name;
        return joined;
    }

    TempDir dir;
    FaultyFileSystem fs;
    RecordingUiServices ui{fs};
};

TEST_P(ProceduresTest, AsksThenWorksThenShowsTheOutcome) {
    const ProcedureCase& c = GetParam();
    Prepare(c.folder);
    ui.answers = {c.answer};
    // How many times the end had been told when each box came.
    std::vector<int> finishedAtBox;
    ui.user.whileShown = [&](const Box&) { finishedAtBox.push_back(ui.user.finished); };

    bool done = false;
    switch (c.procedure) {
        case Procedure::Split:
            done = SplitFile(ui, dir / "dati.bin", 16);
            break;
        case Procedure::SplitWithHashes:
            done = SplitFileWithHashes(ui, dir / "dati.bin", 16);
            break;
        case Procedure::Join:
            done = AssembleFile(ui, dir / "dati.000");
            break;
    }

    EXPECT_EQ(done, c.done);
    std::vector<Box> boxes{c.procedure == Procedure::Join ? kJoinQuestion : kSplitQuestion};
    if (c.box)
        boxes.push_back({WithDir(c.box->prompt, dir.path()), c.box->style, c.box->title});
    EXPECT_EQ(ui.boxes, boxes);
    EXPECT_EQ(ui.abouts, c.about.empty() ? std::vector<std::string>{}
                                         : std::vector<std::string>{WithDir(c.about, dir.path())});
    // Told once, after the question and before the outcome's box.
    EXPECT_EQ(ui.user.finished, 1);
    EXPECT_EQ(finishedAtBox, (c.box ? std::vector<int>{0, 1} : std::vector<int>{0}));
    EXPECT_EQ(Names(), c.after);
    if (c.answer == MbAnswer::No) {
        EXPECT_EQ(fs.Calls(), 0) << "a No touched the disk";
    }
    EXPECT_FALSE(ui.files.IsOpen(kReadSlot));
    EXPECT_FALSE(ui.files.IsOpen(kWriteSlot));
}

const Box kSmallerThanAPart{"Questo file è più piccolo della grandezza in cui va suddiviso!",
                            MbStyle::IconExclamation, "Grandezza file"};
const Box kNotSplit{"Questo non è un file suddiviso!", MbStyle::Ok, kAppTitle};

const ProcedureCase kProcedureCases[] = {
    // Answered No: nothing opened, nothing written.
    {"SplitAnsweredNo", Procedure::Split, Folder::File, MbAnswer::No, std::nullopt, "", false,
     "dati.bin"},
    {"SplitWithHashesAnsweredNo", Procedure::SplitWithHashes, Folder::File, MbAnswer::No,
     std::nullopt, "", false, "dati.bin"},
    {"JoinAnsweredNo", Procedure::Join, Folder::Parts, MbAnswer::No, std::nullopt, "", false,
     "dati.000 dati.001"},
    // Done: the question alone.
    {"SplitDone", Procedure::Split, Folder::File, MbAnswer::Yes, std::nullopt, "", true,
     "dati.000 dati.001 dati.bin"},
    {"SplitWithHashesDone", Procedure::SplitWithHashes, Folder::File, MbAnswer::Yes, std::nullopt,
     "", true, "dati.000 dati.000.sha256 dati.001 dati.bin"},
    {"JoinDone", Procedure::Join, Folder::Parts, MbAnswer::Yes, std::nullopt, "", true,
     "dati.000 dati.001 dati.bin"},
    // Refused: the refusal's own box.
    {"SplitRefused", Procedure::Split, Folder::SmallFile, MbAnswer::Yes, kSmallerThanAPart, "",
     false, "dati.bin"},
    {"JoinRefused", Procedure::Join, Folder::NotAPart, MbAnswer::Yes, kNotSplit, "", false,
     "dati.000"},
    // Failed: the "Errore #" box, and what it is about.
    {"SplitFailed", Procedure::Split, Folder::Empty, MbAnswer::Yes, ErrorBox(err::FileNotFound),
     "file '{dir}/dati.bin'", false, ""},
    {"SplitWithHashesFailed", Procedure::SplitWithHashes, Folder::Empty, MbAnswer::Yes,
     ErrorBox(err::FileNotFound), "file '{dir}/dati.bin'", false, ""},
    {"JoinFailed", Procedure::Join, Folder::Empty, MbAnswer::Yes, ErrorBox(err::FileNotFound),
     "file '{dir}/dati.000'", false, ""},
};

INSTANTIATE_TEST_SUITE_P(Procedures, ProceduresTest, ::testing::ValuesIn(kProcedureCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fettafile::testing
