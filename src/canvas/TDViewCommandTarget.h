#pragma once

#include "canvas/TDCommandTarget.h"

namespace scrivane {

class TDGraphicView;

// The canvas widget as the commands see it: each operation hands on to the
// one of the canvas that does it.  This is the only part of the commands
// layer that knows the widget.
class TDViewCommandTarget final : public TDCommandTarget {
public:
    explicit TDViewCommandTarget(TDGraphicView &view) : m_view(view) {}

    TDDocument *document() const override;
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
    TDGraphicPtr graphicUnderPoint(Point point) const override;

    void invalidateSelection() override;
    void invalidateGraphics(const TDGraphicArray &graphics) override;
    void invalidateRect(const Rect &rect) override;
    void drawingResized() override;

    void updateStatusText() override;
    bool refuseNewGraphics() override;

    Rect visibleRect() const override;
    std::optional<Point> pointerLocation() const override;
    void showRect(const Rect &rect) override;

    TDTextView *textEditor() const override;
    void stopTextEditing() override;
    void editText(TDGraphic &graphic) override;

private:
    TDGraphicView &m_view;
};

} // namespace scrivane
