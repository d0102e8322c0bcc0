/*
 * Serves the selection model's requests from TDGraphicView and holds back two of them while an
 * undo or redo is being replayed. selectionPosted and validationNeeded check whether the undo
 * manager is replaying. If it is, they set a pending flag instead of acting. The constructor
 * subscribes to the undo-change and redo-change notifications, whose handler replayEnded clears
 * each flag and does its work once. boundsContext is only given when this view is the document's
 * own canvas.
 */
#include "canvas/TDViewSelectionHost.h"

#include "canvas/TDCanvasCommands.h"
#include "canvas/TDClipboardCommands.h"
#include "canvas/TDGraphicView.h"
#include "canvas/TDSpatialIndex.h"
#include "document/TDDocument.h"
#include "model/TDGroup.h"
#include "platform/NotificationCenter.h"
#include "platform/UndoManager.h"

#include <utility>

namespace scrivane {

// The handler is registered under this, the same key the destructor passes to removeObserver; the
// lambda captures this, so it must not outlive the object.
TDViewSelectionHost::TDViewSelectionHost(TDGraphicView &view, const TDSpatialIndex &index)
    : m_view(view), m_index(index)
{
    NotificationCenter &centre = NotificationCenter::defaultCenter();
    // Either notification ends a replay, since an undo and a redo each hold back the same work.
    for (const QString &name : {UndoManager::didUndoChangeNotification, UndoManager::didRedoChangeNotification})
        centre.addObserver(this, name, nullptr, [this](const Notification &) { replayEnded(); });
}

TDViewSelectionHost::~TDViewSelectionHost()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

// False when there is no document or no undo manager, so without them nothing is ever held back.
bool TDViewSelectionHost::replaying() const
{
    const TDDocument *document = m_view.tdDocument();
    const UndoManager *undo = document ? document->undoManager() : nullptr;
    return undo && (undo->isUndoing() || undo->isRedoing());
}

void TDViewSelectionHost::replayEnded()
{
    // std::exchange clears the flag and returns its old value, so a second notification finds
    // nothing to do. The flag is cleared even when a running gesture keeps the status text from
    // being updated.
    if (std::exchange(m_statusPending, false) && !m_view.isTracking())
        m_view.updateStatusText();
    if (std::exchange(m_validationPending, false))
        Q_EMIT m_view.validationNeeded();
}

TDDocument *TDViewSelectionHost::document() const
{
    return m_view.tdDocument();
}

std::optional<TDSelection::Context> TDViewSelectionHost::boundsContext() const
{
    // Only the document's own canvas hears of every change of bounds.
    TDDocument *document = m_view.tdDocument();
    // Another view on the same document gets no context, since its index does not hear every
    // change.
    if (!document || document->graphicView() != &m_view)
        return std::nullopt;
    // The context gathers the index's change count and the view's zoom, tool, edit state, editing
    // graphic, outline mode, isolation and current layer.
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
    // The work is queued on the view's event loop, so it runs after the current event has been
    // handled.
    QMetaObject::invokeMethod(&m_view, std::move(work), Qt::QueuedConnection);
}

void TDViewSelectionHost::restartPasteCascade()
{
    m_view.commands().clipboard().restartPasteCascade();
}

// For example, undoing Select None over three graphics posts three times. Each post only sets the
// flag, and replayEnded updates the status once. Outside a replay, the status is not updated while
// the view is tracking a gesture.
void TDViewSelectionHost::selectionPosted()
{
    if (replaying())
        m_statusPending = true;
    else if (!m_view.isTracking())
        m_view.updateStatusText();
}

void TDViewSelectionHost::validationNeeded()
{
    // While replaying, the signal is held for replayEnded; otherwise the view emits it at once.
    if (replaying())
        m_validationPending = true;
    else
        Q_EMIT m_view.validationNeeded();
}

} // namespace scrivane
