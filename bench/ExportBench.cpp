// Exporting the drawing of the package benchmarks as PDF, at 10,000 and
// 100,000 graphics, through the export the File menu runs (the whole
// document, to a file).  Besides the time: how far the export raises the
// process's peak memory ("export_peak_MiB") against what the open document
// takes ("document_MiB", what opening its package raised it by), and the
// ratio of the two ("export_per_document"; the process with the document
// open, then exporting, should stay within 1.5 times its size with the
// document open: a ratio of at most 0.5).

#include "BenchSupport.h"
#include "PackageDocument.h"

#include "document/TDDocument.h"
#include "document/TDDocumentExport.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace scrivane;

namespace {

// PDF is the export format's tag 2.

void BM_PdfExport(benchmark::State &state)
{
    const long count = bench::size(state.range(0), 100);
    QTemporaryDir folder;
    const QString package = folder.filePath(QStringLiteral("bench.scrivane"));
    if (!bench::makeDocument(bench::makeShapes(count))->saveDocumentTo(package, TDDocument::ScrivaneType)) {
        state.SkipWithError("the save failed");
        return;
    }
    // The document as a person has it: opened from its package.
    auto document = std::make_unique<TDDocument>();
    const double opened = bench::peakMemoryGrowthMiB([&] {
        if (!document->readFromFile(package, TDDocument::ScrivaneType))
            document.reset();
    });
    if (!document) {
        state.SkipWithError("the open failed");
        return;
    }
    const QString pdf = folder.filePath(QStringLiteral("bench.pdf"));
    bool exported = true;
    const double peak = bench::peakMemoryGrowthMiB([&] {
        exported = TDDocumentExport(*document).exportToFile(pdf, ExportFileFormat::Pdf, 72, false, true).ok();
    });
    if (!exported) {
        state.SkipWithError("the export failed");
        return;
    }
    for (auto _ : state) {
        if (!TDDocumentExport(*document).exportToFile(pdf, ExportFileFormat::Pdf, 72, false, true))
            state.SkipWithError("the export failed");
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["document_MiB"] = opened;
    state.counters["export_peak_MiB"] = peak;
    state.counters["export_per_document"] = opened > 0 ? peak / opened : 0;
    state.counters["pdf_bytes"] = double(QFileInfo(pdf).size());
}
BENCHMARK(BM_PdfExport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
