/*
 * Edits a group's child list: adding, inserting, removing, moving, replacing and copying graphics
 * in m_graphics. Each edit first registers its inverse with the undo system, then changes the list
 * and calls childrenChanged. It then adopts or detaches the child, refreshes the layers panel,
 * invalidates the view and recomputes bounds and canvas size. Undo closures capture indices and
 * graphics by value and recover the group through asGroup. Multi-step moves and copies wrap their
 * inner removals and inserts in one undo group, so they undo as a single step.
 */
#include "model/TDGroup.h"

#include "model/TDApplicationServices.h"
#include "model/TDDocumentInterface.h"
#include "model/TDGraphicViewInterface.h"
#include "model/TDModelArchiving.h"
#include "model/TDUndoManager.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QDebug>

#include <algorithm>

namespace scrivane {

namespace {
// Undo closures registered in this file are run on the group that registered them; the cast is
// unchecked, so it must only ever receive a TDGroup.
TDGroup &asGroup(TDGraphic &graphic)
{
    return static_cast<TDGroup &>(graphic);
}
} // namespace

void TDGroup::refreshLayersPanel() const
{
    if (auto *panel = servicesOf(document()).layerController)
        panel->invalidate();
}

void TDGroup::resizeCanvas() const
{
    if (TDGraphicViewInterface *view = graphicView())
        view->calculateSize();
}

void TDGroup::invalidateGraphic(TDGraphic *graphic)
{
    if (TDGraphicViewInterface *view = graphicView())
        view->invalidateGraphic(graphic);
}

void TDGroup::adopt(const TDGraphicPtr &graphic)
{
    // If the group is not owned by a shared_ptr, weak_from_this is empty, the lock yields null,
    // and the child is given a null layer.
    adopt(graphic, std::static_pointer_cast<TDGroup>(weak_from_this().lock()));
}

void TDGroup::adopt(const TDGraphicPtr &graphic, const std::shared_ptr<TDGroup> &self)
{
    graphic->setDocument(document());
    graphic->setLayer(self);
}

// Linear search by pointer identity; the first match wins, and a null or foreign graphic gives
// TDNotFound.
int TDGroup::indexOfGraphic(const TDGraphic *graphic) const
{
    for (size_t i = 0; i < m_graphics.size(); ++i)
        if (m_graphics[i].get() == graphic)
            return int(i);
    return TDNotFound;
}

void TDGroup::addGraphic(const TDGraphicPtr &graphic)
{
    if (!graphic)
        return;
    // The position the graphic is about to take: with 3 children it lands at 3, and the undo
    // removes index 3.
    const int index = int(m_graphics.size());
    registerUndo(Registration::Ordinary, QStringLiteral("removeGraphicAtIndex"),
                 [index](TDGraphic &g) { asGroup(g).removeGraphicAtIndex(index); });
    m_graphics.push_back(graphic);
    childrenChanged();
    adopt(graphic);
    refreshLayersPanel();
    invalidateGraphic(graphic.get());
    // Must follow push_back: the incremental path only unites the new child's bounds when it is
    // the back element and the group does not clip.
    calculateBoundsAfterAppending(*graphic);
    resizeCanvas();
}

// Registers undo like addGraphic, but skips the layers panel refresh, view invalidation and canvas
// resize.
void TDGroup::addGraphicVeryQuietly(const TDGraphicPtr &graphic)
{
    if (!graphic)
        return;
    const int index = int(m_graphics.size());
    registerUndo(Registration::Ordinary, QStringLiteral("removeGraphicAtIndex"),
                 [index](TDGraphic &g) { asGroup(g).removeGraphicAtIndex(index); });
    m_graphics.push_back(graphic);
    childrenChanged();
    graphic->setDocument(document());
    calculateBoundsAfterAppending(*graphic);
    graphic->setLayer(std::static_pointer_cast<TDGroup>(weak_from_this().lock()));
}

void TDGroup::insertGraphic(const TDGraphicPtr &graphic, int index)
{
    if (!graphic)
        return;
    // Out-of-range positions clamp: -5 becomes 0, and 10 with 4 children becomes 4 (an append);
    // the undo captures the clamped index.
    index = std::clamp(index, 0, int(m_graphics.size()));
    registerUndo(Registration::Ordinary, QStringLiteral("removeGraphicAtIndex"),
                 [index](TDGraphic &g) { asGroup(g).removeGraphicAtIndex(index); });
    m_graphics.insert(m_graphics.begin() + index, graphic);
    childrenChanged();
    adopt(graphic);
    refreshLayersPanel();
    invalidateGraphic(graphic.get());
    resizeCanvas();
    // A full recalculation, since the insert may land anywhere, including ahead of a clipping last
    // child.
    calculateBounds();
}

void TDGroup::addGraphic(const TDGraphicPtr &graphic, const TDGraphic *existing)
{
    // The new graphic goes just before existing, pushing it one place later; if existing is not a
    // child, nothing happens.
    const int index = indexOfGraphic(existing);
    if (index != TDNotFound)
        insertGraphic(graphic, index);
}

void TDGroup::addGraphicsQuietly(const TDGraphicArray &graphics)
{
    addGraphicsQuietly(graphics, int(m_graphics.size()));
}

// The undo captures the whole argument, nulls included, which match no child; only non-null
// graphics are inserted, as one block in their given order.
void TDGroup::addGraphicsQuietly(const TDGraphicArray &graphics, int index)
{
    index = std::clamp(index, 0, int(m_graphics.size()));
    registerUndo(Registration::Ordinary, QStringLiteral("removeGraphics"),
                 [graphics](TDGraphic &g) { asGroup(g).removeGraphics(graphics); });
    TDGraphicArray added;
    for (const auto &graphic : graphics)
        if (graphic)
            added.push_back(graphic);
    m_graphics.insert(m_graphics.begin() + index, added.begin(), added.end());
    childrenChanged();
    for (const auto &graphic : added)
        adopt(graphic);
    calculateBounds();
}

void TDGroup::addGraphics(const TDGraphicArray &graphics)
{
    addGraphicsQuietly(graphics);
    for (const auto &graphic : graphics)
        if (graphic)
            invalidateGraphic(graphic.get());
}

void TDGroup::removeGraphicAtIndex(int index)
{
    // Out-of-range indices are ignored silently and register nothing.
    if (index < 0 || index >= int(m_graphics.size()))
        return;
    // A copied shared pointer keeps the graphic alive after the erase and inside the undo closure.
    const TDGraphicPtr graphic = m_graphics[size_t(index)];
    invalidateGraphic(graphic.get());
    // The undo puts the graphic back at the same index.
    registerUndo(Registration::Ordinary, QStringLiteral("insertGraphic"),
                 [graphic, index](TDGraphic &g) { asGroup(g).insertGraphic(graphic, index); });
    m_graphics.erase(m_graphics.begin() + index);
    childrenChanged();
    // In-place text editing of the graphic ends (also when an undo removes
    // it); the parent reference stays (moveAllGraphics relies on it).
    graphic->removeFromDocument();
    refreshLayersPanel();
    resizeCanvas();
}

void TDGroup::removeGraphic(const TDGraphic *graphic)
{
    const int index = indexOfGraphic(graphic);
    if (index != TDNotFound)
        removeGraphicAtIndex(index);
}

void TDGroup::removeGraphics(const TDGraphicArray &graphics)
{
    // Each removed graphic with the index it had, lowest first: inserting
    // them back in that order puts every one where it was.
    std::vector<std::pair<int, TDGraphicPtr>> placed;
    // Scans the group, not the argument, so entries come in child order and graphics that are not
    // children are ignored; with children A B C D, removing {D, B} records (1, B), (3, D).
    for (size_t i = 0; i < m_graphics.size(); ++i)
        if (std::find(graphics.begin(), graphics.end(), m_graphics[i]) != graphics.end())
            placed.emplace_back(int(i), m_graphics[i]);
    registerUndo(Registration::Ordinary, QStringLiteral("addGraphics"),
                 [placed](TDGraphic &g) { asGroup(g).restoreGraphics(placed); });
    std::erase_if(m_graphics, [&graphics](const TDGraphicPtr &child) {
        return std::find(graphics.begin(), graphics.end(), child) != graphics.end();
    });
    childrenChanged();
    for (const auto &[index, graphic] : placed)
        graphic->removeFromDocument();
    refreshLayersPanel();
    resizeCanvas();
    calculateBounds();
}

void TDGroup::restoreGraphics(const std::vector<std::pair<int, TDGraphicPtr>> &placed)
{
    TDGraphicArray graphics;
    for (const auto &[index, graphic] : placed)
        graphics.push_back(graphic);
    registerUndo(Registration::Ordinary, QStringLiteral("removeGraphics"),
                 [graphics](TDGraphic &g) { asGroup(g).removeGraphics(graphics); });
    // Lowest index first: with A C left, B goes in at 1 (A B C), then D at 3 (A B C D); the clamp
    // covers a group that has since shrunk.
    for (const auto &[index, graphic] : placed) {
        const int at = std::clamp(index, 0, int(m_graphics.size()));
        m_graphics.insert(m_graphics.begin() + at, graphic);
        childrenChanged();
        adopt(graphic);
    }
    calculateBounds();
    for (const auto &graphic : graphics)
        invalidateGraphic(graphic.get());
    refreshLayersPanel();
    resizeCanvas();
}

void TDGroup::removeAllGraphics()
{
    // Each removal registers its own undo. Undone last-first, C, B and A are each reinserted at 0,
    // which rebuilds A B C.
    while (!m_graphics.empty())
        removeGraphicAtIndex(0);
}

bool TDGroup::moveGraphic(const TDGraphicPtr &graphic, int index)
{
    const int old = indexOfGraphic(graphic.get());
    // An index equal to the current position moves nothing and registers no undo.
    if (old == TDNotFound || old == index)
        return false;
    // A target beyond the ends that clamps to where the graphic stands moves
    // nothing, and registers nothing: its undo would have no redo.
    const int target = std::clamp(index, 0, int(m_graphics.size()) - 1);
    // Example: with 3 children, a graphic at 2 and index 7, the target clamps to 2, so nothing
    // happens.
    if (target == old)
        return false;
    registerUndo(Registration::Ordinary, QStringLiteral("moveGraphic"),
                 [graphic, old](TDGraphic &g) { asGroup(g).moveGraphic(graphic, old); });
    // Erase, then insert into the shortened list, so target is the final position: A B C D with A
    // moved to 2 gives B C A D.
    m_graphics.erase(m_graphics.begin() + old);
    m_graphics.insert(m_graphics.begin() + target, graphic);
    childrenChanged();
    refreshLayersPanel();
    invalidateGraphic(graphic.get());
    return true;
}

bool TDGroup::replaceGraphic(const TDGraphic *old, const TDGraphicPtr &replacement)
{
    const int index = indexOfGraphic(old);
    if (index == TDNotFound || !replacement)
        return false;
    // Both steps register their own undo; bounds and canvas size are recomputed once more after
    // both have run.
    removeGraphicAtIndex(index);
    insertGraphic(replacement, index);
    resizeCanvas();
    calculateBounds();
    return true;
}

void TDGroup::setGraphics(const TDGraphicArray &graphics)
{
    // Removing from the end keeps the remaining indices valid.
    for (int i = int(m_graphics.size()) - 1; i >= 0; --i)
        removeGraphicAtIndex(i);
    // Inserting in reverse at 0 leaves the children in the argument's order; insertGraphic drops
    // nulls.
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
        insertGraphic(*it, 0);
    calculateBounds();
    resizeCanvas();
}

// No undo registration, adoption or panel refresh; null entries are dropped.
void TDGroup::_setGraphics(const TDGraphicArray &graphics)
{
    m_graphics.clear();
    for (const auto &graphic : graphics)
        if (graphic)
            m_graphics.push_back(graphic);
    childrenChanged();
    calculateBounds();
    resizeCanvas();
}

void TDGroup::setGraphicsWithDoc(const TDGraphicArray &graphics)
{
    _setGraphics(graphics);
    for (const auto &graphic : m_graphics)
        adopt(graphic);
}

void TDGroup::setDocument(TDDocumentInterface *document)
{
    // The base call runs first, so document() already returns the new document when the children
    // adopt it.
    TDGraphic::setDocument(document);
    // adopt() for each child, the group's own pointer taken once: a
    // document's layers hand it to many thousands as it opens and closes,
    // and each taking is two atomic counts and their release.
    const auto self = std::static_pointer_cast<TDGroup>(weak_from_this().lock());
    for (const auto &graphic : m_graphics)
        adopt(graphic, self);
}

void TDGroup::deselectGraphics()
{
    TDGraphicViewInterface *view = graphicView();
    // Walks the topmost child first and recurses into nested groups; without a view, only the
    // recursion runs.
    for (auto it = m_graphics.rbegin(); it != m_graphics.rend(); ++it) {
        if (view)
            view->deselectGraphic(it->get());
        if (const auto group = std::dynamic_pointer_cast<TDGroup>(*it))
            group->deselectGraphics();
    }
}

int TDGroup::moveAllGraphics(const TDGraphicArray &graphics, int index)
{
    TDUndoManager *manager = undoManager();
    // One undo group, so all the removals and inserts below undo as a single step.
    if (manager)
        manager->beginUndoGrouping();
    for (const auto &graphic : graphics) {
        if (!graphic)
            continue;
        const auto parent = graphic->layer();
        const int old = parent ? parent->indexOfGraphic(graphic.get()) : TDNotFound;
        if (parent && old != TDNotFound) {
            // Removing a child that sits before the target shifts the target left: A B C D with A
            // moved to 3 removes A and inserts at 2, giving B C A D.
            if (parent.get() == this && old < index)
                index -= 1;
            parent->removeGraphicAtIndex(old);
        } else if (!parent) {
            // A graphic with no parent layer is taken out of the document's own list instead.
            if (TDDocumentInterface *doc = document())
                doc->removeFromGraphics(graphic.get());
        }
    }
    index = std::clamp(index, 0, int(m_graphics.size()));
    // Each graphic goes in at the same index, so later ones land before earlier ones: [X, Y] at 1
    // ends up as Y X.
    for (const auto &graphic : graphics)
        if (graphic)
            insertGraphic(graphic, index);
    refreshLayersPanel();
    calculateBounds();
    invalidateGraphic(this);
    if (manager)
        manager->endUndoGrouping();
    // The index after the shift and the clamp.
    return index;
}

void TDGroup::copyAllGraphics(const TDGraphicArray &graphics, int index)
{
    // Copies by archiving to binary and unarchiving, which yields fresh graphics; the classes are
    // registered first so the unarchiver can create them.
    TDModelArchiving::registerClasses();
    PropertyList::Array originals;
    for (const auto &graphic : graphics)
        if (graphic)
            originals.emplace_back(graphic);
    QString error;
    const auto data =
        KeyedArchiver::archivedData(PropertyList(std::move(originals)), PropertyList::Format::Binary, &error);
    if (!data) {
        qWarning().noquote() << QStringLiteral("Graphics could not be copied: %1").arg(error);
        // On failure only a warning is logged; no undo group has been opened yet, so the group is
        // unchanged.
        return;
    }
    const Outcome<PropertyList> copies = KeyedUnarchiver::unarchive(*data);
    if (!copies) {
        qWarning().noquote() << QStringLiteral("Graphics could not be copied: %1").arg(copies.message());
        return;
    }
    TDUndoManager *manager = undoManager();
    if (manager)
        manager->beginUndoGrouping();
    for (const PropertyList &value : copies->toArray())
        if (const auto copy = value.objectAs<TDGraphic>())
            insertGraphic(copy, index);
    refreshLayersPanel();
    calculateBounds();
    invalidateGraphic(this);
    if (manager)
        manager->endUndoGrouping();
}

} // namespace scrivane
