#pragma once

#include "platform/WorkerThreads.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace scrivane {

// Flushes one file to the disk on a thread of its own, while the file is
// still being written and once it is complete.  A disk that keeps what it
// is given in a cache of its own (a virtual machine's, above all) spends a
// file's flush on everything written since its last flush, however early
// it was handed over: flushing each stretch as it is written leaves the
// last flush the last stretch to wait for, not the whole file.
//
// The early flushes only save time: the file is on the disk once the job
// finish() answers says 0, and a flush of a stretch that failed makes
// that answer fail too (a later flush of the same file need not report the
// failure again).
class FileFlusher {
public:
    // The flushes and the close, each answering 0 or an errno: the
    // system's unless a test gives others.
    struct Calls {
        std::function<int(int fd)> flushData;
        std::function<int(int fd)> flushAll;
        std::function<int(int fd)> close;
    };
    static Calls systemCalls();
    // Once this many bytes were written since the last flush began, the
    // next one begins (when the last one is over).
    static constexpr uint64_t Stretch = uint64_t(1) << 20;

    // A flusher for the file open at `fd`, which it takes over and closes;
    // nothing, `fd` left to the caller, when no thread can be had.
    static std::unique_ptr<FileFlusher> start(int fd, Calls calls = systemCalls());
    // A flusher never finished gives the file up: its descriptor is closed
    // without a last flush, once a flush under way is over.
    ~FileFlusher();
    FileFlusher(const FileFlusher &) = delete;
    FileFlusher &operator=(const FileFlusher &) = delete;

    // `bytes` more of the file written; from any thread.
    void written(uint64_t bytes);
    // The file complete: all of it flushed, then its descriptor closed.
    // The job answers 0, or the errno of the first flush that failed.
    Job<int> finish();

private:
    struct State;
    FileFlusher(std::shared_ptr<State> state, Job<int> done);
    void end(bool complete);

    std::shared_ptr<State> m_state;
    Job<int> m_done;
};

} // namespace scrivane
