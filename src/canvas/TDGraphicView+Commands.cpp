/*
 * Carries out the canvas's editing commands on the current selection: grouping and ungrouping,
 * aligning, splitting and combining paths, converting graphics, editing selected nodes, flipping
 * and distributing. Each command that changes the document opens a TDCommandStep on the document's
 * undo manager, which collects its changes, and names that step at the end. Whole graphics are
 * moved through translateGraphic, or their transform is bracketed with startManipulation and
 * stopManipulation. Align, flip and distribute repaint the selection's area after the move, and
 * align and flip also repaint it before, so the old places are redrawn too.
 */
#include "canvas/TDGraphicView.h"

#include "canvas/TDCommandStep.h"

#include "document/TDDocument.h"
#include "model/TDBezierGraphic.h"
#include "model/TDBezierPath.h"
#include "model/TDGroup.h"

#include <QDebug>

#include <algorithm>

namespace scrivane {

namespace {

// Null when there is no document.
TDUndoManager *undoOf(TDDocument *document)
{
    return document ? document->undoManager() : nullptr;
}

// The translation that puts the graphic's bounds b onto the reference's
// bounds r.
Point alignment(AlignEdge edge, const Rect &r, const Rect &b)
{
    // Only one axis moves. Example: Left, with reference minX 10 and graphic minX 30, gives (−20,
    // 0).
    switch (edge) {
    case AlignEdge::Left: return Point(r.minX() - b.minX(), 0);
    case AlignEdge::Right: return Point(r.maxX() - b.maxX(), 0);
    case AlignEdge::Top: return Point(0, r.minY() - b.minY());
    case AlignEdge::Bottom: return Point(0, r.maxY() - b.maxY());
    case AlignEdge::HorizontalCentre: return Point(r.midX() - b.midX(), 0);
    case AlignEdge::VerticalCentre: return Point(0, r.midY() - b.midY());
    }
    // Reached only for a value outside the enum, which means no move.
    return Point();
}


} // namespace

void TDGraphicView::translateGraphic(TDGraphic &graphic, float dx, float dy)
{
    // A zero offset is skipped entirely, so no manipulation is opened for a graphic that does not
    // move.
    if (dx == 0 && dy == 0)
        return;
    graphic.startManipulation();
    graphic.transformWithTransformation(AffineTransform::makeTranslation(dx, dy));
    graphic.stopManipulation();
}

// --- Group and ungroup --------------------------------------------------------------------------

void TDGraphicView::group()
{
    // Fewer than two selected graphics make no group.
    if (m_selection.graphics().size() < 2 || !m_document)
        return;
    TDCommandStep step(undoOf(m_document));
    const auto newGroup = std::make_shared<TDGroup>();
    // The group joins the document while the members are still in it, with the first selected
    // graphic passed as its place. Only then do the members leave the document and move into the
    // group.
    m_document->addGraphic(newGroup, m_selection.graphics().front().get());
    // The members keep their stacking order inside the group, bottom first.
    const TDGraphicArray members = orderedSelectedGraphics();
    for (const TDGraphicPtr &member : members)
        m_document->removeGraphic(member.get());
    newGroup->setGraphicsWithDoc(members);
    // Afterwards the new group alone is selected.
    clearSelection();
    selectGraphic(newGroup);
    step.name(QStringLiteral("Group"));
}

void TDGraphicView::ungroup()
{
    if (m_selection.graphics().empty() || !m_document)
        return;
    TDCommandStep step(undoOf(m_document));
    TDGraphicArray children;
    // The loop walks a copy of the selection, since removing groups from the document may change
    // the selection while it is walked.
    for (const TDGraphicPtr &graphic : TDGraphicArray(m_selection.graphics())) {
        const auto group = std::dynamic_pointer_cast<TDGroup>(graphic);
        // Graphics that are not groups, and groups without a layer, are left as they are.
        if (!group || !group->layer())
            continue;
        // The members are taken before the group is dissolved and removed.
        const TDGraphicArray members = group->graphics();
        children.insert(children.end(), members.begin(), members.end());
        group->ungroup();
        m_document->removeGraphic(group.get());
    }
    // The freed members join the selection; the removed groups are not put back into it.
    if (!children.empty())
        addToSelectionGraphics(children);
    step.name(QStringLiteral("Ungroup"));
}

// --- Align ----------------------------------------------------------------------------------------

void TDGraphicView::align(AlignEdge edge)
{
    if (!m_document)
        return;
    // With the edit tool, the selected nodes of each path are aligned instead of whole graphics.
    // The second argument is true only for HorizontalCentre, and this step is left unnamed.
    if (drawMode() == Tool::Edit) {
        TDCommandStep step(undoOf(m_document));
        for (const TDGraphicPtr &graphic : TDGraphicArray(m_selection.graphics())) {
            const QList<int> nodes = selectedNodesForGraphic(graphic.get());
            if (const auto bezier = std::dynamic_pointer_cast<TDBezierGraphic>(graphic); bezier && !nodes.isEmpty())
                bezier->alignNodes(nodes, edge == AlignEdge::HorizontalCentre);
        }
        return;
    }
    if (m_selection.graphics().size() < 2)
        return;
    const TDGraphicArray graphics = m_selection.graphics();
    // The first selected graphic is the reference and never moves; each other graphic is
    // translated so its matching edge or centre meets the reference's.
    const Rect reference = graphics.front()->bounds();
    // The old area is repainted here and the new one after the step has closed.
    invalidateSelection();
    {
        TDCommandStep step(undoOf(m_document));
        for (std::size_t i = 1; i < graphics.size(); ++i) {
            const Point move = alignment(edge, reference, graphics[i]->bounds());
            translateGraphic(*graphics[i], move.x, move.y);
        }
        step.name(QStringLiteral("Align"));
    }
    invalidateSelection();
}

// --- Split and combine ------------------------------------------------------------------------------

void TDGraphicView::split()
{
    if (m_selection.graphics().empty() || !m_document)
        return;
    TDCommandStep step(undoOf(m_document));
    TDGraphicArray pieces;
    for (const TDGraphicPtr &graphic : TDGraphicArray(m_selection.graphics())) {
        const auto bezier = std::dynamic_pointer_cast<TDBezierGraphic>(graphic);
        if (!bezier)
            continue;
        // A path that gives no parts stays in the document untouched.
        const TDGraphicArray parts = bezier->split();
        if (parts.empty())
            continue;
        pieces.insert(pieces.end(), parts.begin(), parts.end());
        m_document->removeGraphic(bezier.get());
    }
    // The new pieces join the selection; removed originals are not in it.
    if (!pieces.empty())
        addToSelectionGraphics(pieces);
    step.name(QStringLiteral("Split"));
}


void TDGraphicView::combine()
{
    if (m_selection.graphics().size() < 2 || !m_document)
        return;
    TDCommandStep step(undoOf(m_document));
    const TDGraphicArray graphics = m_selection.graphics();
    // The first selected graphic, converted to a bezier graphic, takes every outline. If the
    // conversion yields no bezier graphic, nothing is combined.
    const auto target = std::dynamic_pointer_cast<TDBezierGraphic>(graphics.front()->convertToBezier());
    if (!target)
        return;
    // Every outline as drawn, the target's included: a shape transformation
    // of the target is baked into the new path, not applied to it again.
    const std::shared_ptr<TDBezierPath> own = target->cachedBezierPath();
    // Without a cached path of its own, the target starts from an empty path.
    auto path = std::make_shared<TDBezierPath>(own ? TDBezierPath::bezierPathWithPath(*own) : TDBezierPath());
    for (std::size_t i = 1; i < graphics.size(); ++i) {
        // Each other graphic leaves the document, even one with no cached path to add.
        if (const std::shared_ptr<TDBezierPath> other = graphics[i]->cachedBezierPath())
            path->appendPath(*other);
        m_document->removeGraphic(graphics[i].get());
    }
    target->setDocumentPath(path);
    // The selection becomes the target alone.
    selectGraphics({target});
    step.name(QStringLiteral("Combine"));
}

// --- Conversions ------------------------------------------------------------------------------------

void TDGraphicView::convertSelection(const std::function<TDGraphicPtr(TDGraphic &, QString *)> &convert,
                                     const QString &actionName)
{
    // Text editing stops first, even when nothing is selected.
    stopTextEditing();
    if (m_selection.graphics().empty() || !m_document)
        return;
    TDCommandStep step(undoOf(m_document));
    TDGraphicArray results;
    QString firstError;
    for (const TDGraphicPtr &graphic : TDGraphicArray(m_selection.graphics())) {
        QString error;
        // A graphic that fails to convert stays in the results unchanged. Only the first error
        // message is kept.
        TDGraphicPtr result = convert(*graphic, &error);
        if (!result && firstError.isEmpty())
            firstError = error;
        results.push_back(result ? result : graphic);
    }
    // The selection is replaced by the results in their original order, converted or not.
    selectGraphics(results);
    step.name(actionName);
    // The first error is logged and shown in the document's status text, after the step has been
    // named.
    if (!firstError.isEmpty()) {
        qWarning("%s", qPrintable(firstError));
        m_document->setStatusText(firstError);
    }
}

void TDGraphicView::convertToBezier()
{
    convertSelection([](TDGraphic &g, QString *) { return g.convertToBezier(); },
                     QStringLiteral("Convert to bezier curve"));
}

void TDGraphicView::convertToOutline()
{
    convertSelection([](TDGraphic &g, QString *error) { return g.convertToOutline(error); },
                     QStringLiteral("Convert to outline"));
}

void TDGraphicView::convertToBitmap()
{
    convertSelection([](TDGraphic &g, QString *error) { return g.convertToBitmap(error); },
                     QStringLiteral("Convert to bitmap"));
}

void TDGraphicView::reversePath()
{
    convertSelection([](TDGraphic &g, QString *) { return g.reverse(); }, QStringLiteral("Reverse Path"));
}

// --- Node commands -----------------------------------------------------------------------------------

void TDGraphicView::actNodes(NodeEdit edit, const QString &actionName)
{
    if (!m_document)
        return;
    TDCommandStep step(undoOf(m_document));
    for (const TDGraphicPtr &graphic : TDGraphicArray(m_selection.graphics())) {
        // Only bezier graphics with at least one selected node are edited. edit is a member
        // pointer, called on each with its selected node indices.
        const QList<int> nodes = selectedNodesForGraphic(graphic.get());
        if (const auto bezier = std::dynamic_pointer_cast<TDBezierGraphic>(graphic); bezier && !nodes.isEmpty())
            (bezier.get()->*edit)(nodes);
    }
    step.name(actionName);
}

void TDGraphicView::curveNodes()
{
    actNodes(&TDBezierGraphic::curveNodes, QStringLiteral("Curve Nodes"));
}

void TDGraphicView::lineNodes()
{
    actNodes(&TDBezierGraphic::flatNodes, QStringLiteral("Flatten Nodes"));
}

void TDGraphicView::splitNodes()
{
    actNodes(&TDBezierGraphic::splitNodes, QStringLiteral("Split Nodes"));
}

void TDGraphicView::cutNodes()
{
    actNodes(&TDBezierGraphic::cutNodes, QStringLiteral("Cut Nodes"));
}

void TDGraphicView::connectNodes()
{
    // The cast fixes the signature, so the connectNodes matching NodeEdit is taken if there is
    // more than one.
    actNodes(static_cast<NodeEdit>(&TDBezierGraphic::connectNodes), QStringLiteral("Connect Nodes"));
}

// --- Flip and distribute ------------------------------------------------------------------------------

void TDGraphicView::flip(Axis axis)
{
    // The selection flips as a whole about the centre of its joint bounds, not each graphic about
    // its own centre.
    const TDGraphicArray graphics = m_selection.graphics();
    const Rect bounds = selectedBounds();
    invalidateSelection();
    if (!graphics.empty()) {
        const float cx = bounds.midX(), cy = bounds.midY();
        // Move the centre to the origin, mirror, then move back. Example: x = 130 about centre 100
        // goes to 30, then −30, then 70.
        AffineTransform mirror = AffineTransform::makeTranslation(-cx, -cy);
        mirror.append(axis == Axis::Horizontal ? AffineTransform::makeScale(-1, 1) : AffineTransform::makeScale(1, -1));
        mirror.append(AffineTransform::makeTranslation(cx, cy));
        // One step of its own, whatever event the command came with.
        TDCommandStep step(undoOf(m_document));
        for (const TDGraphicPtr &graphic : graphics) {
            graphic->startManipulation();
            graphic->transformWithTransformation(mirror);
            graphic->stopManipulation();
        }
        step.name(QStringLiteral("Flip"));
    }
    invalidateSelection();
}

void TDGraphicView::distribute(Axis axis)
{
    if (m_selection.graphics().size() < 2 || !m_document)
        return;
    const bool horizontally = axis == Axis::Horizontal;
    TDGraphicArray sorted = m_selection.graphics();
    // Stable: graphics at the same place keep their selection order.
    std::stable_sort(sorted.begin(), sorted.end(), [horizontally](const TDGraphicPtr &a, const TDGraphicPtr &b) {
        return horizontally ? a->bounds().minX() < b->bounds().minX() : a->bounds().minY() < b->bounds().minY();
    });
    auto start = [horizontally](const Rect &r) { return horizontally ? r.minX() : r.minY(); };
    auto extent = [horizontally](const Rect &r) { return horizontally ? r.width() : r.height(); };
    const std::size_t n = sorted.size();
    // The sum telescopes to the span from the first start to the last start, minus every extent
    // but the last's. Example: widths of 10 at x 0, 15 and 50 give 5 + 25 = 30, so the average gap
    // is 15. Overlaps make it smaller, even negative.
    double gaps = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const Rect before = sorted[i - 1]->bounds(), here = sorted[i]->bounds();
        gaps += double(start(here)) - (double(start(before)) + extent(before));
    }
    const double gap = gaps / double(n - 1);
    {
        TDCommandStep step(undoOf(m_document));
        // edge is the far side of the previous graphic, as placed so far; doubles keep the running
        // sum from drifting.
        double edge = double(start(sorted[0]->bounds())) + extent(sorted[0]->bounds());
        // The last graphic stays where it is: the gaps were measured to it.
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const Rect here = sorted[i]->bounds();
            // Continuing the example: the middle graphic's target is 10 + 15 = 25, so it moves by
            // 10. Its far side is then 35, and the last graphic, at 50, lies 15 beyond it.
            const double target = edge + gap;
            const float move = float(target - start(here));
            translateGraphic(*sorted[i], horizontally ? move : 0, horizontally ? 0 : move);
            edge = target + extent(here);
        }
        step.name(QStringLiteral("Distribute"));
    }
    invalidateSelection();
}

} // namespace scrivane
