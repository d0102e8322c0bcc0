/*
 * Turns a press of a creating tool into a new graphic. mouseDown asks the subclass for the
 * graphic, marks it on the canvas as being created and ties it to the document; createGraphic then
 * copies the inspector's graphic's fill or style onto it and hands tracking to the graphic. The
 * completion callback either clears an abandoned drawing, or adds the graphic inside two nested
 * undo groups, selects it, takes the rest of the inspector's style, scrolls it into view, opens a
 * text box for editing and goes back to the select tool unless the tool is locked. The outer group
 * is then named "Create <name>".
 */
#include "canvas/TDCreatingTool.h"

#include "canvas/TDCanvas.h"
#include "canvas/TDCursors.h"
#include "document/TDDocument.h"
#include "model/TDApplicationServices.h"
#include "model/TDGraphic.h"
#include "model/TDStrokeStyle.h"
#include "platform/StringTable.h"
#include "platform/UserDefaults.h"

#include <QPointer>
#include <QWidget>

namespace scrivane {

namespace {

// Reads a boolean from the standard user defaults under the given key; below, both keys must be
// true for a new graphic to be selected outright.
bool defaultsSay(const char *key)
{
    return UserDefaults::standard().boolean(QLatin1String(key));
}

} // namespace

void TDCreatingTool::mouseDown(const TDEvent &event)
{
    const TDGraphicPtr graphic = newGraphic();
    // A subclass that offers no graphic leaves the press doing nothing.
    if (!graphic)
        return;
    TDCanvas &c = canvas();
    // Joining the document names the graphic, which would register an undo
    // step of its own for a graphic that may never exist.
    c.beginCreating(graphic);
    graphic->setDocument(c.tdDocument());
    createGraphic(event, graphic);
}

void TDCreatingTool::createGraphic(const TDEvent &event, const TDGraphicPtr &graphic)
{
    TDCanvas *const c = &canvas();
    // The name, mode and style taking are read once here and captured by value in the completion
    // callback, so the callback does not call back into the tool for them.
    const QString name = graphicName();
    const CreationMode mode = creationMode();
    const StyleTaking style = styleTaking();
    c->stopEditing();

    TDInspectorInterface *inspector = servicesOf(c->tdDocument()).inspector;
    // Text boxes take nothing from the inspector's graphic here. For example, a Drawn tool with a
    // source whose stroke is a line copies the whole style at once; any other stroke, or a Painted
    // tool, copies only fill and compositing, and the callback copies the rest.
    if (const TDGraphic *source = inspector ? inspector->visibleGraphic() : nullptr;
        source && mode != CreationMode::TextBox) {
        if (style == StyleTaking::Painted) {
            graphic->copyFillFrom(*source);
            graphic->compositing().copyFrom(source->compositing());
        } else if (source->strokeStyle()->style() == TDStrokeLine) {
            graphic->copyStyleFrom(*source);
        } else {
            graphic->copyFillFrom(*source);
            graphic->compositing().copyFrom(source->compositing());
        }
    }

    // The QPointer becomes null if the canvas's widget is destroyed while the graphic is tracked,
    // and the callback then returns without touching the canvas.
    const QPointer<QWidget> alive(c->widget());
    TDGraphicViewInterface *target = &c->drawingTarget();
    graphic->createWithEvent(event, target, mode, [c, alive, graphic, name, mode, style](bool created) {
        if (!alive)
            return;
        c->endCreationScope();
        if (!created) {
            // The graphic drawn while it was dragged goes away with it.
            c->setNeedsDisplayInRect(c->insetRectForHalo(graphic->drawingBounds()));
            // The canvas may already be creating another graphic; only this graphic's mark is
            // cleared.
            if (c->creatingGraphic() == graphic.get())
                c->setCreatingGraphic(nullptr);
            return;
        }
        TDDocument *document = c->tdDocument();
        // Without a document there is no undo manager and the graphic is not added, but selection,
        // scrolling and the tool change still run.
        TDUndoManager *undo = document ? document->undoManager() : nullptr;
        // One step for everything below, the group of the addition inside it.
        if (undo)
            undo->beginUndoGrouping();
        if (undo)
            undo->beginUndoGrouping();
        if (document)
            document->addGraphic(graphic);
        c->clearSelection();
        // With both defaults on, the graphic goes into the selection; otherwise addCreatedGraphic
        // takes it.
        if (defaultsSay("autolockTools") && defaultsSay("select new graphics"))
            c->addToSelection({graphic});
        else
            c->addCreatedGraphic(graphic);
        if (undo)
            undo->endUndoGrouping();

        // The inspector's graphic is looked up again here rather than carried over from before
        // tracking.
        TDInspectorInterface *inspector = servicesOf(document).inspector;
        const TDGraphic *source = inspector ? inspector->visibleGraphic() : nullptr;
        // This is the same condition under which only fill and compositing were copied before
        // tracking, so here the rest of the style is completed.
        if (mode != CreationMode::TextBox && source &&
            (style == StyleTaking::Painted || source->strokeStyle()->style() != TDStrokeLine)) {
            // The whole style now, the shape being known; the pressure the
            // pen recorded while painting survives it.
            const bool pressure = graphic->strokeStyle()->pressure().usesPressure();
            const std::vector<Point> pressureArray = graphic->strokeStyle()->pressure().pressureArray();
            graphic->recalculatePath();
            graphic->copyStyleFrom(*source);
            if (pressure) {
                graphic->strokeStyle()->pressure().setPressureArray(pressureArray);
                graphic->strokeStyle()->pressure().setUsesPressure(true);
            }
        }
        c->scrollRectToVisible(c->maxBoundsFor({graphic}));
        // A text box goes straight into text editing: it becomes the edited graphic and stops
        // being the created one before editText opens it.
        if (mode == CreationMode::TextBox) {
            c->setEditingGraphic(graphic.get());
            c->setCreatingGraphic(nullptr);
            c->editText(*graphic);
        }
        if (c->creatingGraphic() == graphic.get())
            c->setCreatingGraphic(nullptr);
        // An unlocked tool hands back to the select tool after each creation.
        if (!c->toolLocked())
            c->selectTool(Tool::Select);
        // The name is set just before the outer group closes, so it names the whole step. A name
        // of Oval turns the looked-up pattern "Create %@" into "Create Oval" when the table leaves
        // the pattern untranslated.
        if (undo) {
            undo->setActionName(
                StringTable::lookup(QStringLiteral("UndoStrings"), QStringLiteral("Create %@"))
                    .replace(QLatin1String("%@"), name));
            undo->endUndoGrouping();
        }
    });
}

// Every creating tool shows the crosshair, whatever the modifiers.
QCursor TDCreatingTool::cursor(unsigned) const
{
    return TDCursors::shared().cursor(TDCursors::Kind::Crosshair);
}

} // namespace scrivane
