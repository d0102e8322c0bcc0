// Thumbnails of a saved drawing of 10,000 graphics (rectangles with colour
// fills and lines over two layers, some with shadows) at 256 pixels, through
// the preview plug-in loaded by path as scrivane-thumbnailer loads it.
// Floor in the same run: the same package opened and rendered at the same
// scale by the document code linked into the program, without the plug-in
// and its work budget.

#include "BenchSupport.h"

#include "document/TDDocument.h"
#include "document/TDGraphicsRendering.h"
#include "model/TDFillStyle.h"
#include "model/TDLayer.h"
#include "model/TDModelArchiving.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "platform/PluginModule.h"
#include "platform/PluginUUID.h"
#include "platform/PreviewImageRequest.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

using namespace scrivane;

namespace {

// The edge in pixels of the thumbnail that the plug-in is asked for; the floor scales the larger
// side of the drawing's bounds to the same number, so both benchmarks draw at the same scale.
constexpr int ThumbnailSize = 256;

// Used both to build the package and to set the items-processed counters, so the reported rate
// counts the graphics that were actually saved.
long graphicCount()
{
    return bench::size(10000, 100);
}

// The package, saved once per process.
const QString &packagePath()
{
    // The folder is static, so the saved package stays on disk for every benchmark that calls
    // packagePath() and goes away when the process ends.
    static QTemporaryDir folder;
    // The lambda runs only on the first call. A failed save leaves the path empty, and both
    // benchmarks treat an empty path as a reason to skip.
    static const QString path = [] {
        TDModelArchiving::registerClasses();
        TDDocument document;
        auto second = TDLayer::layerWithName(QStringLiteral("Layer 2"), &document);
        // Two layers: the default one, then the new one after it. Odd-indexed graphics go to the
        // second layer and even-indexed ones to the first.
        document.setLayers({document.layers()[0], second});
        // A fixed seed makes every run save the same drawing, so timings compare the same work.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> pos(0, 1800), side(5, 80), unit(0, 1);
        for (long i = 0; i < graphicCount(); ++i) {
            auto graphic = std::make_shared<TDRectangle>();
            graphic->setTransformation(
                TDGraphic::transformForBounds(Rect(pos(random), pos(random), side(random), side(random))));
            graphic->fillStyle()->setStyle(TDFillColor);
            graphic->fillStyle()->setColor(Color::calibratedRGB(unit(random), unit(random), unit(random)));
            graphic->strokeStyle()->setStyle(TDStrokeLine);
            graphic->strokeStyle()->setStrokeWidth(1 + 4 * unit(random));
            // Every seventh graphic (i = 0, 7, 14, ...) has a shadow: 1,429 of 10,000.
            graphic->compositing().setHasShadow(i % 7 == 0);
            (i % 2 ? second : document.layers()[0])->addGraphicVeryQuietly(graphic);
        }
        const QString target = QDir(folder.path()).filePath(QStringLiteral("bench.scrivane"));
        return document.saveDocumentTo(target, TDDocument::ScrivaneType) ? target : QString();
    }();
    return path;
}

void BM_Thumbnail(benchmark::State &state)
{
    QString error;
    // Static, so the module is loaded once per process and kept for every later run of this
    // function. When the load fails the run is skipped with the loader's message.
    static const auto module = PluginModule::load(QStringLiteral(SCRIVANE_PREVIEW_PLUGIN), &error);
    if (!module) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const auto generator = module->createInstance<PreviewGeneratorInterface>(
        "QuickLookGeneratorPluginFactory", PluginUUID::fromString(PreviewGeneratorTypeID),
        PluginUUID::fromString(PreviewGeneratorCallbacksInterfaceID), &error);
    if (!generator || packagePath().isEmpty()) {
        state.SkipWithError("no generator or no package");
        return;
    }
    // Built once, outside the timed loop, as a percent-encoded file URL in UTF-8.
    const QByteArray url = QUrl::fromLocalFile(packagePath()).toString(QUrl::FullyEncoded).toUtf8();
    for (auto _ : state) {
        // Each iteration uses a fresh request, so an image from an earlier iteration cannot count
        // as this one's.
        PreviewImageRequest request(PreviewImageRequest::Mode::Thumbnail, ThumbnailSize);
        generator->GenerateThumbnailForURL(generator.get(), &request, url.constData(),
                                           "com.quelmont.scrivane.scrivane", nullptr, ThumbnailSize, ThumbnailSize);
        if (!request.hasImage())
            state.SkipWithError("no thumbnail");
        benchmark::DoNotOptimize(request.pngData().size());
    }
    // The items are graphics, so the benchmark reports graphics per second.
    state.SetItemsProcessed(state.iterations() * graphicCount());
}
BENCHMARK(BM_Thumbnail)->Unit(benchmark::kMillisecond);

void BM_ThumbnailInProcessFloor(benchmark::State &state)
{
    if (packagePath().isEmpty()) {
        state.SkipWithError("no package");
        return;
    }
    for (auto _ : state) {
        TDDocument document;
        // Each iteration reads the package from disk again, so the floor includes reading just as
        // the plug-in path does.
        if (!document.readFromFile(packagePath(), TDDocument::ScrivaneType))
            state.SkipWithError("the open failed");
        const TDGraphicArray graphics = document.graphics();
        const Rect bounds = TDGraphicsRendering::drawingBoundsForGraphics(graphics);
        // With bounds 1850 wide and 1840 high, the scale is 256 / 1850 ≈ 0.138, so the wider side
        // comes out 256 pixels.
        const float scale = float(ThumbnailSize) / std::max(bounds.width(), bounds.height());
        const QImage image = TDGraphicsRendering::imageForGraphics(graphics, scale, false, bounds);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * graphicCount());
}
BENCHMARK(BM_ThumbnailInProcessFloor)->Unit(benchmark::kMillisecond);

} // namespace
