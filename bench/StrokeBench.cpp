// Strokes that draw shapes along paths: a brush laid along a long freehand
// path with pressure (peer: cairo stroking the same path as a plain line of
// the same width), a morphed arrowhead at the end of a long path (peer: the
// same arrowhead placed rigidly), and the first use of a brush list of 50
// brush documents, which reads the one document drawn (peer: reading all of
// them, as a list made at once would).

#include "BenchSupport.h"

#include "document/TDDocument.h"
#include "document/TDDocumentBrushes.h"
#include "document/TDPageSetup.h"
#include "model/TDArrowhead.h"
#include "model/TDBezierGraphic.h"
#include "model/TDBrush.h"
#include "model/TDBrushLibrary.h"
#include "model/TDFillStyle.h"
#include "model/TDLayer.h"
#include "model/TDModelArchiving.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "platform/GraphicsContext.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <random>

using namespace scrivane;

namespace {

constexpr int Size = 1000;

// A freehand path of `elements` short curves wandering over the page, as a
// pen draws one.
PathBase freehand(long elements)
{
    // Fixed seed 24, so every benchmark that calls freehand with the same count strokes the same
    // path.
    std::mt19937 random(24);
    std::normal_distribution<float> turn(0, 0.25f);
    PathBase path;
    Point p(Size / 2.0f, Size / 2.0f);
    float heading = 0;
    path.moveTo(p);
    for (long i = 0; i < elements; ++i) {
        heading += turn(random);
        // Each step is 6 points long; the heading drifts by a normally distributed turn with a
        // standard deviation of 0.25 radians.
        const Point d(std::cos(heading) * 6, std::sin(heading) * 6);
        Point next(p.x + d.x, p.y + d.y);
        // Turn back at the page's edge.
        if (next.x < 20 || next.x > Size - 20 || next.y < 20 || next.y > Size - 20) {
            // The flipped heading carries on into the following steps, so the walk heads back
            // rather than bouncing for one step only.
            heading += float(M_PI);
            next = Point(p.x - d.x, p.y - d.y);
        }
        // The two control points sit a third and two thirds of the step d away from p.
        path.curveTo(next, Point(p.x + d.x / 3, p.y + d.y / 3), Point(p.x + 2 * d.x / 3, p.y + 2 * d.y / 3));
        p = next;
    }
    return path;
}

// Falls back to index 0 when no brush has the key, so a missing name still yields a usable brush.
int indexOf(const std::vector<TDBrush> &list, const char *key)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].key() == QLatin1String(key))
            return int(i);
    return 0;
}

std::shared_ptr<TDBezierGraphic> pathGraphic(const PathBase &path)
{
    auto graphic = std::make_shared<TDBezierGraphic>();
    graphic->setBezierPath(std::make_shared<TDBezierPath>(path));
    return graphic;
}

void BM_BrushStroke(benchmark::State &state)
{
    auto graphic = pathGraphic(freehand(bench::size(5000, 200)));
    TDStrokeStyle &stroke = *graphic->strokeStyle();
    stroke.setStyle(TDStrokeStyle::BrushStroke);
    stroke.setBrush(indexOf(TDBrush::brushes(), "Tapered"));
    stroke.setStrokeWidth(12);
    stroke.pressure().setPressureArray(
        {Point(0, 0.2f), Point(0.3f, 1.6f), Point(0.7f, 0.6f), Point(1, 1.2f)});
    stroke.pressure().setUsesPressure(true);
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Mapped again each time, as after every edit of the path.
        stroke.changedGeometry();
        image.fill(Qt::transparent);
        const auto context = GraphicsContext::forImage(image, true);
        graphic->drawInView(nullptr, *context);
        context->flush();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_BrushStroke)->Unit(benchmark::kMillisecond);

void BM_BrushStrokeCairoLinePeer(benchmark::State &state)
{
    const PathBase path = freehand(bench::size(5000, 200));
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        // The cairo surface writes straight into the QImage's pixels, using its bytesPerLine as
        // the stride; Qt's premultiplied ARGB32 and cairo's ARGB32 share one pixel layout.
        cairo_surface_t *surface = cairo_image_surface_create_for_data(
            image.bits(), CAIRO_FORMAT_ARGB32, image.width(), image.height(), int(image.bytesPerLine()));
        cairo_t *cr = cairo_create(surface);
        // Only MoveTo and CurveTo are translated, which are the only element kinds freehand
        // produces.
        for (const PathBase::Element &e : path.elements()) {
            if (e.type == PathElementType::MoveTo)
                cairo_move_to(cr, e.points[0].x, e.points[0].y);
            else if (e.type == PathElementType::CurveTo)
                cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                               e.points[2].y);
        }
        // Width 12 matches the brush stroke's width, so both draw a band of the same nominal size.
        cairo_set_line_width(cr, 12);
        cairo_stroke(cr);
        cairo_destroy(cr);
        // Flushing before the surface is destroyed makes cairo's writes land in the image's
        // pixels.
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_BrushStrokeCairoLinePeer)->Unit(benchmark::kMillisecond);

void placeArrow(benchmark::State &state, bool morph)
{
    const TDBezierPath path(freehand(bench::size(1000, 100)));
    TDStrokeStyle stroke;
    stroke.setStrokeWidth(4);
    // Stays 1 if no arrowhead has the "Stealth" key; if several do, the last match wins.
    int stealth = 1;
    for (size_t i = 0; i < TDArrowhead::arrows().size(); ++i)
        if (TDArrowhead::arrows()[i].key() == QLatin1String("Stealth"))
            stealth = int(i);
    for (auto _ : state) {
        // Reset on each pass because its address is handed to arrow(), which may write to it.
        float cut = 1;
        auto head = stroke.arrow(stealth, 2, path, true, morph, &cut);
        benchmark::DoNotOptimize(head);
    }
}

// Same path, width and arrowhead as the rigid peer, so only the morph flag differs between the
// two.
void BM_MorphedArrow(benchmark::State &state)
{
    placeArrow(state, true);
}
BENCHMARK(BM_MorphedArrow)->Unit(benchmark::kMicrosecond);

void BM_RigidArrowPeer(benchmark::State &state)
{
    placeArrow(state, false);
}
BENCHMARK(BM_RigidArrowPeer)->Unit(benchmark::kMicrosecond);

// 50 brush documents of 40 coloured shapes each, written once.
struct BrushFolder {
    // QTemporaryDir deletes its folder when destroyed; as the folder object is static, that
    // happens at program exit.
    QTemporaryDir dir;
    QStringList names;

    // Every document's 40 rectangles are 10 × 2 at x 0–90 and y 0–18, so each fits the 100 × 20
    // page: 90 + 10 = 100, 18 + 2 = 20.
    BrushFolder()
    {
        TDModelArchiving::registerClasses();
        std::mt19937 random(50);
        std::uniform_real_distribution<float> x(0, 90), y(0, 18), unit(0, 1);
        const long count = bench::size(50, 5);
        for (long n = 0; n < count; ++n) {
            TDDocument document;
            TDPageSetup(document).setSizeInPages(false);
            TDPageSetup(document).setWidth(100);
            TDPageSetup(document).setHeight(20);
            for (int i = 0; i < 40; ++i) {
                auto shape = std::make_shared<TDRectangle>();
                shape->setTransformation(TDGraphic::transformForBounds(Rect(x(random), y(random), 10, 2)));
                shape->fillStyle()->setStyle(TDFillColor);
                shape->fillStyle()->setColor(Color::calibratedRGB(unit(random), unit(random), unit(random)));
                document.addGraphic(shape);
            }
            // The number is zero-padded to two digits, so n = 3 gives "Brush 03".
            const QString name = QStringLiteral("Brush %1").arg(n, 2, 10, QLatin1Char('0'));
            document.saveDocumentTo(QDir(dir.path()).filePath(name + ".scrivane"), TDDocument::ScrivaneType);
            // Names are kept without the ".scrivane" extension; setBrushName later takes them in
            // that form.
            names.append(name);
        }
    }
};

// The function-local static builds the folder once, on first call, and shares it between both
// brush-list benchmarks.
BrushFolder &brushFolder()
{
    static BrushFolder folder;
    return folder;
}

void BM_BrushListFirstUse(benchmark::State &state)
{
    BrushFolder &folder = brushFolder();
    auto graphic = pathGraphic(freehand(50));
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // A fresh start: the list made, one brush of it chosen and drawn.
        TDBrushLibrary::setShared(std::make_shared<TDBrushLibrary>(QStringList{folder.dir.path()},
                                                                   &TDDocumentBrushes::readBrushDocument));
        TDStrokeStyle &stroke = *graphic->strokeStyle();
        stroke.setStyle(TDStrokeStyle::Line);
        // The style passes through Line first, so each pass sets the brush-stroke style anew
        // instead of keeping it from the previous pass.
        stroke.setStyle(TDStrokeStyle::BrushStroke);
        stroke.setStrokeWidth(20);
        // Asking for customBrushes makes the new library produce its list before a brush is chosen
        // from it.
        benchmark::DoNotOptimize(TDBrushLibrary::shared().customBrushes().size());
        stroke.setBrushName(folder.names.first());
        image.fill(Qt::transparent);
        const auto context = GraphicsContext::forImage(image, true);
        graphic->drawInView(nullptr, *context);
        context->flush();
    }
    // Drops the shared library after the loop, so later benchmarks don't find this folder's
    // brushes.
    TDBrushLibrary::setShared(nullptr);
}
BENCHMARK(BM_BrushListFirstUse)->Unit(benchmark::kMillisecond);

void BM_BrushListAllReadPeer(benchmark::State &state)
{
    BrushFolder &folder = brushFolder();
    for (auto _ : state) {
        // A new library on each pass, with load() on every brush, reads all the documents instead
        // of just the one drawn.
        TDBrushLibrary library(QStringList{folder.dir.path()}, &TDDocumentBrushes::readBrushDocument);
        for (const auto &brush : library.customBrushes())
            benchmark::DoNotOptimize(brush->load());
    }
}
BENCHMARK(BM_BrushListAllReadPeer)->Unit(benchmark::kMillisecond);

} // namespace
