/*
 * Hit-tests the shape's negatively numbered handles and draws them after the ordinary editing
 * drawing.
 */
#include "model/TDHandledShape.h"

#include "model/TDGraphicViewInterface.h"

namespace scrivane {

int TDHandledShape::nodeUnderPoint(Point point, TDGraphicViewInterface *view)
{
    if (!view)
        return TDNotFound;
    // With three handles this tries -1, -2, then -3, and answers the first that holds the point.
    for (int n = -1; n >= -m_handleCount; --n)
        if (view->pointInHandleAtPoint(point, node(n), HandleType::CurveNode))
            return n;
    return TDNotFound;
}

void TDHandledShape::drawEditingInView(TDDrawProtocol *view, GraphicsContext &context)
{
    TDGraphic::drawEditingInView(view, context);
    if (view)
        drawHandlesInView(dynamic_cast<TDGraphicViewInterface *>(view), context);
}

} // namespace scrivane
