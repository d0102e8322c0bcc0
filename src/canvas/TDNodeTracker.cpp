/*
 * Drags either the selected nodes or one control handle of a graphic in the edit tool. The
 * constructor picks the graphics to move and the press's offset from the grabbed node. Nothing
 * changes until the first update, which opens an undo group and starts manipulation. Each event
 * then recomputes one total transformation from the start and hands it to the graphics' node
 * editing. cancel replays a reset, and finish recalculates paths, ends manipulation, names the
 * undo step and closes the group.
 */
#include "canvas/TDNodeTracker.h"

#include "canvas/TDCanvas.h"
#include "document/TDDocument.h"
#include "model/TDApplicationServices.h"
#include "model/TDBezierGraphic.h"
#include "model/TDGraphic.h"
#include "model/TDNodeEditing.h"
#include "model/TDOval.h"
#include "model/TDStatusText.h"
#include "platform/StringTable.h"

#include <typeinfo>

namespace scrivane {

TDNodeTracker::TDNodeTracker(TDCanvas &canvas, int handle, TDGraphicPtr graphic, const TDEvent &event)
    : TDTracker(canvas), m_handle(handle), m_graphic(std::move(graphic)), m_lastModifiers(event.modifierFlags)
{
    // Half a pixel is added so the press counts at the centre of its pixel.
    m_start = canvas.convertPointFromWindow(Point(event.locationInWindow.x + 0.5f, event.locationInWindow.y + 0.5f));
    m_geometry.setLastPointer(m_start);
    if (dragsNodes()) {
        // The node itself snaps, not the pointer.
        TDNodeEditing *nodes = m_graphic->nodeEditing();
        // Without node editing the node is taken at the origin, so the offset is the press point
        // itself.
        const Point node = nodes ? nodes->node(handle) : Point();
        // A press at (105, 52) on a node at (100, 50) gives an offset of (5, 2), and the
        // transformation is worked out for the node's position.
        m_offset = Point(m_start.x - node.x, m_start.y - node.y);
        // Only selected graphics that have selected nodes are moved, measured and manipulated.
        for (const TDGraphicPtr &g : canvas.selection())
            if (!canvas.selectedNodes(g.get()).isEmpty())
                m_graphics.push_back(g);
    } else {
        m_graphics.push_back(m_graphic);
        QString text = QStringLiteral("Altering nodes.");
        const TDGraphic &grabbed = *m_graphic;
        // typeid matches exact types only, so a subclass of either type gets the plain text.
        if (typeid(grabbed) == typeid(TDBezierGraphic))
            text = QStringLiteral("Altering nodes.  *S constrain  *A not smooth  *M same angle  *E cancel");
        else if (typeid(grabbed) == typeid(TDOval))
            text = QStringLiteral("Altering nodes, inside: pie shapes, outside: arcs.  *S constrain");
        TDStatusText::show(canvas.tdDocument(), text, {});
    }
}

void TDNodeTracker::begin()
{
    TDCanvas &v = canvas();
    m_begun = true;
    // The drag spans many events: one step from here to the release.
    if (TDDocument *document = v.tdDocument())
        if ((m_undo = document->undoManager()))
            m_undo->beginUndoGrouping();
    v.setOriginalSelectedBounds(v.boundsFor(m_graphics, false));
    m_geometry.reset(v.originalSelectedBounds());
    m_geometry.setLastPointer(m_start);
    for (const TDGraphicPtr &g : m_graphics)
        g->startManipulation();
}

Rect TDNodeTracker::shownArea() const
{
    const TDCanvas &v = canvas();
    return v.insetRectForEditHandles(v.editingBoundsFor(m_graphics));
}

void TDNodeTracker::update(const TDEvent &event)
{
    TDCanvas &v = canvas();
    m_lastModifiers = event.modifierFlags;
    // The first update opens the undo group, so a press with no motion makes no undo step.
    if (!m_begun)
        begin();
    // The area before the change is joined with the area after it for the repaint.
    const Rect before = shownArea();
    if (dragsNodes()) {
        const AffineTransform t =
            v.transformationForMovingKnob(m_geometry, Knob::Body, m_start, m_offset, event);
        for (const TDGraphicPtr &g : m_graphics)
            if (TDNodeEditing *nodes = g->nodeEditing())
                nodes->transformNodes(v.selectedNodes(g.get()), t);
    } else {
        // A control handle moves freely: Shift means something to the graphic.
        const AffineTransform t =
            v.transformationForMovingKnob(m_geometry, Knob::FreeMove, m_start, Point(0, 0), event);
        // The raw modifiers are passed on, since what Shift, Alt and Ctrl do to a control is up to
        // the graphic.
        if (TDNodeEditing *nodes = m_graphic->nodeEditing())
            nodes->transformControl(m_handle, t, event.modifierFlags);
    }
    if (TDInspectorInterface *inspector = servicesOf(canvas().tdDocument()).inspector)
        inspector->updateTransform(v.selection());
    v.setNeedsDisplayInRect(MyUnionRect(before, shownArea()));
}

bool TDNodeTracker::mouseDragged(const TDEvent &event)
{
    canvas().autoscroll(event);
    update(event);
    return false;
}

bool TDNodeTracker::mouseUp(const TDEvent &event)
{
    // A release with no motion before it changes nothing.
    if (m_begun)
        update(event);
    return true;
}

bool TDNodeTracker::keyDown(const TDEvent &event)
{
    if (m_begun)
        update(event);
    return false;
}

bool TDNodeTracker::keyUp(const TDEvent &event)
{
    return keyDown(event);
}

bool TDNodeTracker::flagsChanged(const TDEvent &event)
{
    return keyDown(event);
}

void TDNodeTracker::cancel(const TDEvent &event)
{
    m_escaped = true;
    // The identity: every node or handle goes back where it was (Alt: the
    // opposite control of a path is put back as it was, not mirrored).
    if (m_begun) {
        TDEvent back = event;
        back.modifierFlags = TDEvent::Alternate;
        update(back);
    }
}

void TDNodeTracker::finish()
{
    TDCanvas &v = canvas();
    // Nothing began: no manipulation to end and no undo group to close.
    if (!m_begun)
        return;
    for (const TDGraphicPtr &g : m_graphics) {
        if (dragsNodes())
            g->recalculatePath();
        g->stopManipulation();
    }
    if (m_lastModifiers & TDEvent::Command)
        v.setTrackingWithCommand(true);
    v.drawingResized();
    v.setNeedsDisplayInRect(shownArea());
    // The step's name is looked up in the UndoStrings table, keyed by the kind of drag.
    if (m_undo) {
        m_undo->setActionName(StringTable::lookup(
            QStringLiteral("UndoStrings"), dragsNodes() ? QStringLiteral("Node alter") : QStringLiteral("Control alter")));
        m_undo->endUndoGrouping();
    }
}

} // namespace scrivane
