#pragma once

#include "canvas/TDSelection.h"
#include "model/TDModelTypes.h"
#include "platform/Geometry.h"
#include "platform/Identified.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace scrivane {

class TDGraphic;
class TDSelectionHost;

// The selection of a canvas and every change made to it: which graphics
// and nodes are selected (a TDSelection), the undo of each change, the note
// posted after it, the repaint of the selection once per change group, and
// the selection's bounds.  It works on the canvas only through its host
// (TDSelectionHost); the canvas widget owns one for its whole life.
//
// Each change registers its inverse as a selection change: undoable, never
// marking the document changed.
//
// Change groups.  The selection's area is repainted where it was shown at
// the first change of a group (a selected graphic that changes, a graphic
// joining or leaving the selection), and where it is shown after the whole
// group once it ends: at the end of the input event, of an undo or redo, or
// when control returns to the event loop.  Each graphic of a group costs no
// more than noting it.
class TDSelectionController {
public:
    explicit TDSelectionController(TDSelectionHost &host);
    TDSelectionController(const TDSelectionController &) = delete;
    TDSelectionController &operator=(const TDSelectionController &) = delete;

    // A selection change is posted as "TDGraphicDidChange" with this key
    // in its details: the drawing itself did not change, so a panel may
    // repaint what it shows of the selection rather than rebuild.
    static const QString selectionOnlyKey;

    // --- The graphics ---------------------------------------------------------------------
    // The selection itself: its graphics (first selected first), nodes and
    // remembered bounds.
    const TDSelection &state() const { return m_selection; }
    const TDGraphicArray &graphics() const { return m_selection.graphics(); }
    // The selection in stacking order, bottom first.
    TDGraphicArray orderedSelectedGraphics() const;
    void selectGraphic(const TDGraphicPtr &graphic);
    void selectGraphics(const TDGraphicArray &graphics);
    void addToSelectionGraphics(const TDGraphicArray &graphics);
    void deselectGraphic(TDGraphic *graphic);
    void clearSelection();
    void makeFirstSelected(TDGraphic *graphic);
    // Every editable graphic, as one step named "Select All".
    void selectAll();
    // Each graphic deselected with its own undo and note, as one step
    // named "Select None".
    void selectNone();
    // What a band shows while it is dragged: the selection replaced
    // without an undo step (the band's end makes the one step).
    void setSelectionQuietly(const TDGraphicArray &graphics) { m_selection.assign(graphics); }
    // A new document: nothing selected, no group, nothing shown.
    void reset();

    // --- Selected nodes -------------------------------------------------------------------
    // The selected nodes of each graphic, by the graphic's identity number;
    // while a node band is dragged, the nodes under the band.
    using NodeMap = TDSelection::NodeMap;
    QList<int> selectedNodesForGraphic(const TDGraphic *graphic) const;
    const NodeMap &graphicNodes() const { return m_selection.nodes(); }
    // Replace the whole node selection, or one graphic's nodes: undoable
    // ("Selected Nodes") without marking the document changed; the graphics
    // that gain or lose selected nodes are redrawn.
    void setGraphicNodes(const NodeMap &nodes);
    void setNodes(const QList<int> &nodes, TDGraphic *graphic);
    // The band's nodes shown in place of the selection while it is dragged
    // (none: the selection itself).
    void setRubberbandNodes(std::optional<NodeMap> nodes);

    // --- Change groups --------------------------------------------------------------------
    // The first change of a change group: a gesture opens it early with
    // what it shows as the group's former area.
    void selectionWillChange();
    // A selected graphic changed, covering `changed` before and after.
    void selectedGraphicDidChange(const TDGraphic &graphic, const Rect &changed);
    // The end of the group under way, if any.
    void settleSelectionChange();

    // --- Bounds ---------------------------------------------------------------------------
    // The area painted for the selection: its bounds with their knobs, or
    // in the edit tool the graphics' edit handles.
    Rect selectionRect() const;
    Rect selectedBounds() const;
    Rect selectedDrawingBounds() const;
    // Unions over any graphics: their bounds (drawing bounds: as drawn),
    // their editing bounds, and those with room for the edit handles.
    Rect boundsFor(const TDGraphicArray &graphics, bool drawing) const;
    Rect editingBoundsFor(const TDGraphicArray &graphics) const;
    Rect maxBoundsFor(const TDGraphicArray &graphics) const;

private:
    void registerSelectionUndo(const QString &operation, std::function<void(TDSelectionController &)> undo,
                               const QString &actionName);
    void postSelectionChange(TDGraphic *graphic);
    // Redraws the graphics (inside groups too) whose identity numbers are
    // keys of either map and whose nodes differ between them.
    void invalidateNodeChanges(const NodeMap &before, const NodeMap &after);
    Rect computeSelectionRect() const;
    // A selected graphic's area repainted as one change of the group.
    void invalidateSelected(TDGraphic *graphic);

    TDSelectionHost &m_host;
    TDSelection m_selection;
    // The undo target of the selection's steps.
    ObjectId m_identity = Identified::next();
    // Undo steps outlive the canvas: they reach the controller only while
    // this lives.
    std::shared_ptr<TDSelectionController *> m_alive;
};

} // namespace scrivane
