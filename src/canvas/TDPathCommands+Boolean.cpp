/*
 * Runs the boolean path commands on the selection. Each operation is mapped to an engine
 * operation, and the engine is given the cached outline of every selected graphic, in selection
 * order. On success installCombinedPath, inside one undo step, turns the first graphic into a path
 * graphic holding the result, removes the others and selects what is left. Divide runs
 * intersection and difference and joins both results into one path. Outline makes every graphic's
 * outline first and only then replaces them. An engine refusal is logged and shown in the
 * document's status text.
 */
#include "canvas/TDPathCommands.h"

#include "canvas/TDCommandStep.h"
#include "canvas/TDCommandTarget.h"

#include "document/TDDocument.h"
#include "geometry/CommandPath.h"
#include "geometry/EngineCodes.h"
#include "geometry/PathPipelines.h"
#include "model/PathEngineBridge.h"
#include "model/TDBezierGraphic.h"
#include "model/TDBezierPath.h"
#include "model/TDFillStyle.h"

#include <QDebug>

namespace scrivane {

namespace {

// Add, and any operation not listed, map to Union.
engine::Operation engineOperation(TDPathCommands::PathOperation operation)
{
    switch (operation) {
    case TDPathCommands::PathOperation::Intersect:
        return engine::Operation::Intersection;
    case TDPathCommands::PathOperation::Subtract:
        return engine::Operation::Difference;
    case TDPathCommands::PathOperation::XOR:
        return engine::Operation::ExclusiveOr;
    case TDPathCommands::PathOperation::Cut:
        return engine::Operation::Cut;
    default:
        return engine::Operation::Union;
    }
}

// The selected graphics' outlines, as drawn, for the engine.
std::vector<CommandPath> operandsOf(const TDGraphicArray &graphics)
{
    std::vector<CommandPath> operands;
    operands.reserve(graphics.size());
    for (const TDGraphicPtr &graphic : graphics) {
        // A graphic with no cached path still gets an empty entry, so the operands stay
        // index-aligned with the graphics.
        CommandPath &commands = operands.emplace_back();
        if (const std::shared_ptr<TDBezierPath> path = graphic->cachedBezierPath())
            appendBezierPathToCommandPath(*path, commands);
    }
    return operands;
}

engine::Status combineOperands(const std::vector<CommandPath> &operands, engine::Operation operation,
                               CommandPath &result)
{
    // The engine takes pointers; they stay valid because operands is not changed during the call.
    std::vector<const CommandPath *> pointers;
    pointers.reserve(operands.size());
    for (const CommandPath &p : operands)
        pointers.push_back(&p);
    return booleanOfCommandPaths(pointers, operation, result);
}

} // namespace

void TDPathCommands::reportEngineFailure(engine::Status code)
{
    const QString message = engineFailureMessage(code);
    qWarning("%s", qPrintable(message));
    if (TDDocument *document = m_target.tdDocument())
        document->setStatusText(message);
}

void TDPathCommands::boolAdd()
{
    boolean(PathOperation::Add);
}

void TDPathCommands::boolSubtract()
{
    boolean(PathOperation::Subtract);
}

void TDPathCommands::boolIntersect()
{
    boolean(PathOperation::Intersect);
}

void TDPathCommands::boolXOR()
{
    boolean(PathOperation::XOR);
}

void TDPathCommands::boolCut()
{
    boolean(PathOperation::Cut);
}

void TDPathCommands::boolDivide()
{
    booleanDivide();
}

void TDPathCommands::installCombinedPath(const TDGraphicArray &operands, std::optional<TDBezierPath> path,
                                         const QString &actionName)
{
    TDDocument *document = m_target.tdDocument();
    TDCommandStep step(document->undoManager());
    // Both callers return before this point when fewer than two graphics are selected, so front()
    // exists.
    const TDGraphicPtr first = operands.front();
    TDGraphicPtr result;
    if (path) {
        // A path graphic keeps everything but its path; any other graphic
        // gives way to its path conversion, which keeps its place and styles.
        const auto bezier = std::dynamic_pointer_cast<TDBezierGraphic>(first->convertToBezier());
        if (bezier) {
            bezier->setDocumentPath(std::make_shared<TDBezierPath>(std::move(*path)));
            result = bezier;
        }
    } else {
        document->removeGraphic(first.get());
    }
    for (std::size_t i = 1; i < operands.size(); ++i)
        document->removeGraphic(operands[i].get());
    // The selection ends up as the combined graphic alone, or empty when nothing was made.
    m_target.clearSelection();
    if (result)
        m_target.selectGraphic(result);
    // The step is named last, once it covers the conversion and every removal.
    step.name(actionName);
}

bool TDPathCommands::boolean(PathOperation operation)
{
    TDDocument *document = m_target.tdDocument();
    // With fewer than two graphics, or no document, nothing happens and the result is false.
    if (m_target.selection().size() < 2 || !document)
        return false;
    const TDGraphicArray operands = m_target.selection();
    CommandPath result;
    const engine::Status code = combineOperands(operandsOf(operands), engineOperation(operation), result);
    // A refusal changes nothing: the operands stay as they were.
    if (code != engine::Status::Ok) {
        reportEngineFailure(code);
        return false;
    }
    static const char *const names[] = {"Add", "Intersect", "Subtract", "XOR", "Cut"};
    // Only a result with nothing in it (operands that do not meet) removes
    // the first graphic too.
    std::optional<TDBezierPath> path;
    // A result of fewer than two commands counts as empty.
    if (result.commandCount() >= 2)
        path = bezierPathFromCommandPath(result);
    installCombinedPath(operands, std::move(path), QLatin1String(names[int(operation)]));
    return true;
}

bool TDPathCommands::booleanDivide()
{
    TDDocument *document = m_target.tdDocument();
    if (m_target.selection().size() < 2 || !document)
        return false;
    const TDGraphicArray operands = m_target.selection();
    const std::vector<CommandPath> paths = operandsOf(operands);
    CommandPath inside, outside;
    // Difference runs only if intersection succeeded; either failure is reported and stops before
    // anything changes.
    engine::Status code = combineOperands(paths, engine::Operation::Intersection, inside);
    if (code == engine::Status::Ok)
        code = combineOperands(paths, engine::Operation::Difference, outside);
    if (code != engine::Status::Ok) {
        reportEngineFailure(code);
        return false;
    }
    // One graphic holds both pieces as separate subpaths.
    std::optional<TDBezierPath> path;
    // Both pieces are converted when either has content, the inside first.
    if (inside.commandCount() >= 2 || outside.commandCount() >= 2) {
        path = bezierPathFromCommandPath(inside);
        path->appendPath(bezierPathFromCommandPath(outside));
    }
    installCombinedPath(operands, std::move(path), QStringLiteral("Divide"));
    return true;
}

void TDPathCommands::boolOutline()
{
    TDDocument *document = m_target.tdDocument();
    if (m_target.selection().empty() || !document)
        return;
    // Every outline is made before anything changes, so that a refusal
    // leaves the whole selection as it was.
    const TDGraphicArray graphics = m_target.selection();
    std::vector<TDBezierPath> outlines;
    outlines.reserve(graphics.size());
    for (const TDGraphicPtr &graphic : graphics) {
        const std::shared_ptr<TDBezierPath> cached = graphic->cachedBezierPath();
        // A graphic with no cached path is outlined from an empty path.
        TDBezierPath path = cached ? TDBezierPath::bezierPathWithPath(*cached) : TDBezierPath();
        // A fill style rule of 0 maps to non-zero, and any other value maps to even-odd.
        path.setWindingRule(graphic->fillStyle()->windingRule() == 0 ? WindingRule::NonZero
                                                                     : WindingRule::EvenOdd);
        QString error;
        std::optional<TDBezierPath> outline = path.outline(&error);
        if (!outline) {
            qWarning("%s", qPrintable(error));
            document->setStatusText(error);
            return;
        }
        outlines.push_back(std::move(*outline));
    }
    // The undo step opens only once every outline exists.
    TDCommandStep step(document->undoManager());
    // The list starts as the old selection; an entry whose conversion is not a path graphic stays
    // as it was.
    TDGraphicArray selection = graphics;
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        // outlines[i] belongs to graphics[i], since both were filled in the same order.
        const auto bezier = std::dynamic_pointer_cast<TDBezierGraphic>(graphics[i]->convertToBezier());
        if (!bezier)
            continue;
        bezier->setDocumentPath(std::make_shared<TDBezierPath>(std::move(outlines[i])));
        // A graphic replaced by its conversion is replaced in the selection.
        selection[i] = bezier;
    }
    m_target.selectGraphics(selection);
    step.name(QStringLiteral("Outline"));
}

} // namespace scrivane
