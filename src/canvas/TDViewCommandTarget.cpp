/*
 * Answers each TDCommandTarget call by calling the matching method on TDGraphicView. Selection,
 * zoom and hit tests use the view's own methods, such as selectGraphic, zoomToFitRect and
 * orderedSelectedGraphics, so the view decides where the work goes. No state is kept besides the
 * view reference, and only pointerLocation and editText do work of their own.
 */
#include "canvas/TDViewCommandTarget.h"

#include "canvas/TDGraphicView.h"
#include "model/TDGraphic.h"

#include <QCursor>

namespace scrivane {

// The commands' document() is the view's tdDocument; it may be null when the view shows no
// document.
TDDocument *TDViewCommandTarget::document() const
{
    return m_view.tdDocument();
}

Tool TDViewCommandTarget::tool() const
{
    return m_view.drawMode();
}

TDEditState TDViewCommandTarget::editState() const
{
    return m_view.editState();
}

const TDGraphicArray &TDViewCommandTarget::selection() const
{
    return m_view.selection();
}

TDGraphicArray TDViewCommandTarget::orderedSelection() const
{
    return m_view.orderedSelectedGraphics();
}

bool TDViewCommandTarget::isSelected(const TDGraphic *graphic) const
{
    return m_view.graphicIsSelected(graphic);
}

QList<int> TDViewCommandTarget::selectedNodes(const TDGraphic *graphic) const
{
    return m_view.selectedNodesForGraphic(graphic);
}

Rect TDViewCommandTarget::selectedBounds() const
{
    return m_view.selectedBounds();
}

void TDViewCommandTarget::selectGraphic(const TDGraphicPtr &graphic)
{
    m_view.selectGraphic(graphic);
}

void TDViewCommandTarget::selectGraphics(const TDGraphicArray &graphics)
{
    m_view.selectGraphics(graphics);
}

void TDViewCommandTarget::addToSelection(const TDGraphicArray &graphics)
{
    m_view.addToSelectionGraphics(graphics);
}

void TDViewCommandTarget::clearSelection()
{
    m_view.clearSelection();
}

void TDViewCommandTarget::setSelectedNodes(const TDSelection::NodeMap &nodes)
{
    m_view.setGraphicNodes(nodes);
}

// No beneath flag is given, so the hit test uses whatever default the view's graphicUnderPoint
// has.
TDGraphicPtr TDViewCommandTarget::graphicUnderPoint(Point point) const
{
    return m_view.graphicUnderPoint(point);
}

void TDViewCommandTarget::invalidateSelection()
{
    m_view.invalidateSelection();
}

void TDViewCommandTarget::invalidateGraphics(const TDGraphicArray &graphics)
{
    m_view.invalidateGraphics(graphics);
}

// Invalidating a rect means asking the view to redraw that part of itself.
void TDViewCommandTarget::invalidateRect(const Rect &rect)
{
    m_view.setNeedsDisplayInRect(rect);
}

void TDViewCommandTarget::drawingResized()
{
    m_view.calculateSize();
}

void TDViewCommandTarget::updateStatusText()
{
    m_view.updateStatusText();
}

bool TDViewCommandTarget::refuseNewGraphics()
{
    return m_view.refuseNewGraphics();
}

Rect TDViewCommandTarget::visibleRect() const
{
    return m_view.visibleRect();
}

// The cursor's live screen position is mapped into widget coordinates and then into the
// document's; the result may hold no point.
std::optional<Point> TDViewCommandTarget::pointerLocation() const
{
    return m_view.documentPointFromWidget(QPointF(m_view.mapFromGlobal(QCursor::pos())));
}

void TDViewCommandTarget::showRect(const Rect &rect)
{
    // The view zooms only when rect is not already fully visible.
    m_view.zoomToFitRect(rect);
}

TDTextView *TDViewCommandTarget::textEditor() const
{
    return m_view.textEditor();
}

void TDViewCommandTarget::stopTextEditing()
{
    m_view.stopTextEditing();
}

void TDViewCommandTarget::editText(TDGraphic &graphic)
{
    // The edit is started without an event, with the view as the editing host.
    graphic.startEditingWithEvent(nullptr, &m_view);
}

} // namespace scrivane
