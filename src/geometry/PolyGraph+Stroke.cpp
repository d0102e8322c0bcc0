/*
 * Builds filled geometry for strokes and offsets on a PolyGraph. Bands, caps and joins are each
 * assembled as a Loop of vertices whose signed area decides the direction in which its edges are
 * added, so every piece lands with the same orientation. Curved vertices become quadratic arcs,
 * which addQuadraticArc flattens recursively. offsetGraph works differently: it needs a normalised
 * source, pairs an incoming with an outgoing edge at each point by walking the edges there in
 * angle order, emits the corner geometry for each pair, and finally links the offset ends of each
 * source edge.
 */
#include "geometry/PolyGraph.h"

#include "geometry/EngineCodes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace scrivane {

namespace {

// An arc stops subdividing once twice the area of its control triangle falls below kFlatness, or
// after kArcDepth halvings, so one arc gives at most 256 edges.
constexpr float kFlatness = 5.0f;
constexpr int kArcDepth = 8;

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

float dot(EnginePoint a, EnginePoint b)
{
    return a.x * b.x + a.y * b.y;
}

float cross(EnginePoint a, EnginePoint b)
{
    return a.x * b.y - a.y * b.x;
}

EnginePoint unit(EnginePoint v)
{
    const float l = std::hypot(v.x, v.y);
    return l > 0.0f ? EnginePoint{v.x / l, v.y / l} : v;
}

// The side of a direction on which the normalised graph is filled.
EnginePoint filledSide(EnginePoint d)
{
    // A quarter turn of d: (1, 0) gives (0, -1).
    return {d.y, -d.x};
}

// A closed loop of straight and quadratic edges, added to the graph turning
// the one way every piece of a stroke turns, whatever order it was built in.
class Loop {
public:
    // A straight vertex: the edge into it from the previous vertex is a line.
    void to(EnginePoint p) { mVertices.push_back({p, false, {}}); }
    // The edge into this vertex is a quadratic with this control; the first vertex's incoming edge
    // closes the loop from the last one.
    void curveTo(EnginePoint p, EnginePoint control) { mVertices.push_back({p, true, control}); }

    void addTo(PolyGraph &graph) const
    {
        const std::size_t n = mVertices.size();
        if (n < 3)
            return;
        // Twice the signed area by the shoelace sum, in double; its sign picks the direction of
        // every edge.
        double area = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const EnginePoint a = mVertices[i].point, b = mVertices[(i + 1) % n].point;
            area += double(a.x) * b.y - double(b.x) * a.y;
        }
        // A loop with zero area adds nothing, not even its points.
        if (!(area != 0))
            return;
        std::vector<int> index(n);
        for (std::size_t i = 0; i < n; ++i)
            index[i] = graph.addPoint(mVertices[i].point.x, mVertices[i].point.y);
        for (std::size_t i = 0; i < n; ++i) {
            // The edge into vertex i comes from vertex i - 1.
            const std::size_t from = (i + n - 1) % n;
            const Vertex &v = mVertices[i];
            // With positive area the edges run from vertex i - 1 to i, otherwise each is reversed,
            // so the graph receives the loop with positive area either way.
            const bool forward = area > 0;
            const int a = forward ? index[from] : index[i], b = forward ? index[i] : index[from];
            const EnginePoint pa = mVertices[forward ? from : i].point, pb = mVertices[forward ? i : from].point;
            // Reversing a quadratic keeps its control, so only the end points swap.
            if (v.curved)
                graph.addQuadraticArc(a, b, v.control, pa, pb, kFlatness, kArcDepth);
            else
                graph.addEdge(a, b);
        }
    }

private:
    struct Vertex {
        EnginePoint point;
        bool curved;
        EnginePoint control;
    };
    std::vector<Vertex> mVertices;
};

} // namespace

void PolyGraph::addQuadraticArc(int from, int to, EnginePoint control, EnginePoint start, EnginePoint end,
                                float flatness, int depth)
{
    // The cross product of the control legs is twice the control triangle's area; an arc that is
    // flat enough, or has no depth left, becomes a single edge.
    if (std::fabs(cross(sub(start, control), sub(end, control))) < flatness || depth <= 0) {
        addEdge(from, to);
        return;
    }
    // The curve's point at t = 0.5: start (0,0), control (4,4) and end (8,0) give (4,2).
    const EnginePoint m = {(start.x + 2 * control.x + end.x) / 4, (start.y + 2 * control.y + end.y) / 4};
    const int middle = addPoint(m.x, m.y);
    // If the middle point can't be added, the arc is abandoned and leaves no edge between from and
    // to.
    if (middle < 0)
        return;
    // De Casteljau halves: each new control is the midpoint of one control leg.
    addQuadraticArc(from, middle, scale(add(start, control), 0.5f), start, m, flatness, depth - 1);
    addQuadraticArc(middle, to, scale(add(control, end), 0.5f), m, end, flatness, depth - 1);
}

void PolyGraph::addStrokeBand(EnginePoint a, float ha, EnginePoint b, float hb)
{
    EnginePoint d = sub(b, a);
    // A zero or NaN length adds nothing.
    if (!(dot(d, d) > 0.0f))
        return;
    // Very short directions stay unnormalised, so the half widths are scaled down by that short
    // length.
    if (dot(d, d) > 0.0001f)
        d = unit(d);
    const EnginePoint n = filledSide(d);
    // The corners lie ha either side of a and hb either side of b; Loop fixes the winding, so
    // whether a comes before b along the path does not matter.
    Loop loop;
    loop.to(add(a, scale(n, ha)));
    loop.to(add(b, scale(n, hb)));
    loop.to(sub(b, scale(n, hb)));
    loop.to(sub(a, scale(n, ha)));
    loop.addTo(*this);
}

void PolyGraph::addStrokeCap(float h, engine::Cap cap, EnginePoint p, EnginePoint d)
{
    const EnginePoint n = filledSide(d);
    // l and r lie h either side of p; ahead reaches h along d.
    const EnginePoint l = add(p, scale(n, h)), r = sub(p, scale(n, h)), ahead = scale(d, h);
    Loop loop;
    switch (cap) {
    case engine::Cap::Square:
        // A rectangle reaching h beyond p.
        loop.to(r);
        loop.to(add(r, ahead));
        loop.to(add(l, ahead));
        loop.to(l);
        break;
    case engine::Cap::Round:
        // Two quadratics through the tip p + ahead, with controls at the square cap's far corners;
        // the closing edge from l back to r is straight.
        loop.to(r);
        loop.curveTo(add(p, ahead), add(r, ahead));
        loop.curveTo(l, add(l, ahead));
        break;
    case engine::Cap::Pointed:
        // A triangle with its tip h ahead of p.
        loop.to(r);
        loop.to(add(p, ahead));
        loop.to(l);
        break;
    // Unknown caps add nothing.
    default: return;
    }
    loop.addTo(*this);
}

void PolyGraph::addStrokeJoin(float h, engine::Join join, EnginePoint p, EnginePoint a, EnginePoint b,
                              float limit)
{
    // Zero for parallel directions; its sign tells which way the path turns.
    const float turn = cross(a, b);
    if (std::fabs(turn) < 0.0001f) {
        // Straight on the bands meet; a round join turning right round is a
        // half round beyond the corner.
        if (dot(a, b) < 0.0f && join == engine::Join::Round)
            addStrokeCap(h, engine::Cap::Round, p, a);
        // Every other parallel case, including a reversal with any other join, adds nothing.
        return;
    }
    // The outer side of the turn: the bands leave a wedge open there.
    const float side = turn > 0 ? 1.0f : -1.0f;
    const EnginePoint oa = scale(filledSide(a), side), ob = scale(filledSide(b), side);
    // The outer band corners at the end of the incoming band and the start of the outgoing one.
    const EnginePoint in = add(p, scale(oa, h)), out = add(p, scale(ob, h));
    // m bisects the wedge between the two outer normals.
    const EnginePoint m = unit(add(oa, ob));
    const float c = dot(m, oa); // the cosine of half the turn
    Loop loop;
    // Starting at the corner fills the triangle p, in, out as well as whatever the join adds
    // beyond that chord.
    loop.to(p);
    loop.to(in);
    if (join == engine::Join::Miter && c > 1e-6f) {
        // tip is the miter point's distance from p and h * c is the chord's, so the cut never lies
        // inside the bevel. For a right-angle turn with h = 1 and limit 1, c is about 0.707 and
        // tip about 1.414, which exceeds cutAt = 1, so the miter is cut.
        const float tip = h / c, cutAt = std::max(limit, h * c);
        if (tip <= cutAt) {
            loop.to(add(p, scale(m, tip)));
        } else {
            // Cut square to the bisector at its distance from the corner.
            // Forwards from the incoming side, backwards from the outgoing.
            const float along = dot(a, m), back = -dot(b, m);
            // If either side does not advance along m, no cut points are added and the join falls
            // back to a bevel.
            if (along > 0.0f && back > 0.0f) {
                // Each side is followed until its projection on m reaches cutAt; in the
                // right-angle example in projects to 0.707 and along is 0.707, so the step is
                // about 0.414.
                loop.to(add(in, scale(a, (cutAt - dot(sub(in, p), m)) / along)));
                loop.to(sub(out, scale(b, (cutAt - dot(sub(out, p), m)) / back)));
            }
        }
        loop.to(out);
    } else if (join == engine::Join::Round && c > 1e-6f) {
        // Turns up to a right angle use one quadratic whose control is the miter point, where the
        // tangents at in and out meet.
        if (dot(oa, ob) >= 0.0f) {
            loop.curveTo(out, add(p, scale(m, h / c)));
        } else {
            // Through the middle of the arc, each half with its control where
            // the tangent there meets the side.
            const EnginePoint middle = add(p, scale(m, h));
            const float along = dot(a, m), back = -dot(b, m);
            // The tangent at in runs along a and reaches the middle's tangent line, at distance h
            // along m, after (h - h * c) / along; a side that does not advance along m uses the
            // middle itself as its control.
            loop.curveTo(middle, along > 0.0f ? add(in, scale(a, (h - h * c) / along)) : middle);
            loop.curveTo(out, back > 0.0f ? sub(out, scale(b, (h - h * c) / back)) : middle);
        }
    } else {
        // Bevels, and joins too close to a full reversal for c, get the chord alone.
        loop.to(out);
    }
    loop.addTo(*this);
}

engine::Status PolyGraph::offsetGraph(const PolyGraph &source, float distance, engine::Join join, float limit)
{
    // A graph can't offset itself, and a non-finite distance is refused.
    if (&source == this || !std::isfinite(distance))
        return engine::Status::BadOperands;
    // Zero distance gives a plain copy of points and edges, with no normalisation needed.
    if (distance == 0.0f) {
        reset(source.pointCount());
        for (int i = 0; i < source.pointCount(); ++i)
            addPoint(source.point(i).x, source.point(i).y);
        for (int e = 0; e < source.edgeCount(); ++e)
            addEdge(source.edge(e).start, source.edge(e).end);
        return engine::Status::Ok;
    }
    // Any other distance needs a normalised source, so that edge direction tells the filled side.
    if (source.pointCount() < 2 || source.edgeCount() < 2 || !source.normalized())
        return engine::Status::BadOperands;
    reset(0);
    const float h = std::fabs(distance);
    // Away from the filled side for a positive distance, into it otherwise.
    const float side = distance > 0 ? -1.0f : 1.0f;
    const int edges = source.edgeCount();
    std::vector<EnginePoint> direction(static_cast<std::size_t>(edges));
    std::vector<float> length(static_cast<std::size_t>(edges));
    for (int e = 0; e < edges; ++e) {
        const GraphEdge &edge = source.edge(e);
        const EnginePoint d = {source.point(edge.end).x - source.point(edge.start).x,
                               source.point(edge.end).y - source.point(edge.start).y};
        length[std::size_t(e)] = std::hypot(d.x, d.y);
        // Near-zero edges keep their raw direction.
        direction[std::size_t(e)] = dot(d, d) > 0.0001f ? unit(d) : d;
    }
    // Each edge's offset runs from the last point of the corner at its start
    // to the first point of the corner at its end.
    std::vector<int> startPoint(std::size_t(edges), -1), endPoint(std::size_t(edges), -1);
    // Pairs of angle and edge code; incoming edges are stored as ~e, so they sort with the others
    // yet stay negative.
    std::vector<std::pair<double, int>> around;
    for (int p = 0; p < source.pointCount(); ++p) {
        const GraphPoint &pt = source.point(p);
        const EnginePoint corner = {pt.x, pt.y};
        // The edges at the point by the angle of their direction away from it.
        around.clear();
        for (int e = 0; e < edges; ++e) {
            const GraphEdge &edge = source.edge(e);
            if (edge.start == p)
                around.push_back({std::atan2(direction[std::size_t(e)].y, direction[std::size_t(e)].x), e});
            else if (edge.end == p)
                around.push_back({std::atan2(-direction[std::size_t(e)].y, -direction[std::size_t(e)].x), ~e});
        }
        // At equal angles the edge code breaks the tie, so incoming edges come before outgoing
        // ones.
        std::sort(around.begin(), around.end());
        const int n = int(around.size());
        for (int k = 0; k < n; ++k) {
            if (around[std::size_t(k)].second < 0)
                continue;
            const int e = around[std::size_t(k)].second;
            // The incoming edge across the offset side's wedge: the next one
            // turning towards that side.
            int f = -1;
            // The search runs forwards in angle for a negative distance and backwards for a
            // positive one; an outgoing edge with no incoming edge at its point gets no corner.
            for (int step = 1; step < n && f < 0; ++step) {
                const int other = around[std::size_t((k + (side < 0 ? step : n - step)) % n)].second;
                if (other < 0)
                    f = ~other;
            }
            if (f < 0)
                continue;
            const EnginePoint a = direction[std::size_t(f)], b = direction[std::size_t(e)];
            const EnginePoint na = scale(filledSide(a), side), nb = scale(filledSide(b), side);
            const EnginePoint in = add(corner, scale(na, h)), out = add(corner, scale(nb, h));
            const float turn = cross(a, b) * -side;
            std::vector<EnginePoint> points;
            // Straight on, the two offset lines meet at in, which equals out.
            if (std::fabs(cross(a, b)) < 0.0001f && dot(a, b) > 0.9999f) {
                points = {in};
            } else if (turn > 0.0f) {
                // The inner side: where the two offset lines meet, when that
                // lies on both edges, else through the corner itself.
                const float t = cross(sub(out, in), b) / cross(a, b);
                const float reach = std::min(length[std::size_t(f)], length[std::size_t(e)]);
                if (std::isfinite(t) && t <= 0.0f && -t <= reach)
                    points = {add(in, scale(a, t))};
                else
                    points = {in, corner, out};
            } else {
                points.push_back(in);
                const EnginePoint m = unit(add(na, nb));
                const float c = dot(m, na);
                if (join == engine::Join::Miter && c > 1e-6f) {
                    // The same miter and cut as addStrokeJoin, with no cut points when either side
                    // does not advance along m.
                    const float tip = h / c, cutAt = std::max(limit, h * c);
                    if (tip <= cutAt) {
                        points.push_back(add(corner, scale(m, tip)));
                    } else if (dot(a, m) > 0.0f && dot(b, m) < 0.0f) {
                        points.push_back(add(in, scale(a, (cutAt - dot(sub(in, corner), m)) / dot(a, m))));
                        points.push_back(sub(out, scale(b, (cutAt - dot(sub(out, corner), m)) / -dot(b, m))));
                    }
                } else if (join == engine::Join::Round && c > 1e-6f) {
                    // Points on the circle, at most a twelfth of a turn apart.
                    const float from = std::atan2(na.y, na.x);
                    // The sweep is wrapped into -π to π so the arc takes the short way round; a
                    // sweep of 1.0 radian needs ceil(1.0 / 0.5236) = 2 steps, adding one point at
                    // 0.5 radians.
                    float sweep = std::atan2(nb.y, nb.x) - from;
                    while (sweep > 3.14159265f)
                        sweep -= 6.2831853f;
                    while (sweep < -3.14159265f)
                        sweep += 6.2831853f;
                    const int steps = std::max(1, int(std::ceil(std::fabs(sweep) / 0.5236f)));
                    for (int s = 1; s < steps; ++s) {
                        const float angle = from + sweep * float(s) / float(steps);
                        points.push_back(add(corner, {h * std::cos(angle), h * std::sin(angle)}));
                    }
                }
                // Bevel joins reach here with only in before out.
                points.push_back(out);
            }
            // Chains the corner points: the first is where edge f's offset ends, the last where
            // edge e's offset starts.
            int previous = -1;
            for (const EnginePoint &q : points) {
                const int index = addPoint(q.x, q.y);
                if (previous >= 0)
                    addEdge(previous, index);
                else
                    endPoint[std::size_t(f)] = index;
                previous = index;
            }
            startPoint[std::size_t(e)] = previous;
        }
    }
    // Links each edge's offset from its start corner to its end corner; an edge lacking either,
    // such as one never paired at a point, gets no offset edge.
    for (int e = 0; e < edges; ++e)
        if (startPoint[std::size_t(e)] >= 0 && endPoint[std::size_t(e)] >= 0)
            addEdge(startPoint[std::size_t(e)], endPoint[std::size_t(e)]);
    return engine::Status::Ok;
}

} // namespace scrivane
