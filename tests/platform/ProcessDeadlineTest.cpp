// The hard limit of the command-line runs (the thumbnailer, the text
// extractor): it counts the work a run does, not the time a busy machine
// keeps it waiting.

#include "platform/ProcessDeadline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace scrivane;

namespace {

struct ChildRun {
    int status = -1;
    std::string errors;
};

// Runs the body in a child process under a one-second deadline; the child
// ends with status 0 when the body returns.
ChildRun underDeadline(const std::function<void()> &body)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[0]);
        ProcessDeadline::start(std::chrono::seconds(1), QByteArrayLiteral("too long\n"));
        body();
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    ChildRun run;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        run.errors.append(buffer, size_t(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace

TEST(ProcessDeadline, ARunThatKeepsWorkingIsStoppedWithItsMessage)
{
    const ChildRun run = underDeadline([] {
        // Ten seconds of work, far past the deadline.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        volatile unsigned spin = 0;
        while (std::chrono::steady_clock::now() < end)
            spin = spin + 1;
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "too long\n");
}

TEST(ProcessDeadline, TimeSpentWaitingIsNotCountedAsWork)
{
    // Twice the limit in wall-clock time, with hardly any work: a run kept
    // waiting by a busy machine finishes.
    const ChildRun run = underDeadline([] { std::this_thread::sleep_for(std::chrono::seconds(2)); });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
}
