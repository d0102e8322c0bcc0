#include "canvas/TDViewSelectionHost.h"

#include "canvas/TDCanvasCommands.h"
#include "canvas/TDClipboardCommands.h"
#include "canvas/TDGraphicView.h"
#include "canvas/TDSpatialIndex.h"
#include "document/TDDocument.h"
#include "model/TDGroup.h"

namespace scrivane {

TDDocument *TDViewSelectionHost::document() const
{
    return m_view.tdDocument();
}

std::optional<TDSelection::Context> TDViewSelectionHost::boundsContext() const
{
    // Only the document's own canvas hears of every change of bounds.
    TDDocument *document = m_view.tdDocument();
    if (!document || document->graphicView() != &m_view)
        return std::nullopt;
    return TDSelection::Context{m_index.boundsChanges(), m_view.zoom(),           m_view.drawMode(),
                                m_view.editState(),      m_view.editingGraphic(), m_view.outlineView(),
                                m_view.isolationState(), document->currentLayer()};
}

float TDViewSelectionHost::zoom() const
{
    return m_view.zoom();
}

Tool TDViewSelectionHost::tool() const
{
    return m_view.drawMode();
}

TDEditState TDViewSelectionHost::editState() const
{
    return m_view.editState();
}

const TDGraphic *TDViewSelectionHost::editingGraphic() const
{
    return m_view.editingGraphic();
}

void TDViewSelectionHost::setNeedsDisplayInRect(const Rect &rect)
{
    m_view.setNeedsDisplayInRect(rect);
}

void TDViewSelectionHost::later(std::function<void()> work)
{
    QMetaObject::invokeMethod(&m_view, std::move(work), Qt::QueuedConnection);
}

void TDViewSelectionHost::restartPasteCascade()
{
    m_view.commands().clipboard().restartPasteCascade();
}

void TDViewSelectionHost::selectionPosted()
{
    if (!m_view.isTracking())
        m_view.updateStatusText();
}

void TDViewSelectionHost::validationNeeded()
{
    Q_EMIT m_view.validationNeeded();
}

} // namespace scrivane
