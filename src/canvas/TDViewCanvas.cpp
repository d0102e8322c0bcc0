/*
 * Answers each TDCanvas call from the TDGraphicView it was built over. Selection calls go to the
 * view's selection controller, hit tests to its hit tester, and the transform flags and group exit
 * to its key handler. Ruler echoes go to its rulers, and zooming to its zoom controller. Nearly
 * every method is one call whose result, redraw and notices are decided by that part of the view.
 * Only pointerLocation and editText do work of their own, reading the cursor and starting a
 * graphic's editor.
 */
#include "canvas/TDViewCanvas.h"

#include "canvas/TDCanvasCommands.h"
#include "canvas/TDGraphicView.h"
#include "canvas/TDHitTester.h"
#include "canvas/TDKeyHandler.h"
#include "canvas/TDTracker.h"
#include "canvas/TDZoomController.h"
#include "model/TDGraphic.h"

#include <QCursor>

namespace scrivane {

TDDocument *TDViewCanvas::tdDocument() const
{
    return m_view.tdDocument();
}

Tool TDViewCanvas::tool() const
{
    return m_view.drawMode();
}

TDEditState TDViewCanvas::editState() const
{
    return m_view.editState();
}

const TDGraphicArray &TDViewCanvas::selection() const
{
    return m_view.selection();
}

// Unlike selection(), which hands back the view's own array by reference, this returns a new array
// built by the selection controller, in the order that controller decides.
TDGraphicArray TDViewCanvas::orderedSelection() const
{
    return m_view.selectionController().orderedSelectedGraphics();
}

bool TDViewCanvas::isSelected(const TDGraphic *graphic) const
{
    return m_view.graphicIsSelected(graphic);
}

QList<int> TDViewCanvas::selectedNodes(const TDGraphic *graphic) const
{
    return m_view.selectedNodesForGraphic(graphic);
}

Rect TDViewCanvas::selectedBounds() const
{
    return m_view.selectionController().selectedBounds();
}

void TDViewCanvas::selectGraphic(const TDGraphicPtr &graphic)
{
    m_view.selectionController().selectGraphic(graphic);
}

void TDViewCanvas::selectGraphics(const TDGraphicArray &graphics)
{
    m_view.selectionController().selectGraphics(graphics);
}

void TDViewCanvas::addToSelection(const TDGraphicArray &graphics)
{
    m_view.selectionController().addToSelectionGraphics(graphics);
}

void TDViewCanvas::clearSelection()
{
    m_view.selectionController().clearSelection();
}

void TDViewCanvas::setSelectedNodes(const TDSelection::NodeMap &nodes)
{
    m_view.selectionController().setGraphicNodes(nodes);
}

// The beneath flag goes unchanged to the hit tester, so what a true value picks is settled there.
TDGraphicPtr TDViewCanvas::graphicUnderPoint(Point point, bool beneath) const
{
    return m_view.hits().graphicUnderPoint(point, beneath);
}

void TDViewCanvas::invalidateSelection()
{
    m_view.invalidateSelection();
}

// Maps the canvas's name onto the controller's selectionWillChange, the step that comes before the
// selection is altered.
void TDViewCanvas::beginSelectionChange()
{
    m_view.selectionController().selectionWillChange();
}

void TDViewCanvas::invalidateGraphics(const TDGraphicArray &graphics)
{
    m_view.invalidateGraphics(graphics);
}

void TDViewCanvas::setNeedsDisplayInRect(const Rect &rect)
{
    m_view.setNeedsDisplayInRect(rect);
}

// A change in the drawing's extent is answered by the view recomputing its own size.
void TDViewCanvas::drawingResized()
{
    m_view.calculateSize();
}

void TDViewCanvas::updateStatusText()
{
    m_view.updateStatusText();
}

bool TDViewCanvas::refuseNewGraphics()
{
    return m_view.refuseNewGraphics();
}

Rect TDViewCanvas::visibleRect() const
{
    return m_view.visibleRect();
}

// Reads the cursor's live screen position rather than the last event's, so it also works outside
// event handling. The position is mapped into widget coordinates and then into the document's;
// documentPointFromWidget may answer with no point.
std::optional<Point> TDViewCanvas::pointerLocation() const
{
    return m_view.documentPointFromWidget(QPointF(m_view.mapFromGlobal(QCursor::pos())));
}

// Zooms only when needed: zoomToFitRect returns at once when the visible rect already contains
// rect, else zooms to the union of the two.
void TDViewCanvas::showRect(const Rect &rect)
{
    m_view.zoomController().zoomToFitRect(rect);
}

TDTextView *TDViewCanvas::textEditor() const
{
    return m_view.textEditor();
}

void TDViewCanvas::stopTextEditing()
{
    m_view.stopTextEditing();
}

// No event starts this edit, so the graphic gets a null event and the view as the place to edit
// in.
void TDViewCanvas::editText(TDGraphic &graphic)
{
    graphic.startEditingWithEvent(nullptr, &m_view);
}

TDGraphicViewInterface &TDViewCanvas::drawingTarget() const
{
    return m_view;
}

QWidget *TDViewCanvas::widget() const
{
    return &m_view;
}

// The tracker's ownership passes to the view, which drives it from here on.
void TDViewCanvas::beginTracking(std::unique_ptr<TDTracker> tracker)
{
    m_view.beginTracking(std::move(tracker));
}

// The completion is moved on and runs from the view's knob tracking, not from here.
void TDViewCanvas::trackKnob(Knob knob, const TDGraphicArray &graphics, const TDEvent &event,
                             TDGraphicViewInterface::TrackingCompletion completion)
{
    m_view.trackKnob(knob, graphics, event, std::move(completion));
}

void TDViewCanvas::selectTool(Tool tool)
{
    m_view.selectTool(tool);
}

bool TDViewCanvas::toolLocked() const
{
    return m_view.toolLocked();
}

// Asks a static of TDGraphicView, so the answer depends on the graphic alone and not on this
// view's state.
bool TDViewCanvas::opensForEditing(const TDGraphic &graphic) const
{
    return TDGraphicView::opensForEditing(graphic);
}

void TDViewCanvas::stopEditing()
{
    m_view.stopEditing();
}

// Leaving a group is the key handler's work, the same path the keyboard takes.
void TDViewCanvas::leaveGroup()
{
    m_view.keys().leaveGroup();
}

void TDViewCanvas::setEditingGraphic(TDGraphic *graphic)
{
    m_view.setEditingGraphic(graphic);
}

Knob TDViewCanvas::knobUnderPoint(Point point) const
{
    return m_view.knobUnderPoint(point);
}

void TDViewCanvas::copyWithEvent(const TDEvent &event)
{
    m_view.copyWithEvent(event);
}

void TDViewCanvas::deselectGraphic(TDGraphic *graphic)
{
    m_view.selectionController().deselectGraphic(graphic);
}

void TDViewCanvas::makeFirstSelected(TDGraphic *graphic)
{
    m_view.selectionController().makeFirstSelected(graphic);
}

void TDViewCanvas::setSelectedNodesOf(TDGraphic *graphic, const QList<int> &nodes)
{
    m_view.selectionController().setNodes(nodes, graphic);
}

float TDViewCanvas::zoom() const
{
    return m_view.zoom();
}

Point TDViewCanvas::convertPointFromWindow(Point point) const
{
    return m_view.convertPointFromWindow(point);
}

ScalingScrollView *TDViewCanvas::scrollView() const
{
    return m_view.scrollView();
}

void TDViewCanvas::scrollRectToVisible(const Rect &rect)
{
    m_view.scrollRectToVisible(rect);
}

void TDViewCanvas::scrollPoint(Point point)
{
    m_view.scrollPoint(point);
}

void TDViewCanvas::autoscroll(const TDEvent &event)
{
    m_view.autoscroll(event);
}

void TDViewCanvas::setCursor(const QCursor &cursor)
{
    m_view.setCursor(cursor);
}

void TDViewCanvas::setNeedsDisplay()
{
    m_view.setNeedsDisplay();
}

Rect TDViewCanvas::insetRectForHalo(const Rect &rect) const
{
    return m_view.insetRectForHalo(rect);
}

Rect TDViewCanvas::insetRectForEditHandles(const Rect &rect) const
{
    return m_view.insetRectForEditHandles(rect);
}

// The drawing flag is passed through; the controller decides which bounds it selects.
Rect TDViewCanvas::boundsFor(const TDGraphicArray &graphics, bool drawing) const
{
    return m_view.selectionController().boundsFor(graphics, drawing);
}

Rect TDViewCanvas::editingBoundsFor(const TDGraphicArray &graphics) const
{
    return m_view.selectionController().editingBoundsFor(graphics);
}

Rect TDViewCanvas::maxBoundsFor(const TDGraphicArray &graphics) const
{
    return m_view.selectionController().maxBoundsFor(graphics);
}

Rect TDViewCanvas::selectedDrawingBounds() const
{
    return m_view.selectionController().selectedDrawingBounds();
}

const TDSelection &TDViewCanvas::selectionState() const
{
    return m_view.selectionController().state();
}

// Sets the selection through the controller's quiet path, as opposed to selectGraphics.
void TDViewCanvas::setSelectionQuietly(const TDGraphicArray &graphics)
{
    m_view.selectionController().setSelectionQuietly(graphics);
}

TDSelection::NodeMap TDViewCanvas::nodesIntersectingRect(const Rect &rect)
{
    return m_view.hits().nodesIntersectingRect(rect);
}

// No value is a valid argument here and is moved on unchanged to the controller.
void TDViewCanvas::setRubberbandNodes(std::optional<TDSelection::NodeMap> nodes)
{
    m_view.selectionController().setRubberbandNodes(std::move(nodes));
}

// The optional first graphic is passed through to the hit tester; it is null when callers omit it.
TDGraphicArray TDViewCanvas::graphicsIntersectingRect(const Rect &rect, const TDGraphic *first) const
{
    return m_view.hits().graphicsIntersectingRect(rect, first);
}

TDGraphicArray TDViewCanvas::graphicsUnderRect(const Rect &rect, const TDGraphic *first) const
{
    return m_view.hits().graphicsUnderRect(rect, first);
}

// A move of the selection by dx, dy is reported to the clipboard commands, not to the selection
// controller.
void TDViewCanvas::selectionMoved(float dx, float dy)
{
    m_view.commands().clipboard().selectionMoved(dx, dy);
}

const Rect &TDViewCanvas::rubberbandRect() const
{
    return m_view.rubberbandRect();
}

void TDViewCanvas::setRubberbandRect(const Rect &rect)
{
    m_view.setRubberbandRect(rect);
}

void TDViewCanvas::setEditState(TDEditState state)
{
    m_view.setEditState(state);
}

TDGraphic *TDViewCanvas::creatingGraphic() const
{
    return m_view.creatingGraphic();
}

void TDViewCanvas::setCreatingGraphic(const TDGraphicPtr &graphic)
{
    m_view.setCreatingGraphic(graphic);
}

// beginCreating, endCreationScope and addCreatedGraphic all go to the view, which keeps the
// graphic being created; setCreatingGraphic and creatingGraphic read and write the same slot.
void TDViewCanvas::beginCreating(const TDGraphicPtr &graphic)
{
    m_view.beginCreating(graphic);
}

void TDViewCanvas::endCreationScope()
{
    m_view.endCreationScope();
}

void TDViewCanvas::addCreatedGraphic(const TDGraphicPtr &graphic)
{
    m_view.addCreatedGraphic(graphic);
}

Point TDViewCanvas::snapToGrid(Point point) const
{
    return m_view.snapToGrid(point);
}

bool TDViewCanvas::isEventEscape(const TDEvent &event) const
{
    return m_view.isEventEscape(event);
}

// Both transform flags live in the key handler, so keys and tools see one value.
bool TDViewCanvas::transformStroke() const
{
    return m_view.keys().transformStroke();
}

bool TDViewCanvas::transformShape() const
{
    return m_view.keys().transformShape();
}

void TDViewCanvas::setTransformStroke(bool on)
{
    m_view.keys().setTransformStroke(on);
}

void TDViewCanvas::setTransformShape(bool on)
{
    m_view.keys().setTransformShape(on);
}

// The flag is stored in the key handler; what it changes is decided there.
void TDViewCanvas::setTrackingWithCommand(bool on)
{
    m_view.keys().setTrackingWithCommand(on);
}

bool TDViewCanvas::rulersVisible() const
{
    return m_view.rulersVisible();
}

// An echo is begun, continued once per move with the new rect, and stopped, all on the view's
// rulers.
void TDViewCanvas::beginEchoingMoveToRulers(const Rect &rect)
{
    m_view.rulers().beginEchoingMoveToRulers(rect);
}

void TDViewCanvas::continueEchoingMoveToRulers(const Rect &rect)
{
    m_view.rulers().continueEchoingMoveToRulers(rect);
}

void TDViewCanvas::stopEchoingMoveToRulers()
{
    m_view.rulers().stopEchoingMoveToRulers();
}

} // namespace scrivane
