#include "canvas/TDCanvas.h"
#include "canvas/TDGraphicView.h"
#include "canvas/TDKnobGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace scrivane {

// The knob drags the trackers compute through the canvas: the knob's own
// place snaps, the bounds are those the drag started from.
TEST(CanvasKnobGeometry, ConstrainedScaleRotationAndMove)
{
    TDGraphicView view;
    view.canvas().setOriginalSelectedBounds(Rect(0, 0, 100, 50));
    TDKnobGeometry drag;
    struct Case {
        const char *name;
        Knob knob;
        Point to;
        bool shift;
        float m11, m22;
    };
    // Corner 8 of (0, 0, 100, 50): the pointer gives the factors directly.
    const Case scales[] = {
        {"corner, larger factor for both", Knob::BottomRight, Point(200, 60), true, 2, 2},
        {"corner, larger of negative and small", Knob::BottomRight, Point(-50, 15), true, 0.3f, 0.3f},
        {"middle rounds 1.3 up to 1.5", Knob::MiddleRight, Point(130, 25), true, 1.5f, 1},
        {"middle rounds 1.2 down to 1", Knob::MiddleRight, Point(120, 25), true, 1, 1},
        {"middle at -0.2 becomes almost 0", Knob::MiddleRight, Point(-20, 25), true, 0.0001f, 1},
        {"from no move a factor of 0 becomes almost 0", Knob::BottomMiddle, Point(50, 0), false, 1, 0.0001f},
    };
    for (const Case &c : scales) {
        SCOPED_TRACE(c.name);
        const Point start = c.knob == Knob::BottomRight   ? Point(100, 50)
                            : c.knob == Knob::MiddleRight ? Point(100, 25)
                                                          : Point(50, 50);
        const AffineTransform t =
            view.canvas().transformationForMovingKnob(drag, c.knob, start, c.to, c.shift, false);
        EXPECT_NEAR(t.m11, c.m11, 1e-5);
        EXPECT_NEAR(t.m22, c.m22, 1e-5);
    }

    struct Rotation {
        float degrees;
        float expected;
    };
    for (const Rotation r : {Rotation{22, 15}, Rotation{23, 30}, Rotation{-8, -15}}) {
        SCOPED_TRACE(r.degrees);
        // From the right of the centre (50, 25), turned by the angle (y down).
        const float a = r.degrees * 3.14159265f / 180;
        const Point to(50 + 40 * std::cos(a), 25 + 40 * std::sin(a));
        const AffineTransform t =
            view.canvas().transformationForMovingKnob(drag, Knob::Rotate, Point(90, 25), to, true, false);
        const float got = std::atan2(t.m12, t.m11) * 180 / 3.14159265f;
        EXPECT_NEAR(std::abs(got), std::abs(r.expected), 0.01);
        EXPECT_EQ(got > 0, r.expected > 0);
    }

    // A Shift move that starts vertical stays so until x wins by 20 points.
    const auto move = [&](Point to) {
        return view.canvas().transformationForMovingKnob(drag, Knob::Body, Point(10, 10), to, true, false);
    };
    const AffineTransform vertical = move(Point(12, 30));
    EXPECT_EQ(vertical.tX, 0);
    const AffineTransform still = move(Point(25, 20));
    EXPECT_EQ(still.tX, 0);
    const AffineTransform switched = move(Point(40, 20));
    EXPECT_EQ(switched.tY, 0);
    EXPECT_NEAR(switched.tX, 30, 1e-4);
}

} // namespace scrivane
