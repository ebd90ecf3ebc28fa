#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

namespace fettafile {

// Qt's X11 side counts the window manager's request to close a window
// (WM_DELETE_WINDOW: the close button, Alt+F4, the end of the session) as
// user input: while a command runs it waits with the clicks, and the first
// modal box that follows, the command's own outcome box, lets it through to a
// window it blocks, which drops it. While `busy` answers true, the catcher
// takes such a request for `window` as it is read and hands it to the window
// as close(), for the window to answer when its command is over.
class WindowCloseCatcher : public QAbstractNativeEventFilter {
public:
    struct Atoms {
        std::uint32_t protocols = 0;     // WM_PROTOCOLS
        std::uint32_t deleteWindow = 0;  // WM_DELETE_WINDOW
    };

    WindowCloseCatcher(QWidget* window, std::function<bool()> busy, Atoms atoms);

    // A catcher installed on the application, when it runs on X11; nothing
    // elsewhere.
    static std::unique_ptr<WindowCloseCatcher> Install(QWidget* window, std::function<bool()> busy);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPointer<QWidget> window_;
    std::function<bool()> busy_;
    Atoms atoms_;
};

}  // namespace fettafile
