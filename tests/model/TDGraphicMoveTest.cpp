#include "ModelTestDoubles.h"

#include "model/TDBezierGraphic.h"
#include "model/TDBezierPath.h"
#include "model/TDFillStyle.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "model/TDModelArchiving.h"
#include "model/TDMoveRecord.h"
#include "model/TDOval.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <functional>

using namespace scrivane;
using namespace scrivane::test;

namespace {

// A moved graphic remakes its path and bounds in place of the old ones;
// what it ends with must be what a graphic read fresh at the new place
// measures, to the last bit, for every kind of graphic and stroke.

TDGraphicPtr placed(TDGraphicPtr graphic, const Rect &rect)
{
    graphic->setTransformation(TDGraphic::transformForBounds(rect));
    return graphic;
}

PathBase zigzag()
{
    PathBase p;
    p.moveTo(Point(10.25f, 40.5f));
    p.lineTo(Point(30.75f, 12.125f));
    p.lineTo(Point(41.5f, 60.375f));
    p.curveTo(Point(90.5f, 20.25f), Point(55.125f, 80.5f), Point(70.25f, -5.75f));
    return p;
}

struct MoveCase {
    const char *name;
    std::function<TDGraphicPtr()> make;
};

const std::vector<MoveCase> &moveCases()
{
    static const std::vector<MoveCase> cases = {
        {"rectangle",
         [] {
             auto g = placed(std::make_shared<TDRectangle>(), Rect(10.3f, 20.7f, 33.1f, 17.9f));
             g->strokeStyle()->setStrokeWidth(3.5f);
             return g;
         }},
        {"rounded rectangle",
         [] {
             auto r = std::make_shared<TDRectangle>();
             placed(r, Rect(5.1f, 7.3f, 60.7f, 21.9f));
             r->setRoundness(0.3f);
             return TDGraphicPtr(r);
         }},
        {"oval", [] { return placed(std::make_shared<TDOval>(), Rect(12.9f, 3.3f, 41.7f, 29.1f)); }},
        {"open arc",
         [] {
             auto o = std::make_shared<TDOval>();
             placed(o, Rect(2.2f, 4.4f, 50.3f, 30.1f));
             o->setAngleA(20);
             o->setAngleB(250);
             return TDGraphicPtr(o);
         }},
        {"path with arrowheads",
         [] {
             auto g = TDBezierGraphic::graphicWithBezierPath(zigzag());
             g->strokeStyle()->setStrokeWidth(2.5f);
             g->strokeStyle()->setStartArrowStyle(2);
             g->strokeStyle()->setEndArrowStyle(3);
             return TDGraphicPtr(g);
         }},
        {"wide mitred line",
         [] {
             auto g = TDBezierGraphic::graphicWithBezierPath(zigzag());
             g->strokeStyle()->setStrokeWidth(14);
             g->strokeStyle()->setJoinStyle(int(LineJoinStyle::Miter));
             return TDGraphicPtr(g);
         }},
        {"text in the shape",
         [] {
             auto g = placed(std::make_shared<TDRectangle>(), Rect(20.6f, 30.2f, 120.3f, 60.1f));
             g->fillStyle()->setStyle(TDFillText);
             g->fillStyle()->setContents(QStringLiteral("Words that flow inside the box"));
             return g;
         }},
        {"text along the path",
         [] {
             auto g = TDBezierGraphic::graphicWithBezierPath(zigzag());
             g->strokeStyle()->setStyle(TDStrokeText);
             g->strokeStyle()->text().setText(QStringLiteral("along the way"));
             return TDGraphicPtr(g);
         }},
        {"group",
         [] {
             auto a = placed(std::make_shared<TDRectangle>(), Rect(1.1f, 2.2f, 30.3f, 40.4f));
             auto b = TDBezierGraphic::graphicWithBezierPath(zigzag());
             b->strokeStyle()->setStrokeWidth(6);
             b->strokeStyle()->setEndArrowStyle(2);
             return TDGraphicPtr(TDGroup::groupWithGraphics({a, b}));
         }},
    };
    return cases;
}

// The graphic as the document's file would bring it back: a new object
// whose path and bounds are made once, from nothing.
TDGraphicPtr readAfresh(const TDGraphicPtr &graphic)
{
    QString error;
    const auto data = KeyedArchiver::archivedData(PropertyList(graphic), PropertyList::Format::Binary, &error);
    EXPECT_TRUE(data) << error.toStdString();
    if (!data)
        return nullptr;
    const auto root = KeyedUnarchiver::unarchive(*data);
    EXPECT_TRUE(root) << root.message().toStdString();
    return root ? root->objectAs<TDGraphic>() : nullptr;
}

void expectSameGeometry(TDGraphic &moved, TDGraphic &fresh)
{
    EXPECT_EQ(moved.transformation(), fresh.transformation());
    EXPECT_EQ(moved.bounds(), fresh.bounds());
    EXPECT_EQ(moved.drawingBounds(), fresh.drawingBounds());
    EXPECT_EQ(moved.editingBounds(), fresh.editingBounds());
    const auto path = moved.cachedBezierPath();
    const auto freshPath = fresh.cachedBezierPath();
    ASSERT_EQ(path != nullptr, freshPath != nullptr);
    if (path) {
        ASSERT_EQ(path->elementCount(), freshPath->elementCount());
        for (int i = 0; i < path->elementCount(); ++i) {
            const PathBase::Element &a = path->elements()[size_t(i)];
            const PathBase::Element &b = freshPath->elements()[size_t(i)];
            EXPECT_EQ(a.type, b.type) << "element " << i;
            EXPECT_EQ(a.points, b.points) << "element " << i;
        }
        EXPECT_EQ(path->windingRule(), freshPath->windingRule());
        EXPECT_EQ(path->length(), freshPath->length());
    }
    const auto *group = dynamic_cast<TDGroup *>(&moved);
    const auto *freshGroup = dynamic_cast<TDGroup *>(&fresh);
    ASSERT_EQ(group != nullptr, freshGroup != nullptr);
    if (group) {
        ASSERT_EQ(group->graphics().size(), freshGroup->graphics().size());
        for (size_t i = 0; i < group->graphics().size(); ++i)
            expectSameGeometry(*group->graphics()[i], *freshGroup->graphics()[i]);
    }
}

// What an arrow key does to each selected graphic.
void nudge(TDGraphic &graphic, float dx, float dy)
{
    const TDMoveRecord record(1);
    graphic.willChange();
    graphic.startManipulation();
    graphic.transformWithTransformation(AffineTransform::makeTranslation(dx, dy), true, true);
    graphic.stopManipulation();
    graphic.didChange();
}

} // namespace

TEST(TDGraphicMove, AMoveAndItsUndoLeaveWhatAGraphicMadeThereWouldHave)
{
    TDModelArchiving::registerClasses();
    for (const MoveCase &c : moveCases()) {
        SCOPED_TRACE(c.name);
        RecordingDocument document;
        RecordingCanvas canvas{&document};
        const auto layer = TDLayer::layerWithName(QStringLiteral("Layer 1"), &document);
        document.layers.push_back(layer);
        document.setCurrentLayer(layer.get());
        const TDGraphicPtr graphic = c.make();
        layer->addGraphic(graphic);
        // Drawn once: the line's bounds are measured and held.
        graphic->drawingBounds();
        const TDGraphicPtr atStart = readAfresh(graphic);
        ASSERT_TRUE(atStart);

        TDUndoManager &undo = document.undo();
        undo.removeAllActions();
        undo.beginUndoGrouping();
        nudge(*graphic, 10.1f, -0.3f);
        nudge(*graphic, 0.7f, 3.9f);
        undo.endUndoGrouping();
        const TDGraphicPtr moved = readAfresh(graphic);
        ASSERT_TRUE(moved);
        expectSameGeometry(*graphic, *moved);

        undo.undo();
        expectSameGeometry(*graphic, *atStart);
        undo.redo();
        expectSameGeometry(*graphic, *moved);
    }
}

// Whoever holds a graphic's path (a drawing in progress, a tracker) keeps
// the shape it was given: the graphic makes a new one instead.
TEST(TDGraphicMove, APathHeldElsewhereKeepsItsShape)
{
    auto rectangle = placed(std::make_shared<TDRectangle>(), Rect(0, 0, 10, 10));
    const std::shared_ptr<TDBezierPath> held = rectangle->cachedBezierPath();
    const Rect before = held->bounds();
    rectangle->setTransformation(AffineTransform(10, 0, 0, 10, 5, 0));
    EXPECT_EQ(held->bounds(), before);
    EXPECT_NE(rectangle->cachedBezierPath(), held);
    EXPECT_EQ(rectangle->bounds(), rectangle->cachedBezierPath()->bounds());
}
