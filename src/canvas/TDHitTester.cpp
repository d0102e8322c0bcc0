#include "canvas/TDHitTester.h"

#include "canvas/TDGraphicView.h"
#include "canvas/TDHitList.h"
#include "canvas/TDSpatialIndex.h"

#include "document/TDDocument.h"
#include "model/TDGraphic.h"
#include "model/TDGroup.h"

namespace scrivane {

namespace {

// Where a hit at the point can come from: TDGraphic::hitTest looks 2 points
// beyond the drawing bounds; a little more allows for the rounding of that
// comparison.
Rect nearPoint(Point point)
{
    return Rect(point.x - 3, point.y - 3, 6, 6);
}

// A path's own test against a rectangle's edges may round a little beyond
// its bounds.
Rect nearRect(const Rect &rect)
{
    return rect.insetBy(-1, -1);
}

} // namespace

TDHitTester::TDHitTester(TDGraphicView &view, TDSpatialIndex &index) : m_view(view), m_index(index) {}

TDSpatialIndex *TDHitTester::index() const
{
    return m_view.outlineView() || !m_view.graphicIndex() ? nullptr : &m_index;
}

template <class Keep> bool TDHitTester::editableNear(const Rect &rect, TDGraphicArray &result, Keep keep) const
{
    TDDocument *document = m_view.tdDocument();
    TDSpatialIndex *index = this->index();
    if (!document || !index)
        return false;
    // Bands ask at every drag step: the scope's and the positions' storage
    // stays.
    thread_local TDDocument::EditableScope scope;
    thread_local std::vector<int> near;
    document->editableScope(scope);
    for (const TDGroup *container : scope.containers) {
        const TDGraphicArray &children = container->graphics();
        // Each graphic is looked at once, while it is at hand: on a large
        // drawing a second pass over tens of thousands finds them gone
        // from the caches.
        if (index->childrenNear(*container, rect, near)) {
            for (const int i : near) {
                const TDGraphicPtr &graphic = children[size_t(i)];
                if (scope.editable(*graphic) && keep(*graphic))
                    result.push_back(graphic);
            }
        } else {
            for (const TDGraphicPtr &graphic : children)
                if (scope.editable(*graphic) && keep(*graphic))
                    result.push_back(graphic);
        }
    }
    return true;
}

TDGraphicArray TDHitTester::editableGraphicsNear(const Rect &rect) const
{
    TDGraphicArray result;
    if (!editableNear(rect, result, [](TDGraphic &) { return true; }))
        if (TDDocument *document = m_view.tdDocument())
            return document->editableGraphics();
    return result;
}

TDGraphicPtr TDHitTester::graphicUnderPoint(Point point, bool beneath) const
{
    TDDocument *document = m_view.tdDocument();
    if (!document)
        return nullptr;
    if (TDSpatialIndex *index = this->index(); index && !beneath) {
        // Asked at every pointer move: the scope's storage stays.
        thread_local TDDocument::EditableScope scope;
        document->editableScope(scope);
        return TDHitList::topmostGraphicNear(scope, *index, nearPoint(point), point);
    }
    // What lies beneath the selection depends on where every selected
    // graphic stands, hit or not: that search looks at all of them.
    const TDGraphicArray candidates = beneath ? document->editableGraphics() : editableGraphicsNear(nearPoint(point));
    return TDHitList::graphicUnderPoint(candidates, point, beneath,
                                        [this](const TDGraphic *g) { return m_view.graphicIsSelected(g); });
}

TDGraphicArray TDHitTester::graphicsUnderPoint(Point point) const
{
    return TDHitList::graphicsUnderPoint(editableGraphicsNear(nearPoint(point)), point);
}

TDGraphicArray TDHitTester::graphicsIntersectingRect(const Rect &rect, const TDGraphic *first) const
{
    TDGraphicArray result;
    if (!editableNear(nearRect(rect), result, [&rect](TDGraphic &graphic) { return graphic.hitTestRect(rect); }))
        return TDHitList::graphicsIntersectingRect(editableGraphicsNear(nearRect(rect)), rect, first);
    TDHitList::putFirst(result, first);
    return result;
}

TDGraphicArray TDHitTester::graphicsUnderRect(const Rect &rect, const TDGraphic *first) const
{
    TDGraphicArray result;
    if (rect.isEmpty())
        return result;
    if (!editableNear(nearRect(rect), result,
                      [&rect](TDGraphic &graphic) { return TDHitList::liesInside(graphic.bounds(), rect); }))
        return TDHitList::graphicsUnderRect(editableGraphicsNear(nearRect(rect)), rect, first);
    TDHitList::putFirst(result, first);
    return result;
}

TDSelection::NodeMap TDHitTester::nodesIntersectingRect(const Rect &rect) const
{
    TDSelection::NodeMap nodes;
    for (const TDGraphicPtr &graphic : graphicsIntersectingRect(rect))
        nodes[graphic->IDint()] = graphic->nodesUnderRect(rect, &m_view);
    return nodes;
}

} // namespace scrivane
