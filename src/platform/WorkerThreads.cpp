#include "platform/WorkerThreads.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace scrivane {

namespace {
struct Workers {
    std::mutex mutex;
    std::condition_variable handed; // a job was handed to the waiting threads
    std::deque<std::function<void()>> jobs;
    size_t waiting = 0;
};

Workers &workers();

// After a fork the child holds none of the parent's threads, and the lock
// or the condition may be caught in a state only they would have ended:
// the child starts anew, dropping jobs no thread of its own took.
void lockForFork()
{
    workers().mutex.lock();
}
void unlockAfterFork()
{
    workers().mutex.unlock();
}
void startAnewInChild()
{
    Workers &w = workers();
    new (&w.mutex) std::mutex;
    new (&w.handed) std::condition_variable;
    w.jobs.clear();
    w.waiting = 0;
}

Workers &workers()
{
    // Never destroyed: threads still waiting at the program's exit hold it.
    static Workers *made = [] {
        auto *w = new Workers;
        ::pthread_atfork(lockForFork, unlockAfterFork, startAnewInChild);
        return w;
    }();
    return *made;
}

void work(std::function<void()> job)
{
    Workers &w = workers();
    for (;;) {
        job();
        // What the job held goes now, not when the next one comes.
        job = nullptr;
        std::unique_lock<std::mutex> lock(w.mutex);
        ++w.waiting;
        const bool handed = w.handed.wait_for(lock, WorkerThreads::WaitingTime, [&w] { return !w.jobs.empty(); });
        --w.waiting;
        if (!handed)
            return;
        job = std::move(w.jobs.front());
        w.jobs.pop_front();
    }
}
} // namespace

bool WorkerThreads::start(std::function<void()> job)
{
    Workers &w = workers();
    {
        const std::lock_guard<std::mutex> lock(w.mutex);
        // Each job handed over and not taken yet has a waiting thread
        // bound to take it.
        if (w.waiting > w.jobs.size()) {
            w.jobs.push_back(std::move(job));
            w.handed.notify_one();
            return true;
        }
    }
    try {
        std::thread(work, std::move(job)).detach();
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

size_t WorkerThreads::waiting()
{
    Workers &w = workers();
    const std::lock_guard<std::mutex> lock(w.mutex);
    return w.waiting;
}

} // namespace scrivane
