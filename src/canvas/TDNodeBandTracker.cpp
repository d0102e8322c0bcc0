/*
 * Tracks the edit tool's band drag. The constructor empties the canvas's band nodes and switches
 * the edit state. Each drag, key or modifier event recomputes the band from the fixed press point
 * and the latest pointer, collects the nodes it touches into m_nodes and shows them. Only a
 * release marks the result applied. finish clears the band, sets the node selection from m_nodes
 * if the result was applied, and puts the canvas back in the edit tool state.
 */
#include "canvas/TDNodeBandTracker.h"

#include "document/TDDocument.h"
#include "model/TDApplicationServices.h"
#include "model/TDStatusText.h"

#include <algorithm>

namespace scrivane {

TDNodeBandTracker::TDNodeBandTracker(TDCanvas &canvas, const TDEvent &event) : TDTracker(canvas)
{
    // The map is empty rather than absent, so the canvas shows band nodes, none yet, from the
    // start.
    canvas.setRubberbandNodes(TDSelection::NodeMap());
    canvas.setEditState(TDEditState::NodeBand);
    TDStatusText::show(canvas.tdDocument(), QStringLiteral("Drag to select nodes.  *S add to selection"), {});
    m_start = m_current = canvas.convertPointFromWindow(event.locationInWindow);
}

void TDNodeBandTracker::step(unsigned modifiers)
{
    TDCanvas &v = canvas();
    const Rect old = v.rubberbandRect();
    const Rect band = TDRectFromPoints(m_start, m_current);
    // The previous band's area, one unit wider, is repainted so that its outline goes away.
    v.setNeedsDisplayInRect(old.insetBy(-1, -1));
    v.setRubberbandRect(band);
    // The map is rebuilt on every step, so nodes the band has left drop out.
    m_nodes = v.nodesIntersectingRect(band);
    if (modifiers & TDEvent::Shift) {
        // The nodes selected before stay.
        for (const auto &[id, nodes] : v.selectionState().nodes()) {
            // For each graphic, earlier node numbers not yet present are appended and the list is
            // sorted: band {4} with earlier {1, 4} gives {1, 4}.
            QList<int> &merged = m_nodes[id];
            for (int n : nodes)
                if (!merged.contains(n))
                    merged.append(n);
            std::sort(merged.begin(), merged.end());
        }
    }
    v.setRubberbandNodes(m_nodes);
    if (TDInspectorInterface *inspector = servicesOf(canvas().tdDocument()).inspector)
        inspector->updateTransform(v.selection());
    v.setNeedsDisplayInRect(band.insetBy(-1, -1));
}

bool TDNodeBandTracker::mouseDragged(const TDEvent &event)
{
    canvas().autoscroll(event);
    m_current = canvas().convertPointFromWindow(event.locationInWindow);
    step(event.modifierFlags);
    return false;
}

bool TDNodeBandTracker::mouseUp(const TDEvent &event)
{
    m_current = canvas().convertPointFromWindow(event.locationInWindow);
    step(event.modifierFlags);
    m_applied = true;
    return true;
}

bool TDNodeBandTracker::keyDown(const TDEvent &event)
{
    // Keys and modifier changes redo the step without motion, so pressing or letting go of Shift
    // shows the union, or the band alone, at once.
    step(event.modifierFlags);
    return false;
}

bool TDNodeBandTracker::keyUp(const TDEvent &event)
{
    return keyDown(event);
}

bool TDNodeBandTracker::flagsChanged(const TDEvent &event)
{
    return keyDown(event);
}

void TDNodeBandTracker::cancel(const TDEvent &)
{
    // With m_applied cleared, finish leaves the node selection as it was.
    m_applied = false;
}

void TDNodeBandTracker::finish()
{
    TDCanvas &v = canvas();
    const Rect old = v.rubberbandRect();
    v.setRubberbandRect(Rect());
    // The area is repainted only when a band was drawn.
    if (!old.isEmpty())
        v.setNeedsDisplayInRect(old.insetBy(-1, -1));
    v.setRubberbandNodes(std::nullopt);
    if (m_applied)
        v.setSelectedNodes(m_nodes);
    v.setEditState(TDEditState::EditTool);
}

} // namespace scrivane
