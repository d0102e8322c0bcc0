#pragma once

#include "model/TDGraphic.h"

namespace scrivane {

class TDBezierPath;
class TDGraphicViewInterface;
struct TDEvent;

// A graphic's text box: its creation with the text tool, its editing in
// place in the canvas's editor, the size it needs for its text and the
// outlines of that text.  Handed the graphic; one text is edited at a time
// in the whole program, so what an edit remembers between its start and
// its end is process-wide.
class TDGraphicTextEditing {
public:
    explicit TDGraphicTextEditing(TDGraphic &graphic) : m_graphic(graphic) {}

    // The smallest size of a text box; "unlimited" is the widest a line
    // can be laid out.
    static Size minSize() { return Size(10, 15); }
    static Size maxSize();
    // Process-wide: the next text editing to start lets its box grow with
    // the text (set by text creation from a click or a box smaller than
    // minSize, consumed when editing starts).
    static bool autoSizeRequest();
    static void setAutoSizeRequest(bool request);
    // Whether the current text editing lets the box grow with its text.
    static bool autoSizing();

    // Text creation (the text tool): the box is dragged out with a 1-point
    // blue line, kept also for a click, then becomes a text fill without a
    // stroke; a click or a box smaller than minSize grows with its text.
    void createWithEvent(const TDEvent &event, TDGraphicViewInterface *view,
                         TDGraphic::CreationCompletion completion);
    // Opens the canvas's editor over a graphic with a text fill; any other
    // graphic only announces a change.
    void start(TDGraphicViewInterface *view);
    // The editor's text changed: a growing box follows it.
    void textDidChange();
    // Ends in-place editing: a box growing with its text takes the text's
    // required size; the text flows in the shape again and the canvas's
    // editor closes.  Nothing when not editing.
    void endEditing();
    // The box size the text needs within the width limit: the used area of
    // the laid-out text plus 1 point of width and 3 of height, never below
    // minSize; minSize for an empty text.
    Size requiredSize(float widthLimit);
    // The glyph outlines of the laid-out text in document coordinates, in
    // the place and orientation the text is drawn (non-zero winding).
    TDBezierPath convertTextToBezier();

private:
    TDGraphic &m_graphic;
};

} // namespace scrivane
