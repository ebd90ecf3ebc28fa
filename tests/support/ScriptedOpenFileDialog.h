#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/OpenFileDialog.h"

namespace fettafile::testing {

// The open-file dialog for tests: records every request as the dialog
// received it and answers from a script (cancel when the script is empty).
// A chosen path goes through the same buffer rules as the real dialog: one
// that does not fit makes the dialog fail.
class ScriptedOpenFileDialog : public OpenFileDialog {
public:
    struct Answer {
        enum Kind { Choose, Cancel, Fail } kind = Cancel;
        std::string path;  // Choose: the path the user picked or typed
        Status error;      // Fail: the error the dialog reports
    };

    void Choose(const std::string& path) { answers.push_back({Answer::Choose, path, {}}); }
    void Cancel() { answers.push_back({Answer::Cancel, {}, {}}); }
    void Fail(Status error) { answers.push_back({Answer::Fail, {}, std::move(error)}); }

    Status GetOpenFileName(OpenFileRequest& request, bool* confirmed) override {
        requests.push_back(request);
        *confirmed = false;
        if (whileOpen) {
            ++open;
            whileOpen();
            --open;
        }
        Answer answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (answer.kind == Answer::Fail)
            return answer.error;
        if (Status status = CheckRequest(request); !status)
            return status;
        if (answer.kind == Answer::Cancel)
            return Status::Ok();
        if (!StoreInBuffer(request.file, request.maxFile, answer.path))
            return Status::Ok();
        const std::size_t slash = answer.path.find_last_of('/');
        StoreInBuffer(request.fileTitle, request.maxFileTitle,
                      slash == std::string::npos ? answer.path : answer.path.substr(slash + 1));
        *confirmed = true;
        return Status::Ok();
    }

    std::deque<Answer> answers;
    std::vector<OpenFileRequest> requests;
    // Runs while the dialog is open, before it answers: a test can run the
    // event loop there, as the real dialog does.
    std::function<void()> whileOpen;
    // 1 while whileOpen runs.
    // How many dialogs are open; the work's thread may read it.
    std::atomic<int> open{0};
};

}  // namespace fettafile::testing
