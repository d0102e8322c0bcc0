/*
 * Flushes one file on a worker job while it is being written. written() adds to a byte counter
 * under the shared mutex and wakes the worker once a Stretch has gathered, and the worker runs
 * flushData outside the lock. end(), reached through finish or the destructor, sets the ending
 * that makes the worker leave its loop, run flushAll only when the file is complete, and then
 * close the descriptor. The state is shared so that it lives as long as the job.
 */
#include "platform/FileFlusher.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <unistd.h>

namespace scrivane {

namespace {
// A failure with errno left at zero becomes EIO, so it is never read as success.
int errnoOf(int result)
{
    return result == 0 ? 0 : (errno != 0 ? errno : EIO);
}
} // namespace

struct FileFlusher::State {
    enum class Ending { No, Complete, GivenUp };
    State(int fd, Calls calls) : fd(fd), calls(std::move(calls)) {}

    int run()
    {
        int failure = 0;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            // The ending is tested first, so an end stops the loop even while bytes are still
            // waiting.
            changed.wait(lock, [this] { return ending != Ending::No || unflushed >= Stretch; });
            if (ending != Ending::No)
                break;
            // The counter is reset before the unlock, so bytes written during the flush count
            // toward the next stretch.
            unflushed = 0;
            lock.unlock();
            const int code = calls.flushData(fd);
            // Only the first failure is kept.
            if (failure == 0)
                failure = code;
            lock.lock();
        }
        // A flusher that gave up closes the file without a final full flush.
        const bool complete = ending == Ending::Complete;
        lock.unlock();
        if (complete) {
            const int code = calls.flushAll(fd);
            if (failure == 0)
                failure = code;
        }
        // The file was written through a descriptor of its own, whose close
        // is checked there; this one only flushed it.
        calls.close(fd);
        return failure;
    }

    const int fd;
    const Calls calls;
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t unflushed = 0;
    Ending ending = Ending::No;
};

FileFlusher::Calls FileFlusher::systemCalls()
{
    return Calls{[](int fd) { return errnoOf(::fdatasync(fd)); }, [](int fd) { return errnoOf(::fsync(fd)); },
                 [](int fd) { return errnoOf(::close(fd)); }};
}

std::unique_ptr<FileFlusher> FileFlusher::start(int fd, Calls calls)
{
    // The job's lambda holds its own reference, so the state outlives the flusher object.
    auto state = std::make_shared<State>(fd, std::move(calls));
    Job<int> done = Job<int>::start([state] { return state->run(); });
    if (!done.valid())
        return nullptr;
    return std::unique_ptr<FileFlusher>(new FileFlusher(std::move(state), std::move(done)));
}

FileFlusher::FileFlusher(std::shared_ptr<State> state, Job<int> done)
    : m_state(std::move(state)), m_done(std::move(done))
{
}

FileFlusher::~FileFlusher()
{
    // The job's end then waits for the thread.
    if (m_done.valid())
        end(false);
}

void FileFlusher::written(uint64_t bytes)
{
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->unflushed += bytes;
    if (m_state->unflushed >= Stretch)
        m_state->changed.notify_one();
}

Job<int> FileFlusher::finish()
{
    end(true);
    return std::move(m_done);
}

void FileFlusher::end(bool complete)
{
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    // Only the worker waits on this condition, so waking one thread is enough.
    m_state->ending = complete ? State::Ending::Complete : State::Ending::GivenUp;
    m_state->changed.notify_one();
}

} // namespace scrivane
