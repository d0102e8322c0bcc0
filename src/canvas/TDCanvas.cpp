#include "canvas/TDCanvas.h"

#include "canvas/TDCanvasCommands.h"

#include "canvas/TDGraphicView.h"
#include "canvas/TDKnobGeometry.h"

namespace scrivane {

namespace {

Point offsetHalf(Point p)
{
    return Point(p.x + 0.5f, p.y + 0.5f);
}

} // namespace

// --- The document and the view's geometry ---------------------------------------------------------

TDDocument *TDCanvas::tdDocument() const
{
    return m_view.tdDocument();
}

float TDCanvas::zoom() const
{
    return m_view.zoom();
}

Point TDCanvas::convertPointFromWindow(Point point) const
{
    return m_view.convertPointFromWindow(point);
}

Rect TDCanvas::visibleRect() const
{
    return m_view.visibleRect();
}

ScalingScrollView *TDCanvas::scrollView() const
{
    return m_view.scrollView();
}

void TDCanvas::scrollRectToVisible(const Rect &rect)
{
    m_view.scrollRectToVisible(rect);
}

void TDCanvas::scrollPoint(Point point)
{
    m_view.scrollPoint(point);
}

void TDCanvas::autoscroll(const TDEvent &event)
{
    m_view.autoscroll(event);
}

void TDCanvas::setCursor(const QCursor &cursor)
{
    m_view.setCursor(cursor);
}

void TDCanvas::calculateSize()
{
    m_view.calculateSize();
}

// --- Repainting --------------------------------------------------------------------------------------------

void TDCanvas::setNeedsDisplayInRect(const Rect &rect)
{
    m_view.setNeedsDisplayInRect(rect);
}

void TDCanvas::setNeedsDisplay()
{
    m_view.setNeedsDisplay();
}

void TDCanvas::invalidateSelection()
{
    m_view.invalidateSelection();
}

void TDCanvas::beginSelectionChange()
{
    m_view.selectionWillChange();
}

Rect TDCanvas::insetRectForHalo(const Rect &rect) const
{
    return m_view.insetRectForHalo(rect);
}

Rect TDCanvas::insetRectForEditHandles(const Rect &rect) const
{
    return m_view.insetRectForEditHandles(rect);
}

Rect TDCanvas::boundsFor(const TDGraphicArray &graphics, bool drawing) const
{
    return m_view.boundsFor(graphics, drawing);
}

Rect TDCanvas::editingBoundsFor(const TDGraphicArray &graphics) const
{
    return m_view.editingBoundsFor(graphics);
}

Rect TDCanvas::selectedDrawingBounds() const
{
    return m_view.selectedDrawingBounds();
}

// --- The selection
// ------------------------------------------------------------------------------------------

const TDSelection &TDCanvas::selectionState() const
{
    return m_view.m_selection;
}

const TDGraphicArray &TDCanvas::selection() const
{
    return m_view.m_selection.graphics();
}

void TDCanvas::setSelectionQuietly(const TDGraphicArray &graphics)
{
    m_view.m_selection.assign(graphics);
}

void TDCanvas::selectGraphic(const TDGraphicPtr &graphic)
{
    m_view.selectGraphic(graphic);
}

void TDCanvas::selectGraphics(const TDGraphicArray &graphics)
{
    m_view.selectGraphics(graphics);
}

void TDCanvas::clearSelection()
{
    m_view.clearSelection();
}

QList<int> TDCanvas::selectedNodesForGraphic(const TDGraphic *graphic) const
{
    return m_view.selectedNodesForGraphic(graphic);
}

void TDCanvas::setGraphicNodes(const TDSelection::NodeMap &nodes)
{
    m_view.setGraphicNodes(nodes);
}

TDSelection::NodeMap TDCanvas::nodesIntersectingRect(const Rect &rect)
{
    return m_view.nodesIntersectingRect(rect);
}

void TDCanvas::setRubberbandNodes(std::optional<TDSelection::NodeMap> nodes)
{
    m_view.setRubberbandNodes(std::move(nodes));
}

TDGraphicPtr TDCanvas::graphicUnderPoint(Point point, bool beneath) const
{
    return m_view.graphicUnderPoint(point, beneath);
}

TDGraphicArray TDCanvas::graphicsIntersectingRect(const Rect &rect, const TDGraphic *first) const
{
    return m_view.graphicsIntersectingRect(rect, first);
}

TDGraphicArray TDCanvas::graphicsUnderRect(const Rect &rect, const TDGraphic *first) const
{
    return m_view.graphicsUnderRect(rect, first);
}

void TDCanvas::selectionMoved(float dx, float dy)
{
    m_view.commands().clipboard().selectionMoved(dx, dy);
}

// --- A gesture's feedback
// -------------------------------------------------------------------------------------

const Rect &TDCanvas::rubberbandRect() const
{
    return m_view.m_rubberbandRect;
}

void TDCanvas::setRubberbandRect(const Rect &rect)
{
    m_view.m_rubberbandRect = rect;
}

void TDCanvas::setEditState(TDEditState state)
{
    m_view.m_mode = state;
}

TDGraphic *TDCanvas::creatingGraphic() const
{
    return m_view.m_creatingGraphic.get();
}

void TDCanvas::setCreatingGraphic(const TDGraphicPtr &graphic)
{
    m_view.m_creatingGraphic = graphic;
}

TDTextView *TDCanvas::textEditor() const
{
    return m_view.textEditor();
}

// --- Creating a graphic
// ----------------------------------------------------------------------------------------

void TDCanvas::beginCreating(const TDGraphicPtr &graphic)
{
    m_view.m_creatingGraphic = graphic;
    if (!m_view.m_creationScope)
        m_view.m_creationScope = std::make_unique<TDUndoManager::CreateGraphicsScope>();
}

void TDCanvas::endCreationScope()
{
    m_view.m_creationScope.reset();
}

void TDCanvas::addCreatedGraphic(const TDGraphicPtr &graphic)
{
    m_view.m_createdGraphics.push_back(graphic);
}

// --- Knob drags
// ------------------------------------------------------------------------------------------------

AffineTransform TDCanvas::transformationForMovingKnob(TDKnobGeometry &drag, Knob knob, Point start,
                                                      const TDEvent &event) const
{
    drag.setBounds(m_originalSelectedBounds);
    return transformationForMovingKnob(drag, knob, start, drag.offsetForKnob(knob, start), event);
}

AffineTransform TDCanvas::transformationForMovingKnob(TDKnobGeometry &drag, Knob knob, Point start,
                                                      Point offset, const TDEvent &event) const
{
    if (m_view.isEventEscape(event))
        return AffineTransform();
    if (event.type == TDEvent::Type::MouseDragged || event.type == TDEvent::Type::MouseUp ||
        event.type == TDEvent::Type::MouseDown)
        drag.setLastPointer(convertPointFromWindow(offsetHalf(event.locationInWindow)));
    return transformationForMovingKnob(drag, knob, start, drag.lastPointer(), offset,
                                       event.modifierFlags & TDEvent::Shift,
                                       event.modifierFlags & TDEvent::Alternate);
}

AffineTransform TDCanvas::transformationForMovingKnob(TDKnobGeometry &drag, Knob knob, Point start,
                                                      Point current, bool shiftConstrained,
                                                      bool altConstrained) const
{
    drag.setBounds(m_originalSelectedBounds);
    return transformationForMovingKnob(drag, knob, start, current, drag.offsetForKnob(knob, start),
                                       shiftConstrained, altConstrained);
}

AffineTransform TDCanvas::transformationForMovingKnob(TDKnobGeometry &drag, Knob knob, Point start,
                                                      Point current, Point offset, bool shiftConstrained,
                                                      bool altConstrained) const
{
    drag.setBounds(m_originalSelectedBounds);
    // The knob's own place snaps, not the pointer.
    const Point S(start.x - offset.x, start.y - offset.y);
    const Point P = snapToGrid(Point(current.x - offset.x, current.y - offset.y));
    return drag.transformation(knob, S, P, shiftConstrained, altConstrained);
}

Point TDCanvas::snapToGrid(Point point) const
{
    return m_view.snapToGrid(point);
}

bool TDCanvas::transformStroke() const
{
    return m_view.m_transformStroke;
}

bool TDCanvas::transformShape() const
{
    return m_view.m_transformShape;
}

void TDCanvas::setTransformStroke(bool on)
{
    m_view.m_transformStroke = on;
}

void TDCanvas::setTransformShape(bool on)
{
    m_view.m_transformShape = on;
}

void TDCanvas::setTrackingWithCommand(bool on)
{
    m_view.m_trackingWithCommand = on;
}

// --- Rulers
// ------------------------------------------------------------------------------------------------------

bool TDCanvas::rulersVisible() const
{
    return m_view.rulersVisible();
}

void TDCanvas::beginEchoingMoveToRulers(const Rect &rect)
{
    m_view.rulers().beginEchoingMoveToRulers(rect);
}

void TDCanvas::continueEchoingMoveToRulers(const Rect &rect)
{
    m_view.rulers().continueEchoingMoveToRulers(rect);
}

void TDCanvas::stopEchoingMoveToRulers()
{
    m_view.rulers().stopEchoingMoveToRulers();
}

} // namespace scrivane
