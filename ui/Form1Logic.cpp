#include "ui/Form1Logic.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "engine/Engine.h"
#include "platform/Text.h"
#include "ui/Modulo1.h"

namespace fettafile {
namespace {

const char* const kFilter = "File da suddividere *.*|*.*|File da ricomporre *.000|*.000|";
const char* const kCloseQuestion = "Sei sicuro di voler chiudere fettafile ?";
const char* const kStopQuestion = "Interrompo l'operazione?";

// The path between the double quotes when text is one quoted path, as
// Explorer's "Copia come percorso" writes it: a quote at each end and none
// between them.
std::optional<std::string> QuotedPath(const std::string& text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return std::nullopt;
    std::string inner = text.substr(1, text.size() - 2);
    if (inner.find('"') != std::string::npos)
        return std::nullopt;
    return inner;
}

}  // namespace

EngineCalls EngineCalls::Real() {
    // The window's split writes the hash file too: every join then checks
    // each byte of the parts, not only their lengths.
    return {[](FileServices& disk, ProgressSink& sink, StopToken& stop, const std::string& path,
               std::int64_t kilobytes) { return Split(disk, sink, stop, path, kilobytes, true); },
            &Join};
}

Form1Logic::Form1Logic(Form1Window& window, UiServices& ui, OpenFileDialog& dialog,
                       EngineCalls engine)
    : window_(window), ui_(ui), dialog_(dialog), engine_(std::move(engine)) {}

Form1Logic::~Form1Logic() = default;

void Form1Logic::Form_Load() {
    window_.SetFileName("");
    for (const SizeEntry& entry : kSizeEntries)
        window_.AddSizeEntry(entry.text, entry.kilobytes);
    window_.SelectSizeEntry(static_cast<int>(kSizeEntries.size()) - 1);
}

void Form1Logic::Form_Unload(bool& Cancel) {
    switch (state_) {
        case WorkState::Idle:
            state_ = WorkState::AskingClose;
            Cancel = ui_.user.MessageBox(kCloseQuestion, MbStyle::YesNo) == MbAnswer::No;
            state_ = WorkState::Idle;
            return;
        case WorkState::AskingClose:
            // The question on screen answers a close asked for meanwhile too.
            Cancel = true;
            return;
        case WorkState::Working:
            // The stop question comes once the window system's close has
            // returned, however often it came meanwhile.
            if (!std::exchange(stopDue_, true))
                window_.Post([this] { AskStopIfDue(); });
            break;
        case WorkState::Asking:
            // Asked once the work runs, if the answer starts it.
            stopDue_ = true;
            break;
        case WorkState::AskingStop:  // the question on screen answers it
        case WorkState::Stopping:    // a stop under way needs none
        case WorkState::Reporting:   // nothing left to stop
            break;
    }
    // The window stays; the close question follows the command's end, as
    // every close is asked.
    Cancel = true;
    closeAfterWork_ = true;
}

void Form1Logic::Command1_Click() {
    SelectFile();
}
void Form1Logic::mnuSeleziona_Click() {
    SelectFile();
}
void Form1Logic::Command2_Click() {
    Split(kSplitDoneButton);
}
void Form1Logic::mnuSuddividi_Click() {
    Split(kSplitDoneMenu);
}
void Form1Logic::Command3_Click() {
    Join(kJoinDoneButton);
}
void Form1Logic::mnuUnisci_Click() {
    Join(kJoinDoneMenu);
}
void Form1Logic::mnuAbout_Click() {
    if (!Working())
        window_.ShowAbout();
}
void Form1Logic::mnuChiudi_Click() {
    // The same request as the window's close button: Form_Unload decides.
    window_.Close();
}

void Form1Logic::EscapePressed() {
    RequestStop();
}

bool Form1Logic::CheckForFile() {
    std::string path = TrimSpaces(window_.FileName());
    // A Windows name cannot hold a quote, so a pasted "C:\dati\foto.zip"
    // means the file between the quotes; the quotes stay when no file is
    // there (a name on Linux may hold them).
    if (std::optional<std::string> inner = QuotedPath(path); inner && ui_.Exists(*inner))
        path = std::move(*inner);
    window_.SetFileName(path);
    return CheckFileExists(ui_, path);
}

void Form1Logic::SelectFile() {
    if (Working())
        return;
    const std::string path =
        BrowseForFile(ui_, dialog_, kFilter, "Seleziona un file", "", window_.Handle());
    if (!path.empty())
        window_.SetFileName(path);
}

int Form1Logic::SelectedSize() {
    const std::string text = window_.SizeText();
    for (const SizeEntry& entry : kSizeEntries) {
        if (text == entry.text)
            return entry.kilobytes;
    }
    return 0;
}

bool Form1Logic::TakesDrop(const std::vector<std::string>& paths) {
    // The field stays as the command read it.
    if (Working() || paths.size() != 1)
        return false;
    FileInfo info;
    return ui_.Describe(paths.front(), &info, true).ok() && info.IsRegular();
}

bool Form1Logic::Drop(const std::vector<std::string>& paths) {
    if (!TakesDrop(paths))
        return false;
    window_.SetFileName(paths.front());
    return true;
}

std::optional<std::int64_t> Form1Logic::SelectedPartSize() {
    if (const int kilobytes = SelectedSize(); kilobytes > 0)
        return kilobytes;
    return ParseTypedPartSize(window_.SizeText());
}

void Form1Logic::Split(const std::string& successText) {
    if (Working() || !CheckForFile())
        return;
    Start(Command::Split(window_.FileName(), SelectedPartSize(), window_.SizeText(), successText,
                         engine_.split));
}

void Form1Logic::Join(const std::string& successText) {
    if (Working() || !CheckForFile())
        return;
    Start(Command::Join(window_.FileName(), successText, engine_.assemble));
}

void Form1Logic::Start(Command command) {
    command_ = std::move(command);
    closeAfterWork_ = false;
    stopDue_ = false;
    state_ = WorkState::Asking;
    window_.SetWorking(true);
    window_.ShowProgress(TaskbarState::Normal, 0, 0);
    switch (command_->Begin(ui_.user)) {
        case Command::Start::Refused:
            EndCommand();
            return;
        case Command::Start::Declined:
            Report(Outcome::Declined());
            return;
        case Command::Start::Work:
            break;
    }
    state_ = WorkState::Working;
    work_ = std::make_unique<WorkThread>(
        window_, ui_.user, ui_.files,
        [this](std::int64_t done, std::int64_t total) {
            if (state_ != WorkState::Stopping)
                window_.ShowProgress(TaskbarState::Normal, done, total);
        },
        [command = *command_](FileServices& disk, ProgressSink& sink, StopToken& stop) {
            return command.Work(disk, sink, stop);
        },
        [this](Outcome outcome) { WorkEnded(std::move(outcome)); });
    // A stop asked for during the question is asked where the work goes on.
    if (stopDue_)
        window_.Post([this] { AskStopIfDue(); });
}

void Form1Logic::WorkEnded(Outcome outcome) {
    if (state_ == WorkState::AskingStop) {
        ended_ = std::move(outcome);
        return;
    }
    Report(outcome);
}

void Form1Logic::Report(const Outcome& outcome) {
    work_.reset();
    state_ = WorkState::Reporting;
    if (outcome.kind() == Outcome::Kind::Failed)
        window_.ShowProgress(TaskbarState::Error, 0, 0);
    command_->End(ui_.user, outcome);
    EndCommand();
}

void Form1Logic::EndCommand() {
    command_.reset();
    state_ = WorkState::Idle;
    stopDue_ = false;
    window_.ShowProgress(TaskbarState::None, 0, 0);
    window_.SetWorking(false);
    // A close that came during the command is asked now, as every close is.
    if (std::exchange(closeAfterWork_, false))
        window_.Close();
}

void Form1Logic::RequestStop() {
    switch (state_) {
        case WorkState::Working:
            AskStop();
            return;
        case WorkState::Asking:
            stopDue_ = true;
            return;
        case WorkState::Idle:
        case WorkState::AskingClose:
        case WorkState::AskingStop:  // the question on screen answers it
        case WorkState::Stopping:    // the work only has to reach its end
        case WorkState::Reporting:   // nothing left to stop
            return;
    }
}

void Form1Logic::AskStopIfDue() {
    if (std::exchange(stopDue_, false) && state_ == WorkState::Working)
        AskStop();
}

void Form1Logic::AskStop() {
    WorkRelay& relay = work_->Relay();
    stopDue_ = false;
    state_ = WorkState::AskingStop;
    relay.Hold();
    // The work's newest caption is on screen under the question.
    relay.ShowCaptions();
    const MbAnswer answer = ui_.user.MessageBox(
        kStopQuestion, MbStyle::YesNo | MbStyle::IconQuestion | MbStyle::DefButton2);
    if (answer == MbAnswer::Yes) {
        state_ = WorkState::Stopping;
        relay.Stop();
        window_.ShowProgress(TaskbarState::None, 0, 0);
    } else {
        state_ = WorkState::Working;
    }
    relay.Release();
    if (ended_)
        Report(*std::exchange(ended_, std::nullopt));
}

}  // namespace fettafile
