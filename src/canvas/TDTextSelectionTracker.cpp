/*
 * Extends the in-place editor's selection while a press on the edited text is dragged; the
 * selection does not move until the pointer first leaves the press point, so a release there keeps
 * what the press selected.
 */
#include "canvas/TDTextSelectionTracker.h"

#include "canvas/TDCanvas.h"
#include "canvas/TDTextView.h"

namespace scrivane {

bool TDTextSelectionTracker::extend(const TDEvent &event)
{
    TDTextView *editor = canvas().textEditor();
    if (!editor)
        return false;
    m_moved = m_moved || event.locationInWindow != m_press;
    if (m_moved) {
        editor->mouseDrag(canvas().convertPointFromWindow(event.locationInWindow));
        canvas().setNeedsDisplayInRect(editor->area());
    }
    return true;
}

bool TDTextSelectionTracker::mouseDragged(const TDEvent &event)
{
    canvas().autoscroll(event);
    return !extend(event);
}

bool TDTextSelectionTracker::mouseUp(const TDEvent &event)
{
    extend(event);
    return true;
}

} // namespace scrivane
