/*
 * Turns a path into the filled area it draws, using the polygon engine. outline removes
 * self-crossings under the path's winding rule; outlineOfPath traces the stroke's width, joins,
 * caps and miter limit. Both convert the path to the engine's command form, run one pipeline and
 * pass the status to answer, which converts the result back or reports the failure.
 */
#include "model/TDBezierPath.h"

#include "geometry/CommandPath.h"
#include "geometry/EngineCodes.h"
#include "geometry/PathPipelines.h"
#include "model/PathEngineBridge.h"

#include <QCoreApplication>

namespace scrivane {

namespace {

// On any status but Ok the result is ignored, and a readable message goes into `error` when the
// caller asked for one.
std::optional<TDBezierPath> answer(engine::Status code, const CommandPath &result, QString *error)
{
    if (code != engine::Status::Ok) {
        if (error)
            *error = engineFailureMessage(code);
        return std::nullopt;
    }
    return bezierPathFromCommandPath(result);
}

} // namespace

std::optional<TDBezierPath> TDBezierPath::outline(QString *error) const
{
    CommandPath result;
    const engine::Status code =
        uncrossedCommandPath(commandPathFromBezierPath(*this), engineFillRule(windingRule()), result);
    return answer(code, result, error);
}

std::optional<TDBezierPath> TDBezierPath::outlineOfPath(QString *error) const
{
    // The negated comparison also refuses NaN, so a zero, negative, NaN or infinite width gives no
    // outline.
    if (!(lineWidth() > 0.0f) || !std::isfinite(lineWidth())) {
        if (error)
            *error = QCoreApplication::translate("PathEngine", "A line without width has no outline.");
        return std::nullopt;
    }
    CommandPath result;
    const engine::Status code =
        outlineOfCommandPath(commandPathFromBezierPath(*this), lineWidth(), engineJoin(lineJoinStyle()),
                             engineCap(lineCapStyle()), miterLimit(), result);
    return answer(code, result, error);
}

} // namespace scrivane
