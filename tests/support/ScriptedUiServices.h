#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "UiServices.h"

namespace fettafile::testing {

// One message box as the program asked for it.
struct Box {
    std::string prompt;
    int style = 0;
    std::string title;  // kAppTitle when the caller omitted it
    bool operator==(const Box&) const = default;
};

// UiServices for tests: records every box and caption, answers questions
// from a script (IDYES when the script is empty, IDOK for boxes with one
// button), and works on real files through the given FileSystem.
class ScriptedUiServices : public UiServices {
public:
    explicit ScriptedUiServices(FileSystem& fs = SystemFileSystem()) : UiServices(fs) {}

    int MessageBox(const std::string& prompt, int style,
                   const std::optional<std::string>& title = std::nullopt) override {
        boxes.push_back({prompt, style, title.value_or(kAppTitle)});
        if ((style & 0xF) != MB_YESNO)
            return IDOK;
        if (answers.empty())
            return IDYES;
        int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void SetCaption(const std::string& text) override { captions.push_back(text); }
    void Refresh() override { ++refreshes; }

    void Reset() {
        boxes.clear();
        captions.clear();
        answers.clear();
        refreshes = 0;
    }

    std::vector<Box> boxes;
    std::vector<std::string> captions;
    std::deque<int> answers;
    int refreshes = 0;
};

}  // namespace fettafile::testing
