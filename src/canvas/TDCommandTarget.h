#pragma once

#include "canvas/TDEditState.h"
#include "canvas/TDSelection.h"
#include "model/TDCanvasTypes.h"
#include "model/TDModelTypes.h"
#include "platform/Geometry.h"

#include <QList>

#include <optional>

namespace scrivane {

class TDDocument;
class TDTextView;

// What the canvas commands may touch of the canvas they act for: its
// document, its selection, its redrawing and its status line, and the
// visible area a paste lands in.  Menus, the toolbar and the keyboard all
// run the same commands, and none of them needs the widget's events or its
// geometry; keeping those out of reach keeps the commands from growing
// back into the widget.
class TDCommandTarget {
public:
    virtual ~TDCommandTarget() = default;

    // The document shown, or null before one is set.
    virtual TDDocument *tdDocument() const = 0;
    virtual Tool tool() const = 0;
    virtual TDEditState editState() const = 0;

    // The selection, in selection order and in stacking order (bottom
    // first), and its nodes.  Every change registers its inverse, as the
    // canvas's own selection changes do.
    virtual const TDGraphicArray &selection() const = 0;
    virtual TDGraphicArray orderedSelection() const = 0;
    virtual bool isSelected(const TDGraphic *graphic) const = 0;
    virtual QList<int> selectedNodes(const TDGraphic *graphic) const = 0;
    virtual Rect selectedBounds() const = 0;
    virtual void selectGraphic(const TDGraphicPtr &graphic) = 0;
    virtual void selectGraphics(const TDGraphicArray &graphics) = 0;
    virtual void addToSelection(const TDGraphicArray &graphics) = 0;
    virtual void clearSelection() = 0;
    virtual void setSelectedNodes(const TDSelection::NodeMap &nodes) = 0;
    // The topmost editable graphic at the point (document points), or null;
    // with `beneath`, the one under the topmost selected graphic.
    virtual TDGraphicPtr graphicUnderPoint(Point point, bool beneath = false) const = 0;

    // Redrawing and the canvas's size after the drawing changed.
    virtual void invalidateSelection() = 0;
    virtual void invalidateGraphics(const TDGraphicArray &graphics) = 0;
    virtual void setNeedsDisplayInRect(const Rect &rect) = 0;
    virtual void drawingResized() = 0;

    // The status line: the tool's hint again, or the refusal of a locked
    // or hidden layer (true when new graphics are refused).
    virtual void updateStatusText() = 0;
    virtual bool refuseNewGraphics() = 0;

    // Where a paste lands: the visible area (document points), the pointer
    // when the canvas can tell; and a placed image brought into view (the
    // canvas may zoom to fit it).
    virtual Rect visibleRect() const = 0;
    virtual std::optional<Point> pointerLocation() const = 0;
    virtual void showRect(const Rect &rect) = 0;

    // The text edited in place, or null; ending that edit, and opening a
    // graphic's text for editing in place.
    virtual TDTextView *textEditor() const = 0;
    virtual void stopTextEditing() = 0;
    virtual void editText(TDGraphic &graphic) = 0;
};

} // namespace scrivane
