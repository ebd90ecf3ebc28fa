#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/UiServices.h"
#include "platform/UserInterface.h"

namespace fettafile::testing {

// One message box as the program asked for it.
struct Box {
    std::string prompt;
    MbStyle style = MbStyle::Ok;
    std::string title;  // kAppTitle when the caller omitted it
    bool operator==(const Box&) const = default;
    friend void PrintTo(const Box& box, std::ostream* os) {
        *os << '"' << box.title << ": " << box.prompt << "\" (" << static_cast<unsigned>(box.style)
            << ')';
    }
};

// The user-interface port for tests: records every box and caption, answers
// questions from a script (MbAnswer::Yes when the script is empty, MbAnswer::Ok for boxes
// with one button).
class RecordingUserInterface : public UserInterface {
public:
    MbAnswer MessageBox(const std::string& prompt, MbStyle style,
                        const std::optional<std::string>& title = std::nullopt) override {
        boxes.push_back({prompt, style, title.value_or(kAppTitle)});
        if (whileShown) {
            ++shown;
            whileShown(boxes.back());
            --shown;
        }
        if (MbButtons(style) != MbStyle::YesNo)
            return MbAnswer::Ok;
        if (answers.empty())
            return MbAnswer::Yes;
        MbAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void SetCaption(const std::string& text) override {
        if (onCaption)
            onCaption(text);
        captions.push_back(text);
    }
    void Refresh() override { ++refreshes; }
    MbAnswer ErrorBox(const std::string& prompt, const std::string& title,
                      const std::string& about) override {
        abouts.push_back(about);
        return UserInterface::ErrorBox(prompt, title, about);
    }
    void Writing(const std::string& path, bool replaces) override {
        writing.push_back(replaces ? path + " (replaces)" : path);
    }
    void Finished() override { ++finished; }

    void Reset() {
        boxes.clear();
        abouts.clear();
        writing.clear();
        captions.clear();
        answers.clear();
        refreshes = 0;
        finished = 0;
    }

    std::vector<Box> boxes;
    // What each "Errore #" box is about, and the files the work started
    // writing, in order ("path (replaces)" for a replacement).
    std::vector<std::string> abouts;
    std::vector<std::string> writing;
    std::vector<std::string> captions;
    std::deque<MbAnswer> answers;
    int refreshes = 0;
    // How many times the user interface was told that the work has ended.
    int finished = 0;
    // Runs before a caption is recorded: lets a test make the window fail.
    std::function<void(const std::string&)> onCaption;
    // Runs while a box is shown, after it is recorded and before it is
    // answered: a test can run the event loop there, as a real box does.
    std::function<void(const Box&)> whileShown;
    // How many boxes are shown at this moment (while whileShown runs); the
    // work's thread may read it.
    std::atomic<int> shown{0};
};

namespace detail {
struct RecorderHolder {
    explicit RecorderHolder(FileSystem& fs) : fileSlots(fs) {}
    RecordingUserInterface recorder;
    FileSlots fileSlots;
};
}  // namespace detail

// UiServices over a recorder and byte-file slots of its own, on real files
// through the given FileSystem: what most tests hand the engine and the
// windows. The recorder's fields are reachable through the services for
// brevity.
class RecordingUiServices : private detail::RecorderHolder, public UiServices {
public:
    explicit RecordingUiServices(FileSystem& fs = SystemFileSystem())
        : RecorderHolder(fs), UiServices(RecorderHolder::recorder, RecorderHolder::fileSlots) {}

    RecordingUserInterface& user = RecorderHolder::recorder;
    std::vector<Box>& boxes = user.boxes;
    std::vector<std::string>& abouts = user.abouts;
    std::vector<std::string>& writing = user.writing;
    std::vector<std::string>& captions = user.captions;
    std::deque<MbAnswer>& answers = user.answers;
    int& refreshes = user.refreshes;
    void Reset() { user.Reset(); }
};

}  // namespace fettafile::testing
