/*
 * Drives a knob drag of some graphics from press to release. The constructor records the start
 * point and begins at once, except for a body drag of graphics not being created, which waits
 * until the pointer leaves a small radius. Each later drag, key, modifier change and the release
 * recompute one total transformation from the start point and apply it to every graphic, then
 * repaint and refresh the inspector, rulers and status line. The first real move opens an undo
 * group, and finish closes it after the completion has run. cancel only marks the drag escaped and
 * puts the graphics back, while finish does the closing work.
 */
#include "canvas/TDKnobTracker.h"

#include "canvas/TDCanvas.h"
#include "document/TDDocument.h"
#include "model/TDApplicationServices.h"
#include "model/TDGraphic.h"
#include "model/TDStatusText.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace scrivane {

namespace {

// Moves a window point by half a pixel on each axis, so a press counts at the centre of its pixel;
// m_start uses it and m_rawStart does not.
Point offsetHalf(Point p)
{
    return Point(p.x + 0.5f, p.y + 0.5f);
}

} // namespace

TDKnobTracker::TDKnobTracker(TDCanvas &canvas, Knob knob, TDGraphicArray graphics, const TDEvent &event,
                             TDGraphicViewInterface::TrackingCompletion completion)
    : TDTracker(canvas), m_knob(knob), m_graphics(std::move(graphics)), m_completion(std::move(completion))
{
    // m_start feeds the geometry and the transformation; the unshifted m_rawStart is what the move
    // threshold and the Ctrl-click hit test measure from.
    m_start = canvas.convertPointFromWindow(offsetHalf(event.locationInWindow));
    m_rawStart = canvas.convertPointFromWindow(event.locationInWindow);
    m_geometry.setLastPointer(m_start);
    // When the graphic being created is among the dragged ones, a new graphic is being sized, and
    // the drag begins at once even on the body knob.
    const bool creating = std::any_of(m_graphics.begin(), m_graphics.end(), [&canvas](const TDGraphicPtr &g) {
        return g.get() == canvas.creatingGraphic();
    });
    // A move of the selection waits for a real move of the pointer, so
    // that a click does not nudge anything.
    m_waiting = knob == Knob::Body && !creating;
    if (!m_waiting)
        begin();
}

bool TDKnobTracker::mouseDragged(const TDEvent &event)
{
    TDCanvas &v = canvas();
    m_lastModifiers = event.modifierFlags;
    if (m_waiting) {
        const Point p = v.convertPointFromWindow(event.locationInWindow);
        const float dx = p.x - m_rawStart.x, dy = p.y - m_rawStart.y;
        const float z = v.zoom();
        // The threshold is 3 screen pixels in canvas units. At zoom 2 the squared limit is 9/4 =
        // 2.25, that is 1.5 canvas points. Moves up to and including that radius are ignored and
        // the drag keeps waiting.
        if (dx * dx + dy * dy <= 9 / (z * z))
            return false;
        m_waiting = false;
        // begin runs only here, at the first move past the threshold, so a plain click on the body
        // never starts any manipulation.
        begin();
    }
    v.autoscroll(event);
    if (!m_moved) {
        // The handles hide from now on.
        v.invalidateSelection();
        m_moved = true;
        // The drag spans many events: one step from here to the release.
        if (TDDocument *document = v.tdDocument())
            if ((m_undo = document->undoManager()))
                m_undo->beginUndoGrouping();
    }
    // update always measures from m_start, so the transformation it applies is the total one since
    // the press, not a step.
    update(event);
    return false;
}

bool TDKnobTracker::mouseUp(const TDEvent &event)
{
    m_lastModifiers = event.modifierFlags;
    if (m_waiting) {
        // A release before any real move is recorded, so finish treats it as a click (with Ctrl, a
        // reselection) and reports the drag as not completed.
        m_endedBeforeMove = true;
        return true;
    }
    // Without a move nothing was transformed, and the release does not start a transformation now.
    if (m_moved)
        update(event);
    return true;
}

bool TDKnobTracker::keyDown(const TDEvent &event)
{
    // A scale key's press clears transformStroke or transformShape, and the update that follows
    // reads the new setting at once.
    scaleKeys(event, false);
    if (m_moved && !m_waiting)
        update(event);
    return false;
}

bool TDKnobTracker::keyUp(const TDEvent &event)
{
    // Letting go of a scale key sets its flag back to true, and the shapes are redone with it.
    scaleKeys(event, true);
    if (m_moved && !m_waiting)
        update(event);
    return false;
}

bool TDKnobTracker::flagsChanged(const TDEvent &event)
{
    // Modifiers alone can change the constraint, the centring or the static fill, so the graphics
    // are redone without any pointer motion.
    m_lastModifiers = event.modifierFlags;
    if (m_moved && !m_waiting)
        update(event);
    return false;
}

void TDKnobTracker::cancel(const TDEvent &)
{
    // Set before any check, so finish cancels the manipulation and reports not completed even when
    // nothing moved.
    m_escaped = true;
    if (m_moved && !m_waiting) {
        // The identity puts every graphic back.  Where they were dragged to
        // is painted again too, or their image would stay there.
        TDCanvas &v = canvas();
        // The bounds are taken before the reset, while the graphics still sit where they were
        // dragged.
        const Rect dragged = v.boundsFor(m_graphics, true);
        for (const auto &graphic : m_graphics)
            graphic->transformWithTransformation(AffineTransform(), true, v.transformStroke(),
                                                 v.transformShape());
        v.setNeedsDisplayInRect(v.insetRectForHalo(MyUnionRect(dragged, v.boundsFor(m_graphics, true))));
    }
}

void TDKnobTracker::finish()
{
    TDCanvas &v = canvas();
    v.stopEchoingMoveToRulers();
    // finish has no event of its own, so it reads the modifiers of the last event seen.
    const bool command = m_lastModifiers & TDEvent::Command;
    if (m_waiting) {
        // A Ctrl-click on the body, released before moving, selects only the graphic under the raw
        // press point, or leaves the selection empty when nothing is there.
        if (m_endedBeforeMove && command) {
            const TDGraphicPtr beneath = v.graphicUnderPoint(m_rawStart, true);
            v.clearSelection();
            if (beneath)
                v.selectGraphic(beneath);
        }
    } else {
        if (m_moved)
            v.invalidateSelection();
        // Only a body drag reports its translation, taken from the last transformation computed.
        if (m_knob == Knob::Body && m_moved)
            v.selectionMoved(m_lastTransform.tX, m_lastTransform.tY);
        // Handing Ctrl on to the canvas makes key equivalents swallowed until Ctrl is let go.
        if (command)
            v.setTrackingWithCommand(true);
        // A drag undone by Escape is back where it started: nothing to
        // record as a step of its own.
        if (!m_moved || m_escaped) {
            for (const auto &graphic : m_graphics)
                graphic->cancelManipulation();
        } else {
            // stopManipulation keeps the transformed state; then the canvas is told the drawing
            // may have changed size.
            for (const auto &graphic : m_graphics)
                graphic->stopManipulation();
            v.drawingResized();
        }
    }
    // A drag that was escaped, or never passed the threshold, is reported as not completed;
    // whether the pointer moved is reported separately.
    const bool completed = !m_escaped && !m_endedBeforeMove;
    if (m_completion) {
        // m_completion is left empty before the call, so the callback can run only once.
        const auto completion = std::move(m_completion);
        m_completion = nullptr;
        completion({completed, m_moved});
    }
    // (An undo asked for meanwhile closed the group already.)
    if (TDUndoManager *undo = std::exchange(m_undo, nullptr); undo && undo->groupingLevel() > 0)
        undo->endUndoGrouping();
}

void TDKnobTracker::begin()
{
    TDCanvas &v = canvas();
    // The selection's bounds at the start are stored on the canvas; the geometry and the Scale
    // status size are derived from them.
    v.setOriginalSelectedBounds(v.boundsFor(m_graphics, false));
    for (const auto &graphic : m_graphics)
        graphic->startManipulation();
    if (v.rulersVisible())
        v.beginEchoingMoveToRulers(v.originalSelectedBounds());
    // The start pointer is set again after reset, so the first update measures from the press
    // point.
    m_geometry.reset(v.originalSelectedBounds());
    m_geometry.setLastPointer(m_start);
}

void TDKnobTracker::scaleKeys(const TDEvent &event, bool up)
{
    TDCanvas &v = canvas();
    // Keys compare without case: both the typed characters and the stored settings are lowered.
    const QString key = event.characters.toLower();
    // Key events with no characters, such as modifier-only ones, change nothing.
    if (key.isEmpty())
        return;
    const QString strokeKey = UserDefaults::standard().string(QStringLiteral("stroke scale key")).toLower();
    const QString shapeKey = UserDefaults::standard().string(QStringLiteral("shape scale key")).toLower();
    // The stroke key must equal the typed text. The shape setting may hold several keys, and any
    // one matches by containment: a setting "xc" matches a typed "x" or "c".
    if (!strokeKey.isEmpty() && key == strokeKey)
        v.setTransformStroke(up);
    if (!shapeKey.isEmpty() && shapeKey.contains(key))
        v.setTransformShape(up);
}

void TDKnobTracker::update(const TDEvent &event)
{
    TDCanvas &v = canvas();
    // The bounds before and after, each widened by one screen pixel (1/zoom canvas units),
    // together cover the old image and the new one for the repaint.
    const Rect before = v.boundsFor(m_graphics, true);
    const AffineTransform t = v.transformationForMovingKnob(m_geometry, m_knob, m_start, event);
    m_lastTransform = t;
    // The Command flag selects static fill, and the graphics are told not to transform their fill.
    const bool staticFill = event.modifierFlags & TDEvent::Command;
    for (const auto &graphic : m_graphics)
        graphic->transformWithTransformation(t, !staticFill, v.transformStroke(), v.transformShape());
    statusText(t);
    // The inspector follows the drag live: the transform of all the dragged graphics, and the
    // stroke size of the first one.
    if (TDInspectorInterface *inspector = servicesOf(canvas().tdDocument()).inspector) {
        inspector->updateTransform(m_graphics);
        if (!m_graphics.empty())
            inspector->updateStrokeSize(m_graphics.front().get());
    }
    const float grow = 1 / v.zoom();
    const Rect after = v.boundsFor(m_graphics, true);
    v.setNeedsDisplayInRect(MyUnionRect(before.insetBy(-grow, -grow), after.insetBy(-grow, -grow)));
    if (v.rulersVisible())
        v.continueEchoingMoveToRulers(v.boundsFor(m_graphics, false));
}

void TDKnobTracker::statusText(const AffineTransform &t)
{
    TDCanvas &v = canvas();
    TDDocument *document = v.tdDocument();
    if (!document)
        return;
    using Arguments = std::vector<TDStatusText::Argument>;
    const QString degree = QStringLiteral("\u00b0");
    switch (TDKnobGeometry::operation(m_knob)) {
    case TDKnobGeometry::Operation::Scale:
        if (!m_graphics.empty() && m_graphics.back().get() == v.creatingGraphic()) {
            // A graphic being created starts as a one-point square: the
            // factors are its width and height.
            TDStatusText::show(
                document, QStringLiteral("Creating: %@ x %@  *S constrain  *A from center  *E cancel"),
                Arguments{TDStatusText::length(document, t.m11), TDStatusText::length(document, t.m22)});
        } else {
            // The size after scaling the starting bounds: 100 x 50 with factors 1.5 and 2 gives
            // 150 x 100, shown as 150.00% x 200.00%.
            const Size size = t.transformSize(v.originalSelectedBounds().size);
            TDStatusText::show(
                document,
                QStringLiteral("Scale: %@ x %@ (%0.2f%% x %0.2f%%)  *S constrain  *A from center  "
                               "*Z scale stroke  *M static fill  *E cancel"),
                Arguments{TDStatusText::length(document, size.width),
                          TDStatusText::length(document, size.height), double(t.m11) * 100,
                          double(t.m22) * 100});
        }
        break;
    case TDKnobGeometry::Operation::Rotate: {
        // acos of m11 gives only the size of the angle, 0 to 180 degrees, and m21 gives the sign.
        // m11 is clamped because rounding can push it past ±1, where acos is undefined. An m11 of
        // 0.5 gives 60, shown as 60 when m21 ≤ 0 and as -60 otherwise.
        const double turn = std::acos(std::clamp(double(t.m11), -1.0, 1.0)) * 180 / std::numbers::pi;
        TDStatusText::show(document,
                           QStringLiteral("Rotate: %0.2f%@  *S constrain  *M static fill  *E cancel"),
                           Arguments{t.m21 <= 0 ? turn : -turn, degree});
        break;
    }
    case TDKnobGeometry::Operation::SkewX:
        TDStatusText::show(
            document,
            QStringLiteral("Skew X: %0.2f%@  *S constrain  *Z scale stroke  *M static fill  *E cancel"),
            Arguments{std::atan(double(t.m21)) * 180 / std::numbers::pi, degree});
        break;
    case TDKnobGeometry::Operation::SkewY:
        TDStatusText::show(
            document,
            QStringLiteral("Skew Y: %0.2f%@  *S constrain  *Z scale stroke  *M static fill  *E cancel"),
            Arguments{std::atan(double(t.m12)) * 180 / std::numbers::pi, degree});
        break;
    case TDKnobGeometry::Operation::Move:
        // The move knobs other than the body show no status text.
        if (m_knob == Knob::Body)
            TDStatusText::show(
                document, QStringLiteral("Translate: %@ x %@  *S constrain  *M static fill  *E cancel"),
                Arguments{TDStatusText::length(document, t.tX), TDStatusText::length(document, t.tY)});
        break;
    case TDKnobGeometry::Operation::None:
        break;
    }
}

} // namespace scrivane
