#pragma once

#include "canvas/TDEditState.h"
#include "canvas/TDGraphicSet.h"
#include "model/TDCanvasTypes.h"
#include "model/TDModelTypes.h"
#include "platform/Geometry.h"

#include <QList>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace scrivane {

// The graphics a canvas has selected, in selection order (the first one is
// the reference of the alignments and what the inspector shows), each
// once; the selected nodes of path graphics; the selection's bounds,
// remembered until they may have changed; and the bookkeeping of a change
// group, which gathers every change of the selection until control returns
// to the event loop so that the canvas redraws the selection once.
//
// Nothing here registers undo, posts notifications or redraws: the canvas
// does, around these changes.
class TDSelection {
public:
    // --- The graphics ------------------------------------------------------------------------
    const TDGraphicArray &graphics() const { return m_graphics; }
    bool empty() const { return m_graphics.empty(); }
    std::size_t size() const { return m_graphics.size(); }
    bool contains(const TDGraphic *graphic) const { return graphic && m_set.contains(graphic); }
    bool isFirst(const TDGraphic *graphic) const
    {
        return graphic && !m_graphics.empty() && m_graphics.front().get() == graphic;
    }
    // Changes with every change of the graphics or of their order.
    quint64 version() const { return m_version; }

    // The graphics, each once, in their order (null ones left out).
    void replace(const TDGraphicArray &graphics);
    // Exactly these graphics: what a band shows while it is dragged.
    void assign(const TDGraphicArray &graphics);
    // Appends the graphics not selected yet, each once.  (The set keeps
    // this linear: a band over thousands of graphics selects them at once.)
    void append(const TDGraphicArray &graphics);
    // Appends the graphic; false when it was selected already (or null).
    bool add(const TDGraphicPtr &graphic);
    // Takes the graphic out, the last of it from the end; the graphic
    // taken, kept alive for the caller, or null when it was not selected.
    TDGraphicPtr remove(const TDGraphic *graphic);
    void clear();
    // Moves the graphic to the front; the graphic that was first, or null
    // when nothing moved (fewer than two graphics, or not selected).
    TDGraphicPtr makeFirst(const TDGraphic *graphic);

    // --- Selected nodes ----------------------------------------------------------------------
    // The selected nodes of each graphic, by the graphic's identity number.
    using NodeMap = std::map<int, QList<int>>;
    const NodeMap &nodes() const { return m_nodes; }
    void setNodes(NodeMap nodes) { m_nodes = std::move(nodes); }
    void setNodes(int graphicId, const QList<int> &nodes) { m_nodes[graphicId] = nodes; }
    // A graphic's nodes, empty when none are selected.
    QList<int> nodesOf(int graphicId) const;
    // While a node band is dragged its nodes are shown in place of the
    // selected ones (none: the selected ones).
    void setBandNodes(std::optional<NodeMap> nodes) { m_bandNodes = std::move(nodes); }
    const NodeMap &shownNodes() const { return m_bandNodes ? *m_bandNodes : m_nodes; }
    QList<int> shownNodesOf(int graphicId) const;

    // --- Remembered bounds --------------------------------------------------------------------
    // What the bounds are measured by besides the selection: every change
    // of any graphic's bounds, and the canvas's state.
    struct Context {
        quint64 boundsChanges = 0;
        float zoom = 0;
        Tool tool = Tool::Select;
        TDEditState mode = TDEditState::None;
        const TDGraphic *editing = nullptr;
        bool outline = false;
        bool isolation = false;
        const TDGraphic *currentLayer = nullptr;
        friend bool operator==(const Context &, const Context &) = default;
    };
    // The union of the graphics' bounds (drawing bounds: as drawn, with
    // strokes and effects), measured again when the selection or the
    // context changed since; without a context (the canvas is not told of
    // every change) every time.
    Rect bounds(const std::optional<Context> &context) const;
    Rect drawingBounds(const std::optional<Context> &context) const;
    // The same for an area the canvas derives from the selection (where
    // its knobs and halos are drawn).
    Rect handleArea(const std::optional<Context> &context, const std::function<Rect()> &compute) const;

    // --- Change groups ------------------------------------------------------------------------
    // Where the selection was shown when a group last ended, and by what.
    struct Shown {
        Rect area;
        float zoom = 0;
        Tool tool = Tool::Select;
        TDEditState mode = TDEditState::None;
        const TDGraphic *editing = nullptr;
    };
    bool changing() const { return m_changing; }
    // True when this starts a group (none was under way).
    bool beginChange();
    // An area a changed selected graphic covered, redrawn when the group ends.
    void noteChangedArea(const Rect &area);
    // The area last shown, when it was shown in this state.
    std::optional<Rect> shownArea(float zoom, Tool tool, TDEditState mode, const TDGraphic *editing) const;
    // Ends the group, the selection now shown as `shown`: the changed
    // areas gathered, or none when no group was under way.
    std::optional<Rect> endChange(const Shown &shown);
    // The end of a group is queued once: true when it is to be queued now.
    bool queueEnd();
    void endDequeued() { m_endQueued = false; }
    // A new document: no group, nothing shown.
    void forgetChanges();

private:
    struct RememberedRect {
        std::optional<Context> context;
        quint64 version = 0;
        Rect rect;
    };
    Rect remembered(RememberedRect &slot, const std::optional<Context> &context,
                    const std::function<Rect()> &compute) const;
    void contentsReplaced();

    TDGraphicArray m_graphics;
    // The same graphics, to answer contains at once.
    TDGraphicSet m_set;
    quint64 m_version = 0;
    NodeMap m_nodes;
    std::optional<NodeMap> m_bandNodes;
    mutable RememberedRect m_bounds;
    mutable RememberedRect m_drawingBounds;
    mutable RememberedRect m_handleArea;
    bool m_changing = false;
    bool m_endQueued = false;
    Rect m_changedArea;
    std::optional<Shown> m_shown;
};

} // namespace scrivane
