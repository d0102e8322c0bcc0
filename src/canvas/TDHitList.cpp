/*
 * Searches candidate lists given bottom first, and orders graphics by where they sit in nested
 * groups. Point searches walk from the top and return the first hit; rectangle searches keep
 * bottom-first order and can move one graphic to the front with putFirst. topmostGraphicNear asks
 * a TDSpatialIndex for nearby children, scanning containers from the top when it must. Depth order
 * compares ancestor positions in the nearest shared container, or in the context list when none is
 * shared.
 */
#include "canvas/TDHitList.h"

#include "canvas/TDSpatialIndex.h"

#include "model/TDGraphic.h"
#include "model/TDGroup.h"

#include <algorithm>
#include <climits>

namespace scrivane {

namespace {

// A graphic in a top-level layer has depth 1; one in a group inside that layer has depth 2.
int depthOf(const TDGraphic *graphic)
{
    int depth = 0;
    for (auto container = graphic->layer(); container; container = container->layer())
        ++depth;
    return depth;
}

int positionIn(const TDGraphicArray &list, const TDGraphic *graphic)
{
    const auto found =
        std::find_if(list.begin(), list.end(), [graphic](const TDGraphicPtr &g) { return g.get() == graphic; });
    // INT_MAX for a graphic not in the list, so it sorts after every found one.
    return found == list.end() ? INT_MAX : int(found - list.begin());
}

int positionIn(const TDGroup *container, const TDGraphic *graphic, const TDGraphicArray &context)
{
    // Without a container, the graphic is placed by its position in the context list; one missing
    // from its container also gets INT_MAX.
    if (!container)
        return positionIn(context, graphic);
    const int index = container->indexOfGraphic(graphic);
    return index < 0 ? INT_MAX : index;
}

// The positions from the outermost container down to the graphic itself:
// comparing two of these from the front compares the graphics by depth.
std::vector<int> depthPath(const TDGraphic *graphic, const TDGraphicArray &context)
{
    std::vector<int> path;
    const TDGraphic *current = graphic;
    for (auto container = current->layer(); container; container = container->layer()) {
        path.push_back(positionIn(container.get(), current, context));
        current = container.get();
    }
    // The outermost container is placed in the context; for a graphic at index 5 of a group at
    // index 0 of the layer at position 2, the reversed path is [2, 0, 5].
    path.push_back(positionIn(context, current));
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace

TDGraphicPtr TDHitList::graphicUnderPoint(const TDGraphicArray &candidates, Point point, bool beneath,
                                          const IsSelected &isSelected)
{
    bool passedSelected = false;
    TDGraphicPtr fallback;
    // With beneath, hits among and above the selection only set the fallback; the first unselected
    // hit after a selected one wins. For candidates A, B, C, D with C selected and D and B hit, D
    // becomes the fallback, C is passed, and B is returned.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        const TDGraphicPtr &graphic = *it;
        if (!beneath) {
            if (graphic->hitTest(point))
                return graphic;
            continue;
        }
        const bool selected = isSelected && isSelected(graphic.get());
        if (passedSelected && !selected) {
            if (graphic->hitTest(point))
                return graphic;
        } else if (!fallback && graphic->hitTest(point)) {
            fallback = graphic;
        }
        // Set after the test, so a selected graphic counts only as a fallback.
        if (selected)
            passedSelected = true;
    }
    return fallback;
}

TDGraphicPtr TDHitList::topmostGraphicNear(const TDDocument::EditableScope &scope, TDSpatialIndex &index,
                                           const Rect &near, Point point)
{
    const TDGraphicPtr *hit = nullptr;
    // When offerTopmostFirst returns true its answer stands: the stored graphic, or null when no
    // offered place was editable and hit.
    if (index.offerTopmostFirst(scope.containers, near, [&](TDSpatialIndex::Place place) {
            const TDGraphicPtr &graphic = scope.containers[size_t(place.group)]->graphics()[size_t(place.position)];
            if (!scope.editable(*graphic) || !graphic->hitTest(point))
                return false;
            hit = &graphic;
            return true;
        }))
        return hit ? *hit : nullptr;
    // Hit tests run at every pointer move: the storage of the answers stays.
    thread_local std::vector<int> positions;
    // Otherwise containers are searched from the last in the scope, each child top first;
    // childrenNear returning false means the whole container is scanned.
    for (auto container = scope.containers.rbegin(); container != scope.containers.rend(); ++container) {
        const TDGraphicArray &children = (*container)->graphics();
        if (index.childrenNear(**container, near, positions)) {
            for (auto i = positions.rbegin(); i != positions.rend(); ++i) {
                const TDGraphicPtr &graphic = children[size_t(*i)];
                if (scope.editable(*graphic) && graphic->hitTest(point))
                    return graphic;
            }
        } else {
            for (auto graphic = children.rbegin(); graphic != children.rend(); ++graphic)
                if (scope.editable(**graphic) && (*graphic)->hitTest(point))
                    return *graphic;
        }
    }
    return nullptr;
}

TDGraphicArray TDHitList::graphicsUnderPoint(const TDGraphicArray &candidates, Point point)
{
    TDGraphicArray result;
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
        if ((*it)->hitTest(point))
            result.push_back(*it);
    return result;
}

TDGraphicArray TDHitList::graphicsIntersectingRect(const TDGraphicArray &candidates, const Rect &rect,
                                                   const TDGraphic *first)
{
    TDGraphicArray result;
    for (const TDGraphicPtr &graphic : candidates)
        if (graphic->hitTestRect(rect))
            result.push_back(graphic);
    putFirst(result, first);
    return result;
}

void TDHitList::putFirst(TDGraphicArray &graphics, const TDGraphic *first)
{
    if (!first)
        return;
    const auto found =
        std::find_if(graphics.begin(), graphics.end(), [first](const TDGraphicPtr &g) { return g.get() == first; });
    if (found != graphics.end())
        std::rotate(graphics.begin(), found, found + 1);
}

bool TDHitList::liesInside(const Rect &inner, const Rect &outer)
{
    // A negative width or height never lies inside; zero passes, so a straight line's bounds can.
    return !(inner.width() < 0) && !(inner.height() < 0) && outer.minX() <= inner.minX() &&
           outer.minY() <= inner.minY() && inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

TDGraphicArray TDHitList::graphicsUnderRect(const TDGraphicArray &candidates, const Rect &rect,
                                            const TDGraphic *first)
{
    TDGraphicArray result;
    if (rect.isEmpty())
        return result;
    for (const TDGraphicPtr &graphic : candidates)
        if (liesInside(graphic->bounds(), rect))
            result.push_back(graphic);
    putFirst(result, first);
    return result;
}

int TDHitList::graphicsDepthSort(const TDGraphic *a, const TDGraphic *b, const TDGraphicArray &context)
{
    std::shared_ptr<TDGroup> ca = a->layer();
    std::shared_ptr<TDGroup> cb = b->layer();
    int da = depthOf(a);
    int db = depthOf(b);
    // Lifts the deeper graphic to its ancestor at the other's depth, keeping ca and cb as the
    // containers of a and b.
    while (da > db) {
        a = ca.get();
        ca = ca->layer();
        --da;
    }
    while (db > da) {
        b = cb.get();
        cb = cb->layer();
        --db;
    }
    // Climbs both together until they share a container, or both reach the top with none.
    while (ca && cb && ca != cb) {
        a = ca.get();
        ca = ca->layer();
        b = cb.get();
        cb = cb->layer();
    }
    // Both positions come from the same container, or from context when ca is null. A graphic
    // compared with its own group ends lifted to that group, so the positions match and 0 is
    // returned.
    const int pa = positionIn(ca.get(), a, context);
    const int pb = positionIn(ca.get(), b, context);
    return pa == pb ? 0 : (pa < pb ? -1 : 1);
}

TDGraphicArray TDHitList::orderedGraphics(const TDGraphicArray &graphics, const TDGraphicArray &context)
{
    // Each graphic's path of positions is found once; sorting by them gives
    // the order of graphicsDepthSort without searching containers at every
    // comparison.
    std::vector<std::pair<std::vector<int>, TDGraphicPtr>> keyed;
    keyed.reserve(graphics.size());
    for (const TDGraphicPtr &graphic : graphics)
        keyed.emplace_back(depthPath(graphic.get(), context), graphic);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &x, const auto &y) {
        const std::size_t n = std::min(x.first.size(), y.first.size());
        // Compares up to the shorter path; a path that prefixes another, as a group's does its
        // member's, compares equal, so stable_sort keeps their input order.
        for (std::size_t i = 0; i < n; ++i)
            if (x.first[i] != y.first[i])
                return x.first[i] < y.first[i];
        // One holds the other: the same place.
        return false;
    });
    TDGraphicArray result;
    result.reserve(keyed.size());
    for (auto &entry : keyed)
        result.push_back(std::move(entry.second));
    return result;
}

} // namespace scrivane
