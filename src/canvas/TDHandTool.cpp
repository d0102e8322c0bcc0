/*
 * A press with the hand tool gives the canvas a TDHandTracker to follow the drag; between presses
 * the tool shows an open hand and a short hint.
 */
#include "canvas/TDHandTool.h"

#include "canvas/TDCanvas.h"
#include "canvas/TDCursors.h"
#include "canvas/TDHandTracker.h"

namespace scrivane {

void TDHandTool::mouseDown(const TDEvent &event)
{
    canvas().beginTracking(std::make_unique<TDHandTracker>(canvas(), event));
}

QCursor TDHandTool::cursor(unsigned) const
{
    return TDCursors::shared().cursor(TDCursors::Kind::HandOpen);
}

QString TDHandTool::statusHint(unsigned) const
{
    return hint("Drag to move the document around.");
}

} // namespace scrivane
