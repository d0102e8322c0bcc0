/*
 * Carries out the canvas's arrangement commands on the command target's selection: grouping,
 * aligning, flipping, distributing, centring, stacking order and resetting fill or stroke
 * transforms. Each command opens a TDCommandStep on the document's undo manager and names it once
 * its work is done; the stacking commands name it only when something moved. Geometry changes go
 * through translateGraphic or a direct transform bracketed by startManipulation and
 * stopManipulation, with the selection invalidated before and after. Grouping and stacking take
 * the selection through orderedSelection, so they follow stacking order rather than selection
 * order.
 */
#include "canvas/TDArrangeCommands.h"

#include "canvas/TDCommandStep.h"
#include "canvas/TDCommandTarget.h"
#include "document/TDDocument.h"
#include "model/TDBezierGraphic.h"
#include "model/TDGraphicViewInterface.h"
#include "model/TDGroup.h"

#include <algorithm>
#include <typeinfo>

namespace scrivane {

namespace {

// A missing document gives the step a null undo manager.
TDUndoManager *undoOf(TDDocument *document)
{
    return document ? document->undoManager() : nullptr;
}

// The translation that puts the graphic's bounds b onto the reference's
// bounds r.
Point alignment(AlignEdge edge, const Rect &r, const Rect &b)
{
    // Each edge moves along one axis only; for Left with r.minX 10 and b.minX 25 the translation
    // is (-15, 0).
    switch (edge) {
    case AlignEdge::Left:
        return Point(r.minX() - b.minX(), 0);
    case AlignEdge::Right:
        return Point(r.maxX() - b.maxX(), 0);
    case AlignEdge::Top:
        return Point(0, r.minY() - b.minY());
    case AlignEdge::Bottom:
        return Point(0, r.maxY() - b.maxY());
    case AlignEdge::HorizontalCentre:
        return Point(r.midX() - b.midX(), 0);
    case AlignEdge::VerticalCentre:
        return Point(0, r.midY() - b.midY());
    }
    // Reached only for a value outside the enum, which means no move.
    return Point();
}

std::shared_ptr<TDGroup> containerOf(const TDGraphicPtr &graphic)
{
    // The graphic's container is its layer; null for a null graphic or one without a layer.
    return graphic ? graphic->layer() : nullptr;
}

} // namespace

void TDArrangeCommands::translateGraphic(TDGraphic &graphic, float dx, float dy)
{
    // An exact zero move skips the manipulation altogether.
    if (dx == 0 && dy == 0)
        return;
    graphic.startManipulation();
    graphic.transformWithTransformation(AffineTransform::makeTranslation(dx, dy));
    graphic.stopManipulation();
}

// --- Group and ungroup --------------------------------------------------------------------------

void TDArrangeCommands::group()
{
    TDDocument *document = m_target.tdDocument();
    if (m_target.selection().size() < 2 || !document)
        return;
    TDCommandStep step(undoOf(document));
    const auto newGroup = std::make_shared<TDGroup>();
    // The new group is placed using the first selected graphic, which at this point is still in
    // the document.
    document->addGraphic(newGroup, m_target.selection().front().get());
    // The members keep their stacking order inside the group, bottom first.
    const TDGraphicArray members = m_target.orderedSelection();
    // Members leave the document before the group takes them, so none belongs to two containers.
    for (const TDGraphicPtr &member : members)
        document->removeGraphic(member.get());
    newGroup->setGraphicsWithDoc(members);
    // Afterwards the new group is the only selected graphic.
    m_target.clearSelection();
    m_target.selectGraphic(newGroup);
    step.name(QStringLiteral("Group"));
}

void TDArrangeCommands::ungroup()
{
    TDDocument *document = m_target.tdDocument();
    if (m_target.selection().empty() || !document)
        return;
    TDCommandStep step(undoOf(document));
    TDGraphicArray children;
    // The loop walks a copy of the selection, so removing groups cannot disturb it.
    for (const TDGraphicPtr &graphic : TDGraphicArray(m_target.selection())) {
        const auto group = std::dynamic_pointer_cast<TDGroup>(graphic);
        // Graphics that are not groups, and groups without a layer, are left alone.
        if (!group || !group->layer())
            continue;
        // The children are read before ungroup() runs, which may empty the group.
        const TDGraphicArray members = group->graphics();
        children.insert(children.end(), members.begin(), members.end());
        group->ungroup();
        document->removeGraphic(group.get());
    }
    if (!children.empty())
        m_target.addToSelection(children);
    // The step is named even when no group was found.
    step.name(QStringLiteral("Ungroup"));
}

// --- Align, flip, distribute, centre ---------------------------------------------------------------

void TDArrangeCommands::align(AlignEdge edge)
{
    TDDocument *document = m_target.tdDocument();
    if (!document)
        return;
    // In the edit tool even one graphic is enough: its selected nodes are aligned, and this step
    // gets no name; alignNodes gets true only for HorizontalCentre.
    if (m_target.tool() == Tool::Edit) {
        TDCommandStep step(undoOf(document));
        for (const TDGraphicPtr &graphic : TDGraphicArray(m_target.selection())) {
            const QList<int> nodes = m_target.selectedNodes(graphic.get());
            if (const auto bezier = std::dynamic_pointer_cast<TDBezierGraphic>(graphic);
                bezier && !nodes.isEmpty())
                bezier->alignNodes(nodes, edge == AlignEdge::HorizontalCentre);
        }
        return;
    }
    if (m_target.selection().size() < 2)
        return;
    const TDGraphicArray graphics = m_target.selection();
    // The reference is the first selected graphic; it never moves, since the loop starts at index
    // 1.
    const Rect reference = graphics.front()->bounds();
    m_target.invalidateSelection();
    {
        TDCommandStep step(undoOf(document));
        for (std::size_t i = 1; i < graphics.size(); ++i) {
            const Point move = alignment(edge, reference, graphics[i]->bounds());
            translateGraphic(*graphics[i], move.x, move.y);
        }
        step.name(QStringLiteral("Align"));
    }
    m_target.invalidateSelection();
}

void TDArrangeCommands::flip(Axis axis)
{
    // Moving the centre to the origin, scaling by -1 on one axis and moving back mirrors about the
    // centre: with cx 100, x 130 becomes 30, then -30, then 70.
    const TDGraphicArray graphics = m_target.selection();
    const Rect bounds = m_target.selectedBounds();
    m_target.invalidateSelection();
    // An empty selection opens no step; only the invalidation happens.
    if (!graphics.empty()) {
        const float cx = bounds.midX(), cy = bounds.midY();
        AffineTransform mirror = AffineTransform::makeTranslation(-cx, -cy);
        mirror.append(axis == Axis::Horizontal ? AffineTransform::makeScale(-1, 1)
                                               : AffineTransform::makeScale(1, -1));
        mirror.append(AffineTransform::makeTranslation(cx, cy));
        // One step of its own, whatever event the command came with.
        TDCommandStep step(undoOf(m_target.tdDocument()));
        for (const TDGraphicPtr &graphic : graphics) {
            graphic->startManipulation();
            graphic->transformWithTransformation(mirror);
            graphic->stopManipulation();
        }
        step.name(QStringLiteral("Flip"));
    }
    m_target.invalidateSelection();
}

void TDArrangeCommands::distribute(Axis axis)
{
    TDDocument *document = m_target.tdDocument();
    // At least two graphics, so the division by n - 1 below is never by zero; with exactly two
    // nothing moves, but the step is still named.
    if (m_target.selection().size() < 2 || !document)
        return;
    const bool horizontally = axis == Axis::Horizontal;
    TDGraphicArray sorted = m_target.selection();
    // Stable: graphics at the same place keep their selection order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [horizontally](const TDGraphicPtr &a, const TDGraphicPtr &b) {
                         return horizontally ? a->bounds().minX() < b->bounds().minX()
                                             : a->bounds().minY() < b->bounds().minY();
                     });
    // The sort above puts the graphics in order of their leading edge, and these two lambdas read
    // that edge and the extent along the chosen axis.
    auto start = [horizontally](const Rect &r) { return horizontally ? r.minX() : r.minY(); };
    auto extent = [horizontally](const Rect &r) { return horizontally ? r.width() : r.height(); };
    // The mean gap comes from the free space between neighbours, and overlaps count as negative;
    // for A at 0, B at 15 and C at 40, each 10 wide, the gaps 5 and 15 give a mean of 10, and B
    // moves from 15 to 20.
    const std::size_t n = sorted.size();
    double gaps = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const Rect before = sorted[i - 1]->bounds(), here = sorted[i]->bounds();
        gaps += double(start(here)) - (double(start(before)) + extent(before));
    }
    const double gap = gaps / double(n - 1);
    {
        TDCommandStep step(undoOf(document));
        // Placement starts at the far side of the first graphic, which stays where it is.
        double edge = double(start(sorted[0]->bounds())) + extent(sorted[0]->bounds());
        // The last graphic stays where it is: the gaps were measured to it.
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const Rect here = sorted[i]->bounds();
            const double target = edge + gap;
            const float move = float(target - start(here));
            translateGraphic(*sorted[i], horizontally ? move : 0, horizontally ? 0 : move);
            // Each graphic's extent is taken from its bounds read before the move, so the edge
            // advances correctly for the next graphic.
            edge = target + extent(here);
        }
        step.name(QStringLiteral("Distribute"));
    }
    m_target.invalidateSelection();
}

void TDArrangeCommands::centerObjects()
{
    TDDocument *document = m_target.tdDocument();
    // Nothing happens without a document or a selection.
    if (!document || m_target.selection().empty())
        return;
    Rect bounds;
    for (const TDGraphicPtr &graphic : m_target.selection())
        if (graphic)
            bounds = MyUnionRect(bounds, graphic->bounds());
    const Rect paper = document->paperBounds();
    // The move takes the centre of the union of the selected bounds onto the paper's centre.
    const float dx = paper.midX() - bounds.midX();
    const float dy = paper.midY() - bounds.midY();
    // When the selection is already centred, no step is opened.
    if (dx == 0 && dy == 0)
        return;
    TDCommandStep step(document->undoManager());
    const TDGraphicArray graphics = m_target.selection();
    m_target.invalidateSelection();
    const AffineTransform move = AffineTransform::makeTranslation(dx, dy);
    for (const TDGraphicPtr &g : graphics) {
        // Each graphic is moved inside willChange and didChange as well as a manipulation;
        // drawingResized follows once all have moved.
        g->willChange();
        g->startManipulation();
        g->transformWithTransformation(move, true, true);
        g->stopManipulation();
        g->didChange();
    }
    m_target.invalidateSelection();
    m_target.drawingResized();
    step.name(QStringLiteral("Center Objects"));
}

// --- Stacking order ----------------------------------------------------------------------------------

bool TDArrangeCommands::gathersAcrossContainers() const
{
    // While a group is edited the graphics stay in their own containers.
    const TDDocument *document = m_target.tdDocument();
    // With no current layer, graphics always gather into one container.
    const TDGroup *current = document ? document->currentLayer() : nullptr;
    if (!current)
        return true;
    const TDGroup &edited = *current;
    // typeid on the dereferenced layer gives its dynamic type; only a current layer that is
    // exactly a TDGroup keeps graphics in their own containers.
    return typeid(edited) != typeid(TDGroup);
}

void TDArrangeCommands::sendToBack()
{
    const TDGraphicArray ordered = m_target.orderedSelection();
    // The target container is that of the last graphic in stacking order, the topmost one.
    const std::shared_ptr<TDGroup> target = ordered.empty() ? nullptr : containerOf(ordered.back());
    if (!target)
        return;
    TDCommandStep step(undoOf(m_target.tdDocument()));
    bool moved = false;
    // The i-th graphic goes to index i, so three selected graphics end at indices 0, 1 and 2 in
    // their old relative order; skipped graphics still use up an index.
    for (size_t i = 0; i < ordered.size(); ++i) {
        const TDGraphicPtr &g = ordered[i];
        const std::shared_ptr<TDGroup> own = containerOf(g);
        if (!own)
            continue;
        if (own != target && gathersAcrossContainers()) {
            const TDGraphicPtr keep = g;
            own->removeGraphic(g.get());
            target->insertGraphic(keep, int(i));
            moved = true;
        } else {
            // moveGraphic stands first in the expression, so it runs even after an earlier move
            // has set moved.
            moved = own->moveGraphic(g, int(i)) || moved;
        }
    }
    m_target.invalidateSelection();
    if (moved)
        step.name(QStringLiteral("Send To Back"));
}

void TDArrangeCommands::bringToFront()
{
    const TDGraphicArray ordered = m_target.orderedSelection();
    const std::shared_ptr<TDGroup> target = ordered.empty() ? nullptr : containerOf(ordered.back());
    if (!target)
        return;
    TDCommandStep step(undoOf(m_target.tdDocument()));
    bool moved = false;
    int k = 0;
    // Walks from the topmost graphic down; k counts from 1, so the topmost goes to the last index,
    // size - 1, and the next one to size - 2.
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
        ++k;
        const TDGraphicPtr &g = *it;
        const std::shared_ptr<TDGroup> own = containerOf(g);
        if (!own)
            continue;
        // The position uses the target's size before any removal; for a graphic from another
        // container it is inserted at position + 1. With 5 graphics in the target, the first such
        // graphic goes to index 5 (the end), and the next one, with k 2 and size 6, also goes to
        // index 5, just below it.
        const int position = int(target->graphics().size()) - k;
        if (own != target && gathersAcrossContainers()) {
            const TDGraphicPtr keep = g;
            own->removeGraphic(g.get());
            target->insertGraphic(keep, std::clamp(position + 1, 0, int(target->graphics().size())));
            moved = true;
        } else {
            moved = own->moveGraphic(g, position) || moved;
        }
    }
    m_target.invalidateSelection();
    if (moved)
        step.name(QStringLiteral("Bring To Front"));
}

// Walking bottom first, each graphic moves down one place unless the graphic below it is selected,
// so a selected block moves as one and a block already at the bottom stays.
void TDArrangeCommands::sendBackward()
{
    TDCommandStep step(undoOf(m_target.tdDocument()));
    bool moved = false;
    for (const TDGraphicPtr &g : m_target.orderedSelection()) {
        const std::shared_ptr<TDGroup> own = containerOf(g);
        if (!own)
            continue;
        const int index = own->indexOfGraphic(g.get());
        // An index of 0, or -1 when the graphic is not found, means no move.
        if (index > 0 && !m_target.isSelected(own->graphics()[size_t(index - 1)].get()))
            moved = own->moveGraphic(g, index - 1) || moved;
    }
    m_target.invalidateSelection();
    if (moved)
        step.name(QStringLiteral("Send Backward"));
}

void TDArrangeCommands::bringForward()
{
    TDCommandStep step(undoOf(m_target.tdDocument()));
    bool moved = false;
    const TDGraphicArray ordered = m_target.orderedSelection();
    // Walks top first, the mirror of sendBackward: the topmost graphic moves first, so a block of
    // selected graphics moves up together.
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
        const TDGraphicPtr &g = *it;
        const std::shared_ptr<TDGroup> own = containerOf(g);
        if (!own)
            continue;
        const int index = own->indexOfGraphic(g.get());
        if (index >= 0 && index + 1 < int(own->graphics().size()) &&
            !m_target.isSelected(own->graphics()[size_t(index + 1)].get()))
            moved = own->moveGraphic(g, index + 1) || moved;
    }
    m_target.invalidateSelection();
    if (moved)
        step.name(QStringLiteral("Bring Forward"));
}

// --- Fill and stroke transforms ------------------------------------------------------------------------

void TDArrangeCommands::resetFillTransform()
{
    // Both resets always name their step, even for an empty selection.
    TDCommandStep step(undoOf(m_target.tdDocument()));
    for (const auto &graphic : TDGraphicArray(m_target.selection()))
        graphic->resetFillTransform();
    step.name(QStringLiteral("Reset Fill Transform"));
}

void TDArrangeCommands::resetStrokeTransform()
{
    TDCommandStep step(undoOf(m_target.tdDocument()));
    for (const auto &graphic : TDGraphicArray(m_target.selection()))
        graphic->resetStrokeTransform();
    step.name(QStringLiteral("Reset Stroke Transform"));
}

} // namespace scrivane
