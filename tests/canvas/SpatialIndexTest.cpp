// The canvas's spatial index: after any mix of edits (adding, removing,
// moving, drags, stroke and shadow changes, restacking, grouping and
// ungrouping, entering groups, undo and redo) it answers what a scan of
// every graphic's area answers, the hit lists built on it find what the
// plain hit lists find, and redraws paint the same pixels as without it.

#include "CanvasTestSupport.h"
#include "SelectionTestSupport.h"

#include "canvas/TDCanvasCommands.h"
#include "canvas/TDHitList.h"
#include "canvas/TDHitTester.h"
#include "canvas/TDSelectionController.h"
#include "canvas/TDSpatialIndex.h"
#include "model/TDBezierGraphic.h"
#include "model/TDFillStyle.h"
#include "model/TDGroup.h"
#include "model/TDOval.h"
#include "model/TDStrokeStyle.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

using namespace scrivane;
using namespace scrivane::canvastest;

namespace {

class SpatialIndexTest : public CanvasTest {
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        document->undoManager()->setGroupsByEvent(false);
        selectiontest::giveLayers(*document, 3);
        for (int i = 0; i < 150; ++i)
            document->layers()[size_t(i % 3)]->addGraphic(randomShape());
        // A group big enough to be indexed itself, holding another.
        auto inner = std::make_shared<TDGroup>();
        for (int i = 0; i < 40; ++i)
            inner->addGraphic(randomShape());
        auto outer = std::make_shared<TDGroup>();
        for (int i = 0; i < 40; ++i)
            outer->addGraphic(randomShape());
        outer->addGraphic(inner);
        document->layers()[1]->addGraphic(outer);
        document->undoManager()->removeAllActions();
        ASSERT_NE(spatialIndex(), nullptr);
        // Every container is indexed before the edits begin, so that what
        // follows is kept up to date rather than built afresh.
        check("before any edit");
    }

    TDSpatialIndex *spatialIndex() const { return dynamic_cast<TDSpatialIndex *>(view->graphicIndex()); }

    float uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    TDGraphicPtr randomShape()
    {
        TDGraphicPtr shape;
        if (below(2))
            shape = std::make_shared<TDRectangle>();
        else
            shape = std::make_shared<TDOval>();
        shape->setTransformation(TDGraphic::transformForBounds(randomRect()));
        shape->fillStyle()->setStyle(TDFillColor);
        shape->fillStyle()->setColor(Color::calibratedRGB(uniform(0, 1), uniform(0, 1), uniform(0, 1)));
        if (below(3) == 0)
            shape->strokeStyle()->setStyle(TDStrokeNone);
        else
            shape->strokeStyle()->setStrokeWidth(uniform(0.5f, 8));
        if (below(6) == 0)
            shape->compositing().setHasShadow(true);
        if (below(8) == 0)
            shape->compositing().setAlphaValue(0.5f);
        return shape;
    }

    Rect randomRect() { return Rect(uniform(-50, 700), uniform(-50, 500), uniform(0, 90), uniform(0, 90)); }

    // Every group in the document, layers first.
    std::vector<TDGroup *> containers() const
    {
        std::vector<TDGroup *> all;
        std::function<void(TDGroup &)> walk = [&](TDGroup &group) {
            all.push_back(&group);
            for (const TDGraphicPtr &child : group.graphics())
                if (auto *inner = dynamic_cast<TDGroup *>(child.get()))
                    walk(*inner);
        };
        for (const auto &layer : document->layers())
            walk(*layer);
        return all;
    }
    std::vector<TDGraphicPtr> allGraphics() const
    {
        std::vector<TDGraphicPtr> all;
        for (TDGroup *group : containers())
            all.insert(all.end(), group->graphics().begin(), group->graphics().end());
        return all;
    }
    TDGraphicPtr anyGraphic()
    {
        const auto all = allGraphics();
        return all.empty() ? nullptr : all[size_t(below(int(all.size())))];
    }

    // The index against a scan of the areas, and the hit lists against the
    // plain ones, at random places.
    void check(const std::string &step)
    {
        for (int probe = 0; probe < 12; ++probe) {
            checkAt(probe % 3 == 0 ? Rect(uniform(-60, 720), uniform(-60, 520), 0, 0) : randomRect(), step);
            if (HasFatalFailure())
                return;
        }
    }
    void checkAt(const Rect &rect, const std::string &step)
    {
        TDSpatialIndex &index = *spatialIndex();
        const TDGraphicArray editable = document->editableGraphics();
        const auto isSelected = [this](const TDGraphic *g) { return view->graphicIsSelected(g); };
        const TDSpatialIndex::Box box{rect.minX(), rect.minY(), rect.maxX(), rect.maxY()};
        for (TDGroup *group : containers()) {
            std::vector<int> found;
            if (!index.childrenNear(*group, rect, found))
                continue;
            std::vector<int> scanned;
            for (size_t i = 0; i < group->graphics().size(); ++i)
                if (TDSpatialIndex::areaOf(*group->graphics()[i]).meets(box))
                    scanned.push_back(int(i));
            ASSERT_EQ(found, scanned) << step << ": " << group->name().toStdString() << " near "
                                      << rect.toString().toStdString();
        }
        checkLayersTogether(rect, box, step);
        if (HasFatalFailure())
            return;
        const Point point(rect.midX(), rect.midY());
        ASSERT_EQ(view->hits().graphicUnderPoint(point), TDHitList::graphicUnderPoint(editable, point, false, isSelected))
            << step;
        ASSERT_EQ(view->hits().graphicsUnderPoint(point), TDHitList::graphicsUnderPoint(editable, point)) << step;
        // The graphic a band found first leads its later lists.
        const TDGraphic *first = editable.empty() ? nullptr : editable[editable.size() / 2].get();
        ASSERT_EQ(view->hits().graphicsIntersectingRect(rect, first),
                  TDHitList::graphicsIntersectingRect(editable, rect, first))
            << step;
        ASSERT_EQ(view->hits().graphicsUnderRect(rect, first), TDHitList::graphicsUnderRect(editable, rect, first))
            << step;
    }

    // The search over the editable layers at once, sorted and offered one
    // at a time, against a scan of their children from the top.
    void checkLayersTogether(const Rect &rect, const TDSpatialIndex::Box &box, const std::string &step)
    {
        TDSpatialIndex &index = *spatialIndex();
        const TDDocument::EditableScope scope = document->editableScope();
        std::vector<std::pair<int, int>> scanned;
        for (int g = int(scope.containers.size()) - 1; g >= 0; --g) {
            const TDGraphicArray &children = scope.containers[size_t(g)]->graphics();
            for (int i = int(children.size()) - 1; i >= 0; --i)
                if (TDSpatialIndex::areaOf(*children[size_t(i)]).meets(box))
                    scanned.emplace_back(g, i);
        }
        std::vector<TDSpatialIndex::Place> places;
        if (!index.childrenNear(scope.containers, rect, places))
            return;
        std::vector<std::pair<int, int>> found;
        for (const auto &[group, position] : places)
            found.emplace_back(group, position);
        ASSERT_EQ(found, scanned) << step << ": the layers together near " << rect.toString().toStdString();
        std::vector<std::pair<int, int>> offered;
        ASSERT_TRUE(index.offerTopmostFirst(scope.containers, rect, [&](TDSpatialIndex::Place place) {
            offered.emplace_back(place.group, place.position);
            return false;
        }));
        ASSERT_EQ(offered, scanned) << step << ": offered near " << rect.toString().toStdString();
        // Taking one ends the offers.
        if (scanned.size() >= 2) {
            offered.clear();
            index.offerTopmostFirst(scope.containers, rect, [&](TDSpatialIndex::Place place) {
                offered.emplace_back(place.group, place.position);
                return offered.size() == 2;
            });
            const std::vector<std::pair<int, int>> topTwo(scanned.begin(), scanned.begin() + 2);
            ASSERT_EQ(offered, topTwo) << step;
        }
    }

    // Areas of the canvas drawn with the index and drawn looking at every
    // graphic give the same pixels.
    void comparePixels(const std::string &step)
    {
        const QRect shown = view->rect();
        std::vector<QRect> areas;
        for (int i = 0; i < 4; ++i) {
            const int w = 4 + below(160), h = 4 + below(160);
            areas.emplace_back(shown.x() + below(std::max(1, shown.width() - w)),
                               shown.y() + below(std::max(1, shown.height() - h)), w, h);
        }
        std::vector<QImage> indexed;
        for (const QRect &area : areas)
            indexed.push_back(view->renderImage(area));
        view->setUsesSpatialIndex(false);
        for (size_t i = 0; i < areas.size(); ++i)
            ASSERT_EQ(view->renderImage(areas[i]), indexed[i]) << step << ": area " << i;
        view->setUsesSpatialIndex(true);
    }

    // The whole canvas, drawn through the index and with every graphic
    // drawing itself.
    void compareWholeCanvas(const std::string &step)
    {
        const QImage kept = view->renderImage(view->rect());
        view->setUsesSpatialIndex(false);
        const QImage scanned = view->renderImage(view->rect());
        view->setUsesSpatialIndex(true);
        ASSERT_EQ(kept, scanned) << step;
    }

    void randomEdit(std::string &name)
    {
        TDUndoManager &undo = *document->undoManager();
        const int kind = below(12);
        const TDGraphicPtr graphic = anyGraphic();
        const auto parent = graphic ? graphic->layer() : nullptr;
        const bool leaf = graphic && !dynamic_cast<TDGroup *>(graphic.get());
        undo.beginUndoGrouping();
        switch (kind) {
        case 0: {
            name = "add";
            const auto all = containers();
            all[size_t(below(int(all.size())))]->addGraphic(randomShape());
            break;
        }
        case 1:
            name = "remove";
            if (parent)
                parent->removeGraphic(graphic.get());
            break;
        case 2:
            name = "move";
            if (leaf)
                graphic->setTransformation(TDGraphic::transformForBounds(randomRect()));
            break;
        case 3: {
            // A drag: the canvas is asked in the middle of it.
            name = "drag";
            if (!graphic)
                break;
            const float dx = uniform(-200, 200), dy = uniform(-200, 200);
            graphic->startManipulation();
            for (int step = 1; step <= 3; ++step) {
                graphic->transformWithTransformation(AffineTransform::makeTranslation(dx * step / 3, dy * step / 3));
                check("in the middle of a drag");
            }
            graphic->stopManipulation();
            break;
        }
        case 4:
            name = "stroke width";
            if (leaf)
                graphic->strokeStyle()->setStrokeWidth(uniform(0, 30));
            break;
        case 5:
            name = "shadow";
            if (graphic)
                graphic->compositing().setHasShadow(!graphic->compositing().hasShadow());
            break;
        case 6:
            name = "restack";
            if (parent)
                parent->moveGraphic(graphic, below(int(parent->graphics().size())));
            break;
        case 7: {
            name = "group";
            TDGroup *layer = document->currentLayer();
            if (layer && layer->graphics().size() >= 3) {
                TDGraphicArray members;
                for (int i = 0; i < 3; ++i)
                    members.push_back(layer->graphics()[size_t(below(int(layer->graphics().size())))]);
                std::sort(members.begin(), members.end());
                members.erase(std::unique(members.begin(), members.end()), members.end());
                view->selectGraphics(members);
                view->commands().arrange().group();
            }
            break;
        }
        case 8:
            name = "ungroup";
            if (auto group = std::dynamic_pointer_cast<TDGroup>(graphic);
                group && parent.get() == document->currentLayer()) {
                view->selectGraphics({group});
                view->commands().arrange().ungroup();
            }
            break;
        case 9: {
            name = "enter or leave a group";
            const auto all = containers();
            document->setCurrentLayer(all[size_t(below(int(all.size())))]);
            break;
        }
        case 10:
            name = "lock or hide";
            if (graphic && below(2))
                graphic->setLocked(!graphic->locked());
            else if (graphic)
                graphic->setVisible(!graphic->visible());
            break;
        default:
            name = "select";
            view->selectGraphics(graphic ? TDGraphicArray{graphic} : TDGraphicArray{});
            break;
        }
        undo.endUndoGrouping();
        // Now and then the edit, or the one before, is undone and redone.
        if (below(4) == 0 && undo.canUndo()) {
            name += ", undone";
            undo.undo();
            if (below(2) == 0 && undo.canRedo()) {
                name += " and redone";
                undo.redo();
            }
        }
    }

    std::mt19937 random{20261211};
};

TEST_F(SpatialIndexTest, RandomEditsKeepItsAnswersThoseOfAScan)
{
    for (int step = 0; step < 160; ++step) {
        std::string name;
        randomEdit(name);
        check("step " + std::to_string(step) + " (" + name + ")");
        if (HasFatalFailure())
            return;
    }
}

TEST_F(SpatialIndexTest, RedrawsPaintWhatAScanPaints)
{
    for (int step = 0; step < 50; ++step) {
        std::string name;
        randomEdit(name);
        comparePixels("step " + std::to_string(step) + " (" + name + ")");
        if (HasFatalFailure())
            return;
    }
    scroll->setScaleFactor(0.5f, true);
    QApplication::processEvents();
    comparePixels("at zoom 0.5");
}

// The canvas paints plain fills and lines from what it kept of them: after
// every kind of edit to how a graphic looks (not only where it lies), made
// once all were drawn and kept, the whole canvas paints what it paints
// with every graphic drawing itself.
TEST_F(SpatialIndexTest, RedrawsAfterEditsOfHowGraphicsLookPaintWhatAScanPaints)
{
    compareWholeCanvas("before any edit");
    const auto color = [this] { return Color::calibratedRGB(uniform(0, 1), uniform(0, 1), uniform(0, 1)); };
    TDUndoManager &undo = *document->undoManager();
    for (int step = 0; step < 60; ++step) {
        const TDGraphicPtr graphic = anyGraphic();
        ASSERT_TRUE(graphic);
        std::string name;
        undo.beginUndoGrouping();
        switch (below(11)) {
        case 0:
            name = "fill colour";
            graphic->fillStyle()->setColor(color());
            break;
        case 1:
            name = "line colour";
            graphic->strokeStyle()->setColor(color());
            break;
        case 2:
            name = "opacity";
            graphic->compositing().setAlphaValue(below(2) ? 1.0f : uniform(0.1f, 0.9f));
            break;
        case 3:
            name = "dash";
            graphic->strokeStyle()->dashPattern().setDashes(below(2) ? std::vector<float>{}
                                                                     : std::vector<float>{3, 2});
            break;
        case 4:
            name = "fill or none";
            graphic->fillStyle()->setStyle(below(2) ? TDFillColor : TDFillNone);
            break;
        case 5:
            name = "line or none";
            graphic->strokeStyle()->setStyle(below(2) ? TDStrokeLine : TDStrokeNone);
            break;
        case 6:
            name = "blend mode";
            graphic->compositing().setBlendMode(below(2) ? 0 : 1);
            break;
        case 7:
            name = "caps, joins and winding";
            graphic->strokeStyle()->setCapStyle(below(3));
            graphic->strokeStyle()->setJoinStyle(below(3));
            graphic->fillStyle()->setWinding(below(2));
            break;
        case 8: {
            name = "drag";
            graphic->startManipulation();
            graphic->transformWithTransformation(AffineTransform::makeScale(uniform(0.5f, 2), uniform(0.5f, 2)));
            compareWholeCanvas("in the middle of a drag");
            graphic->stopManipulation();
            break;
        }
        case 9:
            name = "hide or show";
            graphic->setVisible(!graphic->visible());
            break;
        default:
            name = "line width";
            graphic->strokeStyle()->setStrokeWidth(uniform(0, 12));
            break;
        }
        undo.endUndoGrouping();
        if (below(4) == 0 && undo.canUndo()) {
            name += ", undone";
            undo.undo();
        }
        compareWholeCanvas("step " + std::to_string(step) + " (" + name + ")");
        if (HasFatalFailure())
            return;
    }
}

// An arrow key moving every graphic of a full layer changes every area the
// index holds and every paint it prepared: hit tests find what the plain
// hit lists find, and the canvas paints what it paints with every graphic
// drawing itself, after the move, its undo and its redo, and after a
// second move on top of the first before any redraw.
TEST_F(SpatialIndexTest, MovingEverythingKeepsHitsAndPixelsThoseOfAScan)
{
    for (int i = 0; i < 400; ++i)
        document->layers()[0]->addGraphic(randomShape());
    document->setCurrentLayer(document->layers()[0].get());
    document->undoManager()->removeAllActions();
    compareWholeCanvas("before the move");
    TDUndoManager &undo = *document->undoManager();
    undo.beginUndoGrouping();
    view->selectionController().selectAll();
    undo.endUndoGrouping();
    ASSERT_GT(view->selection().size(), 400u);
    key(Qt::Key_Right, Qt::ShiftModifier);
    check("after the move");
    compareWholeCanvas("after the move");
    undo.undo();
    check("after its undo");
    compareWholeCanvas("after its undo");
    undo.redo();
    check("after its redo");
    compareWholeCanvas("after its redo");
    key(Qt::Key_Down);
    key(Qt::Key_Left, Qt::ShiftModifier);
    check("after two more moves");
    compareWholeCanvas("after two more moves");
}

// Bands over much of a large layer find hundreds of children at once, and
// notes of changes that moved nothing make the index read every area
// again and find them as they were: the answers stay those of a scan, and
// a move after such notes is seen.
TEST_F(SpatialIndexTest, WideBandsAndNotesThatMoveNothingKeepTheAnswersOfAScan)
{
    for (int i = 0; i < 600; ++i)
        document->layers()[0]->addGraphic(randomShape());
    document->setCurrentLayer(document->layers()[0].get());
    struct Row {
        const char *name;
        Rect rect;
    };
    const Row rows[] = {
        {"most of the drawing", Rect(-40, -40, 760, 560)},
        {"its left half", Rect(-60, -60, 420, 640)},
        {"a strip across it", Rect(-60, 200, 900, 30)},
        {"a point", Rect(300, 250, 0, 0)},
    };
    const auto checkRows = [&](const std::string &when) {
        for (const Row &row : rows) {
            checkAt(row.rect, when + ", " + row.name);
            if (HasFatalFailure())
                return;
        }
    };
    checkRows("before any note");
    ASSERT_FALSE(HasFatalFailure());
    TDSpatialIndex &index = *spatialIndex();
    for (TDGroup *group : containers())
        for (const TDGraphicPtr &graphic : group->graphics())
            index.graphicBoundsChanged(*graphic);
    checkRows("after notes that moved nothing");
    ASSERT_FALSE(HasFatalFailure());
    const TDGraphicPtr moved = document->layers()[0]->graphics()[10];
    moved->setTransformation(TDGraphic::transformForBounds(Rect(600, 420, 30, 30)));
    for (const TDGraphicPtr &graphic : document->layers()[0]->graphics())
        index.graphicBoundsChanged(*graphic);
    checkRows("after one of them moved");
    ASSERT_FALSE(HasFatalFailure());
    checkAt(Rect(610, 430, 2, 2), "where it went");
}

// The hit test of a point searches the children of every editable layer
// at once.  With layers locked or hidden, the current one among them or
// not, it finds at the middle of every graphic (and at random places) what
// the plain hit list finds among the editable graphics.
TEST_F(SpatialIndexTest, PointHitsAcrossLayersFollowLockedAndHiddenLayers)
{
    struct Row {
        const char *name;
        size_t current;
        std::vector<size_t> locked;
        std::vector<size_t> hidden;
    };
    const Row rows[] = {
        {"every layer editable, the bottom one current", 0, {}, {}},
        {"every layer editable, the top one current", 2, {}, {}},
        {"the middle layer locked", 0, {1}, {}},
        {"the top layer hidden", 1, {}, {2}},
        {"the current layer locked", 1, {1}, {}},
        {"the current layer hidden and another locked", 2, {0}, {2}},
        {"every layer locked", 0, {0, 1, 2}, {}},
        {"every layer editable again", 1, {}, {}},
    };
    const auto has = [](const std::vector<size_t> &list, size_t i) {
        return std::find(list.begin(), list.end(), i) != list.end();
    };
    const auto isSelected = [this](const TDGraphic *g) { return view->graphicIsSelected(g); };
    for (const Row &row : rows) {
        for (size_t i = 0; i < document->layers().size(); ++i) {
            document->layers()[i]->setLocked(has(row.locked, i));
            document->layers()[i]->setVisible(!has(row.hidden, i));
        }
        document->setCurrentLayer(document->layers()[row.current].get());
        const TDGraphicArray editable = document->editableGraphics();
        for (const TDGraphicPtr &graphic : allGraphics()) {
            const Point middle(graphic->bounds().midX(), graphic->bounds().midY());
            ASSERT_EQ(view->hits().graphicUnderPoint(middle),
                      TDHitList::graphicUnderPoint(editable, middle, false, isSelected))
                << row.name << " at " << middle.x << ", " << middle.y;
        }
        check(row.name);
    }
}

// A selected path shows handles at its ends under the paint tool; they
// reach beyond its drawing bounds, and an area that holds only a handle is
// drawn with it.
TEST_F(SpatialIndexTest, HandlesBeyondTheAreaAreRedrawn)
{
    PathBase line;
    line.moveTo(Point(300, 300));
    line.lineTo(Point(400, 300));
    auto path = TDBezierGraphic::graphicWithBezierPath(line);
    path->strokeStyle()->setStrokeWidth(1);
    layer().addGraphic(path);
    view->selectGraphics({path});
    chooseTool(Tool::Paint);
    const Rect drawn = path->drawingBounds();
    // Just beyond the left end's drawing bounds.
    const QPointF end = at(Point(drawn.minX(), 300));
    const QRect beyond(int(std::floor(end.x())) - 5, int(std::floor(end.y())) - 5, 5, 10);
    const QImage indexed = view->renderImage(beyond);
    view->setUsesSpatialIndex(false);
    const QImage scanned = view->renderImage(beyond);
    EXPECT_EQ(indexed, scanned);
    // The handle is there to see.
    bool painted = false;
    for (int y = 0; y < scanned.height(); ++y)
        for (int x = 0; x < scanned.width(); ++x)
            painted = painted || scanned.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(painted);
}

} // namespace
