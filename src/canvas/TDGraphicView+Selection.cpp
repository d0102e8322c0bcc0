/*
 * Two selection helpers: one marks a list of graphics for repaint one by one, the other starts an
 * interactive gradient edit. When TDGradientTracker::start gives no tracker, nothing is tracked
 * and false is returned.
 */
#include "canvas/TDGraphicView.h"

#include "canvas/TDCanvasCommands.h"
#include "canvas/TDGradientTracker.h"
#include "canvas/TDHitList.h"
#include "canvas/TDTextView.h"

#include "document/TDDocument.h"
#include "model/TDApplicationServices.h"
#include "model/TDBezierGraphic.h"
#include "model/TDBezierPath.h"
#include "model/TDFillStyle.h"
#include "model/TDGraphic.h"
#include "model/TDGroup.h"
#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"

#include <QPointer>

#include <algorithm>
#include <unordered_set>

namespace scrivane {

void TDGraphicView::invalidateGraphics(const TDGraphicArray &graphics)
{
    for (const auto &graphic : graphics)
        invalidateGraphic(graphic.get());
}

bool TDGraphicView::setGradientForGraphics()
{
    std::unique_ptr<TDGradientTracker> tracker = TDGradientTracker::start(canvas());
    if (!tracker)
        return false;
    // beginTracking takes ownership of the tracker.
    beginTracking(std::move(tracker));
    return true;
}

} // namespace scrivane
