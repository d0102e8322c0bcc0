#pragma once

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
class TDDocument;
class TDGraphicView;
class TDKnobGeometry;
class TDTextView;

// What the tools' creations and the trackers may do to the canvas: read
// its geometry, repaint, scroll, change the selection (TDSelection, quietly
// while a gesture shows it, or as undoable changes), show a gesture's
// feedback (the band, the band's nodes, the graphic being created) and
// compute knob drags.  Nothing else of the widget is theirs: its events,
// its commands and its menus stay behind this.
//
// The canvas owns one of these for its whole life; it holds no state of
// its own beyond the bounds a knob drag started from.
class TDCanvas {
public:
    explicit TDCanvas(TDGraphicView &view) : m_view(view) {}
    TDCanvas(const TDCanvas &) = delete;
    TDCanvas &operator=(const TDCanvas &) = delete;

    // --- The document and the view's geometry ---------------------------------------------
    TDDocument *tdDocument() const;
    float zoom() const;
    Point convertPointFromWindow(Point point) const;
    Rect visibleRect() const;
    ScalingScrollView *scrollView() const;
    void scrollRectToVisible(const Rect &rect);
    void scrollPoint(Point point);
    void autoscroll(const TDEvent &event);
    void setCursor(const QCursor &cursor);
    void calculateSize();

    // --- Repainting ----------------------------------------------------------------------------
    void setNeedsDisplayInRect(const Rect &rect);
    void setNeedsDisplay();
    void invalidateSelection();
    // Opens the selection's change group now, with what is shown now as
    // its former area: a replacement made inside it measures no selection
    // that is not on screen.
    void beginSelectionChange();
    Rect insetRectForHalo(const Rect &rect) const;
    Rect insetRectForEditHandles(const Rect &rect) const;
    Rect boundsFor(const TDGraphicArray &graphics, bool drawing) const;
    Rect editingBoundsFor(const TDGraphicArray &graphics) const;
    Rect selectedDrawingBounds() const;

    // --- The selection --------------------------------------------------------------------------
    const TDSelection &selectionState() const;
    const TDGraphicArray &selection() const;
    // What a band shows while it is dragged: the selection replaced
    // without an undo step (the band's end makes the one step).
    void setSelectionQuietly(const TDGraphicArray &graphics);
    // Undoable changes, as the canvas's own.
    void selectGraphic(const TDGraphicPtr &graphic);
    void selectGraphics(const TDGraphicArray &graphics);
    void clearSelection();
    QList<int> selectedNodesForGraphic(const TDGraphic *graphic) const;
    void setGraphicNodes(const TDSelection::NodeMap &nodes);
    TDSelection::NodeMap nodesIntersectingRect(const Rect &rect);
    void setRubberbandNodes(std::optional<TDSelection::NodeMap> nodes);
    TDGraphicPtr graphicUnderPoint(Point point, bool beneath = false) const;
    TDGraphicArray graphicsIntersectingRect(const Rect &rect, const TDGraphic *first = nullptr) const;
    TDGraphicArray graphicsUnderRect(const Rect &rect, const TDGraphic *first = nullptr) const;
    // The selection was dragged by (dx, dy) (the paste offset follows it).
    void selectionMoved(float dx, float dy);

    // --- A gesture's feedback -----------------------------------------------------------------------
    // The rubber band or zoom band being dragged; zero when none.
    const Rect &rubberbandRect() const;
    void setRubberbandRect(const Rect &rect);
    void setEditState(TDEditState state);
    // The graphic drawn on top while it is created (not retained).
    TDGraphic *creatingGraphic() const;
    void setCreatingGraphic(const TDGraphicPtr &graphic);
    TDTextView *textEditor() const;

    // --- Creating a graphic -----------------------------------------------------------------------------
    // The creating graphic set, and an undo scope that drops the graphic's
    // registrations until it joins the document (endCreationScope).
    void beginCreating(const TDGraphicPtr &graphic);
    void endCreationScope();
    // A graphic created while the selection was left alone: it becomes
    // the selection when the tool returns to select or edit.
    void addCreatedGraphic(const TDGraphicPtr &graphic);

    // --- Knob drags ----------------------------------------------------------------------------------------
    // The bounds of the tracked graphics when the knob drag started.
    const Rect &originalSelectedBounds() const { return m_originalSelectedBounds; }
    void setOriginalSelectedBounds(const Rect &bounds) { m_originalSelectedBounds = bounds; }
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
    Point snapToGrid(Point point) const;
    // Knob drags transform the stroke and the shape (cleared while the
    // "stroke scale key" or a "shape scale key" is held).
    bool transformStroke() const;
    bool transformShape() const;
    void setTransformStroke(bool on);
    void setTransformShape(bool on);
    // A drag ended with Ctrl held: key equivalents are swallowed until Ctrl
    // is let go.
    void setTrackingWithCommand(bool on);

    // --- Rulers
    // ----------------------------------------------------------------------------------------------
    bool rulersVisible() const;
    void beginEchoingMoveToRulers(const Rect &rect);
    void continueEchoingMoveToRulers(const Rect &rect);
    void stopEchoingMoveToRulers();

private:
    TDGraphicView &m_view;
    Rect m_originalSelectedBounds;
};

} // namespace scrivane
