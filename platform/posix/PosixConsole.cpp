#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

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

struct InterruptWatch::State {
    std::function<bool()> onInterrupt;
    sigset_t signals;
    std::thread thread;
};

InterruptWatch::InterruptWatch(std::function<bool()> onInterrupt) : state_(new State) {
    state_->onInterrupt = std::move(onInterrupt);
    sigemptyset(&state_->signals);
    sigaddset(&state_->signals, SIGINT);
    sigaddset(&state_->signals, SIGUSR1);  // the end of the watch
    pthread_sigmask(SIG_BLOCK, &state_->signals, nullptr);
    state_->thread = std::thread([state = state_.get()] {
        for (int signal = 0; sigwait(&state->signals, &signal) == 0 && signal == SIGINT;) {
            if (state->onInterrupt())
                _exit(kInterruptedStatus);
        }
    });
}

InterruptWatch::~InterruptWatch() {
    pthread_kill(state_->thread.native_handle(), SIGUSR1);
    state_->thread.join();
}

}  // namespace fettafile
