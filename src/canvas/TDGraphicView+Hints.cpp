#include "canvas/TDGraphicView.h"

#include "canvas/TDCanvas.h"
#include "canvas/TDKeyHandler.h"
#include "canvas/TDTool.h"
#include "document/TDDocument.h"

#include <QApplication>

namespace scrivane {

// The texts themselves are the tools' (TDTool::statusLine) and the
// canvas's (TDCanvas::currentLayerRefusal); the widget only knows when
// the status line and the cursor must follow.

bool TDGraphicView::refuseNewGraphics()
{
    const QString refusal = canvas().currentLayerRefusal();
    if (refusal.isEmpty())
        return false;
    QApplication::beep();
    if (m_document)
        m_document->setStatusText(refusal);
    return true;
}

void TDGraphicView::updateStatusText()
{
    // An empty text, not a null one: the document passes a null text over,
    // and the last drag's text would stay.
    const QString text = currentTool().statusLine(m_lastModifiers);
    if (m_document)
        m_document->setStatusText(text.isNull() ? QStringLiteral("") : text);
}

void TDGraphicView::updateCursor()
{
    // Only the zoom tool's cursor follows a modifier (Option zooms out).
    setCursor(currentTool().cursor(m_keys->altKey() ? unsigned(TDEvent::Alternate) : 0u));
    updateStatusText();
}

} // namespace scrivane
