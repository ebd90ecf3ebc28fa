#include "ui/Form1Logic.h"

#include <algorithm>
#include <utility>

#include "engine/Engine.h"
#include "platform/Text.h"
#include "ui/Modulo1.h"

namespace fettafile {
namespace {

const char* const kFilter = "File da suddividere *.*|*.*|File da ricomporre *.000|*.000|";
const char* const kCloseQuestion = "Sei sicuro di voler chiudere fettafile ?";

}  // namespace

EngineCalls EngineCalls::Real() {
    // The window's split writes the hash file too: every join then checks
    // each byte of the parts, not only their lengths.
    return {&SplitFileWithHashes, &AssembleFile};
}

Form1Logic::Form1Logic(Form1Window& window, UiServices& ui, OpenFileDialog& dialog,
                       EngineCalls engine)
    : window_(window), ui_(ui), dialog_(dialog), engine_(std::move(engine)) {}

void Form1Logic::Form_Load() {
    window_.SetFileName("");
    for (const SizeEntry& entry : kSizeEntries)
        window_.AddSizeEntry(entry.text, entry.kilobytes);
    window_.SelectSizeEntry(static_cast<int>(kSizeEntries.size()) - 1);
}

void Form1Logic::Form_Unload(bool& Cancel) {
    // The question on screen answers a close asked for meanwhile too.
    if (asking_) {
        Cancel = true;
        return;
    }
    // A close asked for while requests are kept waits its turn; however
    // often it came, it is asked once.
    if (!std::exchange(closeFromKept_, false) && KeepsRequests()) {
        Cancel = true;
        if (std::find(kept_.begin(), kept_.end(), Request::Close) == kept_.end())
            kept_.push_back(Request::Close);
        return;
    }
    ++running_;
    asking_ = true;
    Cancel = ui_.user.MessageBox(kCloseQuestion, MB_YESNO) == IDNO;
    asking_ = false;
    --running_;
    if (!Cancel)
        kept_.clear();
    Continue();
}

void Form1Logic::Command1_Click() {
    Handle(Request::Command1);
}
void Form1Logic::mnuSeleziona_Click() {
    Handle(Request::mnuSeleziona);
}
void Form1Logic::Command2_Click() {
    Handle(Request::Command2);
}
void Form1Logic::mnuSuddividi_Click() {
    Handle(Request::mnuSuddividi);
}
void Form1Logic::Command3_Click() {
    Handle(Request::Command3);
}
void Form1Logic::mnuUnisci_Click() {
    Handle(Request::mnuUnisci);
}
void Form1Logic::mnuAbout_Click() {
    Handle(Request::mnuAbout);
}
void Form1Logic::mnuChiudi_Click() {
    // The same request as the window's close button: Form_Unload decides.
    window_.Close();
}

void Form1Logic::Handle(Request request) {
    if (KeepsRequests()) {
        kept_.push_back(request);
        return;
    }
    Run(request);
}

void Form1Logic::Run(Request request) {
    ++running_;
    switch (request) {
        case Request::Command1:
        case Request::mnuSeleziona:
            SelectFile();
            break;
        case Request::Command2:
            Split(kSplitDoneButton);
            break;
        case Request::mnuSuddividi:
            Split(kSplitDoneMenu);
            break;
        case Request::Command3:
            Join(kJoinDoneButton);
            break;
        case Request::mnuUnisci:
            Join(kJoinDoneMenu);
            break;
        case Request::mnuAbout:
            window_.ShowAbout();
            break;
        case Request::Close:
            closeFromKept_ = true;
            window_.Close();
            closeFromKept_ = false;
            break;
    }
    --running_;
    Continue();
}

void Form1Logic::Continue() {
    // A request still runs further out (a command started inside the file
    // chooser): its end comes back here.
    if (running_ > 0 || kept_.empty() || posted_)
        return;
    posted_ = true;
    window_.PostKeptRequest();
}

void Form1Logic::RunKeptRequest() {
    posted_ = false;
    if (running_ > 0 || kept_.empty())
        return;
    const Request request = kept_.front();
    kept_.pop_front();
    runningKept_ = true;
    Run(request);
    runningKept_ = false;
}

bool Form1Logic::CheckForFile() {
    const std::string path = TrimSpaces(window_.FileName());
    window_.SetFileName(path);
    return CheckFileExists(ui_, path);
}

void Form1Logic::SelectFile() {
    const std::string path =
        BrowseForFile(ui_, dialog_, kFilter, "Seleziona un file", "", window_.Handle());
    if (!path.empty())
        window_.SetFileName(path);
}

std::optional<std::int64_t> Form1Logic::SelectedPartSize() {
    if (const int kilobytes = window_.SelectedSize(); kilobytes > 0)
        return kilobytes;
    return ParseTypedPartSize(window_.SizeText());
}

void Form1Logic::Split(const std::string& successText) {
    working_ = true;
    if (CheckForFile()) {
        SplitCommand(ui_, window_.FileName(), SelectedPartSize(), window_.SizeText(), successText,
                     engine_.split);
    }
    working_ = false;
}

void Form1Logic::Join(const std::string& successText) {
    working_ = true;
    if (CheckForFile())
        JoinCommand(ui_, window_.FileName(), successText, engine_.assemble);
    working_ = false;
}

}  // namespace fettafile
