#include "platform/FileFlusher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace scrivane {
namespace {

// Calls that note what the flusher asked for, answer as told, and let the
// test wait until a number of them were made.
class Recorder {
public:
    int dataAnswer = 0; // of the first flush of a stretch; later ones succeed
    int allAnswer = 0;

    FileFlusher::Calls flushCalls()
    {
        return FileFlusher::Calls{[this](int fd) { return note("data", fd, firstData() ? dataAnswer : 0); },
                                  [this](int fd) { return note("all", fd, allAnswer); },
                                  [this](int fd) { return note("close", fd, 0); }};
    }
    // Whether `count` calls were made within a few seconds.
    bool waitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_calls.size() >= count; });
    }
    std::vector<std::string> made() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    std::vector<int> descriptors() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_descriptors;
    }

private:
    bool firstData()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return std::count(m_calls.begin(), m_calls.end(), "data") == 0;
    }
    int note(const char *call, int fd, int answer)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.emplace_back(call);
        m_descriptors.push_back(fd);
        m_changed.notify_all();
        return answer;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_calls;
    std::vector<int> m_descriptors;
};

constexpr int SomeDescriptor = 42;

// What the flusher asks of the disk as a file is written, and what its
// last flush answers: a stretch is flushed once written, the whole file
// once complete; a failed flush of a stretch fails the file even where the
// last flush succeeds (the system reports a write error to one flush only).
TEST(FileFlusher, FlushesEachStretchThenTheWholeAndAnswersTheFirstFailure)
{
    struct Case {
        const char *name;
        int stretches; // whole stretches written, each waited for
        uint64_t rest; // bytes written after them
        int dataAnswer;
        int allAnswer;
        std::vector<std::string> calls;
        int answer;
    };
    const uint64_t stretch = FileFlusher::Stretch;
    const std::vector<Case> cases = {
        {"a small file, flushed once complete", 0, 1000, 0, 0, {"all", "close"}, 0},
        {"less than a stretch in all", 0, stretch - 1, 0, 0, {"all", "close"}, 0},
        {"three stretches, then a rest", 3, 10, 0, 0, {"data", "data", "data", "all", "close"}, 0},
        {"a stretch whose flush failed", 2, 0, EIO, 0, {"data", "data", "all", "close"}, EIO},
        {"the last flush failed", 1, 5, 0, ENOSPC, {"data", "all", "close"}, ENOSPC},
        {"both failed: the first failure", 1, 0, EIO, ENOSPC, {"data", "all", "close"}, EIO},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        recorder.dataAnswer = c.dataAnswer;
        recorder.allAnswer = c.allAnswer;
        std::unique_ptr<FileFlusher> flusher = FileFlusher::start(SomeDescriptor, recorder.flushCalls());
        ASSERT_TRUE(flusher);
        for (int i = 0; i < c.stretches; ++i) {
            // In two parts, as writers hand them over.
            flusher->written(stretch / 2);
            flusher->written(stretch - stretch / 2);
            ASSERT_TRUE(recorder.waitFor(size_t(i + 1)));
        }
        if (c.rest != 0)
            flusher->written(c.rest);
        Job<int> done = flusher->finish();
        flusher.reset();
        EXPECT_EQ(done.get(), c.answer);
        EXPECT_EQ(recorder.made(), c.calls);
        for (const int fd : recorder.descriptors())
            EXPECT_EQ(fd, SomeDescriptor);
    }
}

// A file given up (its flusher never finished) is closed without being
// flushed, even with stretches written and not flushed yet.
TEST(FileFlusher, AFileGivenUpIsClosedUnflushed)
{
    Recorder recorder;
    {
        std::unique_ptr<FileFlusher> flusher = FileFlusher::start(SomeDescriptor, recorder.flushCalls());
        ASSERT_TRUE(flusher);
        flusher->written(FileFlusher::Stretch);
        ASSERT_TRUE(recorder.waitFor(1));
    }
    EXPECT_EQ(recorder.made(), (std::vector<std::string>{"data", "close"}));
}

} // namespace
} // namespace scrivane
