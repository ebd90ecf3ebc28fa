// Launch on a POSIX system: posix_spawn from a short-lived intermediate.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Launch.h"
#include "platform/posix/ErrnoTable.h"

extern char** environ;

namespace fettafile {

namespace {

// Everything the intermediate process needs, prepared before the fork so
// that it only has to spawn, report and exit.
class SpawnSetup {
public:
    SpawnSetup() {
        ok_ = posix_spawnattr_init(&attr_) == 0;
        if (!ok_)
            return;
        actionsReady_ = posix_spawn_file_actions_init(&actions_) == 0;
        ok_ = actionsReady_;
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2}) {
            sigaddset(&defaults, sig);
        }
        short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        ok_ = ok_ && posix_spawnattr_setflags(&attr_, flags) == 0 &&
              posix_spawnattr_setsigmask(&attr_, &none) == 0 &&
              posix_spawnattr_setsigdefault(&attr_, &defaults) == 0;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        ok_ = ok_ && posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0;
#endif
    }
    ~SpawnSetup() {
        if (actionsReady_)
            posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attr_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool ok() const {
        return ok_;
    }
    const posix_spawnattr_t* attr() const {
        return &attr_;
    }
    const posix_spawn_file_actions_t* actions() const {
        return &actions_;
    }

private:
    posix_spawnattr_t attr_{};
    posix_spawn_file_actions_t actions_{};
    bool actionsReady_ = false;
    bool ok_ = false;
};

bool WriteAll(int fd, const void* data, std::size_t n) {
    auto* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

Status Launch(const std::string& path) {
    // A NUL would cut the path short and start another program than named.
    if (path.empty() || path.find('\0') != std::string::npos) {
        return StatusFromErrno(ENOENT);
    }
    SpawnSetup setup;
    if (!setup.ok())
        return StatusFromErrno(ENOMEM);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};

    // The program is spawned by a short-lived intermediate child, which
    // reports the spawn's result through a pipe that closes on exec and then
    // exits: we reap the intermediate at once, and the program, orphaned, is
    // adopted by the system.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return StatusFromErrno(errno);
    pid_t intermediate = ::fork();
    if (intermediate < 0) {
        int code = errno;
        ::close(report[0]);
        ::close(report[1]);
        return StatusFromErrno(code);
    }
    if (intermediate == 0) {
        ::close(report[0]);
        pid_t pid;
        int code = ::posix_spawn(&pid, path.c_str(), setup.actions(), setup.attr(), argv, environ);
        WriteAll(report[1], &code, sizeof code);
        ::_exit(0);
    }
    ::close(report[1]);
    int code = 0;
    std::size_t got = 0;
    while (got < sizeof code) {
        ssize_t r = ::read(report[0], reinterpret_cast<char*>(&code) + got, sizeof code - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    ::close(report[0]);
    while (::waitpid(intermediate, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (got < sizeof code)
        return StatusFromErrno(EIO);
    return StatusFromErrno(code);
}

}  // namespace fettafile
