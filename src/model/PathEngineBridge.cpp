/*
 * Converts between the program's Bézier paths and the engine's command paths, and gives engine
 * values or a message for the path's winding rule, join, cap and an engine failure. Toward the
 * engine, control points become Hermite tangents three times the control arms. Back from it,
 * tangents shrink by a third, and elliptic arcs and quadratic chains become cubics. Both
 * directions track the current point and the subpath start, so an element after a close starts
 * where its subpath began.
 */
#include "model/PathEngineBridge.h"

#include "geometry/CommandPath.h"
#include "geometry/EngineCodes.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace scrivane {

namespace {

// The engine writes a cubic's control points as a third of its tangents,
// in single precision.
constexpr float kThird = 0.33333334f;

Point toPoint(EnginePoint p)
{
    return Point(p.x, p.y);
}

// Cubics along an elliptic arc of the engine from `from`, at most a
// quarter turn each.  Radii too small to join the two points grow until
// they do; a radius of zero, or a value that is not finite, makes a line.
void appendArc(TDBezierPath &path, EnginePoint from, const ArcSpec &source)
{
    const EnginePoint to = source.end;
    // A zero-length arc adds nothing, not even a line, since the current point already is the end.
    if (from.x == to.x && from.y == to.y)
        return;
    ArcSpec arc = source;
    arc.radiusX = std::fabs(arc.radiusX);
    arc.radiusY = std::fabs(arc.radiusY);
    const double c = std::cos(double(arc.angle)), s = std::sin(double(arc.angle));
    // The negated comparisons also catch NaN, so a zero, NaN or infinite radius, or a non-finite
    // rotation, gives a straight line.
    if (!(arc.radiusX > 0.0f) || !(arc.radiusY > 0.0f) || !std::isfinite(arc.radiusX) || !std::isfinite(arc.radiusY)
        || !std::isfinite(c) || !std::isfinite(s)) {
        path.lineTo(toPoint(to));
        return;
    }
    const double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
    // u and v are the chord rotated into the ellipse's axes and divided by each radius, which
    // turns the ellipse into a unit circle; q is the chord's squared length there.
    const double u = (dx * c + dy * s) / arc.radiusX, v = (dy * c - dx * s) / arc.radiusY;
    const double q = u * u + v * v;
    // A unit circle's longest chord is 2, so q above 4 means the radii cannot reach. Both radii
    // grow by sqrt(q)/2 plus a tiny margin against float rounding. Example: radii 1 and 1 with a
    // chord of 4 along x give q = 16 and grow ≈ 2.
    if (q > 4.0) {
        const double grow = std::sqrt(q / 4.0) * (1.0 + 1e-6);
        arc.radiusX = float(arc.radiusX * grow);
        arc.radiusY = float(arc.radiusY * grow);
    }
    EnginePoint centre;
    float a0 = 0, a1 = 0;
    if (!arcCentreAndAngles(from, arc, true, centre, a0, a1)) {
        path.lineTo(toPoint(to));
        return;
    }
    constexpr double twoPi = 2 * std::numbers::pi;
    double start = a0, end = a1;
    // Shifting one angle by a full turn makes the sweep negative for clockwise arcs and positive
    // otherwise. Example: counter-clockwise from 3 to 1 rad gives start ≈ −3.28 and sweep ≈ 4.28.
    if (arc.clockwise && end > start)
        start += twoPi;
    else if (!arc.clockwise && start > end)
        start -= twoPi;
    const double sweep = end - start;
    if (!(std::fabs(sweep) > 1e-9)) {
        path.lineTo(toPoint(to));
        return;
    }
    // One piece per started quarter turn, kept between 1 and 8; the epsilon stops an exact quarter
    // turn from rounding up to two. Example: a sweep of 4.28 rad is about 2.73 quarter turns, so 3
    // pieces.
    const int pieces = std::clamp(int(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)), 1, 8);
    const double step = sweep / pieces;
    // k is the usual cubic handle factor for a circular arc of angle step; it takes the step's
    // sign, like the sweep.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    const double rx = arc.radiusX, ry = arc.radiusY;
    auto at = [&](double a) {
        return Point(float(centre.x + rx * std::cos(a) * c - ry * std::sin(a) * s),
                     float(centre.y + rx * std::cos(a) * s + ry * std::sin(a) * c));
    };
    auto slope = [&](double a) {
        return std::pair<double, double>{-rx * std::sin(a) * c - ry * std::cos(a) * s,
                                         -rx * std::sin(a) * s + ry * std::cos(a) * c};
    };
    Point p0(from.x, from.y);
    for (int i = 0; i < pieces; ++i) {
        const double t0 = start + step * i, t1 = (i + 1 == pieces) ? end : t0 + step;
        // The last piece ends on the command's own end point rather than a computed one, so
        // rounding leaves no gap.
        const Point p1 = i + 1 == pieces ? Point(to.x, to.y) : at(t1);
        const auto d0 = slope(t0), d1 = slope(t1);
        path.curveTo(p1, Point(float(p0.x + k * d0.first), float(p0.y + k * d0.second)),
                     Point(float(p1.x - k * d1.first), float(p1.y - k * d1.second)));
        p0 = p1;
    }
}

} // namespace

void appendBezierPathToCommandPath(const PathBase &path, CommandPath &commands)
{
    Point previous, subpathStart;
    Point points[3];
    for (int i = 0; i < path.elementCount(); ++i) {
        // For a curve, points holds the two control points and then the end point.
        switch (path.elementAtIndex(i, points)) {
        case PathElementType::MoveTo:
            commands.moveTo(points[0].x, points[0].y);
            previous = subpathStart = points[0];
            break;
        case PathElementType::LineTo:
            commands.lineTo(points[0].x, points[0].y);
            previous = points[0];
            break;
        case PathElementType::CurveTo:
            // The start tangent runs from the current point to the first control, and the end
            // tangent from the second control to the end, each tripled. Example: from (0,0) with
            // first control (1,0), the start tangent is (3,0).
            commands.cubicTo(points[2].x, points[2].y, 3 * (points[0].x - previous.x), 3 * (points[0].y - previous.y),
                             3 * (points[2].x - points[1].x), 3 * (points[2].y - points[1].y));
            previous = points[2];
            break;
        case PathElementType::ClosePath:
            commands.close();
            // What follows a close starts where the closed subpath began.
            previous = subpathStart;
            break;
        }
    }
}

CommandPath commandPathFromBezierPath(const PathBase &path)
{
    CommandPath commands;
    appendBezierPathToCommandPath(path, commands);
    return commands;
}

TDBezierPath bezierPathFromCommandPath(const CommandPath &commands)
{
    TDBezierPath path = TDBezierPath::bezierPath();
    EnginePoint current, subpathStart;
    const int n = commands.commandCount();
    for (int i = 0; i < n; ++i) {
        const PathCommand &c = commands.command(i);
        switch (c.type()) {
        case kPathMoveTo:
            path.moveTo(toPoint(c.point()));
            current = subpathStart = c.point();
            break;
        case kPathLineTo:
            path.lineTo(toPoint(c.point()));
            current = c.point();
            break;
        case kPathCubicTo:
            // Undoes the tripling above: a third of each tangent, measured from the current point
            // and back from the end. Example: current (0,0) and start tangent (3,0) give the
            // control (1,0).
            path.curveTo(toPoint(c.point()),
                         Point(current.x + c.startTangentX * kThird, current.y + c.startTangentY * kThird),
                         Point(c.x - c.endTangentX * kThird, c.y - c.endTangentY * kThird));
            current = c.point();
            break;
        case kPathArcTo:
            appendArc(path, current, c.arc());
            current = c.point();
            break;
        case kPathBezierTo: {
            // A chain of quadratic pieces through the midpoints of its
            // control points; each piece is exactly a cubic.
            int count = std::max(0, c.count);
            // Shrinks count until the command that many places ahead exists and is an intermediate
            // point; a negative count starts at zero.
            while (count > 0 && (i + count >= n || commands.command(i + count).type() != kPathIntermediatePoint))
                --count;
            EnginePoint spanStart = current;
            for (int k = 0; k < count; ++k) {
                const EnginePoint control = commands.command(i + 1 + k).point();
                const EnginePoint next = commands.command(std::min(i + 2 + k, n - 1)).point();
                // Each quadratic piece ends halfway between its control and the next one, and the
                // last at the command's point. Example: from (0,0) with controls (0,2) and (4,2),
                // the first piece ends at (2,2).
                const EnginePoint spanEnd =
                    k + 1 < count ? EnginePoint{(control.x + next.x) / 2, (control.y + next.y) / 2} : c.point();
                // A quadratic with control Q from P0 to P1 equals the cubic with controls P0 +
                // 2/3(Q − P0) and P1 + 2/3(Q − P1).
                path.curveTo(toPoint(spanEnd),
                             Point(spanStart.x + 2.0f / 3 * (control.x - spanStart.x),
                                   spanStart.y + 2.0f / 3 * (control.y - spanStart.y)),
                             Point(spanEnd.x + 2.0f / 3 * (control.x - spanEnd.x),
                                   spanEnd.y + 2.0f / 3 * (control.y - spanEnd.y)));
                spanStart = spanEnd;
            }
            if (count == 0)
                path.lineTo(toPoint(c.point()));
            current = c.point();
            // Skips the intermediate points just used, so the loop does not visit them as commands
            // of their own.
            i += count;
            break;
        }
        case kPathClose:
            path.close();
            current = subpathStart;
            break;
        default: break;
        }
    }
    return path;
}

engine::FillRule engineFillRule(WindingRule rule)
{
    return rule == WindingRule::NonZero ? engine::FillRule::NonZero : engine::FillRule::EvenOdd;
}

engine::Join engineJoin(LineJoinStyle join)
{
    switch (join) {
    case LineJoinStyle::Round: return engine::Join::Round;
    case LineJoinStyle::Bevel: return engine::Join::Bevel;
    default: return engine::Join::Miter;
    }
}

engine::Cap engineCap(LineCapStyle cap)
{
    switch (cap) {
    case LineCapStyle::Round: return engine::Cap::Round;
    case LineCapStyle::Square: return engine::Cap::Square;
    default: return engine::Cap::Butt;
    }
}

QString engineFailureMessage(engine::Status code)
{
    switch (code) {
    case engine::Status::TooComplex:
        return QCoreApplication::translate("PathEngine", "The shapes cross themselves too often to be combined.");
    case engine::Status::NotEulerian:
        return QCoreApplication::translate("PathEngine", "The shapes could not be combined into a closed outline.");
    default:
        return QCoreApplication::translate("PathEngine",
                                           "A shape lies too far out or has coordinates that are not numbers.");
    }
}

} // namespace scrivane
