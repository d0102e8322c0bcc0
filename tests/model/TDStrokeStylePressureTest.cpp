/*
 * Tests the pressure curve held by a stroke style: how it is read whether or not pressure is on,
 * and how undo and redo restore its points and its on/off switch. It checks that the shared flat
 * default survives copies and quiet edits, and that recorded points are sorted and simplified. It
 * also covers when the dictionary writes the points and how an older array of plain pressure
 * values read by a graphic becomes curve points. Tests use either a free-standing TDStrokeStyle or
 * one attached to a graphic in a document, where undo registration can be seen.
 */
#include "model/TDStrokeStyle.h"

#include "StyleTestDoubles.h"
#include "model/TDBezierGraphic.h"
#include "platform/ArchivedPoint.h"

#include <gtest/gtest.h>

using namespace scrivane;
using namespace scrivane::styletest;

TEST(TDStrokeStylePressure, OffTheCurveIsReadButNotApplied)
{
    TDStrokeStyle stroke;
    // myPressureAt reads the curve whether or not pressure is on, and gives 1 before any points
    // are set.
    EXPECT_FLOAT_EQ(stroke.pressure().myPressureAt(0.5f), 1) << "no table yet";
    stroke.pressure().setPressureArray({Point(0, 0), Point(1, 2)});
    // With pressure off, pressureAt ignores the curve and gives 1, and the gradient reads 0.
    EXPECT_FLOAT_EQ(stroke.pressureAt(0.75f), 1);
    EXPECT_FLOAT_EQ(stroke.pressure().pressureGradientAt(0.5f), 0);
    // On the line from (0, 0) to (1, 2), the pressure at 0.75 is about 1.5.
    EXPECT_NEAR(stroke.pressure().myPressureAt(0.75f), 1.5f, 0.02f);
    stroke.pressure().setUsesPressure(true);
    EXPECT_NEAR(stroke.pressureAt(0.75f), 1.5f, 0.02f);
    // Once pressure is on, the gradient follows the curve's slope of 2 inside 0 to 1 and is 0
    // beyond it, as at 1.5.
    EXPECT_NEAR(stroke.pressure().pressureGradientAt(0.5f), 2, 0.05f);
    EXPECT_FLOAT_EQ(stroke.pressure().pressureGradientAt(1.5f), 0);
}

TEST(TDStrokeStylePressure, UndoGivesBackTheOldPoints)
{
    GraphicInDocument f;
    const std::vector<Point> first{Point(0, 0.5f), Point(1, 1.5f)};
    f.stroke().pressure().setPressureArray(first);
    f.stroke().pressure().setUsesPressure(true);
    // Clearing the stack leaves the next set as the only undoable action.
    f.document.undo().removeAllActions();
    std::vector<Point> edited = first;
    edited.emplace_back(0.5f, 2);
    f.stroke().pressure().setPressureArray(edited);
    edited[0].y = 0; // the caller's array is its own
    f.document.undo().undo();
    EXPECT_EQ(f.stroke().pressure().pressureArray(), first);
    // After undo, the table built from the points follows too: at x = 1 the restored curve gives
    // 1.5.
    EXPECT_NEAR(f.stroke().pressureAt(1), 1.5f, 1e-3) << "the table follows undo";
    f.document.undo().redo();
    EXPECT_EQ(f.stroke().pressure().pressureArray().size(), 3u);
    EXPECT_FLOAT_EQ(f.stroke().pressure().pressureArray()[0].y, 0.5f);
    // Turning pressure off registers an action of its own, and undoing it turns pressure back on.
    f.stroke().pressure().setUsesPressure(false);
    f.document.undo().undo();
    EXPECT_TRUE(f.stroke().pressure().usesPressure());
}

// The flat curve is shared until other points are set: each way in and out
// of it must leave the style with the points it was given.
TEST(TDStrokeStylePressure, TheFlatCurveSurvivesCopiesQuietEditsAndUndo)
{
    GraphicInDocument f;
    const std::vector<Point> flat = TDPressureCurve::defaultPoints();
    const std::vector<Point> steep{Point(0, 0.25f), Point(1, 2)};
    EXPECT_EQ(f.stroke().pressure().pressureArray(), flat) << "a new stroke";
    f.document.undo().removeAllActions();
    // Setting steep points registers an action, so undo and redo move between the flat curve and
    // the steep one.
    f.stroke().pressure().setPressureArray(steep);
    f.document.undo().undo();
    EXPECT_EQ(f.stroke().pressure().pressureArray(), flat) << "undo back to the flat curve";
    f.document.undo().redo();
    EXPECT_EQ(f.stroke().pressure().pressureArray(), steep) << "redo away from it";
    TDStrokeStyle fresh;
    // Copying from a fresh style must bring back the flat default points.
    f.stroke().copyStyleFrom(fresh);
    EXPECT_EQ(f.stroke().pressure().pressureArray(), flat) << "copied from a new stroke";
    // The quiet setter is expected to replace the flat points as well.
    f.stroke().pressure().setPressureArrayQuiet(steep);
    EXPECT_EQ(f.stroke().pressure().pressureArray(), steep) << "a quiet edit leaves the flat curve";
    fresh.copyStyleFrom(f.stroke());
    EXPECT_EQ(fresh.pressure().pressureArray(), steep) << "a copy takes points that are not flat";
}

TEST(TDStrokeStylePressure, RecordedCurvesAreSortedAndSimplified)
{
    TDStrokeStyle stroke;
    // Points arrive out of order and the middle one lies on the line between the others. The
    // result is sorted by x with that point dropped.
    stroke.pressure().setSimplifyPressureArray({Point(1, 1), Point(0.5f, 1), Point(0, 1)});
    EXPECT_EQ(stroke.pressure().pressureArray(), (std::vector<Point>{Point(0, 1), Point(1, 1)}));
}

TEST(TDStrokeStylePressure, TheDictionaryHoldsThePointsOfABrushWithPressure)
{
    struct Case {
        const char *name;
        TDStrokeStyleCode style;
        bool pressure;
        bool written;
    };
    // Only a brush stroke with pressure on is expected to write the Pressure key. A brush without
    // pressure and a line with it write nothing.
    const Case cases[] = {
        {"a brush with pressure", TDStrokeStyle::BrushStroke, true, true},
        {"a brush without pressure", TDStrokeStyle::BrushStroke, false, false},
        {"a line", TDStrokeStyle::Line, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TDStrokeStyle stroke;
        stroke.setStyle(c.style);
        stroke.pressure().setPressureArray({Point(0, 0.25f), Point(0.5f, 2), Point(1, 1)});
        stroke.pressure().setUsesPressure(c.pressure);
        const PropertyList stored = stroke.toYAML();
        ASSERT_EQ(stored.contains("Pressure"), c.written);
        if (!c.written)
            continue;
        // Reading the written dictionary back is expected to turn pressure on, restore the same
        // points and write the same dictionary again.
        auto read = TDStrokeStyle::objectWithYAML(stored);
        EXPECT_TRUE(read->pressure().usesPressure());
        EXPECT_EQ(read->pressure().pressureArray(), stroke.pressure().pressureArray());
        EXPECT_EQ(read->toYAML(), stored);
    }

    // No points at all: the flat curve.
    PropertyList empty{PropertyList::Dictionary()};
    empty.insert("StrokeStyle", 2);
    empty.insert("Pressure", PropertyList(PropertyList::Array()));
    // An empty Pressure array gives the default points, and a pressure of 1 anywhere.
    auto read = TDStrokeStyle::objectWithYAML(empty);
    EXPECT_EQ(read->pressure().pressureArray(), TDPressureCurve::defaultPoints());
    EXPECT_FLOAT_EQ(read->pressureAt(0.3f), 1);
}

TEST(TDStrokeStylePressure, LegacyPressureArraysBecomePoints)
{
    struct Case {
        const char *name;
        std::vector<PropertyList> values;
        std::vector<Point> points; // empty: pressure stays off
    };
    // The old values are spread evenly over 0 to 1, so three values land at 0, 0.5 and 1. A single
    // value becomes one point at 0. A value that is not a number leaves pressure off.
    const Case cases[] = {
        {"three values", {1.0, 2.0, 3.0}, {Point(0, 1), Point(0.5f, 2), Point(1, 3)}},
        {"one value holds throughout", {0.5}, {Point(0, 0.5f)}},
        {"the last value is no number", {1.0, QString("x")}, {}},
        {"no values", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PropertyList array{PropertyList::Array()};
        for (const PropertyList &v : c.values)
            array.append(v);
        PropertyList d{PropertyList::Dictionary()};
        d.insert("Pressure", array);
        // The old array sits in the graphic's own dictionary, and reading the graphic moves it
        // into its stroke style.
        const auto graphic = TDBezierGraphic::objectWithYAML(d);
        const TDStrokeStyle &stroke = *graphic->strokeStyle();
        EXPECT_EQ(stroke.pressure().usesPressure(), !c.points.empty());
        if (!c.points.empty()) {
            EXPECT_EQ(stroke.pressure().pressureArray(), c.points);
        }
        EXPECT_FALSE(graphic->toYAML().contains("Pressure")) << "the graphic no longer keeps it";
    }
}
