#include "canvas/TDCreatingTool.h"

#include "canvas/TDCanvas.h"
#include "canvas/TDCursors.h"
#include "canvas/TDGraphicView.h"
#include "document/TDDocument.h"
#include "model/TDApplicationServices.h"
#include "model/TDGraphic.h"
#include "model/TDStrokeStyle.h"
#include "platform/StringTable.h"
#include "platform/UserDefaults.h"

#include <QPointer>

namespace scrivane {

namespace {

bool defaultsSay(const char *key)
{
    return UserDefaults::standard().boolean(QLatin1String(key));
}

} // namespace

void TDCreatingTool::mouseDown(const TDEvent &event)
{
    const TDGraphicPtr graphic = newGraphic();
    if (!graphic)
        return;
    TDGraphicView &v = view();
    // Joining the document names the graphic, which would register an undo
    // step of its own for a graphic that may never exist.
    v.canvas().beginCreating(graphic);
    graphic->setDocument(v.tdDocument());
    createGraphic(event, graphic);
}

void TDCreatingTool::createGraphic(const TDEvent &event, const TDGraphicPtr &graphic)
{
    TDGraphicView &view = this->view();
    const QString name = graphicName();
    const CreationMode mode = creationMode();
    const StyleTaking style = styleTaking();
    view.stopEditing();

    TDInspectorInterface *inspector = servicesOf(view.tdDocument()).inspector;
    if (const TDGraphic *source = inspector ? inspector->visibleGraphic() : nullptr;
        source && mode != CreationMode::TextBox) {
        if (style == StyleTaking::Painted) {
            graphic->copyFillFrom(*source);
            graphic->copyEffectsFrom(*source);
        } else if (source->strokeStyle()->style() == TDStrokeLine) {
            graphic->copyStyleFrom(*source);
        } else {
            graphic->copyFillFrom(*source);
            graphic->copyEffectsFrom(*source);
        }
    }

    QPointer<TDGraphicView> guard(&view);
    graphic->createWithEvent(event, &view, mode, [guard, graphic, name, mode, style](bool created) {
        if (!guard)
            return;
        TDGraphicView &view = *guard;
        view.canvas().endCreationScope();
        if (!created) {
            // The graphic drawn while it was dragged goes away with it.
            view.setNeedsDisplayInRect(view.insetRectForHalo(graphic->drawingBounds()));
            if (view.creatingGraphic() == graphic.get())
                view.canvas().setCreatingGraphic(nullptr);
            return;
        }
        TDDocument *document = view.tdDocument();
        TDUndoManager *undo = document ? document->undoManager() : nullptr;
        // One step for everything below, the group of the addition inside it.
        if (undo)
            undo->beginUndoGrouping();
        if (undo)
            undo->beginUndoGrouping();
        if (document)
            document->addGraphic(graphic);
        view.clearSelection();
        if (defaultsSay("autolockTools") && defaultsSay("select new graphics"))
            view.addToSelectionGraphics({graphic});
        else
            view.canvas().addCreatedGraphic(graphic);
        if (undo)
            undo->endUndoGrouping();

        TDInspectorInterface *inspector = servicesOf(document).inspector;
        const TDGraphic *source = inspector ? inspector->visibleGraphic() : nullptr;
        if (mode != CreationMode::TextBox && source &&
            (style == StyleTaking::Painted || source->strokeStyle()->style() != TDStrokeLine)) {
            // The whole style now, the shape being known; the pressure the
            // pen recorded while painting survives it.
            const bool pressure = graphic->strokeStyle()->usesPressure();
            const std::vector<Point> pressureArray = graphic->strokeStyle()->pressureArray();
            graphic->recalculatePath();
            graphic->copyStyleFrom(*source);
            if (pressure) {
                graphic->strokeStyle()->setPressureArray(pressureArray);
                graphic->strokeStyle()->setUsesPressure(true);
            }
        }
        view.scrollRectToVisible(view.maxBoundsFor({graphic}));
        if (mode == CreationMode::TextBox) {
            view.setEditingGraphic(graphic.get());
            view.canvas().setCreatingGraphic(nullptr);
            graphic->startEditingWithEvent(nullptr, &view);
        }
        if (view.creatingGraphic() == graphic.get())
            view.canvas().setCreatingGraphic(nullptr);
        if (!view.toolLocked())
            view.selectTool(Tool::Select);
        if (undo) {
            undo->setActionName(
                StringTable::lookup(QStringLiteral("UndoStrings"), QStringLiteral("Create %@"))
                    .replace(QLatin1String("%@"), name));
            undo->endUndoGrouping();
        }
    });
}

QCursor TDCreatingTool::cursor(unsigned) const
{
    return TDCursors::shared().cursor(TDCursors::Kind::Crosshair);
}

} // namespace scrivane
