/*
 * Keeps the selected graphics in a vector for their order and in a TDGraphicSet for fast
 * membership, and bumps a version number on every change. The mutators keep both containers in
 * step; contentsReplaced rebuilds the set from the vector after a wholesale change. Bounds are
 * cached in slots keyed by a context and that version, so a cached rectangle is reused only while
 * neither has moved. The change-group calls only record flags and areas for the canvas that drives
 * them.
 */
#include "canvas/TDSelection.h"

#include "model/TDGraphic.h"
#include "model/TDGraphicViewInterface.h"

#include <algorithm>
#include <utility>

namespace scrivane {

namespace {

Rect unionOfBounds(const TDGraphicArray &graphics, bool drawing)
{
    // Null graphics are skipped, and an empty list yields a default Rect; drawing bounds come from
    // updateBounds.
    Rect r;
    for (const TDGraphicPtr &graphic : graphics)
        if (graphic)
            r = MyUnionRect(r, drawing ? graphic->updateBounds() : graphic->bounds());
    return r;
}

} // namespace

// --- The graphics -----------------------------------------------------------------------------------

void TDSelection::contentsReplaced()
{
    // The set is rebuilt from whatever the vector now holds, so it matches after assign or clear.
    m_set.clear();
    m_set.reserve(m_graphics.size());
    for (const TDGraphicPtr &graphic : m_graphics)
        m_set.insert(graphic.get());
    // The version moves even when the contents are unchanged, so remembered bounds are measured
    // again.
    ++m_version;
}

void TDSelection::assign(const TDGraphicArray &graphics)
{
    m_graphics = graphics;
    contentsReplaced();
}

void TDSelection::replace(const TDGraphicArray &graphics)
{
    // Both containers are emptied first, so append's filtering drops duplicates and nulls. For
    // example, [a, b, a] gives [a, b].
    m_graphics.clear();
    m_set.clear();
    append(graphics);
}

void TDSelection::append(const TDGraphicArray &graphics)
{
    m_set.reserve(m_graphics.size() + graphics.size());
    m_graphics.reserve(m_graphics.size() + graphics.size());
    // insert succeeds only for a graphic not yet in the set. Appending [a, b, a] to [b] adds only
    // a.
    for (const TDGraphicPtr &graphic : graphics)
        if (graphic && m_set.insert(graphic.get()))
            m_graphics.push_back(graphic);
    // The version moves even when every graphic was already selected.
    ++m_version;
}

bool TDSelection::add(const TDGraphicPtr &graphic)
{
    // A null or already selected graphic leaves the version untouched.
    if (!graphic || !m_set.insert(graphic.get()))
        return false;
    m_graphics.push_back(graphic);
    ++m_version;
    return true;
}

TDGraphicPtr TDSelection::remove(const TDGraphic *graphic)
{
    if (!contains(graphic))
        return nullptr;
    // From the end: a redo of Select None takes the graphics out last first.
    const auto found = std::find_if(m_graphics.rbegin(), m_graphics.rend(),
                                    [graphic](const TDGraphicPtr &g) { return g.get() == graphic; })
                           .base() -
                       1;
    // The reverse iterator's base() points one past the match, hence the minus one. The shared
    // pointer is copied out before erase, so the graphic outlives its removal.
    TDGraphicPtr taken = *found;
    m_graphics.erase(found);
    m_set.erase(graphic);
    ++m_version;
    return taken;
}

void TDSelection::clear()
{
    m_graphics.clear();
    contentsReplaced();
}

TDGraphicPtr TDSelection::makeFirst(const TDGraphic *graphic)
{
    // With fewer than two graphics there is nothing to reorder.
    if (m_graphics.size() < 2 || !graphic)
        return nullptr;
    const auto found = std::find_if(m_graphics.begin(), m_graphics.end(),
                                    [graphic](const TDGraphicPtr &g) { return g.get() == graphic; });
    if (found == m_graphics.end())
        return nullptr;
    // Copied before the vector is reshuffled. For example, [a, b, c] with makeFirst(c) becomes [c,
    // a, b] and returns a; a graphic that is already first is returned itself, and the version
    // still moves.
    TDGraphicPtr previous = m_graphics.front();
    const TDGraphicPtr moved = *found;
    m_graphics.erase(found);
    m_graphics.insert(m_graphics.begin(), moved);
    ++m_version;
    return previous;
}

// --- Selected nodes -----------------------------------------------------------------------------------

QList<int> TDSelection::nodesOf(int graphicId) const
{
    const auto found = m_nodes.find(graphicId);
    // A graphic without an entry gets an empty list, the same answer as an entry with no nodes.
    return found == m_nodes.end() ? QList<int>() : found->second;
}

QList<int> TDSelection::shownNodesOf(int graphicId) const
{
    const NodeMap &nodes = shownNodes();
    const auto found = nodes.find(graphicId);
    return found == nodes.end() ? QList<int>() : found->second;
}

// --- Remembered bounds -----------------------------------------------------------------------------------

Rect TDSelection::remembered(RememberedRect &slot, const std::optional<Context> &context,
                             const std::function<Rect()> &compute) const
{
    // A cached rect is reused only when a context is given, matches the stored one and the version
    // is unchanged. A zoom change from 1 to 2 alters the context and forces a new measurement.
    if (context && slot.context == context && slot.version == m_version)
        return slot.rect;
    slot.rect = compute();
    slot.context = context;
    slot.version = m_version;
    return slot.rect;
}

Rect TDSelection::bounds(const std::optional<Context> &context) const
{
    return remembered(m_bounds, context, [this] { return unionOfBounds(m_graphics, false); });
}

Rect TDSelection::drawingBounds(const std::optional<Context> &context) const
{
    return remembered(m_drawingBounds, context, [this] { return unionOfBounds(m_graphics, true); });
}

Rect TDSelection::handleArea(const std::optional<Context> &context,
                             const std::function<Rect()> &compute) const
{
    return remembered(m_handleArea, context, compute);
}

// --- Change groups -----------------------------------------------------------------------------------------

bool TDSelection::beginChange()
{
    // exchange returns the previous flag, so only the first call of a group answers true.
    return !std::exchange(m_changing, true);
}

void TDSelection::noteChangedArea(const Rect &area)
{
    // Areas accumulate until endChange hands them back.
    m_changedArea = MyUnionRect(m_changedArea, area);
}

std::optional<Rect> TDSelection::shownArea(float zoom, Tool tool, TDEditState mode,
                                           const TDGraphic *editing) const
{
    // All four must match the state the area was recorded in; otherwise the caller falls back to
    // the current rect.
    if (m_shown && m_shown->zoom == zoom && m_shown->tool == tool && m_shown->mode == mode &&
        m_shown->editing == editing)
        return m_shown->area;
    return std::nullopt;
}

std::optional<Rect> TDSelection::endChange(const Shown &shown)
{
    // A second end without a new begin returns nothing.
    if (!m_changing)
        return std::nullopt;
    m_changing = false;
    m_shown = shown;
    // Hands back the gathered area and resets it to empty for the next group.
    return std::exchange(m_changedArea, Rect());
}

bool TDSelection::queueEnd()
{
    // True only the first time until endDequeued clears the flag.
    return !std::exchange(m_endQueued, true);
}

void TDSelection::forgetChanges()
{
    // The queued flag is left alone, so an end already queued still runs and finds no group.
    m_changing = false;
    m_changedArea = Rect();
    m_shown.reset();
}

} // namespace scrivane
