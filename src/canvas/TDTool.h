#pragma once

#include "model/TDCanvasTypes.h"
#include "model/TDEvent.h"

#include <QCursor>
#include <QString>

#include <array>
#include <memory>

namespace scrivane {

class TDCanvas;

// One tool of the tool strip: what a press on the canvas does while it is
// the current tool, and what the canvas shows for it (cursor, status hint).
// A tool owns its press: it hit-tests, changes the selection and starts at
// most one tracker (TDTracker) through the canvas, which it sees only as
// TDCanvas; it keeps no state of the gesture itself, which is the
// tracker's.  The canvas keeps one object per
// tool for its whole life, so that a press may change the tool (a double
// click of the select tool takes the edit tool) without ending the object
// that runs it.
class TDTool {
public:
    explicit TDTool(TDCanvas &canvas) : m_canvas(canvas) {}
    virtual ~TDTool() = default;
    TDTool(const TDTool &) = delete;
    TDTool &operator=(const TDTool &) = delete;

    virtual Tool kind() const = 0;
    // The press (window coordinates, click count set).
    virtual void mouseDown(const TDEvent &event) = 0;
    // The pointer over the canvas; `modifiers` are TDEvent's flags held.
    virtual QCursor cursor(unsigned modifiers) const = 0;
    // What the status line says for the tool, before it renders key codes.
    virtual QString statusHint(unsigned modifiers) const = 0;
    // What the status line says while the tool is current: a creating tool
    // on a layer that takes no new graphics says why, any tool else its
    // hint.
    QString statusLine(unsigned modifiers) const;
    // A press makes a new graphic in the current layer, which must take it.
    virtual bool createsGraphics() const { return false; }

    // One object for each tool, indexed by the tool's tag.
    using Set = std::array<std::unique_ptr<TDTool>, kToolCount>;
    static Set makeAll(TDCanvas &canvas);

protected:
    TDCanvas &canvas() const { return m_canvas; }
    // A status-line text from the status bar strings.
    static QString hint(const char *key);

private:
    TDCanvas &m_canvas;
};

} // namespace scrivane
