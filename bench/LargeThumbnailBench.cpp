// scrivane-thumbnailer, run as a file manager runs it, on a drawing of
// 100,000 graphics that the program saved (rectangles with colour fills
// and lines over two layers, one in seven with a shadow, one in five half
// transparent, one in ten inside a group): its time and its peak memory,
// the figures its work budget is set by (docs/file-format.md).
// Peer in the same run: rsvg-convert drawing the same drawing, exported as
// SVG, into a PNG of the same size, also as a process.

#include "BenchSupport.h"
#include "PackageDocument.h"

#include "document/TDGraphicsRendering.h"
#include "document/TDSvgExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace scrivane;

namespace {

constexpr int ThumbnailSize = 256;

long largeCount()
{
    return bench::size(100000, 1000);
}

struct LargeDrawing {
    QString package;
    QString svg;
};

// Saved once per process, by the document code as the program saves.
const LargeDrawing &largeDrawing()
{
    static QTemporaryDir folder;
    static const LargeDrawing drawing = [] {
        LargeDrawing made;
        const auto document = bench::makeDocument(bench::makeShapes(largeCount()));
        const QString package = QDir(folder.path()).filePath(QStringLiteral("large.scrivane"));
        if (document->saveDocumentTo(package, TDDocument::ScrivaneType))
            made.package = package;
        TDSvgExport exporter;
        const QByteArray data = exporter.build(
            document->graphics(), TDGraphicsRendering::drawingBoundsForGraphics(document->graphics()), false);
        QFile svg(QDir(folder.path()).filePath(QStringLiteral("large.svg")));
        if (!data.isEmpty() && svg.open(QIODevice::WriteOnly) && svg.write(data) == data.size())
            made.svg = svg.fileName();
        return made;
    }();
    return drawing;
}

struct ProcessRun {
    bool succeeded = false;
    double seconds = 0;
    double peakMiB = 0;
};

// Runs the program to its end.  Its peak resident memory comes from the
// kernel through a small python3 that starts it: a process started
// straight from this one would be charged this one's memory, which the
// kernel counts into the peak of a child until it runs its program.
ProcessRun runProcess(const QStringList &arguments)
{
    static const QString script = QStringLiteral(
        "import resource, subprocess, sys, time\n"
        "start = time.monotonic()\n"
        "code = subprocess.run(sys.argv[1:]).returncode\n"
        "print(code, time.monotonic() - start, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n");
    ProcessRun run;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return run;
    const QStringList figures = QString::fromUtf8(process.readAllStandardOutput()).simplified().split(u' ');
    if (figures.size() != 3)
        return run;
    run.succeeded = figures[0] == QLatin1String("0");
    run.seconds = figures[1].toDouble();
    run.peakMiB = figures[2].toDouble() / 1024; // kilobytes
    return run;
}

void measureProcess(benchmark::State &state, const QStringList &arguments)
{
    double peak = 0;
    for (auto _ : state) {
        const ProcessRun run = runProcess(arguments);
        if (!run.succeeded) {
            state.SkipWithError("the process failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakMiB);
    }
    state.counters["peak_MiB"] = peak;
    state.SetItemsProcessed(state.iterations() * largeCount());
}

void BM_ThumbnailerLargeDrawing(benchmark::State &state)
{
    const LargeDrawing &drawing = largeDrawing();
    if (drawing.package.isEmpty()) {
        state.SkipWithError("the drawing could not be saved");
        return;
    }
    const QString output =
        QDir(QFileInfo(drawing.package).absolutePath()).filePath(QStringLiteral("ours.png"));
    measureProcess(state, {QStringLiteral(SCRIVANE_THUMBNAILER), QStringLiteral("-s"),
                           QString::number(ThumbnailSize), drawing.package, output});
}
BENCHMARK(BM_ThumbnailerLargeDrawing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ThumbnailerLargeDrawingRsvgPeer(benchmark::State &state)
{
    const LargeDrawing &drawing = largeDrawing();
    const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    if (drawing.svg.isEmpty() || rsvg.isEmpty()) {
        state.SkipWithError("no SVG of the drawing, or no rsvg-convert");
        return;
    }
    const QString output = QDir(QFileInfo(drawing.svg).absolutePath()).filePath(QStringLiteral("peer.png"));
    measureProcess(state, {rsvg, QStringLiteral("--keep-aspect-ratio"), QStringLiteral("-w"),
                           QString::number(ThumbnailSize), QStringLiteral("-o"), output, drawing.svg});
}
BENCHMARK(BM_ThumbnailerLargeDrawingRsvgPeer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
