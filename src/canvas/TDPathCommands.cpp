/*
 * Runs the path and node commands on the command target's selection. Each command opens a
 * TDCommandStep on the document's undo manager, so its edits undo together, and names the step at
 * the end. Split and combine rebuild path graphics. convertSelection drives the four conversions
 * through one loop, and actNodes hands each path graphic its own selected node numbers. Commands
 * return early when there is no open document.
 */
#include "canvas/TDPathCommands.h"

#include "canvas/TDCommandStep.h"
#include "canvas/TDCommandTarget.h"

#include "document/TDDocument.h"
#include "model/TDBezierGraphic.h"
#include "model/TDBezierPath.h"

#include <QDebug>

#include <algorithm>

namespace scrivane {

namespace {

TDUndoManager *undoOf(TDDocument *document)
{
    // Gives the step the document's undo manager, or null when there is no document.
    return document ? document->undoManager() : nullptr;
}

} // namespace

// --- Split and combine ------------------------------------------------------------------------------

void TDPathCommands::split()
{
    if (m_target.selection().empty() || !m_target.tdDocument())
        return;
    TDCommandStep step(undoOf(m_target.tdDocument()));
    TDGraphicArray pieces;
    // Walks a copy of the selection, so whatever the removals do to the selection cannot disturb
    // the loop.
    for (const TDGraphicPtr &graphic : TDGraphicArray(m_target.selection())) {
        const auto bezier = std::dynamic_pointer_cast<TDBezierGraphic>(graphic);
        if (!bezier)
            continue;
        // A graphic whose split yields no parts stays in place. Otherwise its parts are gathered
        // and the graphic itself is removed.
        const TDGraphicArray parts = bezier->split();
        if (parts.empty())
            continue;
        pieces.insert(pieces.end(), parts.begin(), parts.end());
        m_target.tdDocument()->removeGraphic(bezier.get());
    }
    if (!pieces.empty())
        m_target.addToSelection(pieces);
    step.name(QStringLiteral("Split"));
}

void TDPathCommands::combine()
{
    if (m_target.selection().size() < 2 || !m_target.tdDocument())
        return;
    TDCommandStep step(undoOf(m_target.tdDocument()));
    const TDGraphicArray graphics = m_target.selection();
    // The first selected graphic, as a bezier graphic, takes the combined path. If it cannot
    // become one, the command stops there.
    const auto target = std::dynamic_pointer_cast<TDBezierGraphic>(graphics.front()->convertToBezier());
    if (!target)
        return;
    // Every outline as drawn, the target's included: a shape transformation
    // of the target is baked into the new path, not applied to it again.
    const std::shared_ptr<TDBezierPath> own = target->cachedBezierPath();
    // Starts from a copy of the target's drawn outline, or an empty path when it has none, so the
    // appends go to a new path object.
    auto path = std::make_shared<TDBezierPath>(own ? TDBezierPath::bezierPathWithPath(*own) : TDBezierPath());
    for (std::size_t i = 1; i < graphics.size(); ++i) {
        // A graphic with no drawn outline adds nothing, but it is still removed.
        if (const std::shared_ptr<TDBezierPath> other = graphics[i]->cachedBezierPath())
            path->appendPath(*other);
        m_target.tdDocument()->removeGraphic(graphics[i].get());
    }
    // Only the target stays selected afterwards.
    target->setDocumentPath(path);
    m_target.selectGraphics({target});
    step.name(QStringLiteral("Combine"));
}

// --- Conversions ------------------------------------------------------------------------------------

void TDPathCommands::convertSelection(const std::function<TDGraphicPtr(TDGraphic &, QString *)> &convert,
                                      const QString &actionName)
{
    m_target.stopTextEditing();
    if (m_target.selection().empty() || !m_target.tdDocument())
        return;
    TDCommandStep step(undoOf(m_target.tdDocument()));
    TDGraphicArray results;
    QString firstError;
    // Iterates a copy of the selection for the same reason as split.
    for (const TDGraphicPtr &graphic : TDGraphicArray(m_target.selection())) {
        QString error;
        TDGraphicPtr result = convert(*graphic, &error);
        // Only the first failure's message is kept. A graphic that could not be converted stays in
        // the results as itself, so the new selection has one entry per selected graphic.
        if (!result && firstError.isEmpty())
            firstError = error;
        results.push_back(result ? result : graphic);
    }
    m_target.selectGraphics(results);
    step.name(actionName);
    // The failure is reported to the log and the status line after the step is named.
    if (!firstError.isEmpty()) {
        qWarning("%s", qPrintable(firstError));
        m_target.tdDocument()->setStatusText(firstError);
    }
}

void TDPathCommands::convertToBezier()
{
    convertSelection([](TDGraphic &g, QString *) { return g.convertToBezier(); },
                     QStringLiteral("Convert to bezier curve"));
}

void TDPathCommands::convertToOutline()
{
    convertSelection([](TDGraphic &g, QString *error) { return g.convertToOutline(error); },
                     QStringLiteral("Convert to outline"));
}

void TDPathCommands::convertToBitmap()
{
    convertSelection([](TDGraphic &g, QString *error) { return g.convertToBitmap(error); },
                     QStringLiteral("Convert to bitmap"));
}

void TDPathCommands::reversePath()
{
    convertSelection([](TDGraphic &g, QString *) { return g.reverse(); }, QStringLiteral("Reverse Path"));
}

// --- Node commands -----------------------------------------------------------------------------------

void TDPathCommands::actNodes(NodeEdit edit, const QString &actionName)
{
    if (!m_target.tdDocument())
        return;
    TDCommandStep step(undoOf(m_target.tdDocument()));
    for (const TDGraphicPtr &graphic : TDGraphicArray(m_target.selection())) {
        // Node numbers are kept per graphic. Graphics that are not path graphics, or have no
        // selected nodes, are skipped.
        const QList<int> nodes = m_target.selectedNodes(graphic.get());
        // The edit is called through the member pointer, so any TDBezierGraphic method taking a
        // node list fits.
        if (const auto bezier = std::dynamic_pointer_cast<TDBezierGraphic>(graphic);
            bezier && !nodes.isEmpty())
            (bezier.get()->*edit)(nodes);
    }
    step.name(actionName);
}

void TDPathCommands::curveNodes()
{
    actNodes(&TDBezierGraphic::curveNodes, QStringLiteral("Curve Nodes"));
}

void TDPathCommands::lineNodes()
{
    actNodes(&TDBezierGraphic::flatNodes, QStringLiteral("Flatten Nodes"));
}

void TDPathCommands::splitNodes()
{
    actNodes(&TDBezierGraphic::splitNodes, QStringLiteral("Split Nodes"));
}

void TDPathCommands::cutNodes()
{
    actNodes(&TDBezierGraphic::cutNodes, QStringLiteral("Cut Nodes"));
}

void TDPathCommands::connectNodes()
{
    // The cast picks out the connectNodes whose signature matches NodeEdit.
    actNodes(static_cast<NodeEdit>(&TDBezierGraphic::connectNodes), QStringLiteral("Connect Nodes"));
}

bool TDPathCommands::someSelectedGraphicHasSelectedNodes() const
{
    return std::any_of(m_target.selection().begin(), m_target.selection().end(),
                       [this](const TDGraphicPtr &g) { return !m_target.selectedNodes(g.get()).isEmpty(); });
}

bool TDPathCommands::deleteNodes()
{
    // Checked before any step is opened, so with no selected nodes the undo history is untouched
    // and the result is false.
    if (!someSelectedGraphicHasSelectedNodes())
        return false;
    // Opens a step around both the node edit and the clearing of the node selection, and names it
    // once both are done.
    TDCommandStep step(undoOf(m_target.tdDocument()));
    actNodes(&TDBezierGraphic::deleteNodes, QStringLiteral("Delete Nodes"));
    m_target.setSelectedNodes({});
    step.name(QStringLiteral("Delete Nodes"));
    return true;
}

} // namespace scrivane
