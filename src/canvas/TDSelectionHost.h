#pragma once

#include "canvas/TDEditState.h"
#include "canvas/TDSelection.h"
#include "model/TDCanvasTypes.h"
#include "platform/Geometry.h"

#include <functional>
#include <optional>

namespace scrivane {

class TDDocument;
class TDGraphic;

// What a selection controller (TDSelectionController) needs of the canvas
// it selects on: the document, the state the selection is shown in, the
// repaint of an area, and the notes that follow a change.  The canvas widget
// implements it through TDViewSelectionHost; tests can stand in for it.
class TDSelectionHost {
public:
    virtual ~TDSelectionHost() = default;

    // The document whose graphics are selected (its undo manager registers
    // the selection's undo), or null.
    virtual TDDocument *document() const = 0;
    // What the selection's remembered bounds are measured by: none when
    // the canvas is not told of every change (it is not its document's).
    virtual std::optional<TDSelection::Context> boundsContext() const = 0;
    // The state the selection is shown in: the knobs and halos depend on it.
    virtual float zoom() const = 0;
    virtual Tool tool() const = 0;
    virtual TDEditState editState() const = 0;
    virtual const TDGraphic *editingGraphic() const = 0;

    virtual void setNeedsDisplayInRect(const Rect &rect) = 0;
    // Runs the work once control is back in the event loop, before any
    // paint; dropped when the canvas goes first.
    virtual void later(std::function<void()> work) = 0;

    // After the selected graphics changed: a paste cascades from the start.
    virtual void restartPasteCascade() = 0;
    // After a change was posted: the status line follows, unless a gesture
    // runs (it shows its own).
    virtual void selectionPosted() = 0;
    // Menu and toolbar items are to be validated again.
    virtual void validationNeeded() = 0;
};

} // namespace scrivane
