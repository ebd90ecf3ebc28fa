#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/BoxStyle.h"
#include "platform/ProgressSink.h"

namespace fettafile {

// The user-interface port: how the program talks to the person using it.
// The window is one adapter of it, a terminal another, tests a third. A
// split or a join tells it how the work goes (ProgressSink) and asks it
// whether to stop (StopToken); its boxes are shown by whoever runs the work,
// once the work has returned.
class UserInterface : public ProgressSink, public StopToken {
public:
    // Shows a modal box and returns its answer. An omitted title shows
    // kAppTitle.
    virtual MbAnswer MessageBox(const std::string& prompt, MbStyle style,
                                const std::optional<std::string>& title = std::nullopt) = 0;
    // The "Errore #" box of a failed file operation. about names what it was
    // working on ("file 'x.001'", "copiando 'x.bin' in 'x.001'"), empty when
    // nothing in particular: the window shows that in its caption and the box
    // alone; an adapter without a caption may add it to the box.
    virtual MbAnswer ErrorBox(const std::string& prompt, const std::string& title,
                              const std::string& about) {
        (void)about;
        return MessageBox(prompt, MbStyle::IconExclamation, title);
    }
    bool StopRequested() override { return false; }
    // The split or join has ended, however it ended, and its files are
    // closed; its outcome box, if any, comes next. An adapter that shows
    // Progress takes it away here.
    virtual void Finished() {}
};

}  // namespace fettafile
