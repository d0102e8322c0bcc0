// The graphics model: drawing a document of mixed graphics against the same
// paths and paints issued as plain cairo calls, change brackets deep in
// nested groups, and adding graphics to a document one at a time.

#include "../tests/model/PlainDrawTarget.h"
#include "BenchSupport.h"
#include "PackageDocument.h"

#include "document/TDDocument.h"

#include "model/TDBezierPath.h"
#include "model/TDDocumentInterface.h"
#include "model/TDFillStyle.h"
#include "model/TDGradient.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "model/TDStrokeStyle.h"
#include "model/TDUndoManager.h"
#include "platform/GraphicsContext.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <QImage>

#include <random>

using namespace scrivane;

namespace {

// Canvas size shared by both render benchmarks and by BenchDocument's paper bounds; makeItems
// keeps every box inside it.
constexpr int Width = 1920;
constexpr int Height = 1080;

// Until rectangles, ovals and path graphics exist: a graphic whose own path
// is given.
class BenchShape : public TDGraphic {
public:
    // The path is copied once into a shared TDBezierPath, and bezierPath hands out that same
    // object on every call.
    explicit BenchShape(const PathBase &path) : m_path(std::make_shared<TDBezierPath>(path)) {}
    std::shared_ptr<TDBezierPath> bezierPath() const override { return m_path; }

private:
    std::shared_ptr<TDBezierPath> m_path;
};

// One graphic of the scene, as both sides draw it.
struct Item {
    PathBase path; // in document coordinates
    // In the bare cairo peer, 1 becomes a linear gradient from the box's minX to its maxX, padded
    // beyond both ends.
    int fill;      // 0 colour, 1 gradient (black to the colour, left to right)
    Color color;
    Color lineColor;
    float lineWidth; // 0: no line
    Rect box;
};

// The fixed seed 7 gives BM_RenderDocument and BM_RenderBareCairo the same scene on every run.
// Shapes cycle by i % 3 (rectangle, oval, closed curve). For example, item 0 is a rectangle with a
// gradient and no line, and item 7 is an oval with a colour fill and a line of width 2.
std::vector<Item> makeItems(int count)
{
    std::mt19937 random(7);
    // x stays below 1860 and a side below 60, so maxX stays below 1920; y and height keep maxY
    // below 1080 the same way.
    std::uniform_real_distribution<float> x(0, Width - 60), y(0, Height - 60), side(8, 60), unit(0, 1);
    std::vector<Item> items;
    items.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const Rect box(x(random), y(random), side(random), side(random));
        PathBase path;
        switch (i % 3) {
        case 0:
            path.appendRect(box);
            break;
        case 1:
            path.appendOvalInRect(box);
            break;
        default:
            // A closed shape: a curve whose points lie on the box's bottom and top edges, then a
            // line to the box centre.
            path.moveTo(Point(box.minX(), box.maxY()));
            path.curveTo(Point(box.maxX(), box.maxY()), Point(box.minX() + box.width() / 3, box.minY()),
                         Point(box.maxX() - box.width() / 3, box.minY()));
            path.lineTo(Point(box.midX(), box.midY()));
            path.close();
            break;
        }
        // The draws come in a fixed order: three colour components here, then one grey for the
        // line. Reordering them changes every later box.
        const Color color = Color::calibratedRGB(unit(random), unit(random), unit(random));
        // Every fourth item has no line. The others get width 1, 2 or 3 from i % 3.
        const float line = i % 4 == 0 ? 0 : 1 + float(i % 3);
        items.push_back(
            Item{path, i % 5 == 0 ? 1 : 0, color, Color::calibratedWhite(unit(random)), line, box});
    }
    return items;
}

// Builds the layer that BM_RenderDocument draws, one BenchShape per item, with the same paints the
// cairo peer issues.
std::shared_ptr<TDLayer> makeLayer(const std::vector<Item> &items)
{
    auto layer = std::make_shared<TDLayer>();
    TDGraphicArray graphics;
    for (const Item &item : items) {
        auto shape = std::make_shared<BenchShape>(item.path);
        shape->recalculatePath();
        if (item.fill == 0) {
            shape->fillStyle()->setStyle(TDFillColor);
            shape->fillStyle()->setColor(item.color);
        } else {
            shape->fillStyle()->setStyle(TDFillGradient);
            shape->fillStyle()->setGradient(TDGradient::withColors(Color::black(), item.color));
            // The gradient runs from (0,0) to (1,0) in unit space, and the box's fill
            // transformation stretches it across the box, matching the cairo peer's minX to maxX
            // gradient.
            shape->fillStyle()->setGradientFromPoint(Point(0, 0), Point(1, 0));
            shape->setFillTransformation(TDGraphic::transformForBounds(item.box));
        }
        if (item.lineWidth > 0) {
            shape->strokeStyle()->setColor(item.lineColor);
            shape->strokeStyle()->setStrokeWidth(item.lineWidth);
        } else {
            // An item without a line gets the none stroke style, not a zero width.
            shape->strokeStyle()->setStyle(TDStrokeNone);
        }
        graphics.push_back(shape);
    }
    layer->_setGraphics(graphics);
    return layer;
}

void BM_RenderDocument(benchmark::State &state)
{
    const auto items = makeItems(int(bench::size(10000, 300)));
    const auto layer = makeLayer(items);
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Clearing to white before each pass means every iteration draws onto the same pixels.
        image.fill(Qt::white);
        auto context = GraphicsContext::forImage(image, true);
        layer->drawInView(nullptr, *context);
        // The flush comes before the pixels are kept alive, so the timed work includes finishing
        // the drawing.
        context->flush();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(items.size()));
}

void setCairoColor(cairo_t *cr, const Color &color)
{
    // The colour is converted first so that components 0 to 2 are red, green and blue.
    const Color rgb = color.toCalibratedRGB();
    cairo_set_source_rgba(cr, rgb.components()[0], rgb.components()[1], rgb.components()[2], rgb.alpha());
}

void BM_RenderBareCairo(benchmark::State &state)
{
    const auto items = makeItems(int(bench::size(10000, 300)));
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        // Cairo draws straight into the QImage's own buffer, using its stride. Cairo's ARGB32 is
        // premultiplied, like the image's format.
        cairo_surface_t *surface = cairo_image_surface_create_for_data(
            image.bits(), CAIRO_FORMAT_ARGB32, image.width(), image.height(), int(image.bytesPerLine()));
        cairo_t *cr = cairo_create(surface);
        for (const Item &item : items) {
            // Starting a new path keeps this item from joining the previous item's path.
            cairo_new_path(cr);
            item.path.addToCairo(cr);
            if (item.fill == 0) {
                setCairoColor(cr, item.color);
                // The preserving fill keeps the path for the stroke that follows.
                cairo_fill_preserve(cr);
            } else {
                cairo_pattern_t *gradient =
                    cairo_pattern_create_linear(item.box.minX(), 0, item.box.maxX(), 0);
                const Color end = item.color.toCalibratedRGB();
                // The gradient runs from opaque black to the item's colour, also opaque; the
                // colour's own alpha is not used.
                cairo_pattern_add_color_stop_rgba(gradient, 0, 0, 0, 0, 1);
                cairo_pattern_add_color_stop_rgba(gradient, 1, end.components()[0], end.components()[1],
                                                  end.components()[2], 1);
                cairo_pattern_set_extend(gradient, CAIRO_EXTEND_PAD);
                cairo_set_source(cr, gradient);
                cairo_fill_preserve(cr);
                cairo_pattern_destroy(gradient);
            }
            if (item.lineWidth > 0) {
                setCairoColor(cr, item.lineColor);
                cairo_set_line_width(cr, item.lineWidth);
                cairo_stroke(cr);
            }
            // When there was no stroke, the fill left the path in place; this clears it.
            cairo_new_path(cr);
        }
        // The context is destroyed and the surface flushed before the surface is destroyed. The
        // surface only wraps the image's bits, so the image keeps them.
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(items.size()));
}

// A document that takes repaint requests, draws plainly and answers
// nothing else.
class BenchDocument : public test::PlainDrawTarget<TDDocumentInterface> {
public:
    TDUndoManager *undoManager() const override { return nullptr; }
    TDGraphicViewInterface *graphicView() const override { return nullptr; }
    // dirty collects the union of every repaint rectangle. It is never reset, so it grows across
    // all iterations.
    void invalidateRect(const Rect &rect) override { dirty = dirty.united(rect); }
    void invalidateGraphic(TDGraphic *) override {}
    // Numbers start at 1 and count up with each call.
    int graphicNumber() override { return counter++; }
    TDGroup *currentLayer() const override { return nullptr; }
    void setCurrentLayer(TDGroup *) override {}
    TDGraphicArray graphics() const override { return {}; }
    bool removeFromGraphics(TDGraphic *) override { return false; }
    const TDFileWrapper *fileWrapper() const override { return nullptr; }
    Rect paperBounds() const override { return Rect(0, 0, Width, Height); }
    void setStatusText(const QString &) override {}
    TDDocumentInterface *document() const override { return const_cast<BenchDocument *>(this); }

    Rect dirty;
    int counter = 1;
};

// A layer bound to the document holds a chain of five nested groups, each carrying three
// rectangles. leaves keeps all fifteen in creation order.
void BM_ChangeBrackets(benchmark::State &state)
{
    BenchDocument document;
    // Five groups deep, each with a shadow so that every level widens the
    // repaint area, and a few siblings per level.
    auto layer = std::make_shared<TDLayer>();
    layer->setDocument(&document);
    std::shared_ptr<TDGroup> parent = layer;
    TDGraphicArray leaves;
    for (int depth = 0; depth < 5; ++depth) {
        auto group = std::make_shared<TDGroup>();
        group->compositing().setHasShadow(true);
        parent->addGraphic(group);
        for (int i = 0; i < 3; ++i) {
            PathBase path;
            // Siblings overlap. At depth 2, for example, i = 1 gives (12, 5, 20, 20).
            path.appendRect(Rect(float(10 * i + depth), float(5 * i), 20, 20));
            auto shape = std::make_shared<BenchShape>(path);
            group->addGraphic(shape);
            shape->cachedBezierPath();
            leaves.push_back(shape);
        }
        parent = group;
    }
    const int brackets = int(bench::size(10000, 200));
    for (auto _ : state) {
        for (int i = 0; i < brackets; ++i) {
            // The brackets cycle through the three deepest leaves: i = 0 takes index 14, i = 1
            // takes 13, and i = 2 takes 12.
            TDGraphic &graphic = *leaves[leaves.size() - 1 - size_t(i % 3)];
            graphic.willChange();
            graphic.didChange();
        }
        benchmark::DoNotOptimize(document.dirty);
    }
    state.SetItemsProcessed(state.iterations() * brackets);
}

// Graphics added one at a time, as a person or a script adds them: each
// through the document into its current layer, with its undo step.  The
// peer is BM_PackageOpen/40000, which builds the same graphics from a file.
void BM_AddGraphicsOneByOne(benchmark::State &state)
{
    const auto shapes = bench::makeShapes(bench::size(state.range(0), 200));
    for (auto _ : state) {
        // Each iteration builds a fresh document, so its construction is timed along with the
        // adds.
        TDDocument document;
        for (size_t i = 0; i < shapes.size(); ++i)
            document.addGraphic(bench::makeRectangle(shapes[i], i));
        benchmark::DoNotOptimize(document.layers().data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(shapes.size()));
}
BENCHMARK(BM_AddGraphicsOneByOne)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace

// These three take no arguments; BM_AddGraphicsOneByOne is registered above with 40000.
BENCHMARK(BM_RenderDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderBareCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeBrackets)->Unit(benchmark::kMillisecond);
