#include "platform/WorkerThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace scrivane {
namespace {

using namespace std::chrono_literals;

// Waits until `done` holds, for a few seconds at most.
template <class Condition> bool eventually(Condition done)
{
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A job answers what its work returned or threw, and lets go of what the
// work held before the answer is read.
TEST(WorkerThreads, AJobAnswersItsWorkAndLetsGoOfWhatItHeld)
{
    auto held = std::make_shared<int>(7);
    Job<int> job = Job<int>::start([held] { return *held * 6; });
    ASSERT_TRUE(job.valid());
    EXPECT_EQ(job.get(), 42);
    EXPECT_EQ(held.use_count(), 1);

    Job<std::string> failing = Job<std::string>::start([]() -> std::string { throw std::runtime_error("no"); });
    EXPECT_THROW(failing.get(), std::runtime_error);

    std::atomic<bool> ran = false;
    Job<void> plain = Job<void>::start([&ran] { ran = true; });
    plain.get();
    EXPECT_TRUE(ran);
}

// The end of a job waits for its work, as the future of std::async does:
// what the work reads may go once the job is gone.
TEST(WorkerThreads, TheEndOfAJobWaitsForItsWork)
{
    std::atomic<bool> finished = false;
    {
        Job<void> job = Job<void>::start([&finished] {
            std::this_thread::sleep_for(30ms);
            finished = true;
        });
        ASSERT_TRUE(job.valid());
    }
    EXPECT_TRUE(finished);
}

// The threads of this process, as the system counts them.
size_t threadCount()
{
    size_t count = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

// A thread whose job is done takes the next one; jobs started while all
// threads are busy get threads of their own, even jobs that wait for each
// other.
TEST(WorkerThreads, AWaitingThreadTakesTheNextJobAndBusyOnesAreNotWaitedFor)
{
    Job<void>::start([] {}).get();
    ASSERT_TRUE(eventually([] { return WorkerThreads::waiting() >= 1; }));
    const size_t before = threadCount();

    std::atomic<bool> second = false;
    std::atomic<bool> release = false;
    // Never waits long, so that a failure below cannot leave the test
    // waiting for it.
    const auto waitFor = [](const std::atomic<bool> &flag) { return eventually([&flag] { return bool(flag); }); };
    Job<bool> first = Job<bool>::start([&] { return waitFor(second) && waitFor(release); });
    ASSERT_TRUE(first.valid());
    // A waiting thread took it: no thread was made for it.
    EXPECT_LE(threadCount(), before);
    // This one waits for nothing, the first job waits for it.
    Job<void> other = Job<void>::start([&] { second = true; });
    ASSERT_TRUE(other.valid());
    other.get();
    release = true;
    EXPECT_TRUE(first.get());
}

// A process forked from one with threads waiting for jobs has none of
// them: its jobs get threads of their own.
TEST(WorkerThreads, AForkedProcessStartsWithNoWaitingThreads)
{
    Job<void>::start([] {}).get();
    ASSERT_TRUE(eventually([] { return WorkerThreads::waiting() >= 1; }));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool none = WorkerThreads::waiting() == 0;
        Job<int> job = Job<int>::start([] { return 5; });
        const bool answered = job.valid() && job.wait_for(5s) == std::future_status::ready && job.get() == 5;
        ::_exit(none && answered ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace scrivane
