/*
 * Feeds hand-built X11 client messages to WindowCloseCatcher::nativeEventFilter and checks which
 * ones it takes. A single catcher serves the whole case table: each row sets the shared busy flag,
 * sends its event, then compares the return value with the close events counted on two windows.
 * Only a close request addressed to the watched window while busy may be taken. Install is checked
 * apart, where it must give nothing.
 */
#include "ui/qt/WindowCloseCatcher.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QCloseEvent>
#include <QWidget>

namespace fettafile {
namespace {

// Atoms are plain numbers to the filter, so three distinct ones do without interning any on an X
// server.
constexpr std::uint32_t kProtocols = 101;
constexpr std::uint32_t kDeleteWindow = 102;
constexpr std::uint32_t kPing = 103;

// Counts the close requests that reach it and refuses them, as the main
// window does during a command.
class Window : public QWidget {
public:
    int closeEvents = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closeEvents;
        event->ignore();
    }
};

TEST(WindowCloseCatcherTest, TakesOnlyTheCloseRequestForItsWindowWhileBusy) {
    Window window;
    Window other;
    bool busy = true;
    // busy is captured by reference, so each row's value reaches this same catcher.
    WindowCloseCatcher catcher(&window, [&] { return busy; }, {kProtocols, kDeleteWindow});
    auto message = [](QWidget& to, std::uint32_t type, std::uint32_t protocol) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE | 0x80;  // sent by another client
        event.format = 32;
        event.window = static_cast<xcb_window_t>(to.winId());
        event.type = type;
        event.data.data32[0] = protocol;
        return event;
    };
    struct {
        const char* name;
        xcb_client_message_event_t event;
        QByteArray eventType;
        bool busy;
        bool taken;
    } cases[] = {
        {"close request while busy", message(window, kProtocols, kDeleteWindow),
         "xcb_generic_event_t", true, true},
        {"close request while idle", message(window, kProtocols, kDeleteWindow),
         "xcb_generic_event_t", false, false},
        {"another window", message(other, kProtocols, kDeleteWindow), "xcb_generic_event_t", true,
         false},
        {"liveness check", message(window, kProtocols, kPing), "xcb_generic_event_t", true, false},
        {"another message type", message(window, kPing, kDeleteWindow), "xcb_generic_event_t", true,
         false},
        {"another platform", message(window, kProtocols, kDeleteWindow), "windows_generic_MSG",
         true, false},
    };
    for (auto& c : cases) {
        window.closeEvents = 0;
        other.closeEvents = 0;
        busy = c.busy;
        EXPECT_EQ(catcher.nativeEventFilter(c.eventType, &c.event, nullptr), c.taken) << c.name;
        // A taken message must show up as exactly one closeEvent on the watched window, and a
        // message passed on as none.
        EXPECT_EQ(window.closeEvents, c.taken ? 1 : 0) << c.name;
        EXPECT_EQ(other.closeEvents, 0) << c.name;
    }
}

TEST(WindowCloseCatcherTest, IsNotInstalledOutsideX11) {
    QWidget window;
    // The callback says busy, so the null cannot be put down to an idle window.
    EXPECT_EQ(WindowCloseCatcher::Install(&window, [] { return true; }), nullptr);
}

}  // namespace
}  // namespace fettafile
