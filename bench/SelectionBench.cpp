// Selecting on the canvas of a 10,000-graphic document (rectangles with
// colour fills and lines over two layers spread over 1800 × 1800 points):
// the hit list under a point, a rubber band dragged across a quarter of
// the drawing, and a select-tool click (press and release) on a graphic,
// which should be answered within a frame (16 ms).  Peer in the same run:
// an R-tree of the same areas (Boost.Geometry's) asked for the candidates
// under each point, which then take the same exact fill and stroke test.
// Floor: a plain scan of the graphics' bounding boxes for the same points,
// the least any hit list that looks at every graphic does.

#include "BenchSupport.h"
#include "BoundsRTree.h"
#include "RectangleScene.h"

#include "canvas/TDGraphicView.h"
#include "canvas/TDHitTester.h"
#include "canvas/TDSpatialIndex.h"
#include "document/TDDocument.h"
#include "model/TDFillStyle.h"
#include "model/TDLayer.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

using namespace scrivane;

namespace {

struct Scene {
    explicit Scene(long count) : rects(bench::scatteredRects(count, 41))
    {
        bench::ensureApplication();
        document = bench::twoLayerRectangleDocument(rects);
        view = std::make_unique<TDGraphicView>();
        view->setDocument(document.get());
        // Every hit test builds its path once; that belongs to no gesture.
        for (const auto &layer : document->layers())
            for (const auto &graphic : layer->graphics())
                graphic->cachedBezierPath();
    }
    ~Scene() { view->setDocument(nullptr); }

    void mouse(QEvent::Type type, Point at, Qt::MouseButtons buttons)
    {
        const QPointF local = view->widgetPointFromDocument(at);
        QMouseEvent event(type, local, view->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &event);
    }

    std::vector<Rect> rects;
    std::unique_ptr<TDDocument> document;
    std::unique_ptr<TDGraphicView> view;
};

std::vector<Point> probePoints()
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> pos(-300, 1580);
    std::vector<Point> points;
    for (int i = 0; i < 64; ++i)
        points.emplace_back(pos(random), pos(random));
    return points;
}

void BM_HitList(benchmark::State &state)
{
    Scene scene(bench::size(10000, 200));
    const std::vector<Point> points = probePoints();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.view->hits().graphicUnderPoint(points[i++ % points.size()]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HitList)->Unit(benchmark::kMicrosecond);

// The peer: the graphics of the same document in stacking order, bottom
// first, with an R-tree of the same areas (drawing bounds and bounds) the
// canvas's index keeps; the candidates near the point, topmost first, take
// the same hit test until one is hit.
void BM_HitList_RTreePeer(benchmark::State &state)
{
    Scene scene(bench::size(10000, 200));
    TDGraphicArray graphics;
    std::vector<Rect> areas;
    for (const auto &layer : scene.document->layers())
        for (const TDGraphicPtr &graphic : layer->graphics()) {
            const TDSpatialIndex::Box box = TDSpatialIndex::areaOf(*graphic);
            graphics.push_back(graphic);
            areas.emplace_back(box.minX, box.minY, box.maxX - box.minX, box.maxY - box.minY);
        }
    const bench::BoundsRTree tree(areas);
    const std::vector<Point> points = probePoints();
    std::vector<size_t> near;
    size_t i = 0;
    for (auto _ : state) {
        const Point p = points[i++ % points.size()];
        // As far around the point as the canvas looks (a hit test reaches
        // 2 points beyond the drawing bounds).
        tree.query(Rect(p.x - 3, p.y - 3, 6, 6), near);
        std::sort(near.begin(), near.end(), std::greater<>());
        TDGraphic *found = nullptr;
        for (const size_t k : near)
            if (graphics[k]->hitTest(p)) {
                found = graphics[k].get();
                break;
            }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HitList_RTreePeer)->Unit(benchmark::kMicrosecond);

// The floor: the topmost bounding box holding the point, nothing more.
void BM_HitList_BoundsScanFloor(benchmark::State &state)
{
    const std::vector<Rect> rects = bench::scatteredRects(bench::size(10000, 200), 41);
    const std::vector<Point> points = probePoints();
    size_t i = 0;
    for (auto _ : state) {
        const Point p = points[i++ % points.size()];
        long found = -1;
        for (long k = long(rects.size()) - 1; k >= 0; --k)
            if (rects[size_t(k)].contains(p)) {
                found = k;
                break;
            }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HitList_BoundsScanFloor)->Unit(benchmark::kMicrosecond);

// One band from empty space across a quarter of the drawing, in eight
// drag steps, and its release (one selection change).
void BM_RubberBand(benchmark::State &state)
{
    Scene scene(bench::size(10000, 200));
    const Point start(-400, -400);
    const Point end(600, 600);
    for (auto _ : state) {
        scene.mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
        for (int step = 1; step <= 8; ++step)
            scene.mouse(QEvent::MouseMove,
                        Point(start.x + (end.x - start.x) * float(step) / 8, start.y + (end.y - start.y) * float(step) / 8),
                        Qt::LeftButton);
        scene.mouse(QEvent::MouseButtonRelease, end, Qt::NoButton);
        state.PauseTiming();
        state.counters["selected"] = double(scene.view->selection().size());
        scene.view->selectGraphics({});
        scene.document->undoManager()->eventHandled();
        scene.document->undoManager()->removeAllActions();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RubberBand)->Unit(benchmark::kMillisecond);

// A click with the select tool on a graphic, alternately on two graphics,
// so that every press changes the selection.
void BM_SelectPress(benchmark::State &state)
{
    Scene scene(bench::size(10000, 200));
    const Rect &a = scene.rects[scene.rects.size() / 3];
    const Rect &b = scene.rects[scene.rects.size() / 2];
    const Point points[2] = {Point(a.midX(), a.midY()), Point(b.midX(), b.midY())};
    int n = 0;
    for (auto _ : state) {
        const Point p = points[n++ % 2];
        scene.mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
        scene.mouse(QEvent::MouseButtonRelease, p, Qt::NoButton);
        if (n % 512 == 0) {
            state.PauseTiming();
            scene.document->undoManager()->removeAllActions();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_SelectPress)->Unit(benchmark::kMillisecond);

} // namespace
