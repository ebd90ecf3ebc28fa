/*
 * Reads X11 events ahead of Qt and turns the window manager's close request into a direct close()
 * while a command is busy. Install looks up the two atoms once and registers the filter. Every
 * later event then passes through nativeEventFilter, which leaves all but the matching request to
 * Qt.
 */
#include "ui/qt/WindowCloseCatcher.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

namespace fettafile {
namespace {

std::uint32_t InternAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    // No reply gives 0, which nativeEventFilter takes as "no such atom" and then filters nothing.
    const std::uint32_t atom = reply != nullptr ? reply->atom : 0;
    std::free(reply);
    return atom;
}

}  // namespace

WindowCloseCatcher::WindowCloseCatcher(QWidget* window, std::function<bool()> busy, Atoms atoms)
    : window_(window), busy_(std::move(busy)), atoms_(atoms) {}

std::unique_ptr<WindowCloseCatcher> WindowCloseCatcher::Install(QWidget* window,
                                                                std::function<bool()> busy) {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr)
        return nullptr;
    Atoms atoms{InternAtom(x11->connection(), "WM_PROTOCOLS"),
                InternAtom(x11->connection(), "WM_DELETE_WINDOW")};
    auto catcher = std::make_unique<WindowCloseCatcher>(window, std::move(busy), atoms);
    // The application keeps only a plain pointer, so the caller has to hold the returned catcher
    // for as long as it should work; its base class unregisters it on destruction.
    QCoreApplication::instance()->installNativeEventFilter(catcher.get());
    return catcher;
}

bool WindowCloseCatcher::nativeEventFilter(const QByteArray& eventType, void* message,
                                           qintptr* /*result*/) {
    if (eventType != "xcb_generic_event_t" || !window_ || atoms_.deleteWindow == 0)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client, as these requests are: 161 & 0x7f gives 33,
    // XCB_CLIENT_MESSAGE.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* request = static_cast<const xcb_client_message_event_t*>(message);
    // internalWinId, unlike winId, does not create a native window as a side effect. busy_ comes
    // last, so it is asked only about a request that matches.
    if (request->format != 32 || request->type != atoms_.protocols ||
        request->data.data32[0] != atoms_.deleteWindow ||
        request->window != static_cast<xcb_window_t>(window_->internalWinId()) || !busy_())
        return false;
    window_->close();
    // True keeps Qt from handling the same request a second time.
    return true;
}

}  // namespace fettafile
