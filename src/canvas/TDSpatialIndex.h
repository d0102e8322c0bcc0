#pragma once

#include "model/TDGraphicIndex.h"
#include "model/TDModelTypes.h"

#include <QtGlobal>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace scrivane {

// The canvas's spatial index of the children of groups (TDGraphicIndex).
//
// A child's area is where it can paint or be hit: its drawing bounds and its
// bounds, taken as closed rectangles (a line without width still has an
// area), and for a group the areas of all its descendants too, since a group
// is hit wherever one of them is.  An area that is not finite meets every
// rectangle.
//
// For each group it is asked about, the index keeps a packed R-tree of its
// children's areas, built on the first question and again once the child
// list changed (TDGroup::childrenVersion).  A child whose area changed
// (graphicBoundsChanged, which also marks every group holding it) is read
// again before the next answer and kept aside, looked at one by one, until
// enough children are aside to build the tree again.  Answers are the same
// as a scan of every child's area would give.
class TDSpatialIndex : public TDGraphicIndex {
public:
    // The graphics that paint beyond their area for the one showing the
    // document (the selected ones, the one being created or edited): a
    // redraw visits them wherever they are.
    using PaintsBeyondArea = std::function<void(std::vector<const TDGraphic *> &graphics)>;

    explicit TDSpatialIndex(PaintsBeyondArea paintsBeyondArea = {});
    ~TDSpatialIndex() override;
    TDSpatialIndex(const TDSpatialIndex &) = delete;
    TDSpatialIndex &operator=(const TDSpatialIndex &) = delete;

    void graphicBoundsChanged(const TDGraphic &graphic) override;
    // How many changes of areas it was told of so far: what was measured
    // of the graphics holds while the number stays.
    quint64 boundsChanges() const { return m_boundsChanges; }
    bool childrenMeetingRect(const TDGroup &group, const Rect &rect, std::vector<int> &positions) override;
    // Children that are a plain fill and line (TDGraphic::preparePlainPaint)
    // are painted from what was prepared of them the first time, kept with
    // their areas until they change: a redraw then walks dense arrays
    // instead of each graphic and its styles and path.
    void drawChildren(const TDGroup &group, std::span<const int> positions, TDDrawProtocol *view,
                      GraphicsContext &context) override;

    // The positions, ascending, of the children of `group` whose area meets
    // `rect` (edges touching count).  False when every child is to be
    // looked at instead: the group is not held by a shared pointer, or the
    // rectangle is not finite or holds every child.
    bool childrenNear(const TDGroup &group, const Rect &rect, std::vector<int> &positions);
    // The same for a point: the children whose area, grown by `margin` on
    // every side, holds it.
    bool childrenNear(const TDGroup &group, Point point, float margin, std::vector<int> &positions);

    // A child of one of several groups searched together.
    struct Place {
        int group;    // its group's index in the list searched
        int position; // its position in that group
    };
    // The children of all of `groups`, which lie one above the other (the
    // first group's children lowest), whose area meets `rect`: topmost
    // first, as the canvas stacks them.  One tree over all their children
    // answers, kept while none of the groups changes its own: a point
    // asked at every pointer move then costs one search, not one per
    // layer.  False when every child is to be looked at instead (a group
    // is not held by a shared pointer, or the rectangle is not finite).
    bool childrenNear(std::span<TDGroup *const> groups, const Rect &rect, std::vector<Place> &places);
    // The same children offered to `take` one at a time, topmost first,
    // until it answers true: a search for the topmost graphic hit puts in
    // order only the few it looks at, not every child near the point.
    // False, without an offer, as childrenNear.
    template <class Take> bool offerTopmostFirst(std::span<TDGroup *const> groups, const Rect &rect, Take &&take)
    {
        using Function = std::remove_reference_t<Take>;
        return offerTopmostFirst(
            groups, rect, [](void *function, Place place) { return (*static_cast<Function *>(function))(place); },
            const_cast<void *>(static_cast<const void *>(&take)));
    }
    bool offerTopmostFirst(std::span<TDGroup *const> groups, const Rect &rect, bool (*take)(void *, Place),
                           void *function);

    // Forgets every group (the canvas shows another document).
    void clear();
    // Off: every question is answered with "look at every child", and
    // every child draws itself, while changes are still taken note of.
    void setEnabled(bool on) { m_enabled = on; }
    bool enabled() const { return m_enabled; }

    // The area as the index computes it from the model: drawing bounds,
    // bounds and, for a group, its descendants' areas; an area that is not
    // finite comes back as the infinite rectangle.
    struct Box {
        float minX, minY, maxX, maxY;
        bool finite() const
        {
            return std::isfinite(minX) && std::isfinite(minY) && std::isfinite(maxX) && std::isfinite(maxY);
        }
        bool meets(const Box &other) const
        {
            return minX <= other.maxX && other.minX <= maxX && minY <= other.maxY && other.minY <= maxY;
        }
    };
    static Box areaOf(const TDGraphic &graphic);

private:
    class PackedTree;
    struct Container;
    struct Stack;
    Container *upToDate(const TDGroup &group);
    bool search(const TDGroup &group, const Box &query, std::vector<int> &positions);
    Stack *gather(std::span<TDGroup *const> groups, const Rect &rect);
    // Sorts positions below `count`, each there once.
    void ascending(std::vector<int> &positions, size_t count);

    std::unordered_map<const TDGroup *, std::unique_ptr<Container>> m_containers;
    // Counts the times a container was forgotten: a Stack's pointers to
    // its containers hold while it stays.
    quint64 m_forgotten = 0;
    std::unique_ptr<Stack> m_stack;
    PaintsBeyondArea m_paintsBeyondArea;
    bool m_enabled = true;
    quint64 m_boundsChanges = 0;
    std::vector<const TDGraphic *> m_extras;
    std::vector<std::uint64_t> m_marks;
};

} // namespace scrivane
