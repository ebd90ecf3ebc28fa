/*
 * Starts a child with posix_spawn, waits for it and folds its wait status into one int. File
 * actions set up the child's streams and folder, attributes its session and signals; both are
 * filled before the spawn and destroyed after it. When the spawn fails, the reason is written to
 * err in place of the child's output.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/support/RunProgram.h"

extern char** environ;

namespace fettafile::testing {

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& folder, const std::string& out, const std::string& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order they were added, so relative out and err paths open from the
    // caller's folder, before the child moves to its own.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must not change from here until the spawn
    // has returned.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // A session of its own, so no terminal at all, and Ctrl-C handled as
    // by default whatever the test's own process does with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    int result = -1;
    if (const int error =
            posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
        error == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child that exits with 3 gives 3; one ended by signal 9 gives 137.
        result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else if (const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
               fd >= 0) {
        const std::string why = "posix_spawn: " + std::string(std::strerror(error)) + "\n";
        if (write(fd, why.data(), why.size()) < 0) {
            // The status alone tells that the program did not start.
        }
        close(fd);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

}  // namespace fettafile::testing
