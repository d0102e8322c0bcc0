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

#include <optional>

class QCursor;

namespace scrivane {

class ScalingScrollView;
class TDKnobGeometry;

// The canvas as everything but the widget sees it.  The commands see only
// its TDCommandTarget part; the tools' creations and the trackers see the
// rest too: the view's geometry, scrolling, a gesture's feedback (the
// band, the band's nodes, the graphic being created), the quiet selection
// a gesture shows, and knob drags.  Nothing else of the widget is theirs:
// its events, its menus and its painting stay behind this.
//
// TDViewCanvas is the one implementation over the widget; tests put their
// own behind TDCommandTarget.  The knob-drag arithmetic is written once
// here, on top of the operations it needs.
class TDCanvas : public TDCommandTarget {
public:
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
