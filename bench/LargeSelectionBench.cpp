// What a person does with a large selection, on drawings of 1,000, 10,000
// and 100,000 graphics (rectangles with colour fills and lines over two
// layers, spread over 1880 × 1880 points), each through the entry point a
// key, the undo item, a menu command or the mouse reaches on a canvas shown
// in its scroll view: an arrow key moving everything, the undo of that
// move, Select All, Select None, a click that replaces a selection of all
// but one graphic, and a rubber band across a third of the drawing from a
// selection of everything.  Each is timed up to the repaint it asks for
// (the paint itself runs untimed between iterations); the goal is one
// frame (16 ms) at 10,000 graphics, growing no faster than N log N.
// BM_MoveSelectionFrame (CanvasBench.cpp) adds the paint.

#include "BenchSupport.h"
#include "RectangleScene.h"

#include "canvas/ScalingScrollView.h"
#include "canvas/TDGraphicView.h"
#include "canvas/TDHitTester.h"
#include "document/TDDocument.h"
#include "model/TDFillStyle.h"
#include "model/TDLayer.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace scrivane;

namespace {

// A document window's canvas, shown (offscreen) in its scroll view, with
// undo grouped by event as the application has it.
struct Window {
    explicit Window(long count) : rects(bench::scatteredRects(count, 43))
    {
        bench::ensureApplication();
        document = bench::twoLayerRectangleDocument(rects);
        UserDefaults::standard().registerDefaults({{QStringLiteral("auto center"), true}});
        scroll = std::make_unique<ScalingScrollView>();
        scroll->resize(QSize(1200, 900));
        scroll->show();
        view = new TDGraphicView;
        scroll->setDocumentView(view);
        view->setDocument(document.get());
        view->calculateSize();
        view->scrollRectToVisible(Rect(300, 300, 1, 1));
        // Every hit test builds its path once; that belongs to no gesture.
        for (const auto &layer : document->layers())
            for (const auto &graphic : layer->graphics())
                graphic->cachedBezierPath();
        settle();
    }
    ~Window() { view->setDocument(nullptr); }

    // The paints asked for so far, and a clean undo stack.
    void settle()
    {
        QApplication::processEvents();
        document->undoManager()->removeAllActions();
    }

    void key(Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(view, &release);
    }

    void mouse(QEvent::Type type, Point at, Qt::MouseButtons buttons)
    {
        const QPointF local = view->widgetPointFromDocument(at);
        QMouseEvent event(type, local, view->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }

    // A menu command: its action, then the end of its event.
    template <typename Action> void command(Action action)
    {
        action();
        document->undoManager()->eventHandled();
    }

    std::vector<Rect> rects;
    std::unique_ptr<TDDocument> document;
    std::unique_ptr<ScalingScrollView> scroll;
    TDGraphicView *view = nullptr;
};

long graphicCount(const benchmark::State &state)
{
    return bench::size(state.range(0), 100);
}

void finish(benchmark::State &state, const Window &window)
{
    state.counters["graphics"] = double(window.rects.size());
    state.counters["selected"] = double(window.view->selection().size());
}

// The right and left arrows in turn, so that the drawing stays in place.
void BM_MoveSelection(benchmark::State &state)
{
    Window window(graphicCount(state));
    window.command([&] { window.view->selectionController().selectAll(); });
    window.settle();
    int n = 0;
    for (auto _ : state) {
        window.key(n++ % 2 ? Qt::Key_Left : Qt::Key_Right);
        state.PauseTiming();
        window.settle();
        state.ResumeTiming();
    }
    finish(state, window);
}

void BM_UndoMoveSelection(benchmark::State &state)
{
    Window window(graphicCount(state));
    window.command([&] { window.view->selectionController().selectAll(); });
    window.settle();
    TDUndoManager *undo = window.document->undoManager();
    for (auto _ : state) {
        state.PauseTiming();
        window.key(Qt::Key_Right);
        QApplication::processEvents();
        state.ResumeTiming();
        undo->undo();
        state.PauseTiming();
        window.settle();
        state.ResumeTiming();
    }
    finish(state, window);
}

void BM_SelectAll(benchmark::State &state)
{
    Window window(graphicCount(state));
    for (auto _ : state) {
        window.command([&] { window.view->selectionController().selectAll(); });
        state.PauseTiming();
        window.view->clearSelection();
        window.settle();
        state.ResumeTiming();
    }
    window.command([&] { window.view->selectionController().selectAll(); });
    finish(state, window);
}

void BM_DeselectAll(benchmark::State &state)
{
    Window window(graphicCount(state));
    for (auto _ : state) {
        state.PauseTiming();
        window.view->selectionController().selectAll();
        window.settle();
        state.ResumeTiming();
        window.command([&] { window.view->selectionController().selectNone(); });
    }
    finish(state, window);
}

// All graphics but the topmost one at a point are selected; a click on
// that one makes it the selection.
void BM_ReplaceSelectionByClick(benchmark::State &state)
{
    Window window(graphicCount(state));
    const Rect &aim = window.rects[window.rects.size() / 2];
    const Point at(aim.midX(), aim.midY());
    const TDGraphicPtr target = window.view->hits().graphicUnderPoint(at);
    TDGraphicArray others = window.document->editableGraphics();
    std::erase(others, target);
    for (auto _ : state) {
        state.PauseTiming();
        window.view->selectGraphics(others);
        window.settle();
        state.ResumeTiming();
        window.mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        window.mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    finish(state, window);
}

// From everything selected, a band from beyond the drawing's top left
// corner across its top third, in eight drag steps, and its release.
void BM_RubberBandThird(benchmark::State &state)
{
    Window window(graphicCount(state));
    const Point start(-400, -400);
    const Point end(1700, -300 + 1880.0f / 3);
    for (auto _ : state) {
        state.PauseTiming();
        window.view->selectionController().selectAll();
        window.settle();
        state.ResumeTiming();
        window.mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
        for (int step = 1; step <= 8; ++step)
            window.mouse(QEvent::MouseMove,
                         Point(start.x + (end.x - start.x) * float(step) / 8,
                               start.y + (end.y - start.y) * float(step) / 8),
                         Qt::LeftButton);
        window.mouse(QEvent::MouseButtonRelease, end, Qt::NoButton);
    }
    finish(state, window);
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_MoveSelection)->Apply(sizes);
BENCHMARK(BM_UndoMoveSelection)->Apply(sizes);
BENCHMARK(BM_SelectAll)->Apply(sizes);
BENCHMARK(BM_DeselectAll)->Apply(sizes);
BENCHMARK(BM_ReplaceSelectionByClick)->Apply(sizes);
BENCHMARK(BM_RubberBandThird)->Apply(sizes);

} // namespace
