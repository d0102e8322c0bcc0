// The rulers beside the canvas and the guides dragged out of them: units,
// guide edits with undo, clearing, showing and hiding, snapping, the echo
// of the pointer and of a dragged selection, and the horizontal ruler
// lent to a text editor.

#include "CanvasTestSupport.h"

#include "canvas/TDRulerUnit.h"
#include "canvas/TDRulerView.h"
#include "platform/UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace scrivane::canvastest {
namespace {

// Builds a mouse event with both the local position and its global position, and delivers it
// straight to the given widget. Rulers are driven this way because the canvas press and move
// helpers act on the view.
void sendTo(QWidget *widget, QEvent::Type type, QPointF where, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, where, widget->mapToGlobal(where), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class RulersTest : public CanvasTest {
protected:
    // Shows the rulers and handles pending events so both ruler views exist before they are
    // fetched. The undo history is then cleared, so each test sees only the steps it makes.
    void SetUp() override
    {
        CanvasTest::SetUp();
        view->rulers().setRulersVisible(true);
        QApplication::processEvents();
        h = view->rulers().horizontalRuler();
        v = view->rulers().verticalRuler();
        ASSERT_NE(h, nullptr);
        ASSERT_NE(v, nullptr);
        document->undoManager()->removeAllActions();
    }

    // A point on the ruler at the location, in its middle.
    QPointF onRuler(TDRulerView *ruler, float location) const
    {
        const double p = ruler->pixelForLocation(location);
        // The cross coordinate is fixed at 10 pixels, across the horizontal ruler or along the
        // vertical one, while the other coordinate follows the location.
        return ruler == h ? QPointF(p, 10) : QPointF(10, p);
    }
    // A point beside the ruler at the location, `distance` pixels into the
    // canvas side.
    QPointF besideRuler(TDRulerView *ruler, float location, double distance) const
    {
        const double p = ruler->pixelForLocation(location);
        // Adding the ruler's thickness moves the point past the ruler's edge, so a distance of 0
        // lands right at the canvas side.
        return ruler == h ? QPointF(p, TDRulerView::ruleThickness + distance)
                          : QPointF(TDRulerView::ruleThickness + distance, p);
    }
    void rulerDrag(TDRulerView *ruler, QPointF from, QPointF to)
    {
        // Sends a press, three moves at one third, two thirds and all of the way, then a release.
        // The moves carry the left button as held, and the queue is handled afterwards.
        sendTo(ruler, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 3; ++i)
            sendTo(ruler, QEvent::MouseMove, from + (to - from) * (i / 3.0), Qt::NoButton, Qt::LeftButton);
        sendTo(ruler, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
    }
    // Drags a new guide out of the ruler and lets it go on the canvas.
    void dragOutGuide(TDRulerView *ruler, float location)
    {
        // Starts on the ruler and ends 80 pixels into the canvas at the same location, so the
        // guide's position comes only from the location.
        rulerDrag(ruler, onRuler(ruler, location), besideRuler(ruler, location, 80));
    }
    void undo() { document->undoManager()->undo(); }
    void redo() { document->undoManager()->redo(); }

    TDRulerView *h = nullptr;
    TDRulerView *v = nullptr;
};

// Guide locations come back from pixel conversions with fractions. Rounding lets them be compared
// with whole values such as 100.
std::vector<float> rounded(std::vector<float> values)
{
    for (float &value : values)
        value = std::round(value);
    return values;
}

TEST(RulerUnitTest, MeasurementCodesChooseRulerUnits)
{
    struct Row {
        const char *name;
        int code;
        const char *unit;
        double points;
    };
    // As the rows show, codes 5, 6 and −1 have no unit of their own and fall back to inches at 72
    // points.
    const Row rows[] = {
        {"inches", 0, "Inches", 72.0},         {"centimetres", 1, "Centimeters", 28.35},
        {"points", 2, "Points", 1.0},          {"picas", 3, "Picas", 12.0},
        {"millimetres", 4, "Millimetres", 2.835}, {"pixels show inches", 5, "Inches", 72.0},
        {"per cent shows inches", 6, "Inches", 72.0}, {"negative shows inches", -1, "Inches", 72.0},
    };
    for (const Row &row : rows) {
        const TDRulerUnit unit = TDRulerUnit::unitForMeasurementCode(row.code);
        EXPECT_EQ(unit.name(), QLatin1String(row.unit)) << row.name;
        EXPECT_DOUBLE_EQ(unit.pointsPerUnit(), row.points) << row.name;
    }
    const TDRulerUnit mm = TDRulerUnit::unitForMeasurementCode(4);
    EXPECT_EQ(mm.abbreviation(), QStringLiteral("mm"));
    EXPECT_EQ(mm.stepUpCycle(), std::vector<double>{5.0});
    EXPECT_EQ(mm.stepDownCycle(), std::vector<double>{0.5});
}

TEST(RulerUnitTest, LabelsKeepTheirDistanceAtEveryScale)
{
    const TDRulerUnit inches = TDRulerUnit::unitForMeasurementCode(0);
    for (const double scale : {0.05, 0.25, 1.0, 4.0, 64.0}) {
        // At every scale, label spacing must be at least 40 screen pixels. Each finer mark must be
        // smaller than the one before it and at least 4 pixels apart on screen.
        const TDRulerUnit::Spacing s = inches.spacing(scale, 40, 4);
        EXPECT_GE(s.labelUnits * 72 * scale, 40) << scale;
        double previous = s.labelUnits * 72;
        for (const double mark : s.markPoints) {
            EXPECT_LT(mark, previous) << scale;
            EXPECT_GE(mark * scale, 4) << scale;
            previous = mark;
        }
    }
    // Nonsense scales give the plain unit and no marks rather than a hang.
    for (const double scale : {0.0, -1.0, std::nan("")})
        EXPECT_TRUE(inches.spacing(scale, 40, 4).markPoints.empty());
}

TEST(RulerUnitTest, UnitsThatCannotStepAreRefused)
{
    // Three refused units: 0 points per unit, a step-up cycle of 1 and a step-down cycle of 1.
    // None of them can change scale by stepping.
    EXPECT_FALSE(TDRulerUnit::registerUnit(TDRulerUnit(QStringLiteral("Bad"), QStringLiteral("b"), 0, {2}, {0.5})));
    EXPECT_FALSE(TDRulerUnit::registerUnit(TDRulerUnit(QStringLiteral("Bad"), QStringLiteral("b"), 1, {1}, {0.5})));
    EXPECT_FALSE(TDRulerUnit::registerUnit(TDRulerUnit(QStringLiteral("Bad"), QStringLiteral("b"), 1, {2}, {1})));
    // None of the refused units is registered under its name.
    EXPECT_FALSE(TDRulerUnit::unitNamed(QStringLiteral("Bad")).has_value());
}

TEST_F(RulersTest, RulersFollowTheUnitsSetting)
{
    // As in the unit table, code 4 is millimetres and code 5 falls back to inches.
    UserDefaults::standard().setInteger(QStringLiteral("measurementUnits"), 4);
    view->rulers().updateUnits();
    EXPECT_EQ(h->measurementUnits().name(), QStringLiteral("Millimetres"));
    EXPECT_EQ(v->measurementUnits().name(), QStringLiteral("Millimetres"));
    UserDefaults::standard().setInteger(QStringLiteral("measurementUnits"), 5);
    view->rulers().updateUnits();
    EXPECT_EQ(h->measurementUnits().name(), QStringLiteral("Inches"));
    // The setting is written back to inches so the stored value does not carry over.
    UserDefaults::standard().setInteger(QStringLiteral("measurementUnits"), 0);
}

TEST_F(RulersTest, RulerZeroSitsAtTheDocumentOrigin)
{
    for (const float zoom : {1.0f, 2.0f, 0.5f}) {
        scroll->setScaleFactor(zoom, true);
        QApplication::processEvents();
        // Ruler pixels are compared with the document origin mapped into the scroll view's
        // viewport, so both are measured in viewport pixels.
        const QPointF origin = view->mapTo(scroll->viewport(), at(Point(0, 0)));
        EXPECT_NEAR(h->pixelForLocation(0), origin.x(), 0.01) << zoom;
        EXPECT_NEAR(v->pixelForLocation(0), origin.y(), 0.01) << zoom;
        // 100 document units span 100 × zoom pixels, for example 50 at a zoom of 0.5.
        EXPECT_NEAR(h->pixelForLocation(100) - h->pixelForLocation(0), 100 * zoom, 0.01) << zoom;
    }
}

TEST_F(RulersTest, AGuideDraggedOutOfTheHorizontalRulerIsOneUndoStep)
{
    QAction guidesItem;
    // The action stands in for the menu item, and its text tracks whether guides are shown.
    view->rulers().setGuidesMenuItem(&guidesItem);
    // Guides start hidden here. Dragging one out must show them again and switch the item to "Hide
    // Guides".
    view->rulers().toggleGuides();
    EXPECT_EQ(guidesItem.text(), QStringLiteral("Show Guides"));

    dragOutGuide(h, 100);
    EXPECT_EQ(rounded(view->rulers().hMarkers()), std::vector<float>{100});
    EXPECT_TRUE(view->rulers().vMarkers().empty());
    EXPECT_TRUE(view->rulers().showGuides());
    EXPECT_EQ(guidesItem.text(), QStringLiteral("Hide Guides"));
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Add Marker"));
    // A magenta line across the canvas.
    EXPECT_EQ(pixelAt(Point(view->rulers().hMarkers().front(), 300)), QColor(255, 0, 255));

    undo();
    EXPECT_TRUE(view->rulers().hMarkers().empty());
    redo();
    EXPECT_EQ(rounded(view->rulers().hMarkers()), std::vector<float>{100});
}

TEST_F(RulersTest, AGuideDraggedOutOfTheVerticalRulerIsAHorizontalLine)
{
    // Guides from the vertical ruler are stored in vMarkers, just as guides from the horizontal
    // ruler are stored in hMarkers.
    dragOutGuide(v, 250);
    EXPECT_EQ(rounded(view->rulers().vMarkers()), std::vector<float>{250});
    EXPECT_TRUE(view->rulers().hMarkers().empty());
}

TEST_F(RulersTest, MovingAGuideAndUndoingPutsItBack)
{
    view->rulers().addMarkers({100}, true);
    // Pressing on an existing guide's location moves that guide rather than making a new one.
    rulerDrag(h, onRuler(h, 100), onRuler(h, 160));
    EXPECT_EQ(rounded(view->rulers().hMarkers()), std::vector<float>{160});
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Move Marker"));
    undo();
    // Undo restores exactly 100 with no rounding, because the original value is kept rather than
    // recomputed from pixels.
    EXPECT_EQ(view->rulers().hMarkers(), std::vector<float>{100});
    redo();
    EXPECT_EQ(rounded(view->rulers().hMarkers()), std::vector<float>{160});
}

TEST_F(RulersTest, AMoveThatEndsWhereItBeganOrIsCancelledLeavesNoStep)
{
    view->rulers().addMarkers({100}, true);
    // A drag that ends where it began records no undo step.
    rulerDrag(h, onRuler(h, 100), onRuler(h, 100));
    EXPECT_FALSE(document->undoManager()->canUndo());
    EXPECT_EQ(view->rulers().hMarkers(), std::vector<float>{100});

    sendTo(h, QEvent::MouseButtonPress, onRuler(h, 100), Qt::LeftButton, Qt::LeftButton);
    sendTo(h, QEvent::MouseMove, onRuler(h, 180), Qt::NoButton, Qt::LeftButton);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape goes straight to the ruler during the drag. The release that follows must neither
    // commit the move nor mark the document edited.
    QApplication::sendEvent(h, &escape);
    sendTo(h, QEvent::MouseButtonRelease, onRuler(h, 180), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view->rulers().hMarkers(), std::vector<float>{100});
    EXPECT_FALSE(document->undoManager()->canUndo());
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(RulersTest, AGuideDraggedOffItsRulerIsRemovedAndUndoPutsItBackWhereItWas)
{
    // Guides read from a file are guides like any other.
    view->rulers().addMarkers({50, 120}, false);
    // The guide at 120 is dragged 60 pixels onto the canvas and along to 140. It is removed, and
    // undo puts it back at 120, not 140.
    rulerDrag(v, onRuler(v, 120), QPointF(TDRulerView::ruleThickness + 60, v->pixelForLocation(140)));
    EXPECT_EQ(view->rulers().vMarkers(), std::vector<float>{50});
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Remove Marker"));
    undo();
    EXPECT_EQ(view->rulers().vMarkers(), (std::vector<float>{50, 120}));
}

TEST_F(RulersTest, ClearingGuidesIsOneStepThatKeepsOtherMarkers)
{
    view->rulers().addMarkers({100, 200}, true);
    view->rulers().addMarkers({50}, false);
    auto tab = std::make_shared<TDRulerMarker>(30.0f, QStringLiteral("tab"));
    // A plain marker placed directly on the ruler. Clearing guides must leave it in place.
    h->addMarker(tab);

    view->rulers().clearGuides();
    EXPECT_TRUE(view->rulers().hMarkers().empty());
    EXPECT_TRUE(view->rulers().vMarkers().empty());
    ASSERT_EQ(h->markers().size(), 1u);
    EXPECT_EQ(h->markers().front(), tab);
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Clear Guides"));

    undo();
    EXPECT_EQ(view->rulers().hMarkers(), (std::vector<float>{100, 200}));
    EXPECT_EQ(view->rulers().vMarkers(), std::vector<float>{50});
    // A single undo brings back both rulers' guides and empties the history, so the clear was the
    // only step.
    EXPECT_FALSE(document->undoManager()->canUndo());
    redo();
    EXPECT_TRUE(view->rulers().hMarkers().empty());

    // Nothing to clear: no step.
    document->undoManager()->removeAllActions();
    view->rulers().clearGuides();
    EXPECT_FALSE(document->undoManager()->canUndo());
}

TEST_F(RulersTest, GuidesSnapOnlyWhileTheyShow)
{
    view->rulers().addMarkers({100.7f}, true);
    view->rulers().addMarkers({40.2f}, false);
    scroll->setScaleFactor(2, true);
    // 98.6 lies 1.4 from the truncated 100, under 5 / 2.
    EXPECT_EQ(view->snapToMarkers(Point(98.6f, 42.0f)), Point(100, 40));
    // The first point snaps to (100, 40). Its y of 42 is 2 from 40, under 5 / 2 = 2.5. The second
    // point does not snap: 97 is 3 from 100 and 43 is 3 from 40, both over 2.5.
    EXPECT_EQ(view->snapToMarkers(Point(97.0f, 43.0f)), Point(97.0f, 43.0f));
    view->rulers().toggleGuides();
    // Once guides are hidden, the same point that snapped before comes back unchanged.
    EXPECT_EQ(view->snapToMarkers(Point(98.6f, 42.0f)), Point(98.6f, 42.0f));
}

TEST_F(RulersTest, ThePointerIsEchoedWhileTheRulersShow)
{
    // Showing the rulers turns on mouse tracking, so moves without a button still reach the view
    // and can be echoed.
    EXPECT_TRUE(view->hasMouseTracking());
    sendTo(view, QEvent::MouseMove, at(Point(120, 80)), Qt::NoButton, Qt::NoButton);
    ASSERT_TRUE(view->rulers().mouseEchoPoint().has_value());
    EXPECT_NEAR(h->rulerLines().back(), 120, 0.5);
    EXPECT_NEAR(v->rulerLines().back(), 80, 0.5);
    sendTo(view, QEvent::MouseMove, at(Point(130, 90)), Qt::NoButton, Qt::NoButton);
    // A second move replaces the echo line rather than adding one.
    EXPECT_EQ(h->rulerLines().size(), 1u);

    // Hiding the rulers turns tracking off, hides the rulers in the scroll view and removes every
    // echo line.
    view->rulers().setRulersVisible(false);
    EXPECT_FALSE(view->hasMouseTracking());
    EXPECT_FALSE(scroll->rulersVisible());
    EXPECT_TRUE(h->rulerLines().empty());
    EXPECT_TRUE(v->rulerLines().empty());
}

TEST_F(RulersTest, AKnobDragEchoesTheSelectionBounds)
{
    auto rectangle = filledRectangle(Rect(100, 100, 40, 20), Color::deviceRGB(0, 0, 1));
    addQuietly(rectangle);
    view->selectionController().selectGraphic(rectangle);
    // The press lands inside the selected rectangle, and the drag moves it.
    press(at(Point(120, 110)));
    move(at(Point(130, 110)));
    move(at(Point(150, 120)));
    ASSERT_TRUE(view->rulers().moveEchoRect().has_value());
    // Three lines for the rectangle, and the pointer's.
    EXPECT_EQ(h->rulerLines().size(), 4u);
    EXPECT_EQ(v->rulerLines().size(), 4u);
    release(at(Point(150, 120)));
    QApplication::processEvents();
    EXPECT_FALSE(view->rulers().moveEchoRect().has_value());
    // After release the rectangle's echo is gone and only the pointer's line stays.
    EXPECT_EQ(h->rulerLines().size(), 1u);
}

TEST_F(RulersTest, TheBorrowedRulerGivesTheGuidesNotTheEditorsMarkers)
{
    view->rulers().addMarkers({100, 200}, true);
    // The guides are saved before the ruler is lent, so they can be recovered once the editor's
    // markers replace them on the ruler.
    view->rulers().saveRulers();
    // The editor puts its tab stops on the ruler in place of the guides.
    QObject editor;
    h->setClientView(&editor);
    h->setMarkers({std::make_shared<TDRulerMarker>(36.0f, QStringLiteral("tab"))});
    EXPECT_EQ(view->rulers().hMarkers(), (std::vector<float>{100, 200}));

    // Guide edits while it is lent act on the kept guides.
    view->rulers().clearGuides();
    EXPECT_TRUE(view->rulers().hMarkers().empty());
    undo();
    EXPECT_EQ(view->rulers().hMarkers(), (std::vector<float>{100, 200}));

    view->rulers().cleanRulers();
    // Cleaning gives the ruler back to the rulers controller and puts the two guides back on it in
    // place of the tab stop.
    EXPECT_EQ(h->clientView(), &view->rulers());
    EXPECT_EQ(view->rulers().hMarkers(), (std::vector<float>{100, 200}));
    ASSERT_EQ(h->markers().size(), 2u);
    EXPECT_TRUE(h->markers().front()->isGuide());
}

TEST_F(RulersTest, TheRulersShowTheirGuidesAndTheCanvasTheirLines)
{
    // Code 1 is centimetres in the unit table. The setting goes back to inches once the window has
    // been grabbed.
    UserDefaults::standard().setInteger(QStringLiteral("measurementUnits"), 1);
    view->rulers().updateUnits();
    view->rulers().addMarkers({100, 300}, true);
    view->rulers().addMarkers({200}, false);
    addQuietly(filledRectangle(Rect(120, 150, 140, 90), Color::deviceRGB(0.2f, 0.4f, 0.9f)));
    QApplication::processEvents();
    const QImage shot = window->grab().toImage();
    // Set SCRIVANE_SCREENSHOT to a file name to look at the window.
    if (const QString path = qEnvironmentVariable("SCRIVANE_SCREENSHOT"); !path.isEmpty())
        shot.save(path);
    UserDefaults::standard().setInteger(QStringLiteral("measurementUnits"), 0);
    // The wedge of each guide on its ruler, in the guide colour.
    const QImage ruler = h->grab().toImage();
    const int x = int(std::floor(h->pixelForLocation(100)));
    // Samples a pixel 3 pixels inside the ruler's inner edge at each guide. The expected red
    // channel value of 200 is the guide wedge's colour.
    EXPECT_EQ(ruler.pixelColor(x, TDRulerView::ruleThickness - 3).red(), 200);
    const QImage vertical = v->grab().toImage();
    const int y = int(std::floor(v->pixelForLocation(200)));
    EXPECT_EQ(vertical.pixelColor(TDRulerView::ruleThickness - 3, y).red(), 200);
    // The point (300, 100) lies on the vertical line from the horizontal ruler's guide at 300. The
    // point (50, 200) lies on the horizontal line from the vertical guide at 200. Both fall
    // outside the rectangle.
    EXPECT_EQ(pixelAt(Point(300, 100)), QColor(255, 0, 255));
    EXPECT_EQ(pixelAt(Point(50, 200)), QColor(255, 0, 255));
}

TEST_F(RulersTest, GuideMarkersArePicturesOfTheResourcesWithTheirOrigins)
{
    struct Row {
        const char *name;
        bool horizontal;
        QSize size;
        QPointF origin;
    };
    for (const Row row : {Row{"marker", true, QSize(9, 9), QPointF(4, 0)},
                          Row{"markerv", false, QSize(8, 9), QPointF(8, 5)}}) {
        SCOPED_TRACE(row.name);
        const TDRulerView::MarkerImage &picture = TDRulerView::markerImage(row.horizontal);
        EXPECT_EQ(picture.image.size(), row.size);
        EXPECT_EQ(picture.origin, row.origin);
        // Each picture must match its resource file pixel for pixel, and its origin gives the
        // point within the picture that is placed on the guide.
        EXPECT_EQ(picture.image, QImage(QStringLiteral(":/canvas/%1.png").arg(QLatin1String(row.name))));
    }
}

TEST_F(RulersTest, ReadingTheDocumentAgainReplacesTheGuides)
{
    view->rulers().addMarkers({100}, true);
    // Replacing the guides drops the earlier guide at 100 and records no undo step.
    view->rulers().replaceGuides({10, 20}, {30});
    EXPECT_EQ(view->rulers().hMarkers(), (std::vector<float>{10, 20}));
    EXPECT_EQ(view->rulers().vMarkers(), std::vector<float>{30});
    EXPECT_FALSE(document->undoManager()->canUndo());
}

} // namespace
} // namespace scrivane::canvastest
