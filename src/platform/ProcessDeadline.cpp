#include "ProcessDeadline.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sys/time.h>
#include <unistd.h>

namespace scrivane {

namespace {
struct LastWords {
    char text[512];
    size_t length;
};

// A signal handler is handed nothing but the signal: what it writes must
// stand in static storage.  Written before the alarm is set and only read
// by the handler; zero-initialised, so the handler never waits on a guard.
LastWords &lastWords()
{
    static LastWords words{};
    return words;
}

void stopNow(int)
{
    // Only what is safe inside a signal handler.
    const LastWords &words = lastWords();
    if (words.length > 0 && ::write(STDERR_FILENO, words.text, words.length) < 0) {
        // Nothing more can be done about it.
    }
    ::_exit(1);
}
} // namespace

void ProcessDeadline::start(std::chrono::seconds after, const QByteArray &message)
{
    LastWords &words = lastWords();
    words.length = std::min(size_t(message.size()), sizeof words.text);
    std::memcpy(words.text, message.constData(), words.length);
    struct sigaction action {};
    action.sa_handler = &stopNow;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    ::sigaction(SIGPROF, &action, nullptr);
    const auto seconds = std::max<std::chrono::seconds::rep>(1, after.count());
    // Processor time of every thread of the process, user and system.
    itimerval cpu{};
    cpu.it_value.tv_sec = time_t(seconds);
    ::setitimer(ITIMER_PROF, &cpu, nullptr);
    ::alarm(unsigned(std::min<std::chrono::seconds::rep>(seconds * 4, 1 << 20)));
}

void ProcessDeadline::cancel()
{
    const itimerval off{};
    ::setitimer(ITIMER_PROF, &off, nullptr);
    ::alarm(0);
}

} // namespace scrivane
