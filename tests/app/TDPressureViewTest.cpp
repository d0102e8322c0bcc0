/*
 * Drives a TDPressureView with hand-built mouse events and checks the pressure curves it writes
 * into brush strokes. The fixture puts two straight brush-stroked lines into a document, turns off
 * grouping by input event, clears the undo history, sizes the view, links a check box, shows the
 * first graphic and gives the view a callback that returns both graphics as targets. send and drag
 * deliver press, move and release events directly to the view, and points reads a stroke's
 * pressure points back. Each test then checks the points, the usesPressure flag, the check box and
 * the undo steps that remain.
 */
#include "app/TDPressureView.h"

#include "document/TDDocument.h"
#include "model/TDBezierGraphic.h"
#include "model/TDBezierPath.h"
#include "model/TDPressureCurve.h"
#include "model/TDStrokeStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace scrivane;

namespace {

// Two brush strokes in a document; the view edits both and shows the first.
// The view is 224 by 54: its graph runs from (2, 2) to (204, 52), so the
// curve point (x, y) lies at (2 + 202 x, 52 - 25 y).
class PressureViewTest : public ::testing::Test {
protected:
    // Grouping by input event is turned off so that each edit becomes its own undo step. The
    // history is cleared after the strokes are added, so undo checks see only what the view does.
    PressureViewTest()
    {
        document.undoManager()->setGroupsByEvent(false);
        for (auto &g : graphics) {
            g = std::make_shared<TDBezierGraphic>();
            PathBase line;
            line.moveTo(Point(0, 0));
            line.lineTo(Point(100, 0));
            g->setBezierPath(std::make_shared<TDBezierPath>(line));
            g->strokeStyle()->setStyle(TDStrokeStyle::BrushStroke);
            document.addGraphic(g);
        }
        document.undoManager()->removeAllActions();
        view.resize(224, 54);
        view.setToggleCheck(&check);
        view.setGraphic(graphics[0]);
        view.setTargets([this] { return TDGraphicArray{graphics[0], graphics[1]}; });
    }

    void send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        // A move event carries no button of its own but still reports the held buttons. Press and
        // release name the left button.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), view.mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }
    // Press, one move and release. When from and to are the same point, it acts as a click.
    void drag(QPoint from, QPoint to)
    {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    std::vector<Point> points(int i = 0) const
    {
        return graphics[size_t(i)]->strokeStyle()->pressure().pressureArray();
    }

    TDDocument document;
    std::shared_ptr<TDBezierGraphic> graphics[2];
    QCheckBox check;
    TDPressureView view;
};

void expectNear(Point a, Point b)
{
    EXPECT_NEAR(a.x, b.x, 0.01);
    EXPECT_NEAR(a.y, b.y, 0.01);
}

} // namespace

// Trace of the first click: (6, 29) is about 4.5 pixels from where (0, 1) is drawn, at (2, 27), so
// that point moves to ((6-2)/202, (52-29)/25) and the count stays at two. (103, 10) is far from
// both points, so a third point is inserted between them, at (101/202, 42/25) = (0.5, 1.68).
TEST_F(PressureViewTest, APressNearAPointDragsItAndFartherAddsOne)
{
    drag(QPoint(6, 29), QPoint(6, 29)); // 4.5 from (0, 1)
    ASSERT_EQ(points().size(), 2u);
    expectNear(points()[0], Point(4 / 202.0f, 23 / 25.0f));
    drag(QPoint(103, 10), QPoint(103, 10));
    ASSERT_EQ(points().size(), 3u);
    expectNear(points()[1], Point(0.5f, 42 / 25.0f));
}

TEST_F(PressureViewTest, DraggingOffTheGraphRemovesAPointWhileTwoOthersRemain)
{
    // The middle point is drawn at (103, 27). Dragging it to y 100, below the graph's bottom at
    // 52, removes it, because two points remain. The first point then has only one other left, so
    // dragging it down keeps it and clamps it to y 0.
    graphics[0]->strokeStyle()->pressure().setPressureArray({Point(0, 1), Point(0.5f, 1), Point(1, 1)});
    drag(QPoint(103, 27), QPoint(103, 100));
    EXPECT_EQ(points(), (std::vector<Point>{Point(0, 1), Point(1, 1)}));
    // With one other left the point stays, held at the graph's edge.
    drag(QPoint(2, 27), QPoint(2, 100));
    ASSERT_EQ(points().size(), 2u);
    expectNear(points()[0], Point(0, 0));
}

TEST_F(PressureViewTest, EditingSwitchesPressureOnInOneUndoStepForEveryStroke)
{
    ASSERT_FALSE(graphics[0]->strokeStyle()->pressure().usesPressure());
    // The press at (103, 10) adds a point, and the move carries it to ((150-2)/202, (52-40)/25).
    // Both targets get the same points, pressure turns on and the box becomes checked. One undo
    // then takes all of this back for both strokes.
    drag(QPoint(103, 10), QPoint(150, 40));
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(graphics[size_t(i)]->strokeStyle()->pressure().usesPressure());
        ASSERT_EQ(points(i).size(), 3u);
        expectNear(points(i)[1], Point(148 / 202.0f, 12 / 25.0f));
    }
    EXPECT_TRUE(check.isChecked());
    document.undoManager()->undo();
    EXPECT_FALSE(document.undoManager()->canUndo()) << "one step";
    for (int i : {0, 1}) {
        EXPECT_FALSE(graphics[size_t(i)]->strokeStyle()->pressure().usesPressure());
        EXPECT_EQ(points(i), TDPressureCurve::defaultPoints());
    }
}

TEST_F(PressureViewTest, ResetIsOneNamedStep)
{
    // Reset has to restore default points on both targets as one step, and undoing that step has
    // to bring back the edited curve on each of them.
    drag(QPoint(103, 10), QPoint(103, 10));
    const std::vector<Point> edited = points();
    view.reset();
    EXPECT_EQ(points(0), TDPressureCurve::defaultPoints());
    EXPECT_EQ(points(1), TDPressureCurve::defaultPoints());
    EXPECT_EQ(document.undoManager()->undoActionName(), "Reset Pressure");
    document.undoManager()->undo();
    EXPECT_EQ(points(0), edited);
    EXPECT_EQ(points(1), edited);
}

TEST_F(PressureViewTest, TheCheckBoxSwitchesPressure)
{
    check.click();
    EXPECT_TRUE(graphics[0]->strokeStyle()->pressure().usesPressure());
    EXPECT_TRUE(graphics[1]->strokeStyle()->pressure().usesPressure());
    // With no graphic shown, the box goes back to unchecked.
    view.setGraphic(nullptr);
    EXPECT_FALSE(check.isChecked());
}

TEST_F(PressureViewTest, TinyViewsAndStrayDragsEditNothing)
{
    // A move and a release with no press before them, then a 20 by 3 view too small to hold a
    // graph. None of these may change the points, switch pressure on or leave an undo step.
    send(QEvent::MouseMove, QPoint(103, 10), Qt::LeftButton); // no press came first
    send(QEvent::MouseButtonRelease, QPoint(103, 10), Qt::NoButton);
    view.resize(20, 3);
    drag(QPoint(5, 1), QPoint(10, 2));
    EXPECT_EQ(points(), TDPressureCurve::defaultPoints());
    EXPECT_FALSE(graphics[0]->strokeStyle()->pressure().usesPressure());
    EXPECT_FALSE(document.undoManager()->canUndo());
    view.grab(); // draws without a graph
}
