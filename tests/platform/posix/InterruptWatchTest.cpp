#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "platform/Console.h"

namespace fettafile {
namespace {

using namespace std::chrono_literals;

// Waits for at most two seconds until count reaches want.
bool Reaches(const std::atomic<int>& count, int want) {
    for (int i = 0; i < 200 && count.load() < want; ++i)
        std::this_thread::sleep_for(10ms);
    return count.load() >= want;
}

bool InterruptBlocked() {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGINT) == 1;
}

class InterruptWatchTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Each Ctrl-C runs the watch's answer, whichever thread the signal reaches:
// a thread started before the watch keeps SIGINT open, and a Ctrl-C handed
// to it must not end the program behind the watch's back.
TEST_F(InterruptWatchTest, EveryThreadHandsCtrlCToTheWatch) {
    EXPECT_EXIT(
        {
            std::atomic<bool> stop{false};
            std::thread earlier([&stop] {
                while (!stop)
                    std::this_thread::sleep_for(1ms);
            });
            std::atomic<int> asked{0};
            {
                InterruptWatch watch([&asked] {
                    ++asked;
                    return false;
                });
                pthread_kill(earlier.native_handle(), SIGINT);
                if (!Reaches(asked, 1))
                    std::_Exit(2);
                ::kill(::getpid(), SIGINT);  // to the process, any thread
                if (!Reaches(asked, 2))
                    std::_Exit(3);
            }
            stop = true;
            earlier.join();
            std::_Exit(asked.load() == 2 ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(InterruptWatchTest, AYesEndsTheProgramAsCtrlCDoes) {
    EXPECT_EXIT(
        {
            InterruptWatch watch([] { return true; });
            ::kill(::getpid(), SIGINT);
            std::this_thread::sleep_for(5s);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(kInterruptedStatus), "");
}

// Once the watch ends, the thread that kept it has SIGINT as before: open,
// with its former handling, so that a later Ctrl-C ends the program.
TEST_F(InterruptWatchTest, ItsEndGivesCtrlCBack) {
    ASSERT_FALSE(InterruptBlocked());
    EXPECT_EXIT(
        {
            std::signal(SIGINT, SIG_DFL);  // as a program started from a shell has it
            {
                InterruptWatch watch([] { return false; });
            }
            if (InterruptBlocked())
                std::_Exit(2);
            ::kill(::getpid(), SIGINT);
            std::this_thread::sleep_for(5s);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
}  // namespace fettafile
