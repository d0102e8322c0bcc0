/*
 * Declares TDViewCanvas, the TDCanvas that a TDGraphicView answers for. The overrides come in two
 * groups, those of TDCommandTarget and those of TDCanvas, and each is defined in TDViewCanvas.cpp
 * as a call on the view or one of its parts. Two accessors are the only members defined here. They
 * read and write the one Rect this class keeps for itself, so that value changes only when a
 * caller sets it.
 */
#pragma once

#include "canvas/TDCanvas.h"

namespace scrivane {

// A forward declaration is enough because only a reference to the view is held here.
class TDGraphicView;

// The canvas widget behind TDCanvas: each operation hands on to the one of
// the widget that does it, so that commands, tools and trackers share one
// set of forwards.  Besides them it keeps only what a knob drag started
// from.  The widget owns it for its whole life.
class TDViewCanvas final : public TDCanvas {
public:
    // The reference is bound once and never reseated, so the view has to outlive this object.
    explicit TDViewCanvas(TDGraphicView &view) : m_view(view) {}
    // Copying is deleted: a copy would forward to the same view while keeping its own separate
    // start bounds.
    TDViewCanvas(const TDViewCanvas &) = delete;
    TDViewCanvas &operator=(const TDViewCanvas &) = delete;

    // TDCommandTarget
    TDDocument *tdDocument() const override;
    Tool tool() const override;
    TDEditState editState() const override;
    const TDGraphicArray &selection() const override;
    TDGraphicArray orderedSelection() const override;
    bool isSelected(const TDGraphic *graphic) const override;
    QList<int> selectedNodes(const TDGraphic *graphic) const override;
    Rect selectedBounds() const override;
    void selectGraphic(const TDGraphicPtr &graphic) override;
    void selectGraphics(const TDGraphicArray &graphics) override;
    void addToSelection(const TDGraphicArray &graphics) override;
    void clearSelection() override;
    void setSelectedNodes(const TDSelection::NodeMap &nodes) override;
    // Default arguments on virtual functions come from the static type of the call, so a call
    // through TDCanvas uses TDCanvas's default, not this one.
    TDGraphicPtr graphicUnderPoint(Point point, bool beneath = false) const override;
    void invalidateSelection() override;
    void invalidateGraphics(const TDGraphicArray &graphics) override;
    void setNeedsDisplayInRect(const Rect &rect) override;
    void drawingResized() override;
    void updateStatusText() override;
    bool refuseNewGraphics() override;
    Rect visibleRect() const override;
    // No value means the pointer could not be placed in the document.
    std::optional<Point> pointerLocation() const override;
    void showRect(const Rect &rect) override;
    TDTextView *textEditor() const override;
    void stopTextEditing() override;
    void editText(TDGraphic &graphic) override;

    // TDCanvas
    TDGraphicViewInterface &drawingTarget() const override;
    QWidget *widget() const override;
    // Takes ownership of the tracker and gives it to the view.
    void beginTracking(std::unique_ptr<TDTracker> tracker) override;
    void trackKnob(Knob knob, const TDGraphicArray &graphics, const TDEvent &event,
                   TDGraphicViewInterface::TrackingCompletion completion) override;
    void selectTool(Tool tool) override;
    bool toolLocked() const override;
    bool opensForEditing(const TDGraphic &graphic) const override;
    void stopEditing() override;
    void leaveGroup() override;
    void setEditingGraphic(TDGraphic *graphic) override;
    Knob knobUnderPoint(Point point) const override;
    void copyWithEvent(const TDEvent &event) override;
    void deselectGraphic(TDGraphic *graphic) override;
    void makeFirstSelected(TDGraphic *graphic) override;
    void setSelectedNodesOf(TDGraphic *graphic, const QList<int> &nodes) override;
    float zoom() const override;
    Point convertPointFromWindow(Point point) const override;
    ScalingScrollView *scrollView() const override;
    void scrollRectToVisible(const Rect &rect) override;
    void scrollPoint(Point point) override;
    void autoscroll(const TDEvent &event) override;
    void setCursor(const QCursor &cursor) override;
    void setNeedsDisplay() override;
    Rect insetRectForHalo(const Rect &rect) const override;
    Rect insetRectForEditHandles(const Rect &rect) const override;
    Rect boundsFor(const TDGraphicArray &graphics, bool drawing) const override;
    Rect editingBoundsFor(const TDGraphicArray &graphics) const override;
    Rect maxBoundsFor(const TDGraphicArray &graphics) const override;
    Rect selectedDrawingBounds() const override;
    const TDSelection &selectionState() const override;
    void setSelectionQuietly(const TDGraphicArray &graphics) override;
    void beginSelectionChange() override;
    TDSelection::NodeMap nodesIntersectingRect(const Rect &rect) override;
    void setRubberbandNodes(std::optional<TDSelection::NodeMap> nodes) override;
    // As with graphicUnderPoint, calls made through the base class take the base class's default
    // for first.
    TDGraphicArray graphicsIntersectingRect(const Rect &rect, const TDGraphic *first = nullptr) const override;
    TDGraphicArray graphicsUnderRect(const Rect &rect, const TDGraphic *first = nullptr) const override;
    void selectionMoved(float dx, float dy) override;
    const Rect &rubberbandRect() const override;
    void setRubberbandRect(const Rect &rect) override;
    void setEditState(TDEditState state) override;
    TDGraphic *creatingGraphic() const override;
    void setCreatingGraphic(const TDGraphicPtr &graphic) override;
    void beginCreating(const TDGraphicPtr &graphic) override;
    void endCreationScope() override;
    void addCreatedGraphic(const TDGraphicPtr &graphic) override;
    // Returns the stored rect, a default Rect until setOriginalSelectedBounds first runs.
    const Rect &originalSelectedBounds() const override { return m_originalSelectedBounds; }
    void setOriginalSelectedBounds(const Rect &bounds) override { m_originalSelectedBounds = bounds; }
    Point snapToGrid(Point point) const override;
    bool isEventEscape(const TDEvent &event) const override;
    bool transformStroke() const override;
    bool transformShape() const override;
    void setTransformStroke(bool on) override;
    void setTransformShape(bool on) override;
    void setTrackingWithCommand(bool on) override;
    bool rulersVisible() const override;
    void beginEchoingMoveToRulers(const Rect &rect) override;
    void continueEchoingMoveToRulers(const Rect &rect) override;
    void stopEchoingMoveToRulers() override;

private:
    // Every forward goes through this reference.
    TDGraphicView &m_view;
    // Kept here rather than in the view; it is written only by setOriginalSelectedBounds.
    Rect m_originalSelectedBounds;
};

} // namespace scrivane
