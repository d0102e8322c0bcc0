/*
 * Tests the rectangle shape: the clamping of roundness to 0 to 0.5 and its undo registration, the
 * rounded path built from quarter-circle corners, the shared square-corner path, and finite
 * results under quarter turns and flat transformations. It also covers handle points and hit
 * testing, and drags of the roundness and size handles with status text in the user's unit. Other
 * tests check the edge handles' pixels at two zooms, round trips through the dictionary and the
 * keyed archive, and the default names graphics take from the document's counter. The helpers
 * build rectangles from a transformation or from bounds, check that corner curves lie on circles,
 * and install an inch unit transformer for the lifetime of an object.
 */
#include "ShapeTestDoubles.h"

#include "model/TDBezierGraphic.h"
#include "model/TDFillStyle.h"
#include "model/TDHandleImages.h"
#include "model/TDModelArchiving.h"
#include "model/TDOval.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace scrivane;
using namespace scrivane::test;

namespace {

// The roundness goes through setRoundness, so it is clamped like any other set value.
std::shared_ptr<TDRectangle> rectangle(const AffineTransform &shape, float roundness = 0)
{
    auto r = std::make_shared<TDRectangle>();
    r->setTransformation(shape);
    r->setRoundness(roundness);
    return r;
}

// Maps the unit square onto `bounds`, so Rect(0, 0, 100, 40) gives a 100 x 40 rectangle at the
// origin.
std::shared_ptr<TDRectangle> rectangle(const Rect &bounds, float roundness = 0)
{
    return rectangle(TDGraphic::transformForBounds(bounds), roundness);
}

float distance(Point a, Point b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Every curve of the path (its end and its middle) lies on the circle about
// the nearer of the two centres: the path's corners are circular arcs.
void expectCurvesOnCircles(TDBezierPath &path, Point c1, Point c2, float radius)
{
    // Only CurveTo elements are checked; lines and moves are skipped. The count at the end makes
    // sure four corners were found.
    int curves = 0;
    for (int e = 0; e < path.elementCount(); ++e) {
        Point p[3];
        if (path.elementAtIndex(e, p) != PathElementType::CurveTo)
            continue;
        ++curves;
        // Both the curve's end point (p[2]) and its midpoint at parameter 0.5 are checked. The
        // 0.02 tolerance allows for the Bezier approximation of a circle.
        for (Point q : {p[2], path.pointAt(0.5f, e)}) {
            // Each point is measured against the nearer centre, so every corner is measured
            // against the circle of its own end.
            const Point c = distance(q, c1) < distance(q, c2) ? c1 : c2;
            EXPECT_NEAR(distance(q, c), radius, 0.02f) << "element " << e << " at " << q.x << ", " << q.y;
        }
    }
    EXPECT_EQ(curves, 4); // one quarter circle per corner
}

// A unit transformer that reports lengths in inches. The constructor sets it on the document's
// panels and the destructor clears it, so the document never keeps a pointer to a destroyed
// transformer.
struct UnitsInInches : TDUnitsTransformerInterface {
    explicit UnitsInInches(PlainDocument &document) : document(document)
    {
        document.panels.unitsTransformer = this;
    }
    ~UnitsInInches() override { document.panels.unitsTransformer = nullptr; }
    PlainDocument &document;
    // 72 points make an inch, so a radius of 10 points is shown as 10 / 72 = 0.138889.
    double transformedValue(double points) const override { return points / 72; }
    // Returns 0 for any string.
    double reverseTransformedValue(const QString &, int) const override { return 0; }
};

} // namespace

TEST(TDRectangle, RoundnessIsClampedAndRegistersOnlyChanges)
{
    ShapeScene scene;
    auto r = scene.add(rectangle(Rect(0, 0, 100, 40)));
    TDUndoManager &undo = scene.document.undo();

    // 0.7 is above the maximum and is stored as 0.5.
    r->setRoundness(0.7f);
    EXPECT_EQ(r->roundness(), 0.5f);
    r->setRoundness(0.5f); // unchanged: nothing registered
    // One undo goes back to 0, because the repeated 0.5 registered nothing.
    undo.undo();
    EXPECT_EQ(r->roundness(), 0.0f);
    EXPECT_FALSE(undo.canUndo());

    // -0.1 clamps to 0, which equals the current value, so nothing is registered.
    r->setRoundness(-0.1f);
    EXPECT_EQ(r->roundness(), 0.0f);
    EXPECT_FALSE(undo.canUndo());
    // NaN is also taken as 0, again without registering an action.
    r->setRoundness(std::nanf(""));
    EXPECT_EQ(r->roundness(), 0.0f);
    EXPECT_FALSE(undo.canUndo());
}

TEST(TDRectangle, FullyRoundedEndsAreSemicircles)
{
    struct Case {
        Rect bounds;
        Point c1, c2;
    };
    // Wide: the ends left and right; tall: top and bottom.
    for (const Case &c : {Case{Rect(0, 0, 100, 40), Point(20, 20), Point(80, 20)},
                          Case{Rect(0, 0, 40, 100), Point(20, 20), Point(20, 80)}}) {
        // At roundness 0.5 the corner radius is half the shorter side: 20 for both 100 x 40 and 40
        // x 100, with the centres 20 in from each end.
        auto r = rectangle(c.bounds, 0.5f);
        const auto path = r->cachedBezierPath();
        ASSERT_TRUE(path);
        expectCurvesOnCircles(*path, c.c1, c.c2, 20);
        // Rounding changes the outline but not the bounds.
        EXPECT_NEAR(r->bounds().width(), c.bounds.width(), 1e-3);
        EXPECT_NEAR(r->bounds().height(), c.bounds.height(), 1e-3);
    }
}

TEST(TDRectangle, SquareCornersShareOneUnitSquare)
{
    auto a = rectangle(Rect(0, 0, 10, 10));
    auto b = rectangle(Rect(5, 5, 30, 10));
    // With square corners the path depends on nothing but the unit square, so rectangles of any
    // size are expected to share the same five-element path.
    EXPECT_EQ(a->bezierPath(), b->bezierPath());
    EXPECT_EQ(a->bezierPath()->elementCount(), 5);
    // Any nonzero roundness, even 0.01, gives the rectangle its own path with curves.
    b->setRoundness(0.01f);
    EXPECT_NE(a->bezierPath(), b->bezierPath());
    EXPECT_GT(b->bezierPath()->elementCount(), 5);
}

// Quarter turns have no diagonal to take the aspect from (m11 = m22 = 0),
// and flat rectangles divide by a zero height.
TEST(TDRectangle, QuarterTurnsAndFlatRectanglesGetFiniteCorners)
{
    AffineTransform turned = TDGraphic::transformForBounds(Rect(0, 0, 100, 40));
    // Rotating by 90 degrees after the 100 x 40 mapping leaves m11 and m22 at 0, as the asserts
    // confirm.
    turned.append(AffineTransform::makeRotationByDegrees(90));
    ASSERT_EQ(turned.m11, 0.0f);
    ASSERT_EQ(turned.m22, 0.0f);
    auto r = rectangle(turned, 0.5f);
    ASSERT_TRUE(isFinitePath(*r->cachedBezierPath()));
    // The quarter turn maps (x, y) to (-y, x): the ends now lie at the top
    // and the bottom, still semicircles of radius 20.
    expectCurvesOnCircles(*r->cachedBezierPath(), Point(-20, 20), Point(-20, 80), 20);
    // All five handle points must stay finite.
    for (int n : {1, 2, -1, -2, -3}) {
        EXPECT_TRUE(std::isfinite(r->node(n).x) && std::isfinite(r->node(n).y)) << n;
    }

    // A rectangle of zero height with roundness 0.3 is expected to fall back to the square-corner
    // path rather than divide by its height.
    auto flat = rectangle(Rect(0, 10, 100, 0), 0.3f);
    EXPECT_EQ(flat->bezierPath(), rectangle(Rect(0, 0, 1, 1))->bezierPath()); // square corners
    EXPECT_TRUE(isFinitePath(*flat->cachedBezierPath()));
    for (int n : {1, 2, -1, -2, -3})
        EXPECT_TRUE(std::isfinite(flat->node(n).x) && std::isfinite(flat->node(n).y)) << n;
    // A transformation with an all-zero linear part gives a corner aspect of 0.
    EXPECT_EQ(TDRectangle::cornerAspect(AffineTransform(0, 0, 0, 0, 5, 5)), 0.0f);
}

TEST(TDRectangle, HandlePointsFollowTheShape)
{
    // With roundness 0.25 and shorter side 40, the radius is 10. Nodes 1 and 2 are where the
    // corner arc meets the left and top edges, 10 from the corner at (10, 20). Handle -1 is the
    // arc's centre at (20, 30), and -2 and -3 are the top and left midpoints. Node 7 names nothing
    // and gives the origin.
    auto r = rectangle(Rect(10, 20, 100, 40), 0.25f);
    // Radius 10 (a quarter of the shorter side) at the origin corner.
    const std::pair<int, Point> expected[] = {
        {1, Point(10, 30)},  {2, Point(20, 20)},  {-1, Point(20, 30)},
        {-2, Point(60, 20)}, {-3, Point(10, 40)}, {7, Point()},
    };
    for (const auto &[n, p] : expected) {
        EXPECT_NEAR(r->node(n).x, p.x, 1e-4) << n;
        EXPECT_NEAR(r->node(n).y, p.y, 1e-4) << n;
    }
    // For a tall rectangle the radius still comes from the shorter side, 40, so handle -1 sits 10
    // in from both edges.
    auto tall = rectangle(Rect(0, 0, 40, 100), 0.25f);
    EXPECT_NEAR(tall->node(-1).x, 10, 1e-4);
    EXPECT_NEAR(tall->node(-1).y, 10, 1e-4);

    DrawingCanvas canvas;
    // Hits are found within a margin: (21, 31) is one point off handle -1, and (64, 16) is four
    // points off -2 on each axis.
    EXPECT_EQ(r->nodeUnderPoint(Point(21, 31), &canvas), -1);
    EXPECT_EQ(r->nodeUnderPoint(Point(64, 16), &canvas), -2);
    EXPECT_EQ(r->nodeUnderPoint(Point(10, 40), &canvas), -3);
    // A point inside the shape but on no handle gives TDNotFound, and so does any query without a
    // canvas.
    EXPECT_EQ(r->nodeUnderPoint(Point(80, 50), &canvas), TDNotFound);
    EXPECT_EQ(r->nodeUnderPoint(Point(20, 30), nullptr), TDNotFound);
    canvas.zoomFactor = 4; // a handle 2.5 document points across
    EXPECT_EQ(r->nodeUnderPoint(Point(64, 16), &canvas), TDNotFound);
}

TEST(TDRectangle, SizeHandlesScaleAboutTheCentreAndSayHowMuch)
{
    // The height handle is -2 and the width handle is -3, shifted by one from the oval's because
    // -1 is the roundness handle.
    struct Case {
        int handle;
        AffineTransform drag;
        QString status;
        Rect bounds;
    };
    // A 100 x 40 rectangle at the origin; its height handle sits at (50, 0),
    // its width handle at (0, 20).
    const Case cases[] = {
        {-2, AffineTransform::makeTranslation(0, 20), QStringLiteral("Height: 0.00%"), Rect(0, 20, 100, 0)},
        {-2, AffineTransform::makeTranslation(0, -20), QStringLiteral("Height: 200.00%"),
         Rect(0, -20, 100, 80)},
        // Past the centre line to the opposite edge: mirrored.
        {-2, AffineTransform::makeTranslation(0, 40), QStringLiteral("Height: -100.00%"),
         Rect(0, 0, 100, 40)},
        {-3, AffineTransform::makeTranslation(25, 0), QStringLiteral("Width: 50.00%"), Rect(25, 0, 50, 40)},
    };
    // The expected results mirror the oval's: 0% at the centre line, 200% about y = 20, -100%
    // mirrored onto the same bounds, and 50% width about x = 50.
    for (const Case &c : cases) {
        ShapeScene scene;
        auto r = scene.add(rectangle(Rect(0, 0, 100, 40)));
        r->startManipulation();
        r->transformControl(c.handle, c.drag, 0);
        ASSERT_FALSE(scene.document.statusTexts.empty());
        EXPECT_EQ(scene.document.statusTexts.back(), c.status);
        EXPECT_NEAR(r->bounds().minX(), c.bounds.minX(), 1e-3) << c.status.toStdString();
        EXPECT_NEAR(r->bounds().minY(), c.bounds.minY(), 1e-3) << c.status.toStdString();
        EXPECT_NEAR(r->bounds().width(), c.bounds.width(), 1e-3) << c.status.toStdString();
        EXPECT_NEAR(r->bounds().height(), c.bounds.height(), 1e-3) << c.status.toStdString();
        r->stopManipulation();
    }
    // The mirrored one really is upside down.
    auto r = rectangle(Rect(0, 0, 100, 40));
    r->startManipulation();
    r->transformControl(-2, AffineTransform::makeTranslation(0, 40), 0);
    // The mirrored rectangle keeps its bounds, but its transformation's m22 flips from 40 to -40.
    EXPECT_NEAR(r->transformation().m22, -40, 1e-4);
}

TEST(TDRectangle, RoundnessHandleShowsTheRadiusInTheUsersUnit)
{
    struct Case {
        Rect bounds;
        AffineTransform drag;
        // The expected radius is the roundness times the shorter side. A drag of 10 gives 10 / 40
        // = 0.25 for both orientations. A drag of 30 passes the limit of 20 and clamps to 0.5. An
        // upward drag clamps to 0.
        float roundness;
        QString points;
        QString inches;
    };
    // The roundness handle starts at the origin corner.
    const Case cases[] = {
        {Rect(0, 0, 100, 40), AffineTransform::makeTranslation(0, 10), 0.25f, QStringLiteral("10"),
         QStringLiteral("0.138889")},
        {Rect(0, 0, 40, 100), AffineTransform::makeTranslation(0, 10), 0.25f, QStringLiteral("10"),
         QStringLiteral("0.138889")},
        // Beyond the middle: fully rounded.
        {Rect(0, 0, 100, 40), AffineTransform::makeTranslation(0, 30), 0.5f, QStringLiteral("20"),
         QStringLiteral("0.277778")},
        {Rect(0, 0, 100, 40), AffineTransform::makeTranslation(0, -30), 0.0f, QStringLiteral("0"),
         QStringLiteral("0")},
    };
    for (const Case &c : cases) {
        // Each case runs twice, with the status expected in points and then in inches.
        for (bool inches : {false, true}) {
            ShapeScene scene;
            // Declared after the scene, so the transformer is destroyed first and clears the
            // document's pointer while the document is still alive.
            std::optional<UnitsInInches> units;
            if (inches)
                units.emplace(scene.document);
            auto r = scene.add(rectangle(c.bounds));
            r->startManipulation();
            r->transformControl(-1, c.drag, 0);
            EXPECT_FLOAT_EQ(r->roundness(), c.roundness);
            ASSERT_FALSE(scene.document.statusTexts.empty());
            // The status ends with the radius passed through the unit transformer when there is
            // one. Values such as 10 and 0 print without decimals.
            EXPECT_EQ(scene.document.statusTexts.back(),
                      QStringLiteral("Corner roundness: ") + (inches ? c.inches : c.points));
            r->stopManipulation();
        }
    }
}

TEST(TDRectangle, UndoAfterAHandleDragRestoresRoundnessAndShapeInOneStep)
{
    ShapeScene scene;
    auto r = scene.add(rectangle(Rect(0, 0, 100, 40), 0.1f));
    TDUndoManager &undo = scene.document.undo();
    const AffineTransform before = r->transformation();

    // The group spans a height drag and two roundness drags, and only their stop registers. The
    // roundness ends at 0.5 and the transformation differs from the start.
    undo.beginUndoGrouping();
    r->startManipulation();
    r->transformControl(-2, AffineTransform::makeTranslation(0, -20), 0);
    r->transformControl(-1, AffineTransform::makeTranslation(0, 30), 0);
    r->transformControl(-1, AffineTransform::makeTranslation(0, 35), 0);
    r->stopManipulation();
    undo.endUndoGrouping();
    EXPECT_EQ(r->roundness(), 0.5f);
    const AffineTransform after = r->transformation();
    EXPECT_NE(after, before);

    // One undo is expected to restore both the roundness and the transformation, leaving nothing
    // further to undo.
    undo.undo();
    EXPECT_FLOAT_EQ(r->roundness(), 0.1f);
    EXPECT_EQ(r->transformation(), before);
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    EXPECT_EQ(r->roundness(), 0.5f);
    EXPECT_EQ(r->transformation(), after);
}

// A handle drag maps the pointer back into the unit square: through a
// singular shape transformation it is skipped rather than making infinities.
TEST(TDRectangle, DragsThroughASingularTransformationAreSkipped)
{
    ShapeScene scene;
    auto r = scene.add(rectangle(Rect(0, 0, 100, 40), 0.2f));
    r->startManipulation();
    // Dragging the height handle to the centre line leaves a height of 0, so the transformation
    // cannot be inverted.
    r->transformControl(-2, AffineTransform::makeTranslation(0, 20), 0); // height 0
    ASSERT_EQ(r->transformation().m22, 0.0f);
    // The roundness drag cannot be mapped back into the unit square, so the roundness stays at
    // 0.2.
    r->transformControl(-1, AffineTransform::makeTranslation(0, 5), 0);
    EXPECT_EQ(r->roundness(), 0.2f);
    r->stopManipulation();
    EXPECT_TRUE(isFinitePath(*r->cachedBezierPath()));

    // The flat rectangle as the start of the next drag.
    const AffineTransform flat = r->transformation();
    // Starting a new drag from the flat shape, both size handles are expected to leave the
    // transformation as it was.
    r->startManipulation();
    r->transformControl(-2, AffineTransform::makeTranslation(0, 10), 0);
    r->transformControl(-3, AffineTransform::makeTranslation(10, 0), 0);
    EXPECT_EQ(r->transformation(), flat);
    r->stopManipulation();
    EXPECT_TRUE(isFinitePath(*r->cachedBezierPath()));
}

TEST(TDRectangle, DrawsItsHandlesThroughTheCanvas)
{
    ShapeScene scene;
    auto r = scene.add(rectangle(Rect(10, 20, 100, 40), 0.25f));
    // Draws into a 130 x 80 canvas. A rectangle is expected to draw three handles: height, width
    // and roundness, in that order.
    scene.canvas.drawEditing(*r, 130, 80);
    ASSERT_EQ(scene.canvas.handles.size(), 3u);
    EXPECT_EQ(scene.canvas.handles[0], std::make_pair(Point(60, 20), HandleType::Edge));
    EXPECT_EQ(scene.canvas.handles[1], std::make_pair(Point(10, 40), HandleType::Edge));
    EXPECT_EQ(scene.canvas.handles[2].second, HandleType::CurveControl);
}

// The edge handles are drawn at the same screen size whatever the zoom,
// their pixels those of the image, centred on the handle point.
TEST(TDRectangle, HandlePixelsAtTwoZooms)
{
    // The edge handle image is 9 x 9 pixels at every zoom.
    const QImage edge = TDHandleImages::imageNamed(QStringLiteral("handle_edge"));
    ASSERT_EQ(edge.size(), QSize(9, 9));
    for (float zoom : {1.0f, 2.0f}) {
        ShapeScene scene;
        scene.canvas.zoomFactor = zoom;
        auto r = scene.add(rectangle(Rect(10, 20, 30, 20), 0.25f));
        // The canvas grows with the zoom so the handles stay inside it.
        const QImage image = scene.canvas.drawEditing(*r, int(60 * zoom), int(60 * zoom));
        // The height handle at (25, 20): its device centre is (25, 20) times
        // the zoom, its image's corner 4.5 pixels up and left of that.
        const int x0 = int(std::floor(25 * zoom - 4.5f + 0.5f));
        // floor(v + 0.5) rounds to the nearest pixel. At zoom 1 this gives 25 - 4.5 + 0.5 = 21,
        // and at zoom 2 it gives 50 - 4.5 + 0.5 = 46.
        const int y0 = int(std::floor(20 * zoom - 4.5f + 0.5f));
        // Every pixel of the 9 x 9 block must equal the image's pixel.
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(image.pixel(x0 + x, y0 + y), edge.pixel(x, y))
                    << "zoom " << zoom << " pixel " << x << ", " << y;
        // Above and beside it the canvas stays empty: the handle is 9 pixels
        // at both zooms.
        EXPECT_EQ(pixelAt(image, x0 - 1, y0).a, 0) << zoom;
        EXPECT_EQ(pixelAt(image, x0 + 9, y0).a, 0) << zoom;
        EXPECT_EQ(pixelAt(image, x0 + 4, y0 - 1).a, 0) << zoom;
        // The width handle at (10, 30).
        const int wx = int(std::floor(10 * zoom - 4.5f + 0.5f));
        // At zoom 1 the width handle's corner is (6, 26). Its centre pixel and corner pixel are
        // checked against the image.
        const int wy = int(std::floor(30 * zoom - 4.5f + 0.5f));
        EXPECT_EQ(image.pixel(wx + 4, wy + 4), edge.pixel(4, 4)) << zoom;
        EXPECT_EQ(image.pixel(wx, wy), edge.pixel(0, 0)) << zoom;
    }
}

TEST(TDRectangle, DictionaryAndArchiveKeepTheRoundness)
{
    TDModelArchiving::registerClasses();
    auto a = rectangle(Rect(1, 2, 30, 40), 0.3f);
    a->setName(QStringLiteral("A"));
    a->fillStyle()->setStyle(TDFillColor);
    a->fillStyle()->setColor(Color::red());
    auto b = rectangle(Rect(10, 20, 30, 40));
    b->setName(QStringLiteral("B"));
    b->strokeStyle()->setStrokeWidth(4);

    const PropertyList d = a->toYAML();
    EXPECT_FLOAT_EQ(d.value(QStringLiteral("Roundness")).toFloat(), 0.3f);
    // An untouched rectangle still writes a Roundness of 0.
    EXPECT_EQ(b->toYAML().value(QStringLiteral("Roundness")).toFloat(), 0.0f); // always written
    EXPECT_EQ(TDRectangle::objectWithYAML(d)->toYAML(), d);

    QString error;
    // Both rectangles are archived together as an array in binary format. An archiving failure
    // message lands in `error` for the assert.
    const auto data =
        KeyedArchiver::archivedData(PropertyList(PropertyList::Array{PropertyList(a), PropertyList(b)}),
                                    PropertyList::Format::Binary, &error);
    ASSERT_TRUE(data) << error.toStdString();
    const auto root = KeyedUnarchiver::unarchive(*data);
    ASSERT_TRUE(root) << root.message().toStdString();
    // Each element of the unarchived array is cast back to TDRectangle on its own.
    const auto a2 = root->at(0).objectAs<TDRectangle>();
    const auto b2 = root->at(1).objectAs<TDRectangle>();
    ASSERT_TRUE(a2 && b2);
    EXPECT_EQ(a2->toYAML(), a->toYAML());
    EXPECT_EQ(b2->toYAML(), b->toYAML());
    EXPECT_EQ(a2->name(), QStringLiteral("A"));
    EXPECT_FLOAT_EQ(a2->roundness(), 0.3f);
    EXPECT_EQ(a2->transformation(), a->transformation());
}

namespace {
// A rectangle as another writer may have stored it.
class StoredRectangle : public Archivable {
public:
    explicit StoredRectangle(PropertyList dictionary) : m_dictionary(std::move(dictionary)) {}
    QString archiveClassName() const override { return QStringLiteral("TDRectangle"); }
    // The whole stored dictionary is encoded as one object.
    void encode(KeyedArchiver &archiver) const override { archiver.encodeObject(m_dictionary); }

private:
    PropertyList m_dictionary;
};
} // namespace

TEST(TDRectangle, ARoundnessFromAnArchiveIsKeptUntilItIsNextSet)
{
    TDModelArchiving::registerClasses();
    PropertyList d = rectangle(Rect(0, 0, 50, 50))->toYAML();
    // 0.8 lies above the 0.5 that setRoundness allows.
    d.insert(QStringLiteral("Roundness"), 0.8);
    const auto data = KeyedArchiver::archivedData(PropertyList(std::make_shared<StoredRectangle>(d)));
    ASSERT_TRUE(data);
    const auto root = KeyedUnarchiver::unarchive(*data);
    ASSERT_TRUE(root);
    const auto r = root->objectAs<TDRectangle>();
    ASSERT_TRUE(r);
    // The archived 0.8 is kept as it is and written back out unchanged, and the path built from it
    // is still expected to be finite.
    EXPECT_FLOAT_EQ(r->roundness(), 0.8f);
    EXPECT_FLOAT_EQ(r->toYAML().value(QStringLiteral("Roundness")).toFloat(), 0.8f);
    EXPECT_TRUE(isFinitePath(*r->cachedBezierPath()));
    // Setting the same 0.8 goes through the clamp and leaves 0.5.
    r->setRoundness(0.8f);
    EXPECT_EQ(r->roundness(), 0.5f);

    // Through the dictionary the value is set, hence clamped; a value of the
    // wrong kind is skipped.
    EXPECT_EQ(TDRectangle::objectWithYAML(d)->roundness(), 0.5f);
    d.insert(QStringLiteral("Roundness"), QStringLiteral("round"));
    // A string where a number is expected leaves the roundness at its default of 0.
    EXPECT_EQ(TDRectangle::objectWithYAML(d)->roundness(), 0.0f);
}

TEST(TDRectangle, ShapesTakeTheirKindsNames)
{
    RecordingDocument document;
    // Starting from 7, each graphic that joins the document takes the next number. The prefix
    // depends on its kind, and a rectangle with a text fill is named Text.
    document.setGraphicCounter(7);
    auto r = std::make_shared<TDRectangle>();
    r->setDocument(&document);
    EXPECT_EQ(r->name(), QStringLiteral("Rect 7"));
    auto text = std::make_shared<TDRectangle>();
    text->fillStyle()->setStyle(TDFillText);
    text->setDocument(&document);
    EXPECT_EQ(text->name(), QStringLiteral("Text 8"));
    auto oval = std::make_shared<TDOval>();
    oval->setDocument(&document);
    EXPECT_EQ(oval->name(), QStringLiteral("Oval 9"));
    auto path = std::make_shared<TDBezierGraphic>();
    path->setDocument(&document);
    EXPECT_EQ(path->name(), QStringLiteral("Graphic 10"));
}
