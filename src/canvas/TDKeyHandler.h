#pragma once

#include "model/TDCanvasTypes.h"
#include "model/TDEvent.h"

#include <optional>

namespace scrivane {

class TDGraphicView;

// The keyboard of a canvas while no gesture runs, and what the keys held
// leave behind.  Digits pick the strip's cells ("0" the tenth); arrows nudge
// by 1 point, 10 with Shift, divided by the zoom with Alt; Escape and Return
// end editing or leave and enter groups; Space holds the hand tool,
// Ctrl+Space takes the zoom tool for one press; a tool letter (v a b p m n
// t z h i) picks its tool when it is let go; Tab makes the last selected
// graphic the first; Delete and Backspace delete.  The "stroke scale key"
// and the "shape scale key"s, held, keep knob drags from scaling the stroke
// or the shape.  It works through the canvas's public operations; the
// canvas owns one for its whole life.
class TDKeyHandler {
public:
    explicit TDKeyHandler(TDGraphicView &view) : m_view(view) {}
    TDKeyHandler(const TDKeyHandler &) = delete;
    TDKeyHandler &operator=(const TDKeyHandler &) = delete;

    // A key pressed or let go; true when the canvas took it.
    bool keyDown(const TDEvent &event);
    bool keyUp(const TDEvent &event);
    void flagsChanged(const TDEvent &event);
    void insertTab();
    // Moves the selection (in the edit tool its selected nodes) by (dx, dy).
    void nudge(float dx, float dy);
    // Leaves the group being edited: it becomes selected in its layer.
    void leaveGroup();

    // After a press: the tool the keyboard's temporary zoom replaced comes
    // back (true), and a scale key let go from now on ends only the drag.
    bool pressEnded();
    // A press began: a scale key let go from now on ends only the drag.
    void pressBegan() { m_hasMoused = true; }
    // Ctrl+Space took the zoom tool and no modifier changed since: the
    // contextual menu stays shut.
    bool didJustKeyZoom() const { return m_didJustKeyZoom; }
    // Alt was down at the last change of modifiers.
    bool altKey() const { return m_altKey; }

    // Knob drags transform the stroke and the shape (cleared while the
    // "stroke scale key" or a "shape scale key" is held).
    bool transformStroke() const { return m_transformStroke; }
    bool transformShape() const { return m_transformShape; }
    void setTransformStroke(bool on) { m_transformStroke = on; }
    void setTransformShape(bool on) { m_transformShape = on; }
    // A drag ended with Ctrl held: key equivalents are swallowed until Ctrl
    // is let go.
    void setTrackingWithCommand(bool on) { m_trackingWithCommand = on; }

private:
    TDGraphicView &m_view;
    // The tool to return to after the keyboard's temporary hand or zoom.
    std::optional<Tool> m_modeBefore;
    bool m_modeBeforeLock = false;
    bool m_didJustKeyZoom = false;
    bool m_altKey = false;
    // A key went down that a tool letter's release may act on.
    bool m_letterDown = false;
    bool m_trackingWithCommand = false;
    bool m_transformStroke = true;
    bool m_transformShape = true;
    bool m_hasMoused = false;
};

} // namespace scrivane
