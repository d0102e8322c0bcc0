/*
 * Computes where palettes go as pure functions over lists in which each Palette names its parent
 * and child by index. chainFrame and inChainBelow walk child links with a step cap near the list's
 * size, so a damaged list ends the walk instead of looping. snap builds on both: it clamps the
 * dropped frame with keepInside while reserving the height of the chain below, then tries hanging
 * the palette under another and, failing that, resting its chain on one. rollSteps, fitChain and
 * resizedHeight work on heights alone. restoreChains rebuilds parent indexes and stacked frames
 * from stored names.
 */
#include "app/TDSnapGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace scrivane {

namespace {

bool valid(const std::vector<TDSnapGeometry::Palette> &palettes, int index)
{
    // Both -1 (no link) and any index past the end fail, which is what ends every walk below.
    return index >= 0 && size_t(index) < palettes.size();
}

// Twice the horizontal distance of the centres, to stay in whole numbers.
int centreGap2(const QRect &a, const QRect &b)
{
    // Example: a at x 0 width 100 gives 100, b at x 40 width 41 gives 121, so 21 stands for a
    // 10.5-pixel gap; callers compare it against 2 * CentreTolerance.
    return std::abs((2 * a.x() + a.width()) - (2 * b.x() + b.width()));
}

int bottomOf(const QRect &r)
{
    // The first row below the rectangle, one more than QRect::bottom(), so a frame moved to
    // bottomOf(upper) touches it without overlapping.
    return r.y() + r.height();
}

} // namespace

QRect TDSnapGeometry::chainFrame(const std::vector<Palette> &palettes, int index)
{
    if (!valid(palettes, index))
        return QRect();
    QRect area = palettes[size_t(index)].frame;
    int next = palettes[size_t(index)].child;
    // The walk also stops when it comes back to index, so a ring through the start is united once.
    for (size_t steps = 0; valid(palettes, next) && next != index && steps < palettes.size(); ++steps) {
        area = area.united(palettes[size_t(next)].frame);
        next = palettes[size_t(next)].child;
    }
    return area;
}

bool TDSnapGeometry::inChainBelow(const std::vector<Palette> &palettes, int index, int candidate)
{
    int next = index;
    // Starts at index itself, so candidate == index answers true; the <= cap lets a chain through
    // every palette be walked to its end.
    for (size_t steps = 0; valid(palettes, next) && steps <= palettes.size(); ++steps) {
        if (next == candidate)
            return true;
        next = palettes[size_t(next)].child;
    }
    return false;
}

QRect TDSnapGeometry::keepInside(const QRect &frame, const QRect &area, int chainBelow)
{
    // Each test reads the frame as it was, the later edge winning; but the
    // top edge is tested where the chain below pushed it, so that a chain
    // taller than the screen never takes the title strip off it.
    QPoint origin = frame.topLeft();
    // Example: area y 0 to 768, frame y 700 height 100, chainBelow 50: 850 > 768, so y becomes 768
    // - 50 - 100 = 618 and the chain's bottom meets the screen's bottom.
    if (bottomOf(frame) + chainBelow > bottomOf(area))
        origin.setY(bottomOf(area) - chainBelow - frame.height());
    origin.setX(std::max(frame.x(), area.x()));
    // Overrides the left clamp, so a frame wider than the area ends flush with its right edge.
    if (frame.x() + frame.width() > area.x() + area.width())
        origin.setX(area.x() + area.width() - frame.width());
    // Example: area height 768, frame height 100, chainBelow 900 would give y -232; this puts it
    // back at area.y().
    if (origin.y() < area.y())
        origin.setY(area.y());
    return QRect(origin, frame.size());
}

TDSnapGeometry::Snap TDSnapGeometry::snap(const std::vector<Palette> &palettes, int index, const QRect &frame,
                                          const QRect &area, bool free)
{
    Snap result;
    result.origin = frame.topLeft();
    // Free placement answers the dropped position and no links.
    if (free || !valid(palettes, index))
        return result;
    const Palette &self = palettes[size_t(index)];
    const int chainBelow = valid(palettes, self.child) ? chainFrame(palettes, self.child).height() : 0;
    // A palette hanging under another is kept inside by the top of its
    // chain: moved up on its own it would leave the chain.
    QRect placed = keepInside(frame, area, chainBelow);
    // Only an upward push is undone; horizontal clamping and a push down from the top edge stay.
    if (self.parent >= 0 && placed.y() < frame.y())
        placed.moveTop(frame.y());
    result.origin = placed.topLeft();

    // Hanging under another palette.
    for (size_t i = 0; i < palettes.size(); ++i) {
        const int q = int(i);
        const Palette &other = palettes[i];
        if (q == index || !other.visible || inChainBelow(palettes, index, q))
            continue;
        // Example: other at x 0 width 200 with bottom 300, placed at x 20 width 200 and y 305: gap
        // 40 < 60 and |300 - 305| = 5 < 10, so it qualifies if other has no child or has this one.
        const bool qualifies = centreGap2(other.frame, placed) < 2 * CentreTolerance &&
                               std::abs(bottomOf(other.frame) - placed.y()) < SnapDistance &&
                               (other.child < 0 || other.child == index);
        if (qualifies) {
            result.hangUnder = q;
            // Hanging again under the same parent does not count as leaving it.
            result.leaveParent = self.parent >= 0 && self.parent != q;
            result.origin = QPoint(other.frame.x(), bottomOf(other.frame));
            return result;
        }
    }
    // Moved away from the palette it hung under.
    result.leaveParent = self.parent >= 0;

    // Resting the chain on another palette.
    for (size_t i = 0; i < palettes.size(); ++i) {
        const int q = int(i);
        const Palette &other = palettes[i];
        // Same exclusions as for hanging, plus its current parent.
        if (q == index || q == self.parent || !other.visible || inChainBelow(palettes, index, q))
            continue;
        const bool qualifies = centreGap2(other.frame, placed) < 2 * CentreTolerance &&
                               std::abs(other.frame.y() - (bottomOf(placed) + chainBelow)) < SnapDistance;
        // Only a palette hanging under nothing can carry a resting chain.
        if (!qualifies || other.parent >= 0)
            continue;
        result.restOn = q;
        // Example: other.y 500, chainBelow 60, placed height 100 gives y 340. Only restOn reports
        // it; no link is made.
        result.origin = QPoint(other.frame.x(), other.frame.y() - chainBelow - placed.height());
        return result;
    }
    return result;
}

std::vector<int> TDSnapGeometry::rollSteps(int from, int to)
{
    if (from == to)
        return {to};
    const double step = double(to - from) / 3.0;
    // Example: from 16 to 200 the step is 61.33, giving 77, 139, 200; the last value is exact
    // because it is not rounded.
    return {int(std::lround(from + step)), int(std::lround(from + 2 * step)), to};
}

std::vector<bool> TDSnapGeometry::fitChain(const std::vector<int> &openHeights,
                                           const std::vector<bool> &rolledByPerson, int room, int keepOpen)
{
    const size_t count = openHeights.size();
    std::vector<bool> rolled(count, false);
    int height = 0;
    for (size_t i = 0; i < count; ++i) {
        // Missing entries of rolledByPerson count as open.
        rolled[i] = i < rolledByPerson.size() && rolledByPerson[i];
        height += rolled[i] ? TitleHeight : openHeights[i];
    }
    // Goes from the lowest palette upwards and stops as soon as the total fits.
    for (size_t i = count; i-- > 0 && height > room;) {
        if (rolled[i] || int(i) == keepOpen || openHeights[i] <= TitleHeight)
            continue;
        rolled[i] = true;
        // Example: heights 100, 200, 150 and room 300 total 450; rolling index 2 saves 134,
        // leaving 316, and rolling index 1 saves 184, leaving 132.
        height -= openHeights[i] - TitleHeight;
    }
    return rolled;
}

int TDSnapGeometry::resizedHeight(int height, int dy, int minimum, int maximum)
{
    // A maximum below the minimum is raised to it, keeping the bounds in the order std::clamp
    // requires.
    return std::clamp(height + dy, minimum, std::max(minimum, maximum));
}

TDSnapGeometry::Restored TDSnapGeometry::restoreChains(const QStringList &names, const std::vector<QRect> &frames,
                                                       const QMap<QString, QString> &links)
{
    // Names or frames beyond the shorter list are ignored.
    const int count = int(std::min(size_t(names.size()), frames.size()));
    Restored restored;
    restored.parents.assign(size_t(count), -1);
    restored.frames.assign(frames.begin(), frames.begin() + count);

    // A parent takes the first palette, from the top down, that names it.
    QMap<QString, QString> open = links;
    for (int k = 1; k < count; ++k) {
        const auto found = open.constFind(names[k]);
        if (found == open.constEnd())
            continue;
        const QString parentName = found.value();
        // Every link naming the claimed parent is erased, so a later palette naming it finds
        // nothing.
        for (auto it = open.begin(); it != open.end();)
            it = it.value() == parentName ? open.erase(it) : std::next(it);
        const int parent = int(names.indexOf(parentName));
        // The links were erased already, so a dropped parent stays dropped for everyone.
        if (parent < 0 || parent >= count || parent == k)
            continue;
        restored.parents[size_t(k)] = parent;
    }

    // A link that closes a ring is cut where the ring is first found.
    for (int k = 0; k < count; ++k) {
        int up = restored.parents[size_t(k)];
        // Coming back to k within count steps means k's own link closes a ring; only that one is
        // cut.
        for (int steps = 0; up >= 0 && steps < count; ++steps) {
            if (up == k) {
                restored.parents[size_t(k)] = -1;
                break;
            }
            up = restored.parents[size_t(up)];
        }
    }

    // Each chain from its top palette down.
    std::vector<int> child(size_t(count), -1);
    for (int k = 0; k < count; ++k)
        if (const int parent = restored.parents[size_t(k)]; parent >= 0)
            child[size_t(parent)] = k;
    for (int top = 0; top < count; ++top) {
        if (restored.parents[size_t(top)] >= 0)
            continue;
        int above = top;
        // Each child is placed at its parent's left edge and bottom, top down, so lower frames
        // follow ones already moved.
        for (int steps = 0; child[size_t(above)] >= 0 && steps < count; ++steps) {
            const int below = child[size_t(above)];
            const QRect &upper = restored.frames[size_t(above)];
            restored.frames[size_t(below)].moveTopLeft(QPoint(upper.x(), bottomOf(upper)));
            above = below;
        }
    }
    return restored;
}

} // namespace scrivane
