// The desktop's liveness check, as window managers send it: a _NET_WM_PING
// client message to one window at a fixed interval, each answer awaited on
// the root window. Runs until SIGINT or SIGTERM, then prints how many checks
// were sent and answered and the longest wait for an answer; a check still
// unanswered at the end counts from its sending to the end.
//
//   fettafile_bench_ping WINDOW [INTERVAL_MS]     (WINDOW as 0x... or decimal)
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The type the language lets a signal handler write; the main loop reads it on each turn.
volatile std::sig_atomic_t stopping = 0;
// Only sets the flag: printing and disconnecting are not allowed in a handler, so main does them
// after the loop.
void Stop(int) {
    stopping = 1;
}

// Marks our checks apart from any the window manager sends itself.
constexpr std::uint32_t kMark = 0x46455454;

// Creates the atom if the server lacks it (the 0 argument). A failed request gives XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// Reads at most 64 atoms of the window's list. A failed request or an absent property gives false.
bool ListsProtocol(xcb_connection_t* c, xcb_window_t window, xcb_atom_t protocols,
                   xcb_atom_t wanted) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, protocols, XCB_ATOM_ATOM, 0, 64), nullptr);
    bool found = false;
    if (reply != nullptr) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The length is in bytes and an atom takes four: 8 bytes are 2 atoms.
        const int n = xcb_get_property_value_length(reply) / 4;
        found = std::find(atoms, atoms + n, wanted) != atoms + n;
    }
    std::free(reply);
    return found;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "uso: %s FINESTRA [INTERVALLO_MS]\n", argv[0]);
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    const std::chrono::milliseconds interval(argc == 3 ? std::atoi(argv[2]) : 50);

    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even when it fails, so the error has to be asked for.
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "nessun display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Moves to the screen the display name selects: one step for ":0.1".
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = Atom(c, "_NET_WM_PING");
    // Without this check, a window that does not take part would look like one that hangs.
    if (!ListsProtocol(c, window, protocols, ping)) {
        std::fprintf(stderr, "la finestra non elenca _NET_WM_PING in WM_PROTOCOLS\n");
        return 1;
    }
    // Answers go to the root window, to the clients that listen for its
    // structure changes.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);

    // sent and waitMs grow together; a check's index in both is its serial number.
    std::vector<Clock::time_point> sent;
    std::vector<double> waitMs;  // < 0: not answered yet
    Clock::time_point next = Clock::now();
    while (!stopping) {
        Clock::time_point now = Clock::now();
        if (now >= next) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = protocols;
            event.data.data32[0] = ping;
            // This slot is the protocol's timestamp. The window sends it back unchanged, so the
            // serial number tells which check an answer belongs to.
            event.data.data32[1] = static_cast<std::uint32_t>(sent.size());
            event.data.data32[2] = window;
            event.data.data32[3] = kMark;
            xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&event));
            xcb_flush(c);
            sent.push_back(now);
            waitMs.push_back(-1);
            // Adding to the due time, not to now, keeps the rhythm from drifting. After a stall
            // the missed checks are dropped: with 50 ms, due at 100 and now 170, the sum 150 is
            // already past, so the next is due at 220.
            next += interval;
            if (next < now)
                next = now + interval;
        }
        // The cast cuts 0.4 ms to 0, hence the minimum of 1 below, which keeps the loop from
        // spinning. A signal ends the poll early, so a stop is noticed without waiting out the
        // interval.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - now);
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(std::max<long long>(1, left.count())));
        // Empties the whole queue: one read of the socket can bring in several events, and poll
        // would not report those already read.
        while (xcb_generic_event_t* generic = xcb_poll_for_event(c)) {
            // The top bit marks events sent by a client, as these answers are, so it is masked
            // off.
            if ((generic->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* reply = reinterpret_cast<xcb_client_message_event_t*>(generic);
                const std::uint32_t serial = reply->data.data32[1];
                // The serial number is checked against the size before it is used as an index.
                // Only the first answer to a check counts.
                if (reply->type == protocols && reply->data.data32[0] == ping &&
                    reply->data.data32[3] == kMark && serial < sent.size() && waitMs[serial] < 0) {
                    waitMs[serial] =
                        std::chrono::duration<double, std::milli>(Clock::now() - sent[serial])
                            .count();
                }
            }
            std::free(generic);
        }
        if (xcb_connection_has_error(c))
            break;
    }

    const Clock::time_point end = Clock::now();
    double longest = 0;
    std::size_t answered = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // A check sent 900 ms before the end and still open makes the longest wait at least 900,
        // but is not counted as answered.
        const double wait = waitMs[i] >= 0
                                ? waitMs[i]
                                : std::chrono::duration<double, std::milli>(end - sent[i]).count();
        answered += waitMs[i] >= 0 ? 1 : 0;
        longest = std::max(longest, wait);
    }
    // Sent, answered, longest wait in whole milliseconds: "200 198 35".
    std::printf("%zu %zu %.0f\n", sent.size(), answered, longest);
    xcb_disconnect(c);
    return 0;
}
