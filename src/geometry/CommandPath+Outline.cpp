#include "geometry/CommandPath.h"

#include "geometry/EngineCodes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace scrivane {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr int kOffsetDepth = 8;
// Round joins and caps take a radius a little over the offset, so that the
// chord of a half turn never exceeds the arc's diameter.
constexpr float kRoundRadius = 1.0001f;

EnginePoint add(EnginePoint a, EnginePoint b)
{
    return {a.x + b.x, a.y + b.y};
}

EnginePoint sub(EnginePoint a, EnginePoint b)
{
    return {a.x - b.x, a.y - b.y};
}

EnginePoint scale(EnginePoint a, float k)
{
    return {a.x * k, a.y * k};
}

// The offset side of a unit direction.
EnginePoint normalOf(EnginePoint d)
{
    return {-d.y, d.x};
}

float dot(EnginePoint a, EnginePoint b)
{
    return a.x * b.x + a.y * b.y;
}

bool near(EnginePoint a, EnginePoint b, float within)
{
    return std::fabs(a.x - b.x) < within && std::fabs(a.y - b.y) < within;
}

// The length of (x, y), bit for bit what std::hypot gives for floats (a
// double square root of the squares, which cannot overflow from floats),
// without the library call: the offsets and the folding test take it for
// every piece of every curve.
float lengthOf(float x, float y)
{
    const float l = float(std::sqrt(double(x) * x + double(y) * y));
    return std::isfinite(l) ? l : std::hypot(x, y);
}

// Whether a is farther than `distance` from b, as hypot measures it: the
// squares decide unless they lie too near the bound to tell.
bool fartherThan(EnginePoint a, EnginePoint b, float distance)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    const double squared = double(dx) * dx + double(dy) * dy, bound = double(distance) * distance;
    if (squared < bound * (1 - 1e-6))
        return false;
    if (squared > bound * (1 + 1e-6))
        return true;
    return std::hypot(dx, dy) > distance;
}

// One curved piece of a source command, handed to an offset function.
struct OffsetPiece {
    int command = -1;
    // The piece runs against its source command: its parameters count down.
    bool reversed = false;
    float tStart = 0.0f, tEnd = 1.0f;
    CommandPath *destination = nullptr;
    EnginePoint start, end;
    // Cubic (Hermite form).
    EnginePoint startTangent, endTangent;
    // Quadratic.
    EnginePoint control;
    // Arc, over its parameter range from..to.
    ArcSpec arc;
    float from = 0.0f, to = 1.0f;
};

using OffsetFunction = void (*)(const OffsetPiece &, float tolerance, float w);

struct OffsetFunctions {
    OffsetFunction cubic;
    OffsetFunction quadratic;
    OffsetFunction arc;
};

void appendOffsetCubic(const OffsetPiece &piece, EnginePoint end, EnginePoint t0, EnginePoint t1, float ta, float tb)
{
    const int index = piece.destination->cubicTo(end.x, end.y, t0.x, t0.y, t1.x, t1.y);
    if (index < 0)
        return;
    PathCommand &c = piece.destination->command(index);
    c.associatedPoint = piece.command;
    c.tStart = piece.reversed ? 1 - ta : ta;
    c.tEnd = piece.reversed ? 1 - tb : tb;
}

// The factor by which the offset's speed differs from the source's: 1 + w / r.
float speedFactor(const CurveSample &s, float w)
{
    return std::fabs(s.radius) > 0.01f ? 1.0f + w / s.radius : 1.0f;
}

// The offset of the cubic (p0, t0, p1, t1) over the source range ta..tb:
// one cubic through the offset points of its ends with their offset
// tangents, halved while its middle misses the true offset.
void offsetCubicPiece(const OffsetPiece &piece, EnginePoint p0, EnginePoint t0, EnginePoint p1, EnginePoint t1,
                      float ta, float tb, float tolerance, float w, int depth)
{
    const CurveSample s0 = tangentOnCubicAt(0.0f, p0, p1, t0, t1, false);
    const CurveSample s1 = tangentOnCubicAt(1.0f, p0, p1, t0, t1, true);
    const EnginePoint o0 = add(s0.point, scale(normalOf(s0.tangent), w));
    const EnginePoint o1 = add(s1.point, scale(normalOf(s1.tangent), w));
    const EnginePoint ot0 = scale(s0.tangent, s0.speed * speedFactor(s0, w));
    const EnginePoint ot1 = scale(s1.tangent, s1.speed * speedFactor(s1, w));
    if (depth >= 1) {
        const CurveSample sm = tangentOnCubicAt(0.5f, p0, p1, t0, t1, false);
        const EnginePoint target = add(sm.point, scale(normalOf(sm.tangent), w));
        const EnginePoint middle = {(o0.x + o1.x) / 2 + (ot0.x - ot1.x) / 8, (o0.y + o1.y) / 2 + (ot0.y - ot1.y) / 8};
        if (fartherThan(middle, target, tolerance)) {
            const EnginePoint d = sub(p1, p0);
            const EnginePoint m = {(p0.x + p1.x) / 2 + (t0.x - t1.x) / 8, (p0.y + p1.y) / 2 + (t0.y - t1.y) / 8};
            const EnginePoint tm = {0.75f * d.x - (t0.x + t1.x) / 8, 0.75f * d.y - (t0.y + t1.y) / 8};
            const float tmid = (ta + tb) / 2;
            offsetCubicPiece(piece, p0, scale(t0, 0.5f), m, tm, ta, tmid, tolerance, w, depth - 1);
            offsetCubicPiece(piece, m, tm, p1, scale(t1, 0.5f), tmid, tb, tolerance, w, depth - 1);
            return;
        }
    }
    appendOffsetCubic(piece, o1, ot0, ot1, ta, tb);
}

void offsetCubic(const OffsetPiece &piece, float tolerance, float w)
{
    offsetCubicPiece(piece, piece.start, piece.startTangent, piece.end, piece.endTangent, piece.tStart, piece.tEnd,
                     tolerance, w, kOffsetDepth);
}

void offsetQuadratic(const OffsetPiece &piece, float tolerance, float w)
{
    const EnginePoint t0 = scale(sub(piece.control, piece.start), 2.0f);
    const EnginePoint t1 = scale(sub(piece.end, piece.control), 2.0f);
    offsetCubicPiece(piece, piece.start, t0, piece.end, t1, piece.tStart, piece.tEnd, tolerance, w, kOffsetDepth);
}

// The angle an arc sweeps, as the point and tangent evaluation walks it.
float arcSweep(EnginePoint start, const ArcSpec &arc)
{
    EnginePoint centre;
    float a0 = 0, a1 = 0;
    if (!arcCentreAndAngles(start, arc, false, centre, a0, a1))
        return 0.0f;
    if (arc.clockwise && a1 > a0)
        a0 += kTwoPi;
    else if (!arc.clockwise && a0 > a1)
        a0 -= kTwoPi;
    return std::fabs(a1 - a0);
}

void offsetArcPiece(const OffsetPiece &piece, float sweep, float from, float to, float tolerance, float w, int depth)
{
    const CurveSample s0 = tangentOnArcAt(from, piece.start, piece.arc);
    const CurveSample s1 = tangentOnArcAt(to, piece.start, piece.arc);
    const float length = (to - from) * sweep;
    const EnginePoint o0 = add(s0.point, scale(normalOf(s0.tangent), w));
    const EnginePoint o1 = add(s1.point, scale(normalOf(s1.tangent), w));
    const EnginePoint ot0 = scale(s0.tangent, s0.speed * speedFactor(s0, w) * length);
    const EnginePoint ot1 = scale(s1.tangent, s1.speed * speedFactor(s1, w) * length);
    if (depth >= 1) {
        const CurveSample sm = tangentOnArcAt((from + to) / 2, piece.start, piece.arc);
        const EnginePoint target = add(sm.point, scale(normalOf(sm.tangent), w));
        const EnginePoint middle = {(o0.x + o1.x) / 2 + (ot0.x - ot1.x) / 8, (o0.y + o1.y) / 2 + (ot0.y - ot1.y) / 8};
        if (fartherThan(middle, target, tolerance)) {
            const float mid = (from + to) / 2;
            offsetArcPiece(piece, sweep, from, mid, tolerance, w, depth - 1);
            offsetArcPiece(piece, sweep, mid, to, tolerance, w, depth - 1);
            return;
        }
    }
    appendOffsetCubic(piece, o1, ot0, ot1, from, to);
}

void offsetArc(const OffsetPiece &piece, float tolerance, float w)
{
    offsetArcPiece(piece, arcSweep(piece.start, piece.arc), 0.0f, 1.0f, tolerance, w, kOffsetDepth);
}

constexpr OffsetFunctions kOffsetFunctions = {offsetCubic, offsetQuadratic, offsetArc};

// How far an offset curve may stray from the true offset.  Grows with the
// offset, but a thin line does not halve every curve to the full depth,
// and a wide one stays within what the later flattening keeps.
float offsetTolerance(float w)
{
    return std::clamp(0.0025f * w * w, 0.01f, 0.25f);
}

// What a curved piece is, for the offset functions and the folding test.
enum class PieceKind { Cubic, Quadratic, Arc };

// A piece's Hermite tangents (a quadratic raised to a cubic).
void hermiteOf(PieceKind kind, const OffsetPiece &piece, EnginePoint &t0, EnginePoint &t1)
{
    t0 = kind == PieceKind::Cubic ? piece.startTangent : scale(sub(piece.control, piece.start), 2.0f);
    t1 = kind == PieceKind::Cubic ? piece.endTangent : scale(sub(piece.end, piece.control), 2.0f);
}

double cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

// The squared distance from the origin to the triangle (a, b, c), which
// may be flat.
double squaredDistanceToTriangle(const double a[2], const double b[2], const double c[2])
{
    const double s0 = cross(b[0] - a[0], b[1] - a[1], -a[0], -a[1]);
    const double s1 = cross(c[0] - b[0], c[1] - b[1], -b[0], -b[1]);
    const double s2 = cross(a[0] - c[0], a[1] - c[1], -c[0], -c[1]);
    if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0))
        return 0;
    const double *corner[3] = {a, b, c};
    double nearest = INFINITY;
    for (int k = 0; k < 3; ++k) {
        const double *u = corner[k], *v = corner[(k + 1) % 3];
        const double dx = v[0] - u[0], dy = v[1] - u[1], l2 = dx * dx + dy * dy;
        const double along = l2 > 0 ? std::clamp(-(u[0] * dx + u[1] * dy) / l2, 0.0, 1.0) : 0.0;
        const double x = u[0] + along * dx, y = u[1] + along * dy;
        nearest = std::min(nearest, x * x + y * y);
    }
    return nearest;
}

// Whether the cubic (Hermite form) is shown by bounds to keep its speed
// above `leastSpeed` and its radius of curvature above w, with room to
// spare for the rounding of any sample taken of it: the whole of it, or
// else each of sixteen stretches of it.  Over a stretch the derivative is
// a convex combination of three vectors (its Bernstein coefficients
// there), so that its length stays above their triangle's distance from
// the origin; the cross product of the first and second derivatives, to
// which the curvature is proportional, is a quadratic in t, greatest in
// size at an end of the stretch or at its vertex.
bool clearlyWide(EnginePoint p0, EnginePoint p1, EnginePoint t0, EnginePoint t1, double leastSpeed, double w)
{
    // The derivative d(t) = A t^2 + B t + C, and the cross product
    // q(t) = -(A x B) t^2 + 2 (C x A) t + C x B.
    const double hx = 3.0 * (double(p1.x) - p0.x) - t0.x - t1.x,
                 hy = 3.0 * (double(p1.y) - p0.y) - t0.y - t1.y;
    const double A[2] = {double(t0.x) - 2 * hx + t1.x, double(t0.y) - 2 * hy + t1.y};
    const double B[2] = {2 * (hx - t0.x), 2 * (hy - t0.y)};
    const double C[2] = {t0.x, t0.y};
    const double qa = -cross(A[0], A[1], B[0], B[1]), qb = 2 * cross(C[0], C[1], A[0], A[1]),
                 qc = cross(C[0], C[1], B[0], B[1]);
    // The samples' own rounding errs far less than these margins.
    const double scale = std::fabs(p0.x) + std::fabs(p0.y) + std::fabs(p1.x) + std::fabs(p1.y) +
                         std::fabs(t0.x) + std::fabs(t0.y) + std::fabs(t1.x) + std::fabs(t1.y);
    const double speedBound = 1.01 * leastSpeed + 1e-9 * scale, bendSlack = 1e-10 * scale * scale;
    auto wideOver = [&](double from, double to) {
        const double half = (to - from) / 2;
        const double c0[2] = {(A[0] * from + B[0]) * from + C[0], (A[1] * from + B[1]) * from + C[1]};
        const double c1[2] = {c0[0] + half * (2 * A[0] * from + B[0]),
                              c0[1] + half * (2 * A[1] * from + B[1])};
        const double c2[2] = {(A[0] * to + B[0]) * to + C[0], (A[1] * to + B[1]) * to + C[1]};
        const double speed = std::sqrt(squaredDistanceToTriangle(c0, c1, c2));
        if (!(speed > speedBound))
            return false;
        auto q = [&](double t) { return std::fabs((qa * t + qb) * t + qc); };
        double bend = std::max(q(from), q(to));
        const double vertex = qa != 0 ? -qb / (2 * qa) : from;
        if (vertex > from && vertex < to)
            bend = std::max(bend, q(vertex));
        return speed * speed * speed > 1.01 * w * (bend + bendSlack);
    };
    if (wideOver(0, 1))
        return true;
    constexpr int kStretches = 16;
    for (int k = 0; k < kStretches; ++k) {
        if (!wideOver(double(k) / kStretches, double(k + 1) / kStretches))
            return false;
    }
    return true;
}

// Whether the piece bends tighter than w somewhere (or stops, as at a
// cusp): its offset on the inner side would fold back over itself there,
// and the stroke's two sides would cancel instead of covering it.
bool folds(PieceKind kind, const OffsetPiece &piece, float w)
{
    if (kind == PieceKind::Arc) {
        const float small = std::min(std::fabs(piece.arc.radiusX), std::fabs(piece.arc.radiusY));
        const float large = std::max(std::fabs(piece.arc.radiusX), std::fabs(piece.arc.radiusY));
        return !(large > 0.0f) || small * small / large <= w;
    }
    EnginePoint t0, t1;
    hermiteOf(kind, piece, t0, t1);
    const float size =
        lengthOf(piece.end.x - piece.start.x, piece.end.y - piece.start.y) + lengthOf(t0.x, t0.y) + lengthOf(t1.x, t1.y);
    // Most pieces bend nowhere near that tightly, as bounds over a few
    // stretches of the piece show; the samples below would find the same.
    if (clearlyWide(piece.start, piece.end, t0, t1, 1e-4 * double(size), w))
        return false;
    // Where the cubic all but stops the speed is 0: too tight.
    const auto tooTight = [&](float t, float &radius) {
        const CurveBend c = bendOnCubicAt(t, piece.start, piece.end, t0, t1);
        radius = std::fabs(c.radius);
        return !(c.speed > 1e-4f * size) || !(radius > w);
    };
    constexpr int kSamples = 64;
    float tightest = INFINITY;
    int at = 0;
    for (int i = 0; i <= kSamples; ++i) {
        float radius = 0;
        if (tooTight(float(i) / kSamples, radius))
            return true;
        if (radius < tightest) {
            tightest = radius;
            at = i;
        }
    }
    // Near a cusp the curvature peaks between two samples: the tightest
    // sample's neighbourhood is searched for the peak.
    float lo = float(std::max(at - 1, 0)) / kSamples, hi = float(std::min(at + 1, kSamples)) / kSamples;
    constexpr float kGolden = 0.618034f;
    float a = hi - kGolden * (hi - lo), b = lo + kGolden * (hi - lo);
    float ra = 0, rb = 0;
    if (tooTight(a, ra) || tooTight(b, rb))
        return true;
    for (int k = 0; k < 16; ++k) {
        if (ra < rb) {
            hi = b;
            b = a;
            rb = ra;
            a = hi - kGolden * (hi - lo);
            if (tooTight(a, ra))
                return true;
        } else {
            lo = a;
            a = b;
            ra = rb;
            b = lo + kGolden * (hi - lo);
            if (tooTight(b, rb))
                return true;
        }
    }
    return false;
}

// Distance from p to the segment a-b.
float distanceToSegment(EnginePoint p, EnginePoint a, EnginePoint b)
{
    const EnginePoint d = sub(b, a);
    const float l2 = dot(d, d);
    const float u = l2 > 0.0f ? std::clamp(dot(sub(p, a), d) / l2, 0.0f, 1.0f) : 0.0f;
    return lengthOf(p.x - a.x - u * d.x, p.y - a.y - u * d.y);
}

// The least and greatest values over 0..1 of the cubic in Bernstein form
// with coefficients 0, e1, e2, e3: at an end or where its derivative, the
// quadratic with Bernstein coefficients 3 e1, 3 (e2 - e1), 3 (e3 - e2),
// vanishes.
std::pair<double, double> cubicRange(double e1, double e2, double e3)
{
    const auto at = [&](double t) {
        const double s = 1 - t;
        return 3 * s * s * t * e1 + 3 * s * t * t * e2 + t * t * t * e3;
    };
    double lo = std::min(0.0, e3), hi = std::max(0.0, e3);
    const auto take = [&](double t) {
        if (t > 0 && t < 1) {
            const double v = at(t);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    };
    const double d0 = e1, d1 = e2 - e1, d2 = e3 - e2;
    const double qa = d0 - 2 * d1 + d2, qb = 2 * (d1 - d0), qc = d0;
    if (std::fabs(qa) <= 1e-12 * (std::fabs(d0) + std::fabs(d1) + std::fabs(d2))) {
        if (qb != 0)
            take(-qc / qb);
    } else if (const double disc = qb * qb - 4 * qa * qc; disc >= 0) {
        const double r = std::sqrt(disc);
        take((-qb - r) / (2 * qa));
        take((-qb + r) / (2 * qa));
    }
    return {lo, hi};
}

// How far at most the cubic (control points c) strays from the segment
// between its ends, or a bound of it within `tolerance` where the control
// points' own distance, the cheap bound, already shows it within that.  Across the chord its distance is a cubic in t, and so
// is its place along it: a point of the curve lies no farther from the
// segment than its distance from the chord's line plus how far it runs
// past an end of the chord, and both peaks are found exactly.  The control
// points' own distance, the usual bound, counts an S-bend three times over
// and a bend that runs past an end in full.
float strayFromChord(const EnginePoint c[4], float tolerance)
{
    const double ux = double(c[3].x) - c[0].x, uy = double(c[3].y) - c[0].y;
    const double l = std::sqrt(ux * ux + uy * uy);
    const float hull = std::max(distanceToSegment(c[1], c[0], c[3]), distanceToSegment(c[2], c[0], c[3]));
    if (!(l > 1e-6) || hull <= tolerance)
        return hull;
    const double v1x = double(c[1].x) - c[0].x, v1y = double(c[1].y) - c[0].y;
    const double v2x = double(c[2].x) - c[0].x, v2y = double(c[2].y) - c[0].y;
    const auto [acrossLo, acrossHi] = cubicRange((ux * v1y - uy * v1x) / l, (ux * v2y - uy * v2x) / l, 0.0);
    const auto [alongLo, alongHi] = cubicRange((v1x * ux + v1y * uy) / l, (v2x * ux + v2y * uy) / l, l);
    const double stray = std::max(-acrossLo, acrossHi) + std::max({0.0, -alongLo, alongHi - l});
    // Allow for the control points' own rounding.
    return std::min(hull, float(stray) + 1e-6f * float(l));
}

// Appends the cubic (control points c) halved until each piece stays
// within `tolerance` of its chord, its end included.
void flattenCubic(const EnginePoint c[4], float tolerance, int depth, std::vector<EnginePoint> &out)
{
    if (depth <= 0 || strayFromChord(c, tolerance) <= tolerance) {
        out.push_back(c[3]);
        return;
    }
    const EnginePoint ab = scale(add(c[0], c[1]), 0.5f), bc = scale(add(c[1], c[2]), 0.5f),
                      cd = scale(add(c[2], c[3]), 0.5f);
    const EnginePoint abc = scale(add(ab, bc), 0.5f), bcd = scale(add(bc, cd), 0.5f);
    const EnginePoint m = scale(add(abc, bcd), 0.5f);
    const EnginePoint first[4] = {c[0], ab, abc, m}, second[4] = {m, bcd, cd, c[3]};
    flattenCubic(first, tolerance, depth - 1, out);
    flattenCubic(second, tolerance, depth - 1, out);
}

// The piece as points within a quarter point of it (the flattening's own
// accuracy), its start first.
void flattenPiece(PieceKind kind, const OffsetPiece &piece, std::vector<EnginePoint> &points)
{
    constexpr float kChordWithin = 0.25f;
    points.assign(1, piece.start);
    if (kind == PieceKind::Arc) {
        CommandPath flat;
        flat.moveTo(piece.start.x, piece.start.y);
        flat.arcTo(piece.end.x, piece.end.y, piece.arc.radiusX, piece.arc.radiusY, piece.arc.angle, piece.arc.largeArc,
                   piece.arc.clockwise);
        // Arcs are flattened within about a quarter of the tolerance given.
        flat.convertToPolylineNoSplit(0.2f);
        points.clear();
        for (const PolylinePoint &p : flat.points())
            points.push_back({p.x, p.y});
        return;
    }
    EnginePoint t0, t1;
    hermiteOf(kind, piece, t0, t1);
    const EnginePoint c[4] = {piece.start, add(piece.start, scale(t0, 1.0f / 3)), sub(piece.end, scale(t1, 1.0f / 3)),
                              piece.end};
    flattenCubic(c, kChordWithin, 12, points);
}

// Where the outline of one subpath ends: the last piece's end point and
// unit direction, for the cap.
struct OutlineEnd {
    EnginePoint point;
    EnginePoint direction;
};

class OutlineBuilder {
public:
    OutlineBuilder(const CommandPath &source, CommandPath &destination, float w, engine::Join join, float limit)
        : mSource(source)
        , mDestination(destination)
        , mW(w)
        , mJoin(join)
        , mLimit(limit)
        , mTolerance(offsetTolerance(std::fabs(w)))
    {
    }

    // Offsets commands first..end-1, first being a moveto.  Answers whether
    // anything was offset; `end` then describes the last piece.
    bool build(int first, int end, bool closed, bool continuing, OutlineEnd &last);
    // The commands being offset are another path's walked backwards: the
    // source command of each, for the offset commands to name.
    void setReversedSource(const std::vector<int> *sourceIndex) { mSourceIndex = sourceIndex; }

private:
    // Starts the contour, or joins the previous piece with `join`.
    void startOrJoin(EnginePoint normal, engine::Join join);
    void finishPiece(EnginePoint point, EnginePoint direction);
    void closeContour();
    void offsetLine(EnginePoint to, int command, engine::Join join);
    // The join before the chord to `to` of a tight bend's flattening.
    engine::Join chordJoin(EnginePoint to) const;
    // Offsets the chord to `to` of a tight bend's flattening where it turns
    // towards the offset and the two chords' offsets cross: the previous
    // chord's offset ends where they cross, and this one's starts there.
    // Answers false, having done nothing, anywhere else.
    bool mitreInnerChord(EnginePoint to, int command);
    // The offset line `index` names the whole of source command `command`.
    void nameSource(int index, int command);
    void offsetCurve(int command, PieceKind kind, const OffsetPiece &piece, const CurveSample &s0,
                     const CurveSample &s1, OffsetFunction f);
    void offsetBezier(int b, int count);
    // The piece for command i of the path being offset.
    OffsetPiece pieceFor(int i) const;

    const CommandPath &mSource;
    const std::vector<int> *mSourceIndex = nullptr;
    CommandPath &mDestination;
    float mW;
    engine::Join mJoin;
    float mLimit;
    float mTolerance;

    EnginePoint mCurrent;
    bool mStarted = false;
    bool mContinuing = false;
    bool mAny = false;
    EnginePoint mContourStart, mFirstNormal, mPreviousNormal;
    OutlineEnd mLast;
    std::vector<EnginePoint> mChords;
    // The offset of the chord just before, a line of the destination, or -1.
    int mChordLine = -1;
};

void OutlineBuilder::startOrJoin(EnginePoint normal, engine::Join join)
{
    if (!mStarted) {
        mStarted = true;
        mContourStart = mCurrent;
        mFirstNormal = normal;
        if (!mContinuing)
            mDestination.moveTo(mCurrent.x + mW * normal.x, mCurrent.y + mW * normal.y);
        mContinuing = false;
        return;
    }
    CommandPath::addJoin(mDestination, mCurrent, mPreviousNormal, normal, mW, join, mLimit);
}

void OutlineBuilder::finishPiece(EnginePoint point, EnginePoint direction)
{
    mCurrent = point;
    mPreviousNormal = normalOf(direction);
    mLast = {point, direction};
    mAny = true;
}

OffsetPiece OutlineBuilder::pieceFor(int i) const
{
    OffsetPiece piece;
    piece.destination = &mDestination;
    piece.start = mCurrent;
    piece.end = mSource.command(i).point();
    if (mSourceIndex) {
        piece.command = i < int(mSourceIndex->size()) ? (*mSourceIndex)[std::size_t(i)] : -1;
        piece.reversed = true;
    } else {
        piece.command = i;
    }
    return piece;
}

engine::Join OutlineBuilder::chordJoin(EnginePoint to) const
{
    // Between the chords of a tight bend the round join's arc is short: where
    // it strays less from its own chord than the chords themselves do from
    // the curve, that chord stands for it, one edge for the sweep instead
    // of the arc's samples.
    constexpr float kJoinWithin = 0.125f;
    const EnginePoint d = sub(to, mCurrent);
    const float l = lengthOf(d.x, d.y);
    if (!(l > 0.0f))
        return engine::Join::Round;
    const EnginePoint n = normalOf({d.x / l, d.y / l});
    const float cosine = std::clamp(dot(n, mPreviousNormal), -1.0f, 1.0f);
    const float sagitta = std::fabs(mW) * (1.0f - std::sqrt((1.0f + cosine) / 2));
    return sagitta <= kJoinWithin ? engine::Join::Bevel : engine::Join::Round;
}

void OutlineBuilder::nameSource(int index, int command)
{
    if (index < 0 || command < 0)
        return;
    const OffsetPiece piece = pieceFor(command);
    PathCommand &c = mDestination.command(index);
    c.associatedPoint = piece.command;
    c.tStart = piece.reversed ? 1.0f : 0.0f;
    c.tEnd = piece.reversed ? 0.0f : 1.0f;
}

bool OutlineBuilder::mitreInnerChord(EnginePoint to, int command)
{
    const int previous = mChordLine;
    mChordLine = -1;
    const EnginePoint d = sub(to, mCurrent);
    const float l = lengthOf(d.x, d.y);
    if (previous < 1 || previous != mDestination.commandCount() - 1 || !(l > 0.0f))
        return false;
    const EnginePoint u = {d.x / l, d.y / l};
    const EnginePoint n = normalOf(u), a = mPreviousNormal;
    // Only a clear turn towards the offset: a straight one needs no join,
    // and the other way the round join covers the outside of the corner.
    const float turn = a.x * n.y - n.x * a.y;
    if (!(mW >= 0.0f ? turn > 0.0f : turn < 0.0f) || !(dot(a, n) <= 0.999f))
        return false;
    // The previous offset runs from p0 to p1 = here + w a; this one would
    // run from q0 = here + w n to q1.  Where they cross strictly inside
    // both, the two cut off at the crossing bound the stroke there as the
    // detour through the corner point did: what the detour added lies
    // inside both chords' bands.
    const EnginePoint p0 = mDestination.command(previous - 1).point();
    const EnginePoint p1 = mDestination.command(previous).point();
    const EnginePoint q0 = add(mCurrent, scale(n, mW)), q1 = add(to, scale(n, mW));
    const double rx = double(p1.x) - p0.x, ry = double(p1.y) - p0.y;
    const double sx = double(q1.x) - q0.x, sy = double(q1.y) - q0.y;
    const double denominator = rx * sy - ry * sx;
    if (!(std::fabs(denominator) > 0.0))
        return false;
    const double ex = double(q0.x) - p0.x, ey = double(q0.y) - p0.y;
    const double along = (ex * sy - ey * sx) / denominator, across = (ex * ry - ey * rx) / denominator;
    constexpr double kInside = 1e-3;
    if (!(along > kInside && along < 1 - kInside && across > kInside && across < 1 - kInside))
        return false;
    PathCommand &cut = mDestination.command(previous);
    cut.x = float(p0.x + along * rx);
    cut.y = float(p0.y + along * ry);
    const int index = mDestination.lineTo(q1.x, q1.y);
    nameSource(index, command);
    mChordLine = index;
    finishPiece(to, u);
    return true;
}

void OutlineBuilder::offsetLine(EnginePoint to, int command, engine::Join join)
{
    const EnginePoint d = sub(to, mCurrent);
    const float l = lengthOf(d.x, d.y);
    if (!(l > 0.0f))
        return;
    const EnginePoint u = {d.x / l, d.y / l};
    const EnginePoint n = normalOf(u);
    startOrJoin(n, join);
    const int index = mDestination.lineTo(to.x + mW * n.x, to.y + mW * n.y);
    nameSource(index, command);
    finishPiece(to, u);
}

void OutlineBuilder::offsetCurve(int command, PieceKind kind, const OffsetPiece &piece, const CurveSample &s0,
                                 const CurveSample &s1, OffsetFunction f)
{
    // Without a direction at either end (an arc that cannot join its
    // points, a cubic folded onto a point) the piece is a straight line.
    if (!(s0.tangent.x != 0.0f || s0.tangent.y != 0.0f) || !(s1.tangent.x != 0.0f || s1.tangent.y != 0.0f)) {
        offsetLine(piece.end, command, mJoin);
        return;
    }
    // Where the piece bends tighter than the offset, its chords are offset
    // instead: the inner side then turns back through each corner, and
    // the round outer joins follow the curve.
    //
    // The join with the pieces before and after is taken between the
    // curve's own normals at its ends, not its chords': where the path is
    // smooth it then adds nothing, and a corner gets the join its true
    // directions call for.  Round joins, parts of the circles about the
    // ends that the stroke covers anyway, lead from those normals to the
    // chords'.
    if (folds(kind, piece, std::fabs(mW))) {
        std::vector<EnginePoint> &points = mChords;
        flattenPiece(kind, piece, points);
        startOrJoin(normalOf(s0.tangent), mJoin);
        mPreviousNormal = normalOf(s0.tangent);
        mChordLine = -1;
        for (std::size_t i = 1; i < points.size(); ++i)
            if (!mitreInnerChord(points[i], command)) {
                offsetLine(points[i], command, chordJoin(points[i]));
                if (mDestination.commandCount() > 0 &&
                    mDestination.command(mDestination.commandCount() - 1).type() == kPathLineTo)
                    mChordLine = mDestination.commandCount() - 1;
            }
        mChordLine = -1;
        CommandPath::addJoin(mDestination, piece.end, mPreviousNormal, normalOf(s1.tangent), mW,
                             engine::Join::Round, mLimit);
        finishPiece(piece.end, s1.tangent);
        return;
    }
    startOrJoin(normalOf(s0.tangent), mJoin);
    f(piece, mTolerance, mW);
    finishPiece(piece.end, s1.tangent);
}

void OutlineBuilder::offsetBezier(int b, int count)
{
    const PathCommand &bezier = mSource.command(b);
    const EnginePoint end = bezier.point();
    if (count == 0) {
        offsetLine(end, b, mJoin);
        return;
    }
    EnginePoint spanStart = mCurrent;
    for (int k = 0; k < count; ++k) {
        const EnginePoint control = mSource.command(b + 1 + k).point();
        const EnginePoint spanEnd = k + 1 < count
            ? EnginePoint{(control.x + mSource.command(b + 2 + k).x) / 2, (control.y + mSource.command(b + 2 + k).y) / 2}
            : end;
        OffsetPiece piece = pieceFor(b + 1 + k);
        piece.start = spanStart;
        piece.end = spanEnd;
        piece.control = control;
        const CurveSample s0 = tangentOnQuadraticAt(0.0f, spanStart, control, spanEnd, false);
        const CurveSample s1 = tangentOnQuadraticAt(1.0f, spanStart, control, spanEnd, true);
        if (s0.tangent.x != 0.0f || s0.tangent.y != 0.0f || s1.tangent.x != 0.0f || s1.tangent.y != 0.0f)
            offsetCurve(b + 1 + k, PieceKind::Quadratic, piece, s0, s1, kOffsetFunctions.quadratic);
        spanStart = spanEnd;
    }
}

void OutlineBuilder::closeContour()
{
    if (!mStarted)
        return;
    // The closing segment, then the join back into the first piece.
    if (!near(mCurrent, mContourStart, 0.0001f))
        offsetLine(mContourStart, -1, mJoin);
    CommandPath::addJoin(mDestination, mContourStart, mPreviousNormal, mFirstNormal, mW, mJoin, mLimit);
    mDestination.close();
    mStarted = false;
}

bool OutlineBuilder::build(int first, int end, bool closed, bool continuing, OutlineEnd &last)
{
    mContinuing = continuing;
    mStarted = false;
    mAny = false;
    mCurrent = mSource.command(first).point();
    for (int i = first + 1; i < end; ++i) {
        const PathCommand &c = mSource.command(i);
        const int type = c.type();
        if (type == kPathMoveTo) {
            if (closed)
                closeContour();
            mStarted = false;
            mCurrent = c.point();
            continue;
        }
        if (type == kPathForcedPoint || type == kPathIntermediatePoint)
            continue;
        if (type == kPathClose) {
            closeContour();
            continue;
        }
        if (isZeroLengthCommand(mSource, i, mCurrent))
            continue;
        switch (type) {
        case kPathLineTo: offsetLine(c.point(), i, mJoin); break;
        case kPathCubicTo: {
            OffsetPiece piece = pieceFor(i);
            piece.startTangent = c.startTangent();
            piece.endTangent = c.endTangent();
            const CurveSample s0 = tangentOnCubicAt(0.0f, piece.start, piece.end, piece.startTangent, piece.endTangent, false);
            const CurveSample s1 = tangentOnCubicAt(1.0f, piece.start, piece.end, piece.startTangent, piece.endTangent, true);
            offsetCurve(i, PieceKind::Cubic, piece, s0, s1, kOffsetFunctions.cubic);
            break;
        }
        case kPathArcTo: {
            OffsetPiece piece = pieceFor(i);
            piece.arc = c.arc();
            const CurveSample s0 = tangentOnArcAt(0.0f, piece.start, piece.arc);
            const CurveSample s1 = tangentOnArcAt(1.0f, piece.start, piece.arc);
            offsetCurve(i, PieceKind::Arc, piece, s0, s1, kOffsetFunctions.arc);
            break;
        }
        case kPathBezierTo: {
            int count = std::max(0, c.count);
            while (count > 0 && (i + count >= end || mSource.command(i + count).type() != kPathIntermediatePoint))
                --count;
            offsetBezier(i, count);
            i += count;
            break;
        }
        default: break;
        }
    }
    if (closed)
        closeContour();
    last = mLast;
    return mAny;
}

// The subpath first..end-1 walked backwards into `reversed` (reset first),
// without its closes; `sourceIndex` receives the source command of each
// reversed command.
void reverseSubpath(const CommandPath &path, int first, int end, CommandPath &reversed, std::vector<int> &sourceIndex)
{
    reversed.reset();
    sourceIndex.clear();
    auto from = [&](int index, int source) {
        if (index < 0)
            return;
        if (sourceIndex.size() <= std::size_t(index))
            sourceIndex.resize(std::size_t(index) + 1, -1);
        sourceIndex[std::size_t(index)] = source;
    };
    int lastDrawing = -1;
    for (int i = end - 1; i > first && lastDrawing < 0; --i) {
        const int type = path.command(i).type();
        if (type == kPathLineTo || type == kPathCubicTo || type == kPathArcTo || type == kPathBezierTo
            || type == kPathIntermediatePoint)
            lastDrawing = i;
    }
    if (lastDrawing < 0)
        return;
    // A run of intermediate points ends at its bezier's end point.
    int endOf = lastDrawing;
    while (endOf > first && path.command(endOf).type() == kPathIntermediatePoint)
        --endOf;
    const EnginePoint startPoint =
        path.command(endOf).type() == kPathBezierTo ? path.command(endOf).point() : path.command(lastDrawing).point();
    reversed.moveTo(startPoint.x, startPoint.y);
    auto before = [&](int i) {
        EnginePoint p = path.command(first).point();
        path.previousPoint(i - 1, p.x, p.y);
        return p;
    };
    for (int i = lastDrawing; i > first; --i) {
        const PathCommand &c = path.command(i);
        switch (c.type()) {
        case kPathLineTo: {
            const EnginePoint p = before(i);
            from(reversed.lineTo(p.x, p.y), i);
            break;
        }
        case kPathCubicTo: {
            const EnginePoint p = before(i);
            from(reversed.cubicTo(p.x, p.y, -c.endTangentX, -c.endTangentY, -c.startTangentX, -c.startTangentY), i);
            break;
        }
        case kPathArcTo: {
            const EnginePoint p = before(i);
            from(reversed.arcTo(p.x, p.y, c.radiusX, c.radiusY, c.angle, c.largeArc, !c.clockwise), i);
            break;
        }
        case kPathBezierTo:
        case kPathIntermediatePoint: {
            // Back to the bezier that owns the run.
            int b = i;
            while (b > first && path.command(b).type() == kPathIntermediatePoint)
                --b;
            if (path.command(b).type() != kPathBezierTo) {
                // Intermediate points with no bezier: a line to its point.
                const EnginePoint p = before(i);
                from(reversed.lineTo(p.x, p.y), i);
                break;
            }
            const EnginePoint p = before(b);
            if (i == b) {
                from(reversed.lineTo(p.x, p.y), i);
                break;
            }
            from(reversed.bezierTo(p.x, p.y), b);
            for (int k = i; k > b; --k)
                from(reversed.intermBezierTo(path.command(k).x, path.command(k).y), k);
            reversed.finishBezier();
            i = b;
            break;
        }
        default: break;
        }
    }
}

void addCap(CommandPath &destination, const OutlineEnd &end, float w, engine::Cap cap)
{
    const EnginePoint p = end.point, d = end.direction, n = normalOf(d);
    switch (cap) {
    case engine::Cap::Square:
        destination.lineTo(p.x + w * d.x + w * n.x, p.y + w * d.y + w * n.y);
        destination.lineTo(p.x + w * d.x - w * n.x, p.y + w * d.y - w * n.y);
        destination.lineTo(p.x - w * n.x, p.y - w * n.y);
        break;
    case engine::Cap::Round:
        destination.arcTo(p.x - w * n.x, p.y - w * n.y, kRoundRadius * w, kRoundRadius * w, 0.0f, false, true);
        break;
    case engine::Cap::Pointed:
        destination.lineTo(p.x + w * d.x, p.y + w * d.y);
        destination.lineTo(p.x - w * n.x, p.y - w * n.y);
        break;
    default: destination.lineTo(p.x - w * n.x, p.y - w * n.y); break;
    }
}

// The subpaths of a path: moveto index and end (exclusive).
template <typename Visit>
void forEachSubpath(const CommandPath &path, Visit visit)
{
    const int n = path.commandCount();
    int i = 0;
    while (i < n) {
        if (path.command(i).type() != kPathMoveTo) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < n && path.command(end).type() != kPathMoveTo)
            ++end;
        visit(i, end);
        i = end;
    }
}

bool hasDrawing(const CommandPath &path, int first, int end)
{
    for (int i = first + 1; i < end; ++i) {
        const int type = path.command(i).type();
        if (type != kPathClose && type != kPathForcedPoint && type != kPathMoveTo)
            return true;
    }
    return false;
}


} // namespace

bool isZeroLengthCommand(const CommandPath &path, int command, EnginePoint start)
{
    if (command < 0 || command >= path.commandCount())
        return true;
    const PathCommand &c = path.command(command);
    auto still = [&](EnginePoint p) { return near(p, start, 1e-5f); };
    switch (c.type()) {
    case kPathLineTo: return still(c.point());
    case kPathCubicTo: {
        // The polynomial's non-constant coefficients, per coordinate.
        const EnginePoint p0 = start, p1 = c.point(), t0 = c.startTangent(), t1 = c.endTangent();
        auto small = [](float v) { return std::fabs(v) < 0.0001f; };
        return small(t1.x + t0.x + 2 * p0.x - 2 * p1.x) && small(t1.y + t0.y + 2 * p0.y - 2 * p1.y)
            && small(3 * p1.x - 3 * p0.x - 2 * t0.x - t1.x) && small(3 * p1.y - 3 * p0.y - 2 * t0.y - t1.y)
            && small(t0.x) && small(t0.y);
    }
    case kPathArcTo:
        return still(c.point()) && (!c.largeArc || c.radiusX < 1e-5f || c.radiusY < 1e-5f);
    case kPathBezierTo: {
        if (!still(c.point()))
            return false;
        for (int k = 1; k <= c.count && command + k < path.commandCount(); ++k) {
            const PathCommand &p = path.command(command + k);
            if (p.type() != kPathIntermediatePoint)
                break;
            if (!still(p.point()))
                return false;
        }
        return true;
    }
    default: return true;
    }
}

void CommandPath::addJoin(CommandPath &destination, EnginePoint p, EnginePoint a, EnginePoint b, float w,
                          engine::Join join, float limit)
{
    const EnginePoint q = add(p, scale(b, w));
    const float d = dot(a, b);
    const float cross = a.x * b.y - b.x * a.y;
    // A nearly straight join counts as inner on both sides, its sliver
    // being too thin to matter; a turning back must be outer on one side
    // at least, or the half disk round its corner is left out.
    const float slack = d > 0.0f ? 0.001f : 0.0f;
    const bool inner = w >= 0.0f ? cross > -slack : cross < slack;
    if (inner) {
        // The overlap this leaves is cut away by the normalisation.
        if (d > 0.999f)
            return;
        if (d >= -0.999f)
            destination.lineTo(p.x, p.y);
        destination.lineTo(q.x, q.y);
        return;
    }
    switch (join) {
    case engine::Join::Round: {
        const float r = kRoundRadius * std::fabs(w);
        destination.arcTo(q.x, q.y, r, r, 0.0f, false, w > 0.0f);
        return;
    }
    case engine::Join::Miter: {
        EnginePoint m = add(a, b);
        const float l = lengthOf(m.x, m.y);
        if (l > 0.0f) {
            m = {m.x / l, m.y / l};
            const float bm = dot(b, m);
            if (bm > 0.0f) {
                const float delta = w / bm;
                if (delta / w <= limit)
                    destination.lineTo(p.x + delta * m.x, p.y + delta * m.y);
            }
        }
        destination.lineTo(q.x, q.y);
        return;
    }
    default: destination.lineTo(q.x, q.y); return;
    }
}

void CommandPath::outline(CommandPath &destination, float w, engine::Join join, engine::Cap cap,
                          float miterLimit)
{
    outlineWithCaps(destination, w, join, cap, cap, miterLimit);
}

void CommandPath::outlineWithCaps(CommandPath &destination, float w, engine::Join join, engine::Cap startCap,
                                  engine::Cap endCap, float miterLimit)
{
    cancelBezier();
    closeSubpath(0);
    if (commandCount() < 2 || &destination == this)
        return;
    destination.reset();
    destination.setWeighted(false);
    destination.setBackData(false);
    if (!(w > 0.0f) || !std::isfinite(w))
        return;
    CommandPath reversed;
    std::vector<int> sourceIndex;
    OutlineBuilder forward(*this, destination, w, join, miterLimit);
    OutlineBuilder backward(reversed, destination, w, join, miterLimit);
    backward.setReversedSource(&sourceIndex);
    forEachSubpath(*this, [&](int first, int end) {
        if (!hasDrawing(*this, first, end))
            return;
        int last = end;
        while (last > first + 1 && command(last - 1).type() == kPathClose)
            --last;
        const bool closed = last < end;
        reverseSubpath(*this, first, last, reversed, sourceIndex);
        if (reversed.commandCount() < 2)
            return;
        OutlineEnd reversedEnd, forwardEnd;
        if (closed) {
            reversed.close();
            backward.build(0, reversed.commandCount(), true, false, reversedEnd);
            forward.build(first, last + 1, true, false, forwardEnd);
            return;
        }
        // A subpath that draws nothing (a dot) has no direction for its
        // caps: it is left out.
        if (!backward.build(0, reversed.commandCount(), false, false, reversedEnd))
            return;
        addCap(destination, reversedEnd, w, startCap);
        forward.build(first, last, false, true, forwardEnd);
        addCap(destination, forwardEnd, w, endCap);
        destination.close();
    });
}

void CommandPath::offsetPath(CommandPath &destination, float distance, engine::Join join, engine::Cap /*cap*/,
                             float miterLimit)
{
    if (commandCount() < 3 || &destination == this)
        return;
    destination.reset();
    destination.setWeighted(false);
    destination.setBackData(false);
    OutlineBuilder builder(*this, destination, distance, join, miterLimit);
    OutlineEnd end;
    forEachSubpath(*this, [&](int first, int last) { builder.build(first, last, true, false, end); });
}

void CommandPath::offsetPathReversed(CommandPath &destination, float distance, engine::Join join,
                                     engine::Cap /*cap*/, float miterLimit)
{
    if (commandCount() < 3 || &destination == this)
        return;
    destination.reset();
    destination.setWeighted(false);
    destination.setBackData(false);
    CommandPath reversed;
    std::vector<int> sourceIndex;
    OutlineBuilder builder(reversed, destination, distance, join, miterLimit);
    builder.setReversedSource(&sourceIndex);
    OutlineEnd end;
    forEachSubpath(*this, [&](int first, int last) {
        if (!hasDrawing(*this, first, last))
            return;
        while (last > first + 1 && command(last - 1).type() == kPathClose)
            --last;
        reverseSubpath(*this, first, last, reversed, sourceIndex);
        if (reversed.commandCount() < 2)
            return;
        reversed.close();
        builder.build(0, reversed.commandCount(), true, false, end);
    });
}

} // namespace scrivane
