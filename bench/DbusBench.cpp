// Scripting through the session bus: property sets on the graphics of a
// large document, each a round trip from a client connection to the
// program's scripting objects (the goal: each call under 1 ms, read from
// the counters of the 99th percentile and of the slowest call).

#include "BenchSupport.h"

#include "app/TDScriptingService.h"
#include "document/TDDocument.h"
#include "document/TDDocumentScripting.h"
#include "model/TDLayer.h"
#include "model/TDUndoManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace scrivane;

namespace {

// What one call sends: a property set on a graphic, or the bus's own ping
// of the same object (the peer: the round trip with no work of ours).
enum class Call { SetProperty, Ping };

// The service with a stopwatch on each call it handles: the round trip
// includes the bus daemon and two context switches; this is the part that
// is ours.
class TimedScriptingService : public TDScriptingService {
public:
    using TDScriptingService::TDScriptingService;
    std::vector<double> handled;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const auto start = std::chrono::steady_clock::now();
        const bool result = TDScriptingService::handleMessage(message, connection);
        handled.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                              .count());
        return result;
    }
};

// A call that runs this thread's event loop while it waits, since the
// server is in this process.  Qt's own blocking call of that kind once
// waited without end on a loaded machine, its timeout never firing; this
// one gives up, and the call counts as failed.
QDBusMessage callAndWait(const QDBusConnection &client, const QDBusMessage &message)
{
    const QDBusPendingCall pending = client.asyncCall(message, 5000);
    QDBusPendingCallWatcher watcher(pending);
    if (!watcher.isFinished()) {
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(6000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return watcher.isFinished() ? watcher.reply() : QDBusMessage();
}

// Mean, 99th percentile, slowest and count over 1 ms of a set of call times.
void addTimeCounters(benchmark::State &state, std::vector<double> times, const std::string &prefix)
{
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double time : times)
        sum += time;
    state.counters[prefix + "mean_ms"] = sum / double(times.size());
    state.counters[prefix + "p99_ms"] = times[times.size() * 99 / 100];
    state.counters[prefix + "slowest_ms"] = times.back();
    state.counters[prefix + "over_1ms"] = double(times.end() - std::upper_bound(times.begin(), times.end(), 1.0));
}

void runCalls(benchmark::State &state, Call call)
{
    bench::ensureApplication();
    QDBusConnection server = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "bench-server");
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "bench-client");
    if (!server.isConnected() || !client.isConnected()) {
        state.SkipWithError("no session bus (run inside dbus-run-session)");
        return;
    }
    const long count = bench::size(10000, 50);
    TDDocument document;
    document.undoManager()->setGroupsByEvent(false);
    TDGraphicArray graphics;
    for (long i = 0; i < count; ++i)
        graphics.push_back(TDDocumentScripting::makeGraphic(TDDocumentScripting::List::Rectangles));
    document.currentLayer()->addGraphicsQuietly(graphics);
    document.undoManager()->removeAllActions();
    {
        TimedScriptingService service([&document] { return std::vector<TDDocument *>{&document}; });
        service.registerOn(server);
        QStringList paths;
        for (const auto &graphic : graphics)
            paths.append(TDScriptingService::graphicPath(document, *graphic));

        const long sets = bench::size(10000, 50);
        long failures = 0;
        // The goal is per call: the 99th percentile and the slowest call are
        // kept beside the mean (a noisy machine shows in the slowest alone).
        std::vector<double> times;
        times.reserve(size_t(sets));
        service.handled.reserve(size_t(sets));
        for (auto _ : state) {
            for (long i = 0; i < sets; ++i) {
                const auto start = std::chrono::steady_clock::now();
                const QString &path = paths[int(i % count)];
                QDBusMessage message;
                if (call == Call::SetProperty) {
                    message = QDBusMessage::createMethodCall(server.baseService(), path,
                                                             QStringLiteral("org.freedesktop.DBus.Properties"),
                                                             QStringLiteral("Set"));
                    message << TDScriptingService::GraphicInterface << QStringLiteral("StrokeWidth")
                            << QVariant::fromValue(QDBusVariant(double(i % 7)));
                } else {
                    message = QDBusMessage::createMethodCall(server.baseService(), path,
                                                             QStringLiteral("org.freedesktop.DBus.Peer"),
                                                             QStringLiteral("Ping"));
                }
                const QDBusMessage reply = callAndWait(client, message);
                failures += reply.type() != QDBusMessage::ReplyMessage;
                times.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count());
            }
            // Undo would grow without end over the runs.
            document.undoManager()->removeAllActions();
        }
        if (failures)
            state.SkipWithError("a call failed");
        state.SetItemsProcessed(state.iterations() * sets);
        addTimeCounters(state, times, "call_");
        // The bus library answers a ping itself: nothing of ours runs.
        addTimeCounters(state, service.handled, "handler_");
        state.counters["calls_per_second"] =
            benchmark::Counter(double(state.iterations() * sets), benchmark::Counter::kIsRate);
    }
    QDBusConnection::disconnectFromBus("bench-server");
    QDBusConnection::disconnectFromBus("bench-client");
}
// Real time: the call waits on the bus daemon, another process.
void BM_DbusSetProperty(benchmark::State &state)
{
    runCalls(state, Call::SetProperty);
}

// The bus alone has a tail of slow round trips (the daemon and this process
// wait on each other's scheduling): the per-call goal is read beside it.
void BM_DbusPingPeer(benchmark::State &state)
{
    runCalls(state, Call::Ping);
}

BENCHMARK(BM_DbusSetProperty)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DbusPingPeer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
