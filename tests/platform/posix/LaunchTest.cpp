#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "platform/Launch.h"
#include "tests/support/TempDir.h"

namespace fettafile {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// True when this process has no child at all, not even a zombie.
bool NoChildLeft() {
    errno = 0;
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// True when the process has ended: it is gone, or a zombie waiting for
// whoever adopted it.
bool Ended(pid_t pid) {
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return true;
    char state = stat[close + 2];
    return state == 'Z' || state == 'X';
}

bool WaitFor(const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
        if (std::filesystem::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(LaunchTest, StartsTheProgramDetached) {
    TempDir dir;
    const std::string report = dir / "report";
    const std::string release = dir / "release";
    const std::string script = dir / "programma di prova";  // a space, not two words
    // The program writes its pid and its parent's, then waits until the
    // test releases it (at most ten seconds) and ends on its own.
    std::string text = "#!/bin/sh\n";
    text += "echo \"$$ $PPID\" > '" + report + ".tmp'\n";
    text += "mv '" + report + ".tmp' '" + report + "'\n";
    text += "i=0\n";
    text += "while [ ! -e '" + release + "' ] && [ $i -lt 200 ]; do\n";
    text += "  sleep 0.05; i=$((i+1))\n";
    text += "done\n";
    WriteFile(script, text);
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);

    Status status = Launch(script);
    ASSERT_TRUE(status.ok()) << status.number() << " " << status.description();
    // Launch has returned, and the intermediate process is already reaped.
    EXPECT_TRUE(NoChildLeft());

    ASSERT_TRUE(WaitFor(report)) << "the program did not run";
    std::istringstream fields(ReadFile(report));
    pid_t pid = 0, parent = 0;
    fields >> pid >> parent;
    ASSERT_GT(pid, 0);
    EXPECT_NE(parent, ::getpid());
    // It is running now, in a session of its own, and not ours to wait for.
    EXPECT_EQ(::kill(pid, 0), 0);
    EXPECT_EQ(::getsid(pid), pid);
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    // Released, it ends on its own; whoever adopted it reaps it.
    WriteFile(release, "");
    bool ended = false;
    for (int i = 0; i < 1000 && !ended; ++i) {
        ended = Ended(pid);
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(NoChildLeft());
}

TEST(LaunchTest, AProgramThatCannotStartIsAnError) {
    TempDir dir;
    WriteFile(dir / "testo.txt", "non un programma\n");
    WriteFile(dir / "script", "#!/bin/sh\nexit 0\n");  // not executable
    std::filesystem::create_directory(dir / "cartella");
    ::chmod((dir / "cartella").c_str(), 0755);
    struct Case {
        std::string path;
        const char* why;
    } cases[] = {
        {dir / "manca", "missing"},
        {dir / "script", "not executable"},
        {dir / "cartella", "a folder"},
        {"", "empty text"},
        {"/bin/sh -c true", "no shell splits the text"},
        {std::string("/bin/true\0x", 11), "a NUL inside would start /bin/true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(Launch(c.path).ok());
        EXPECT_TRUE(NoChildLeft());
    }
    Status missing = Launch(dir / "manca");
    EXPECT_EQ(missing.number(), err::FileNotFound);
}

}  // namespace
}  // namespace fettafile
