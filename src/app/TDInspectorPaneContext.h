#pragma once

#include "model/TDModelTypes.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QAbstractSlider;
class QLineEdit;

namespace scrivane {

class TDDocument;
class TDGraphicView;
class TDInspectorController;
class TDStrokeStyle;
class TDUndoManager;

// What the inspector's panes share of it: the wiring of their controls
// (quiet while the panes are refreshed), what is inspected and edited, the
// undo step around a change (inside the gesture under way when there is
// one) and the refresh.  The inspector owns one and hands it to each pane
// inspector (TDStrokeInspector, TDPageInspector), so that a pane reaches
// these and nothing else of the inspector.
class TDInspectorPaneContext {
public:
    // `shown`: the inspector's selection as last refreshed (never empty).
    TDInspectorPaneContext(TDInspectorController &owner, const TDGraphicArray &shown);
    TDInspectorPaneContext(const TDInspectorPaneContext &) = delete;
    TDInspectorPaneContext &operator=(const TDInspectorPaneContext &) = delete;

    // --- Wiring ------------------------------------------------------------------------------
    // Runs the handler only when the panes are not being refreshed.
    template <class Signal, class Sender, class Handler>
    void on(Sender *sender, Signal signal, Handler handler);
    // A field whose text is read when editing finishes; a refused text
    // brings the old value back.
    void onText(QLineEdit *field, std::function<bool(const QString &)> action);
    // A press on the slider to its release is one undo step.
    void connectGesture(QAbstractSlider *slider);
    void beginGesture();
    void endGesture();

    // Sets the field's text quietly.
    static void show(QLineEdit *field, const QString &text);

    // --- What is inspected ---------------------------------------------------------------------
    TDDocument *inspectingDocument() const;
    TDUndoManager *undoManager() const;
    // What a change goes to: the canvas's selection, else the style graphic.
    TDGraphicArray targets() const;
    // The first graphic of the canvas's selection, else the style graphic.
    TDGraphic *visibleGraphic() const;
    // The first graphic of the selection as last refreshed.
    TDGraphic *selectedGraphic() const { return m_shown.front().get(); }
    // The graphic edited when nothing is selected.
    const TDGraphicPtr &styleGraphic() const;
    // Whether the selection shown holds graphics whose `get` differ (the
    // pane then shows the control as mixed).  `get` answers an optional:
    // graphics that answer nothing (no such style) are not compared.
    template <class Get> bool isMixed(Get get) const;

    // --- Changes -------------------------------------------------------------------------------
    void applyStrokeSelector(const std::function<void(TDStrokeStyle &)> &setter, const QString &name);
    // One undo step named `name` around `change` (inside the open gesture
    // when there is one).
    void inStep(const QString &name, const std::function<void()> &change);

    // --- Refresh -------------------------------------------------------------------------------
    // The panes are refreshed when the event loop next runs.
    void scheduleRefresh();
    // Set while the panes show the model: their controls' signals are not
    // changes of the person's.
    bool updating() const { return m_updating; }
    void setUpdating(bool on) { m_updating = on; }

private:
    TDInspectorController &m_owner;
    // The inspector, as the receiver of the controls' signals.
    QObject &m_receiver;
    const TDGraphicArray &m_shown;
    bool m_updating = false;
    // The gesture under way: the undo manager whose group it holds open,
    // and the canvas that manager belongs to.
    TDUndoManager *m_gestureUndo = nullptr;
    QPointer<TDGraphicView> m_gestureView;
};

template <class Signal, class Sender, class Handler>
void TDInspectorPaneContext::on(Sender *sender, Signal signal, Handler handler)
{
    QObject::connect(sender, signal, &m_receiver, [this, handler](auto &&...args) {
        if (!m_updating)
            handler(std::forward<decltype(args)>(args)...);
    });
}

template <class Get> bool TDInspectorPaneContext::isMixed(Get get) const
{
    if (m_shown.size() < 2)
        return false;
    std::optional<std::remove_cvref_t<decltype(*get(*m_shown.front()))>> first;
    for (const TDGraphicPtr &graphic : m_shown) {
        const auto value = get(*graphic);
        if (!value)
            continue;
        if (!first)
            first = *value;
        else if (!(*value == *first))
            return true;
    }
    return false;
}

} // namespace scrivane
