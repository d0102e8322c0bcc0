/*
 * Carries out, for the inspector's panes, the wiring and undo bookkeeping the header declares, and
 * passes most questions on to the owning controller. A slider press opens an undo group on the
 * inspected canvas's document, and its release closes it. inStep either folds a change into that
 * open group or wraps it in its own TDCommandStep. m_gestureUndo and m_gestureView are shared by
 * beginGesture, endGesture and inStep.
 */
#include "app/TDInspectorPaneContext.h"

#include "app/TDInspectorController.h"
#include "canvas/TDCommandStep.h"
#include "canvas/TDGraphicView.h"
#include "document/TDDocument.h"
#include "platform/StringTable.h"

#include <QAbstractSlider>
#include <QLineEdit>
#include <QSignalBlocker>

namespace scrivane {

namespace {

// Walks from view to document to undo manager and answers null when either link is missing.
TDUndoManager *undoManagerOf(const TDGraphicView *view)
{
    TDDocument *document = view ? view->tdDocument() : nullptr;
    return document ? document->undoManager() : nullptr;
}

} // namespace

TDInspectorPaneContext::TDInspectorPaneContext(TDInspectorController &owner, const TDGraphicArray &shown)
    : m_owner(owner), m_receiver(owner), m_shown(shown)
{
}

// --- Wiring ---------------------------------------------------------------------------------------------

void TDInspectorPaneContext::onText(QLineEdit *field, std::function<bool(const QString &)> action)
{
    QObject::connect(field, &QLineEdit::editingFinished, &m_receiver, [this, field, action] {
        // Skipped during a refresh or when editingFinished comes without an edit. Clearing the
        // modified flag first keeps a second editingFinished for the same text from running the
        // action again.
        if (m_updating || !field->isModified())
            return;
        field->setModified(false);
        const bool taken = action(field->text());
        // Taken or not, the field shows what the model holds now.
        scheduleRefresh();
        if (!taken)
            m_owner.windowDidUpdate();
    });
}

void TDInspectorPaneContext::connectGesture(QAbstractSlider *slider)
{
    QObject::connect(slider, &QAbstractSlider::sliderPressed, &m_receiver, [this] { beginGesture(); });
    QObject::connect(slider, &QAbstractSlider::sliderReleased, &m_receiver, [this] { endGesture(); });
}

void TDInspectorPaneContext::beginGesture()
{
    // A second press while a group is open opens no nested group. Without an undo manager no
    // gesture is recorded, and inStep makes its own steps.
    if (m_gestureUndo)
        return;
    TDUndoManager *undo = undoManager();
    if (!undo)
        return;
    undo->beginUndoGrouping();
    m_gestureUndo = undo;
    // Kept as a QPointer so endGesture can tell whether the manager still belongs to a live
    // canvas.
    m_gestureView = m_owner.inspectingView();
}

void TDInspectorPaneContext::endGesture()
{
    TDUndoManager *undo = std::exchange(m_gestureUndo, nullptr);
    // The manager went away with its canvas's document when the window
    // closed during the gesture.
    if (undo && m_gestureView && undoManagerOf(m_gestureView) == undo)
        undo->endUndoGrouping();
    m_gestureView = nullptr;
}

void TDInspectorPaneContext::show(QLineEdit *field, const QString &text)
{
    // Blocking signals keeps setText's textChanged from reaching handlers while the model's value
    // is shown.
    const QSignalBlocker quiet(field);
    field->setText(text);
}

// --- What is inspected
// --------------------------------------------------------------------------------------

TDDocument *TDInspectorPaneContext::inspectingDocument() const
{
    return m_owner.inspectingDocument();
}

TDUndoManager *TDInspectorPaneContext::undoManager() const
{
    return undoManagerOf(m_owner.inspectingView());
}

TDGraphicArray TDInspectorPaneContext::targets() const
{
    const TDGraphicView *view = m_owner.inspectingView();
    // An empty selection falls back to the style graphic, so the result holds one entry.
    if (view && !view->selection().empty())
        return view->selection();
    return {m_owner.styleGraphicPtr()};
}

TDGraphic *TDInspectorPaneContext::visibleGraphic() const
{
    return m_owner.visibleGraphic();
}

const TDGraphicPtr &TDInspectorPaneContext::styleGraphic() const
{
    return m_owner.styleGraphicPtr();
}

// --- Changes
// ------------------------------------------------------------------------------------------------

void TDInspectorPaneContext::applyStrokeSelector(const std::function<void(TDStrokeStyle &)> &setter,
                                                 const QString &name)
{
    m_owner.applyStrokeSelector(setter, name);
}

void TDInspectorPaneContext::inStep(const QString &name, const std::function<void()> &change)
{
    TDUndoManager *undo = undoManager();
    // The change folds into the open gesture only for the same manager and the same canvas; a
    // change made while another window is inspected gets its own step.
    if (m_gestureUndo && m_gestureUndo == undo && m_gestureView == m_owner.inspectingView()) {
        change();
        undo->setActionName(StringTable::lookup(QStringLiteral("UndoStrings"), name));
        return;
    }
    // The step opens before the change so that everything the change registers falls inside it.
    TDCommandStep step(undo);
    change();
    step.name(name);
}

// --- Refresh
// ------------------------------------------------------------------------------------------------

void TDInspectorPaneContext::scheduleRefresh()
{
    m_owner.graphicChanged(nullptr);
}

} // namespace scrivane
