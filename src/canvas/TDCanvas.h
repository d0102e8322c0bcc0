#pragma once

#include "canvas/TDCommandTarget.h"
#include "canvas/TDEditState.h"
#include "canvas/TDSelection.h"
#include "model/TDCanvasTypes.h"
#include "model/TDEvent.h"
#include "model/TDGraphicViewInterface.h"
#include "model/TDModelTypes.h"
#include "platform/AffineTransform.h"
#include "platform/Geometry.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QCursor;
class QWidget;

namespace scrivane {

class ScalingScrollView;
class TDKnobGeometry;
class TDTracker;

// The canvas as everything but the widget sees it.  The commands see only
// its TDCommandTarget part; the tools and the trackers see the rest too:
// the view's geometry, scrolling, a gesture's feedback (the band, the
// band's nodes, the graphic being created), the quiet selection a gesture
// shows, knob drags, and what a press starts (a tracker, a tool change,
// the drawing target its graphics edit on).  Nothing else of the widget is
// theirs: its events, its menus and its painting stay behind this.
//
// TDViewCanvas is the one implementation over the widget; tests put their
// own behind TDCommandTarget.  The knob-drag arithmetic is written once
// here, on top of the operations it needs.
class TDCanvas : public TDCommandTarget {
public:
    // --- What a press starts -------------------------------------------------------------------
    // What the graphics draw on and start their own edits and creations
    // on (TDGraphic::createWithEvent, startEditingWithEvent, nodeUnderPoint).
    virtual TDGraphicViewInterface &drawingTarget() const = 0;
    // The widget the canvas lives in, for a completion that may run after
    // it is gone: held in a QPointer, it says whether the canvas still is.
    virtual QWidget *widget() const = 0;
    // Runs a tracker from now on (the one running is cancelled first).
    virtual void beginTracking(std::unique_ptr<TDTracker> tracker) = 0;
    // Starts the drag of `knob` of the graphics (see
    // TDGraphicViewInterface::trackKnob).
    virtual void trackKnob(Knob knob, const TDGraphicArray &graphics, const TDEvent &event,
                           TDGraphicViewInterface::TrackingCompletion completion) = 0;
    // Selects a tool through the tool strip; whether it stays after a press.
    virtual void selectTool(Tool tool) = 0;
    virtual bool toolLocked() const = 0;
    // Whether a double click opens the graphic itself (a group, a text
    // box, a linked item) rather than taking the edit tool.
    virtual bool opensForEditing(const TDGraphic &graphic) const = 0;
    // Ends editing a graphic in place; leaves the group being edited.
    virtual void stopEditing() = 0;
    virtual void leaveGroup() = 0;
    // The graphic whose text is edited in place from now on.
    virtual void setEditingGraphic(TDGraphic *graphic) = 0;
    // The selection knob under the point (document points).
    virtual Knob knobUnderPoint(Point point) const = 0;
    // The select tool's Option-drag of the selection: a copy dragged out.
    virtual void copyWithEvent(const TDEvent &event) = 0;
    // Undoable selection changes a press makes besides those of
    // TDCommandTarget: one graphic out, one graphic first, one graphic's
    // selected nodes.
    virtual void deselectGraphic(TDGraphic *graphic) = 0;
    virtual void makeFirstSelected(TDGraphic *graphic) = 0;
    virtual void setSelectedNodesOf(TDGraphic *graphic, const QList<int> &nodes) = 0;

    // --- The document as the status line tells it -------------------------------------------------
    // The document's current layer is a group inside a layer (a group is
    // being edited).
    bool editingGroup() const;
    // Why the current layer takes no new graphics ("locked", "hidden"), as
    // the status line says it; empty when it takes them.
    QString currentLayerRefusal() const;

    // --- The view's geometry ---------------------------------------------------------------
    virtual float zoom() const = 0;
    virtual Point convertPointFromWindow(Point point) const = 0;
    virtual ScalingScrollView *scrollView() const = 0;
    virtual void scrollRectToVisible(const Rect &rect) = 0;
    virtual void scrollPoint(Point point) = 0;
    // Scrolls so that the event's point can be seen (drags beyond the edge).
    virtual void autoscroll(const TDEvent &event) = 0;
    virtual void setCursor(const QCursor &cursor) = 0;

    // --- Repainting ---------------------------------------------------------------------------
    virtual void setNeedsDisplay() = 0;
    virtual Rect insetRectForHalo(const Rect &rect) const = 0;
    virtual Rect insetRectForEditHandles(const Rect &rect) const = 0;
    virtual Rect boundsFor(const TDGraphicArray &graphics, bool drawing) const = 0;
    virtual Rect editingBoundsFor(const TDGraphicArray &graphics) const = 0;
    // The editing bounds of the graphics with a margin of 10 screen pixels.
    virtual Rect maxBoundsFor(const TDGraphicArray &graphics) const = 0;
    virtual Rect selectedDrawingBounds() const = 0;

    // --- The selection as a gesture shows it ------------------------------------------------
    virtual const TDSelection &selectionState() const = 0;
    // What a band shows while it is dragged: the selection replaced
    // without an undo step (the band's end makes the one step).
    virtual void setSelectionQuietly(const TDGraphicArray &graphics) = 0;
    // Opens the selection's change group now, with what is shown now as
    // its former area: a replacement made inside it measures no selection
    // that is not on screen.
    virtual void beginSelectionChange() = 0;
    virtual TDSelection::NodeMap nodesIntersectingRect(const Rect &rect) = 0;
    virtual void setRubberbandNodes(std::optional<TDSelection::NodeMap> nodes) = 0;
    // Hit lists over the editable graphics, bottom first, with `first`
    // leading when it is found: touched by the rectangle, or wholly in it.
    virtual TDGraphicArray graphicsIntersectingRect(const Rect &rect, const TDGraphic *first = nullptr) const = 0;
    virtual TDGraphicArray graphicsUnderRect(const Rect &rect, const TDGraphic *first = nullptr) const = 0;
    // The selection was dragged by (dx, dy) (the paste offset follows it).
    virtual void selectionMoved(float dx, float dy) = 0;

    // --- A gesture's feedback -----------------------------------------------------------------
    // The rubber band or zoom band being dragged; zero when none.
    virtual const Rect &rubberbandRect() const = 0;
    virtual void setRubberbandRect(const Rect &rect) = 0;
    virtual void setEditState(TDEditState state) = 0;
    // The graphic drawn on top while it is created (not retained).
    virtual TDGraphic *creatingGraphic() const = 0;
    virtual void setCreatingGraphic(const TDGraphicPtr &graphic) = 0;

    // --- Creating a graphic -------------------------------------------------------------------
    // The creating graphic set, and an undo scope that drops the graphic's
    // registrations until it joins the document (endCreationScope).
    virtual void beginCreating(const TDGraphicPtr &graphic) = 0;
    virtual void endCreationScope() = 0;
    // A graphic created while the selection was left alone: it becomes
    // the selection when the tool returns to select or edit.
    virtual void addCreatedGraphic(const TDGraphicPtr &graphic) = 0;

    // --- Knob drags ----------------------------------------------------------------------------
    // The bounds of the tracked graphics when the knob drag started.
    virtual const Rect &originalSelectedBounds() const = 0;
    virtual void setOriginalSelectedBounds(const Rect &bounds) = 0;
    // The knob geometry of the drag `drag` (whose bounds become
    // originalSelectedBounds): the transformation that moves `knob` from
    // `start` to `current` (document points), the knob's own place snapped.
    AffineTransform transformationForMovingKnob(TDKnobGeometry &drag, Knob knob, Point start, Point current,
                                                bool shiftConstrained, bool altConstrained) const;
    AffineTransform transformationForMovingKnob(TDKnobGeometry &drag, Knob knob, Point start, Point current,
                                                Point offset, bool shiftConstrained,
                                                bool altConstrained) const;
    // The same from an event: the identity for Escape; mouse events read the
    // pointer, other events reuse the drag's last pointer position.
    AffineTransform transformationForMovingKnob(TDKnobGeometry &drag, Knob knob, Point start,
                                                const TDEvent &event) const;
    AffineTransform transformationForMovingKnob(TDKnobGeometry &drag, Knob knob, Point start, Point offset,
                                                const TDEvent &event) const;
    virtual Point snapToGrid(Point point) const = 0;
    virtual bool isEventEscape(const TDEvent &event) const = 0;
    // Knob drags transform the stroke and the shape (cleared while the
    // "stroke scale key" or a "shape scale key" is held).
    virtual bool transformStroke() const = 0;
    virtual bool transformShape() const = 0;
    virtual void setTransformStroke(bool on) = 0;
    virtual void setTransformShape(bool on) = 0;
    // A drag ended with Ctrl held: key equivalents are swallowed until Ctrl
    // is let go.
    virtual void setTrackingWithCommand(bool on) = 0;

    // --- Rulers ----------------------------------------------------------------------------------
    virtual bool rulersVisible() const = 0;
    virtual void beginEchoingMoveToRulers(const Rect &rect) = 0;
    virtual void continueEchoingMoveToRulers(const Rect &rect) = 0;
    virtual void stopEchoingMoveToRulers() = 0;
};

} // namespace scrivane
