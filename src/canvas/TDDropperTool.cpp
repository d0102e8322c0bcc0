/*
 * Copies style from the graphic under a press onto the selected graphics, or onto the inspector's
 * style graphic when nothing is selected. The status hint names the parts that the held modifier
 * keys pick.
 */
#include "canvas/TDDropperTool.h"

#include "canvas/TDCanvas.h"
#include "canvas/TDCursors.h"
#include "document/TDDocument.h"
#include "model/TDApplicationServices.h"
#include "model/TDGraphic.h"
#include "model/TDStatusText.h"
#include "platform/NotificationCenter.h"

namespace scrivane {

void TDDropperTool::mouseDown(const TDEvent &event)
{
    TDCanvas &c = canvas();
    const TDGraphicPtr picked = c.graphicUnderPoint(c.convertPointFromWindow(event.locationInWindow));
    if (!picked)
        return;
    // The picked graphic is left out of its own targets, so a selection holding only it leaves
    // nothing to do.
    std::vector<TDGraphic *> targets;
    for (const auto &graphic : c.selection())
        if (graphic != picked)
            targets.push_back(graphic.get());
    if (c.selection().empty()) {
        TDInspectorInterface *inspector = servicesOf(c.tdDocument()).inspector;
        TDGraphic *style = inspector ? inspector->styleGraphic() : nullptr;
        if (!style)
            return;
        // Posted only for the inspector's style graphic, before its style changes.
        NotificationCenter::defaultCenter().post(TDGraphic::didChangeNotification, nullptr);
        targets.push_back(style);
    }
    const unsigned flags = event.modifierFlags;
    const bool fill = flags & TDEvent::Shift;
    const bool stroke = flags & TDEvent::Alternate;
    const bool effects = flags & TDEvent::Command;
    // With no key held, the whole style is copied in one call, without the willChange/didChange
    // bracket that the partial copies below use.
    if (!fill && !stroke && !effects) {
        for (TDGraphic *target : targets)
            target->copyStyleFrom(*picked);
        return;
    }
    for (TDGraphic *target : targets) {
        target->willChange();
        if (fill)
            target->copyFillFrom(*picked);
        if (stroke)
            target->copyStrokeFrom(*picked);
        if (effects)
            target->compositing().copyFrom(picked->compositing());
        target->didChange();
    }
}

QCursor TDDropperTool::cursor(unsigned) const
{
    return TDCursors::shared().cursor(TDCursors::Kind::Dropper);
}

QString TDDropperTool::statusHint(unsigned modifiers) const
{
    const bool S = modifiers & TDEvent::Shift;
    const bool A = modifiers & TDEvent::Alternate;
    const bool M = modifiers & TDEvent::Command;
    using Arguments = std::vector<TDStatusText::Argument>;
    const int held = int(S) + int(A) + int(M);
    if (held == 0)
        return hint("Click to pickup styles.  *S Fill  *A Stroke  *M Effects");
    if (held == 3)
        return hint("Click to pickup styles.");
    // With two keys held, the words are joined: Shift and Option give "Fill and Stroke", Option
    // and Ctrl give "Stroke and Effects", and Shift and Ctrl give "Fill and Effects". A lone key
    // gives just its word, and the pieces of keys that are up stay empty.
    const QString fill = S ? hint(held == 2 ? "Fill and " : "Fill") : QString();
    const QString stroke = A ? hint(held == 2 && !S ? "Stroke and " : "Stroke") : QString();
    const QString effects = M ? hint("Effects") : QString();
    return TDStatusText::format(hint("Click to pickup %@%@%@ styles."), Arguments{fill, stroke, effects});
}

} // namespace scrivane
