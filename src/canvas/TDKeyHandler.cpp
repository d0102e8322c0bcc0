#include "canvas/TDKeyHandler.h"

#include "canvas/TDCanvasCommands.h"
#include "canvas/TDClipboardCommands.h"
#include "canvas/TDCommandStep.h"
#include "canvas/TDGraphicView.h"
#include "canvas/TDToolStrip.h"
#include "document/TDDocument.h"
#include "model/TDFillStyle.h"
#include "model/TDGroup.h"
#include "model/TDMoveRecord.h"
#include "model/TDNodeEditing.h"
#include "platform/StringTable.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <typeinfo>

namespace scrivane {

namespace {

// The tool a letter picks, typed without modifiers.
std::optional<Tool> toolForLetter(QChar letter)
{
    switch (letter.unicode()) {
    case 'v':
        return Tool::Select;
    case 'a':
        return Tool::Edit;
    case 'b':
        return Tool::Paint;
    case 'p':
        return Tool::Polygon;
    case 'm':
        return Tool::Rectangle;
    case 'n':
        return Tool::Oval;
    case 't':
        return Tool::Text;
    case 'z':
        return Tool::Zoom;
    case 'h':
        return Tool::Hand;
    case 'i':
        return Tool::Dropper;
    default:
        return std::nullopt;
    }
}

constexpr unsigned chordModifiers = TDEvent::Command | TDEvent::Alternate | TDEvent::Control;

QString strokeScaleKey()
{
    return UserDefaults::standard().string(QStringLiteral("stroke scale key"));
}

QString shapeScaleKeys()
{
    return UserDefaults::standard().string(QStringLiteral("shape scale key"));
}

} // namespace

bool TDKeyHandler::keyDown(const TDEvent &event)
{
    // Dead keys and input methods type nothing of their own: only keys the
    // canvas knows by their code go on.
    const QChar k = event.characters.isEmpty() ? QChar() : event.characters.front();
    const bool plain = !(event.modifierFlags & chordModifiers);

    if (plain && k >= QLatin1Char('0') && k <= QLatin1Char('9') && event.key >= Qt::Key_0 &&
        event.key <= Qt::Key_9) {
        const int digit = k.digitValue();
        if (TDToolStrip *strip = m_view.toolStrip())
            strip->selectCell(digit == 0 ? 10 : digit);
        return true;
    }

    float step = event.modifierFlags & TDEvent::Shift ? 10.0f : 1.0f;
    // Alt moves by one screen pixel.
    if (event.modifierFlags & TDEvent::Alternate)
        step /= m_view.zoom();

    if (!k.isNull()) {
        if (m_transformStroke && !strokeScaleKey().isEmpty() &&
            QString(k).compare(strokeScaleKey(), Qt::CaseInsensitive) == 0) {
            m_transformStroke = false;
            m_hasMoused = false;
        } else if (shapeScaleKeys().contains(k)) {
            m_transformShape = false;
            m_hasMoused = false;
        }
    }

    switch (event.key) {
    case Qt::Key_Up:
        nudge(0, -step);
        return true;
    case Qt::Key_Down:
        nudge(0, step);
        return true;
    case Qt::Key_Left:
        nudge(-step, 0);
        return true;
    case Qt::Key_Right:
        nudge(step, 0);
        return true;
    default:
        break;
    }

    if (m_view.isEventEscape(event)) {
        if (m_view.editingGraphic() || m_view.editState() == TDEditState::EditTool)
            m_view.stopEditing();
        else
            leaveGroup();
        m_view.updateStatusText();
        return true;
    }

    if (event.key == Qt::Key_Return || event.key == Qt::Key_Enter) {
        if (m_view.editingGraphic() || m_view.editState() == TDEditState::EditTool) {
            m_view.stopEditing();
        } else {
            const TDGraphicArray &selected = m_view.selection();
            const TDGraphicPtr first = selected.empty() ? nullptr : selected.front();
            if (first && TDGraphicView::opensForEditing(*first)) {
                first->startEditingWithEvent(nullptr, &m_view);
            } else {
                m_view.selectTool(Tool::Edit);
                m_view.setEditState(TDEditState::EditTool);
            }
        }
        m_view.updateStatusText();
        return true;
    }

    if (event.key == Qt::Key_Space) {
        // A held space repeats: the temporary tool is taken once.
        if (event.autoRepeat)
            return true;
        const Tool tool = m_view.drawMode();
        if (event.modifierFlags & (TDEvent::Command | TDEvent::Control)) {
            m_modeBefore = tool;
            m_modeBeforeLock = m_view.toolLocked();
            m_view.selectTool(Tool::Zoom);
            m_didJustKeyZoom = true;
        } else if (tool != Tool::Hand) {
            m_modeBefore = tool;
            m_modeBeforeLock = m_view.toolLocked();
            // Chosen twice: locked until the space is let go.
            m_view.selectTool(Tool::Hand);
            m_view.selectTool(Tool::Hand);
        }
        return true;
    }

    m_letterDown = true;
    if (plain && toolForLetter(k))
        return true;
    if (event.key == Qt::Key_Tab && plain) {
        insertTab();
        return true;
    }
    // Delete and Backspace are told apart by their keys, not by the
    // characters some keyboards give them.
    if (event.key == Qt::Key_Delete || event.key == Qt::Key_Backspace) {
        m_view.commands().clipboard().deleteSelection();
        return true;
    }
    return false;
}

bool TDKeyHandler::keyUp(const TDEvent &event)
{
    const QChar k = event.characters.isEmpty() ? QChar() : event.characters.front();
    if (!k.isNull()) {
        if (!strokeScaleKey().isEmpty() && QString(k).compare(strokeScaleKey(), Qt::CaseInsensitive) == 0) {
            m_transformStroke = true;
            // Held during a drag: it only changed the drag.
            if (m_hasMoused)
                return true;
        } else if (shapeScaleKeys().contains(k)) {
            m_transformShape = true;
            if (m_hasMoused)
                return true;
        }
    }
    if (event.key == Qt::Key_Space) {
        if (m_view.drawMode() == Tool::Hand && m_modeBefore) {
            const Tool before = *m_modeBefore;
            m_modeBefore.reset();
            m_view.selectTool(before);
            if (m_modeBeforeLock)
                m_view.selectTool(before);
            return true;
        }
    }
    const bool plain = !(event.modifierFlags & chordModifiers);
    if (plain && !m_view.editingGraphic() && m_letterDown) {
        if (const std::optional<Tool> tool = toolForLetter(k)) {
            m_view.selectTool(*tool);
            return true;
        }
    }
    m_letterDown = false;
    return false;
}

void TDKeyHandler::flagsChanged(const TDEvent &event)
{
    m_didJustKeyZoom = false;
    m_altKey = event.modifierFlags & TDEvent::Alternate;
    if (!(event.modifierFlags & TDEvent::Command))
        m_trackingWithCommand = false;
    if (bool(event.modifierFlags & TDEvent::Control) != m_view.secondaryEditing())
        m_view.invalidateSelection();
    m_view.updateCursor();
}

void TDKeyHandler::insertTab()
{
    TDSelectionController &selection = m_view.selectionController();
    if (!selection.graphics().empty())
        selection.makeFirstSelected(selection.graphics().back().get());
}

void TDKeyHandler::leaveGroup()
{
    TDDocument *document = m_view.tdDocument();
    TDGroup *current = document ? document->currentLayer() : nullptr;
    const std::shared_ptr<TDGroup> parent = current ? current->layer() : nullptr;
    if (!parent)
        return;
    // The group is selected in the layer that holds it.
    const auto group = std::static_pointer_cast<TDGroup>(current->shared_from_this());
    group->calculateBounds();
    m_view.clearSelection();
    m_view.selectionController().selectGraphic(group);
    document->setCurrentLayer(parent.get());
    m_view.setNeedsDisplay();
}

void TDKeyHandler::nudge(float dx, float dy)
{
    TDSelectionController &selection = m_view.selectionController();
    if ((dx == 0 && dy == 0) || selection.graphics().empty())
        return;
    TDDocument *document = m_view.tdDocument();
    const TDGraphicArray graphics = selection.graphics();
    TDCommandStep step(document ? document->undoManager() : nullptr);
    const bool movesNodes = m_view.editState() == TDEditState::EditTool;
    step.name(movesNodes ? QStringLiteral("Move Nodes") : QStringLiteral("Move"));
    // The layers follow their moved graphics once, after all of them and
    // inside the step, so that its undo takes them back too.
    const TDGroup::BoundsBatch batch;
    const AffineTransform t = AffineTransform::makeTranslation(dx, dy);
    if (!movesNodes) {
        // The graphics' former transformations are one undo registration,
        // made before their layers follow them.
        const TDMoveRecord record(graphics.size());
        // The selection is repainted where it was now and, once the change
        // group ends, where it went.  Each graphic moves from start to end
        // before the next: what one graphic does depends on nothing the
        // others' moves change (their layers follow them at the end), and
        // ten thousand graphics are gone through once instead of three
        // times.  Text editing ends first, as the first graphic's start
        // of manipulation would end it.
        if (TDGraphicViewInterface *view = graphics.front()->graphicView())
            view->stopTextEditing();
        selection.selectionWillChange();
        for (const TDGraphicPtr &g : graphics) {
            // Most graphics move by their transformations alone, in one
            // change; the others are manipulated, as a drag would.
            if (g->moveBy(dx, dy))
                continue;
            g->willChange();
            g->startManipulation();
            g->transformWithTransformation(t, true, true);
            g->stopManipulation();
            g->didChange();
        }
        return;
    }
    for (const TDGraphicPtr &g : graphics) {
        g->willChange();
        g->startManipulation();
    }
    m_view.setNeedsDisplayInRect(m_view.insetRectForEditHandles(selection.editingBoundsFor(graphics)));
    for (const TDGraphicPtr &g : graphics) {
        const QList<int> nodes = m_view.selectedNodesForGraphic(g.get());
        if (TDNodeEditing *editing = g->nodeEditing(); editing && !nodes.isEmpty())
            editing->transformNodes(nodes, t);
    }
    m_view.setNeedsDisplayInRect(m_view.insetRectForEditHandles(selection.editingBoundsFor(graphics)));
    for (const TDGraphicPtr &g : graphics) {
        g->stopManipulation();
        g->didChange();
    }
}

bool TDKeyHandler::pressEnded()
{
    m_hasMoused = true;
    if (m_view.drawMode() != Tool::Zoom || !m_modeBefore)
        return false;
    const Tool before = *m_modeBefore;
    m_modeBefore.reset();
    m_view.selectTool(before);
    if (m_modeBeforeLock)
        m_view.selectTool(before);
    return true;
}

} // namespace scrivane
