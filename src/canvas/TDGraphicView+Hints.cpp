#include "canvas/TDGraphicView.h"

#include "canvas/TDTool.h"
#include "document/TDDocument.h"
#include "model/TDGroup.h"
#include "platform/StringTable.h"

#include <QApplication>

namespace scrivane {

namespace {

QString hint(const char *key)
{
    return StringTable::lookup(QStringLiteral("StatusbarStrings"), QLatin1String(key));
}

} // namespace

QString TDGraphicView::currentLayerRefusal() const
{
    if (!m_document || m_document->currentLayerIsEditable())
        return QString();
    bool locked = false;
    for (const TDGraphic *g = m_document->currentLayer(); g; g = g->layer().get())
        locked = locked || g->locked();
    return hint(locked ? "The current layer is locked: unlock it to add graphics to it."
                       : "The current layer is hidden: show it to add graphics to it.");
}

bool TDGraphicView::refuseNewGraphics()
{
    const QString refusal = currentLayerRefusal();
    if (refusal.isEmpty())
        return false;
    QApplication::beep();
    if (m_document)
        m_document->setStatusText(refusal);
    return true;
}

QString TDGraphicView::statusHint(unsigned modifiers) const
{
    const TDTool &tool = currentTool();
    // A creating tool on a layer that takes nothing says why.
    if (tool.createsGraphics())
        if (const QString refusal = currentLayerRefusal(); !refusal.isEmpty())
            return refusal;
    return tool.statusHint(modifiers);
}

void TDGraphicView::updateStatusText()
{
    // An empty text, not a null one: the document passes a null text over,
    // and the last drag's text would stay.
    const QString text = statusHint(m_lastModifiers);
    if (m_document)
        m_document->setStatusText(text.isNull() ? QStringLiteral("") : text);
}

void TDGraphicView::updateCursor()
{
    // Only the zoom tool's cursor follows a modifier (Option zooms out).
    setCursor(currentTool().cursor(m_altKey ? unsigned(TDEvent::Alternate) : 0u));
    updateStatusText();
}

} // namespace scrivane
