#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace scrivane {

// Threads kept for jobs that run beside the caller: a thread whose job is
// done waits a while for the next one instead of ending.  A save starts
// three or four such jobs, and on a virtual machine making a thread costs
// about a tenth of a millisecond of the caller's time where handing a job
// to a waiting one costs a few microseconds.  A job never waits behind
// another (jobs may wait for each other): it is given a waiting thread or
// a new one.  A process forked from this one starts with none.
class WorkerThreads {
public:
    // Starts `job` on a thread of its own; false, `job` dropped unrun, when
    // no thread can be had.
    static bool start(std::function<void()> job);
    // How many threads wait for a job.
    static size_t waiting();
    // How long a thread waits for another job before it ends.
    static constexpr std::chrono::seconds WaitingTime{30};
};

// What a job started on a worker thread answers, as the future of
// std::async: its end waits for the job, so that whatever the job reads
// outlives it on every path out of the code that started it.  The job's
// own copies of what it was given are gone once its answer is ready.
template <class R> class Job {
public:
    Job() = default;
    // `work` started on a worker thread; a job that is not valid() when no
    // thread can be had.
    template <class Work> static Job start(Work &&work);
    Job(Job &&) noexcept = default;
    Job &operator=(Job &&other) noexcept
    {
        if (this != &other) {
            wait();
            m_future = std::move(other.m_future);
        }
        return *this;
    }
    ~Job() { wait(); }

    bool valid() const { return m_future.valid(); }
    void wait() const
    {
        if (m_future.valid())
            m_future.wait();
    }
    template <class Rep, class Period>
    std::future_status wait_for(const std::chrono::duration<Rep, Period> &time) const
    {
        return m_future.wait_for(time);
    }
    // Once: the job's answer, or what it threw.
    R get() { return m_future.get(); }

private:
    std::future<R> m_future;
};

template <class R> template <class Work> Job<R> Job<R>::start(Work &&work)
{
    auto promise = std::make_shared<std::promise<R>>();
    Job job;
    job.m_future = promise->get_future();
    const bool started = WorkerThreads::start(
        [promise, work = std::make_shared<std::optional<std::decay_t<Work>>>(std::forward<Work>(work))] {
            try {
                // What the work holds goes before its answer is given.
                if constexpr (std::is_void_v<R>) {
                    (**work)();
                    work->reset();
                    promise->set_value();
                } else {
                    R answer = (**work)();
                    work->reset();
                    promise->set_value(std::move(answer));
                }
            } catch (...) {
                work->reset();
                promise->set_exception(std::current_exception());
            }
        });
    if (!started)
        job.m_future = std::future<R>();
    return job;
}

} // namespace scrivane
