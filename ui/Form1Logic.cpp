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
    return {&SplitFileWithHashes, &AssembleFile};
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
    // The question on screen answers a close asked for meanwhile too.
    if (askingClose_) {
        Cancel = true;
        return;
    }
    if (Working()) {
        // The window stays; the question comes once the window system's
        // close has returned, however often it came meanwhile.
        Cancel = true;
        closeAfterWork_ = true;
        // The question on screen answers it; a stop under way needs none.
        if (askingStop_ || stopping_)
            return;
        if (boxOnScreen_) {
            stopAfterBox_ = true;
            return;
        }
        if (!std::exchange(stopAskPosted_, true)) {
            window_.Post([this] {
                stopAskPosted_ = false;
                AskStop();
            });
        }
        return;
    }
    askingClose_ = true;
    Cancel = ui_.user.MessageBox(kCloseQuestion, MbStyle::YesNo) == MbAnswer::No;
    askingClose_ = false;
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
    if (Working())
        AskStop();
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
    StartWork([path = window_.FileName(), size = SelectedPartSize(), sizeText = window_.SizeText(),
               successText, split = engine_.split](UiServices& services) {
        SplitCommand(services, path, size, sizeText, successText, split);
    });
}

void Form1Logic::Join(const std::string& successText) {
    if (Working() || !CheckForFile())
        return;
    StartWork([path = window_.FileName(), successText, assemble = engine_.assemble](
                  UiServices& services) { JoinCommand(services, path, successText, assemble); });
}

void Form1Logic::StartWork(WorkThread::Job job) {
    stopping_ = false;
    closeAfterWork_ = false;
    stopAfterBox_ = false;
    window_.SetWorking(true);
    window_.ShowProgress(TaskbarState::Normal, 0, 0);
    WorkRelay::Hooks hooks;
    hooks.mayShowBox = [this] { return !askingStop_; };
    hooks.boxShown = [this](bool error) {
        boxOnScreen_ = true;
        if (error)
            window_.ShowProgress(TaskbarState::Error, 0, 0);
    };
    hooks.boxAnswered = [this] {
        boxOnScreen_ = false;
        // A stop asked for while the box was on screen is asked where the
        // work goes on after the answer; after its last box the close
        // question follows instead.
        if (std::exchange(stopAfterBox_, false))
            work_->Relay().AskAtNextStopPoint([this] { AskStop(); });
    };
    hooks.progress = [this](std::int64_t done, std::int64_t total) {
        if (!stopping_)
            window_.ShowProgress(TaskbarState::Normal, done, total);
    };
    work_ = std::make_unique<WorkThread>(window_, ui_.user, ui_.files, std::move(hooks),
                                         std::move(job), [this] { WorkEnded(); });
}

void Form1Logic::WorkEnded() {
    if (askingStop_) {
        endedWhileAsking_ = true;
        return;
    }
    work_.reset();
    boxOnScreen_ = false;
    stopAfterBox_ = false;
    window_.ShowProgress(TaskbarState::None, 0, 0);
    window_.SetWorking(false);
    // A close that came during the work is asked now, as every close is.
    if (std::exchange(closeAfterWork_, false))
        window_.Close();
}

void Form1Logic::AskStop() {
    if (!Working())
        return;
    WorkRelay& relay = work_->Relay();
    // The question on screen answers this request too; after a Sì the work
    // only has to reach its end.
    if (askingStop_)
        return;
    if (stopping_) {
        relay.Release();
        return;
    }
    if (boxOnScreen_) {
        stopAfterBox_ = true;
        return;
    }
    relay.Hold();
    askingStop_ = true;
    // The work's newest caption is on screen under the question.
    relay.ShowCaptions();
    const MbAnswer answer = ui_.user.MessageBox(
        kStopQuestion, MbStyle::YesNo | MbStyle::IconQuestion | MbStyle::DefButton2);
    askingStop_ = false;
    if (answer == MbAnswer::Yes) {
        stopping_ = true;
        relay.Stop();
        window_.ShowProgress(TaskbarState::None, 0, 0);
    }
    relay.Release();
    if (std::exchange(endedWhileAsking_, false)) {
        WorkEnded();
        return;
    }
    relay.ShowWaitingBox();
}

}  // namespace fettafile
