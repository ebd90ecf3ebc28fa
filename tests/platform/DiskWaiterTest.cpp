#include "platform/DiskWaiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fettafile {
namespace {

using namespace std::chrono_literals;

// A job that waits until the test opens it, like a disk that is slow to
// answer; it records that it ran.
class Gate {
public:
    DiskWaiter::Job Job(std::string name, Status result = Status::Ok()) {
        return [this, name = std::move(name), result](std::string* failed) {
            std::unique_lock lock(mutex_);
            ++entered_;
            open_.notify_all();
            open_.wait(lock, [&] { return opened_; });
            ran_.push_back(name);
            *failed = name;
            return result;
        };
    }
    void Open() {
        std::lock_guard lock(mutex_);
        opened_ = true;
        open_.notify_all();
    }
    // Waits until n jobs have started.
    void WaitEntered(int n) {
        std::unique_lock lock(mutex_);
        open_.wait(lock, [&] { return entered_ >= n; });
    }
    std::vector<std::string> Ran() {
        std::lock_guard lock(mutex_);
        return ran_;
    }

private:
    std::mutex mutex_;
    std::condition_variable open_;
    bool opened_ = false;
    int entered_ = 0;
    std::vector<std::string> ran_;
};

DiskWaiter::Job Record(std::vector<std::string>* ran, std::string name,
                       Status result = Status::Ok()) {
    return [ran, name = std::move(name), result](std::string* failed) {
        ran->push_back(name);
        *failed = name;
        return result;
    };
}

// The jobs run one at a time in the order handed, away from the caller, who
// goes on until it asks for them.
TEST(DiskWaiterTest, RunsTheJobsInOrderBehindTheCaller) {
    Gate gate;
    DiskWaiter waiter(1 << 20);
    DiskWaiter::Ticket first = 0, second = 0;
    std::string failed;
    ASSERT_TRUE(waiter.Hand(100, gate.Job("a"), &first, &failed));
    ASSERT_TRUE(waiter.Hand(100, gate.Job("b"), &second, &failed));
    EXPECT_LT(first, second);
    EXPECT_TRUE(gate.Ran().empty()) << "the caller waited for the disk";
    gate.Open();
    EXPECT_TRUE(waiter.WaitFor(first, &failed));
    EXPECT_TRUE(waiter.Drain(&failed));
    EXPECT_EQ(gate.Ran(), (std::vector<std::string>{"a", "b"}));
}

// Once the jobs not done hold more than the limit, the caller waits: the
// disk is never further behind than that.
TEST(DiskWaiterTest, TheCallerWaitsOnceTheDiskIsTooFarBehind) {
    Gate gate;
    DiskWaiter waiter(1000);
    DiskWaiter::Ticket ticket = 0;
    std::string failed;
    ASSERT_TRUE(waiter.Hand(600, gate.Job("a"), &ticket, &failed));
    ASSERT_TRUE(waiter.Hand(600, gate.Job("b"), &ticket, &failed));  // 600 behind: taken

    std::mutex mutex;
    std::vector<std::string> order;
    std::thread caller([&] {
        DiskWaiter::Ticket third = 0;
        std::string told;
        EXPECT_TRUE(waiter.Hand(600, gate.Job("c"), &third, &told));  // 1200 behind: waits
        std::lock_guard lock(mutex);
        order.push_back("handed");
    });
    std::this_thread::sleep_for(100ms);
    {
        std::lock_guard lock(mutex);
        order.push_back("disk answers");
    }
    gate.Open();
    caller.join();
    EXPECT_EQ(order, (std::vector<std::string>{"disk answers", "handed"}));
    EXPECT_TRUE(waiter.Drain(&failed));
    EXPECT_EQ(gate.Ran(), (std::vector<std::string>{"a", "b", "c"}));
}

// The first failure is what every later call answers, with the file it
// named; the jobs after it do not run. Cancel forgets it, and the jobs not
// started.
TEST(DiskWaiterTest, TheFirstFailureStopsTheWaitingAndIsTold) {
    std::vector<std::string> ran;
    Gate gate;
    DiskWaiter waiter(1 << 20);
    DiskWaiter::Ticket ticket = 0;
    std::string failed;
    const Status io = Status::Error(err::DeviceIo);
    // "a" holds the waiter until all three are handed.
    ASSERT_TRUE(waiter.Hand(1, gate.Job("a"), &ticket, &failed));
    ASSERT_TRUE(waiter.Hand(1, Record(&ran, "b", io), &ticket, &failed));
    ASSERT_TRUE(waiter.Hand(1, Record(&ran, "c"), &ticket, &failed));
    gate.Open();
    const Status drained = waiter.Drain(&failed);
    EXPECT_EQ(drained.number(), io.number());
    EXPECT_EQ(failed, "b");
    EXPECT_EQ(gate.Ran(), std::vector<std::string>{"a"});
    EXPECT_EQ(ran, std::vector<std::string>{"b"});

    failed.clear();
    EXPECT_EQ(waiter.Failure(&failed).number(), io.number());
    EXPECT_EQ(failed, "b");
    failed.clear();
    EXPECT_FALSE(waiter.Hand(1, Record(&ran, "d"), &ticket, &failed));
    EXPECT_EQ(ticket, 0u);
    EXPECT_EQ(failed, "b");
    EXPECT_FALSE(waiter.WaitFor(1, &failed));

    waiter.Cancel();
    EXPECT_TRUE(waiter.Failure(&failed));
    ASSERT_TRUE(waiter.Hand(1, Record(&ran, "e"), &ticket, &failed));
    EXPECT_TRUE(waiter.Drain(&failed));
    EXPECT_EQ(ran, (std::vector<std::string>{"b", "e"}));
}

// Cancel waits for the job running and drops the ones not started: after
// it, nothing of the work given up touches the disk.
TEST(DiskWaiterTest, CancelDropsTheJobsNotStarted) {
    Gate gate;
    DiskWaiter waiter(1 << 20);
    DiskWaiter::Ticket ticket = 0;
    std::string failed;
    ASSERT_TRUE(waiter.Hand(1, gate.Job("a"), &ticket, &failed));
    ASSERT_TRUE(waiter.Hand(1, gate.Job("b"), &ticket, &failed));
    gate.WaitEntered(1);  // "a" runs, "b" waits its turn
    std::thread opener([&] {
        std::this_thread::sleep_for(50ms);
        gate.Open();
    });
    waiter.Cancel();
    const std::vector<std::string> ranAtCancel = gate.Ran();
    opener.join();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(gate.Ran(), ranAtCancel) << "a job ran after Cancel returned";
    EXPECT_EQ(ranAtCancel, std::vector<std::string>{"a"});
    EXPECT_TRUE(waiter.Drain(&failed));
}

}  // namespace
}  // namespace fettafile
