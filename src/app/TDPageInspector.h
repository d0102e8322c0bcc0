#pragma once

#include "app/TDInspectorController.h"

#include <functional>

namespace scrivane {

class TDInspectorPaneContext;
class TDDocument;
class TDGridPane;
class TDLayoutPane;

// The layout and grid panes of the inspector: page size, margins and grid
// of the inspected document.
class TDPageInspector {
public:
    using Axis = TDInspectorController::Axis;
    using Edge = TDInspectorController::Edge;

    TDPageInspector(TDInspectorPaneContext &context, TDLayoutPane &layout, TDGridPane &grid);
    TDPageInspector(const TDPageInspector &) = delete;
    TDPageInspector &operator=(const TDPageInspector &) = delete;

    // Wires the panes' controls to the actions below.
    void connectPanes();
    // Both panes show the inspected document's settings.
    void updatePanes();
    // Each answers whether it was taken; a refused text leaves the document
    // as it was and the field shows the old value.  Nothing is done (false)
    // without an inspected document.
    void updatePageInfo();
    bool documentSizeInPages(bool on);
    // Paper width or height: points in the ruler unit (or with a unit
    // suffix), "<n> pages" for that many page sizes, or the number of
    // pages while the document is sized in pages.  Not positive, not a
    // number, or too large: refused.
    bool documentDimension(Axis axis, const QString &text);
    bool documentWidth(const QString &text) { return documentDimension(Axis::Horizontal, text); }
    bool documentHeight(const QString &text) { return documentDimension(Axis::Vertical, text); }
    // A negative margin, or one that leaves no page between it and its
    // opposite, is refused.
    bool documentMargin(Edge edge, const QString &text);
    bool documentGridColor(const Color &color);
    bool documentGridDraw(bool on);
    bool documentGridFront(bool on);
    bool documentGridSnap(bool on);
    bool documentGridAlign(bool on);
    // Not a positive length: refused.
    bool documentGridSize(const QString &text);
    bool documentGridSteps(int steps);

private:
    // Runs the change on the inspected document as one undo step named
    // `name`; false without one.
    bool withDocument(const QString &name, const std::function<void(TDDocument &)> &change);

    TDInspectorPaneContext &m_context;
    TDLayoutPane &m_layout;
    TDGridPane &m_grid;
};

} // namespace scrivane
