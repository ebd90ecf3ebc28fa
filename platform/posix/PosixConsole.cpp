#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <system_error>
#include <thread>
#include <utility>

#include "platform/Console.h"

namespace fettafile {

void PrepareStandardStreams() {}

bool IsTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

void WriteText(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

std::FILE* OpenTerminal() {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::FILE* tty = ::fdopen(fd, "r+");
    if (tty == nullptr)
        ::close(fd);
    return tty;
}

void WriteAround(std::FILE* stream, std::string_view text) {
    if (::write(::fileno(stream), text.data(), text.size()) < 0) {
        // Nothing more to do for a terminal that is gone.
    }
}

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

namespace {

// The write end of the live watch's pipe: the handler only writes a byte
// there, which is all a signal handler may safely do.
volatile sig_atomic_t interruptPipe = -1;

void OnInterrupt(int) {
    const int saved = errno;
    const char byte = 'i';
    if (interruptPipe >= 0 && ::write(interruptPipe, &byte, 1) < 0) {
        // The pipe is full: a Ctrl-C is already waiting to be read.
    }
    errno = saved;
}

}  // namespace

// SIGINT gets a handler of the process's own, whichever thread the kernel
// hands it to: a thread started before the watch, which has SIGINT open,
// takes it as well as any other. The handler passes it through a pipe to
// the watch's thread, which runs onInterrupt.
struct InterruptWatch::State {
    std::function<bool()> onInterrupt;
    int pipe[2] = {-1, -1};
    struct sigaction previous {};
    sigset_t previousMask{};
    std::thread thread;
};

InterruptWatch::InterruptWatch(std::function<bool()> onInterrupt) : state_(new State) {
    state_->onInterrupt = std::move(onInterrupt);
    if (::pipe2(state_->pipe, O_CLOEXEC) < 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    ::fcntl(state_->pipe[1], F_SETFL, O_NONBLOCK);
    interruptPipe = state_->pipe[1];
    // The threads this one starts from now on leave SIGINT to the others, so
    // that their waits are not cut short by it; the mask comes back with the
    // end of the watch.
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, &state_->previousMask);
    state_->thread = std::thread([state = state_.get(), interrupt] {
        pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
        for (char byte = 0;;) {
            const ssize_t n = ::read(state->pipe[0], &byte, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;  // the end of the watch: its pipe is closed
            if (state->onInterrupt())
                _exit(kInterruptedStatus);
        }
    });
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &state_->previous);
}

InterruptWatch::~InterruptWatch() {
    ::sigaction(SIGINT, &state_->previous, nullptr);
    interruptPipe = -1;
    ::close(state_->pipe[1]);
    state_->thread.join();
    ::close(state_->pipe[0]);
    pthread_sigmask(SIG_SETMASK, &state_->previousMask, nullptr);
}

}  // namespace fettafile
