#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "platform/UserInterface.h"

namespace fettafile {

// The user-interface port on Qt Widgets, on the window's thread: real modal
// message boxes with Italian buttons, and the main window's caption. A
// split's or a join's captions come already thinned (WorkRelay): each one
// goes on screen at once.
class QtUserInterface : public UserInterface {
public:
    // The window whose caption SetCaption changes and whose content Refresh
    // repaints; message boxes without an active window open over it.
    void SetWindow(QWidget* window) { window_ = window; }
    MbAnswer MessageBox(const std::string& prompt, MbStyle style,
                        const std::optional<std::string>& title = std::nullopt) override;
    void SetCaption(const std::string& text) override;
    void Refresh() override;

private:
    QPointer<QWidget> window_;
    bool repaintDue_ = false;
};

}  // namespace fettafile
