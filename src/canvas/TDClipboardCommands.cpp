/*
 * Delete, copy, cut, paste, duplicate and drop, each acting through the target inside one named
 * undo step. A paste cascade lives in m_pasteCascadeNumber, m_pasteDx/m_pasteDy and the last
 * pasteboard's change count and uniqueness, so repeated duplicates step away from each other. copy
 * restarts the cascade. A plain paste from a different pasteboard or change count restarts it too.
 * selectionMoved learns the user's own offset after a first duplicate. Image and URL data are
 * handed to the image code of this class.
 */
#include "canvas/TDClipboardCommands.h"

#include "canvas/TDCommandStep.h"
#include "canvas/TDCommandTarget.h"
#include "canvas/TDPathCommands.h"

#include "document/TDDocument.h"
#include "document/TDGraphicsPasteboard.h"
#include "model/TDFillStyle.h"
#include "model/TDGraphicViewInterface.h"
#include "model/TDGroup.h"
#include "platform/Pasteboard.h"

#include <QSet>

#include <cmath>
#include <functional>

namespace scrivane {

namespace {

TDUndoManager *undoOf(TDDocument *document)
{
    // A null document gives a null undo manager.
    return document ? document->undoManager() : nullptr;
}

// The union of the graphics' bounds.
Rect boundsOf(const TDGraphicArray &graphics)
{
    // Null entries add nothing to the union.
    Rect bounds;
    for (const TDGraphicPtr &graphic : graphics)
        if (graphic)
            bounds = MyUnionRect(bounds, graphic->bounds());
    return bounds;
}

} // namespace

// --- Delete, copy, cut ---------------------------------------------------------------------------

void TDClipboardCommands::deleteSelection()
{
    // In the edit tool the selected nodes are what a deletion removes; the
    // node numbers name other nodes afterwards, so none stays selected.
    if (m_target.editState() == TDEditState::EditTool) {
        // In the edit tool only nodes are deleted, through the path commands; the status line is
        // refreshed only when some were.
        if (m_paths.deleteNodes())
            m_target.updateStatusText();
        return;
    }
    TDDocument *document = m_target.tdDocument();
    // The area is invalidated before removal so that it repaints, and a copy of the selection is
    // walked so that removing graphics cannot disturb the list being iterated.
    if (!m_target.selection().empty() && document) {
        TDCommandStep step(undoOf(m_target.tdDocument()));
        m_target.invalidateSelection();
        for (const TDGraphicPtr &graphic : TDGraphicArray(m_target.selection()))
            document->removeGraphic(graphic.get());
        step.name(QStringLiteral("Delete"));
    }
    // The selection is cleared even when nothing was deleted.
    m_target.clearSelection();
    m_target.updateStatusText();
}

bool TDClipboardCommands::copyDataToPasteBoard(Pasteboard &pasteboard)
{
    // The selection is copied in its stored order; false when the copy fails.
    return TDGraphicsPasteboard::copy(m_target.orderedSelection(), pasteboard);
}

void TDClipboardCommands::copy()
{
    Pasteboard &general = Pasteboard::general();
    if (!copyDataToPasteBoard(general))
        return;
    // A successful copy restarts the cascade. It records the general pasteboard's change count
    // with "not unique", so the next plain paste sees no change and counts on from 0.
    m_pasteCascadeNumber = 0;
    m_pasteboardChangeCount = general.changeCount();
    m_pasteboardWasUnique = false;
}

void TDClipboardCommands::cut()
{
    // The copy and the deletion share one undo step named Cut.
    TDCommandStep step(undoOf(m_target.tdDocument()));
    copy();
    deleteSelection();
    step.name(QStringLiteral("Cut"));
}

// --- Paste and duplicate --------------------------------------------------------------------------

void TDClipboardCommands::paste(bool inPlace)
{
    // The general pasteboard, with no drop information.
    paste(Pasteboard::general(), nullptr, inPlace, false);
}

void TDClipboardCommands::duplicate(bool inPlace)
{
    // A private, uniquely named pasteboard leaves the general clipboard untouched; the paste runs
    // only if the copy succeeded.
    const std::shared_ptr<Pasteboard> pasteboard = Pasteboard::withUniqueName();
    if (copyDataToPasteBoard(*pasteboard))
        paste(*pasteboard, nullptr, inPlace, true);
}

void TDClipboardCommands::paste(Pasteboard &pasteboard, const DragInfo *dragInfo, bool inPlace,
                                bool duplicating)
{
    TDDocument *document = m_target.tdDocument();
    if (!document)
        return;
    // The whole paste, whatever kind of data it is, is one undo step.
    TDCommandStep step(document->undoManager());
    // Images have no place of their own: a drop puts them where the dragged
    // image lies, a paste centres them like graphics, on the pointer (in
    // place, on the visible area).
    Point point;
    Point imagePoint;
    ImageAnchor anchor = ImageAnchor::Corner;
    if (dragInfo) {
        point = dragInfo->location;
        imagePoint = dragInfo->imageLocation;
    } else {
        // In place means the middle of the visible area; otherwise the pointer if it is visible.
        // Pasted images are centred on that point.
        const Rect visible = m_target.visibleRect();
        point = inPlace ? Point(visible.midX(), visible.midY()) : pasteCentre(nullptr);
        imagePoint = point;
        anchor = ImageAnchor::Centre;
    }

    // A colour is exempt from the layer's refusal because it restyles an existing graphic instead
    // of adding one.
    const QString type = pasteboard.availableTypeFromArray(
        {Pasteboard::GraphicsType, Pasteboard::SVGType, Pasteboard::ColorType, Pasteboard::URIListType});
    // All but a colour add graphics to the current layer.
    if (type != Pasteboard::ColorType && m_target.refuseNewGraphics())
        return;

    // With none of these types, the pasteboard's raw image data is tried; the step is named Paste
    // even when no image was made.
    if (type.isEmpty()) {
        makeNewImageFromData(std::nullopt, QString(), &pasteboard, imagePoint, anchor);
        step.name(QStringLiteral("Paste"));
        return;
    }

    // The colour becomes the fill of the graphic under the point; with no colour or no graphic
    // nothing changes.
    if (type == Pasteboard::ColorType) {
        const std::optional<QColor> color = pasteboard.color();
        const TDGraphicPtr graphic = m_target.graphicUnderPoint(point);
        if (!color || !graphic)
            return;
        graphic->fillStyle()->setStyle(TDFillColor);
        graphic->fillStyle()->setColor(Color::calibratedRGB(float(color->redF()), float(color->greenF()),
                                                            float(color->blueF()), float(color->alphaF())));
        return;
    }

    if (type == Pasteboard::GraphicsType || type == Pasteboard::SVGType) {
        // The change count is read before the data it describes.
        const int changeCount = pasteboard.changeCount();
        const std::optional<QByteArray> data = pasteboard.dataForType(type);
        TDGraphicArray graphics;
        if (data && type == Pasteboard::GraphicsType)
            graphics = TDGraphicsPasteboard::graphicsWithArchivedData(*data);
        else if (data && svgImporter())
            graphics = svgImporter()(*data);
        // Drops leave the cascade alone. After copy, a paste from the general pasteboard with the
        // same count continues the cascade. A duplicate's unique pasteboard differs in uniqueness
        // and restarts it at 0.
        if (!dragInfo) {
            // Every pasteboard made for a duplicate counts as one: their
            // change counts say nothing about each other, nor about the
            // general pasteboard's.
            if (changeCount != m_pasteboardChangeCount ||
                pasteboard.isUniquelyNamed() != m_pasteboardWasUnique) {
                m_pasteboardChangeCount = changeCount;
                m_pasteboardWasUnique = pasteboard.isUniquelyNamed();
                m_pasteCascadeNumber = 0;
            }
        }
        // Entries that failed to decode are dropped; with nothing left, or no current layer,
        // nothing is added and the step gets no name.
        std::erase(graphics, nullptr);
        TDGroup *layer = document->currentLayer();
        if (graphics.empty() || !layer)
            return;

        // A duplicate starting at 0 sets the offset to (20, 20) and counts as 1, so the cascade
        // becomes 2. Later duplicates reuse the stored offset from the graphics last selected.
        int cascade = m_pasteCascadeNumber;
        std::optional<AffineTransform> transform;
        if (inPlace) {
        } else if (duplicating) {
            if (cascade == 0) {
                m_pasteDx = 20;
                m_pasteDy = 20;
                cascade = 1;
            }
            transform = AffineTransform::makeTranslation(m_pasteDx, m_pasteDy);
        } else {
            // Centres the graphics' union on the paste point. Bounds at (10, 10), 40×30, with
            // centre (200, 150) give dx = trunc(180) − 10 = 170 and dy = trunc(135) − 10 = 125.
            const Point centre = pasteCentre(dragInfo);
            const Rect bounds = boundsOf(graphics);
            transform =
                AffineTransform::makeTranslation(std::trunc(centre.x - bounds.width() / 2) - bounds.minX(),
                                                 std::trunc(centre.y - bounds.height() / 2) - bounds.minY());
        }
        for (const TDGraphicPtr &graphic : graphics) {
            graphic->startManipulation();
            if (transform)
                graphic->transformWithTransformation(*transform);
            graphic->stopManipulation();
        }
        // Renaming happens before the graphics join the layer, so the names still in use are those
        // of the document alone.
        takeNewNames(graphics, duplicating);
        // Added quietly, then repainted and selected explicitly.
        layer->addGraphicsQuietly(graphics);
        m_target.invalidateGraphics(graphics);
        m_target.selectGraphics(graphics);
        // Drops do not advance the cascade.
        if (!dragInfo)
            m_pasteCascadeNumber = cascade + 1;
        step.name(duplicating ? QStringLiteral("Duplicate") : QStringLiteral("Paste"));
        return;
    }

    // A URL list: the files it names, else its first URL.
    const QStringList files = pasteboard.fileNames();
    // Each file is placed 20 points further down and right; per-file failures are ignored, and the
    // step is still named Paste.
    if (!files.isEmpty()) {
        for (const QString &path : files) {
            makeNewImageFromContentsOfFile(path, &pasteboard, point, anchor);
            point = Point(point.x + 20, point.y + 20);
        }
    } else {
        const QList<QUrl> urls = pasteboard.urls();
        makeNewImageFromContentsOfURL(urls.isEmpty() ? QUrl() : urls.first(), &pasteboard, point, anchor);
    }
    step.name(QStringLiteral("Paste"));
}

// A duplicate renames every copied graphic, nested ones included. Otherwise only names already in
// the document are renamed. A cut "A" pasted once keeps its name; pasted again it becomes "?",
// because "A" is now present.
void TDClipboardCommands::takeNewNames(const TDGraphicArray &graphics, bool always) const
{
    // A copy is named as a new graphic is, when it joins the document (the
    // name "?" asks for that), unless it is the only graphic of its name:
    // what was cut keeps its name where it is pasted.
    QSet<QString> names;
    const TDDocument *document = m_target.tdDocument();
    if (!always && document) {
        std::function<void(const TDGraphicArray &)> collect = [&](const TDGraphicArray &list) {
            for (const TDGraphicPtr &graphic : list) {
                names.insert(graphic->name());
                if (const auto group = std::dynamic_pointer_cast<TDGroup>(graphic))
                    collect(group->graphics());
            }
        };
        collect(document->graphics());
    }
    std::function<void(const TDGraphicArray &)> rename = [&](const TDGraphicArray &list) {
        for (const TDGraphicPtr &graphic : list) {
            if (always || names.contains(graphic->name()))
                graphic->setName(QStringLiteral("?"));
            if (const auto group = std::dynamic_pointer_cast<TDGroup>(graphic))
                rename(group->graphics());
        }
    };
    rename(graphics);
}

Point TDClipboardCommands::pasteCentre(const DragInfo *dragInfo) const
{
    // A drop's location or the pointer is used only when it lies in the visible area; otherwise
    // the visible centre is used.
    const Rect visible = m_target.visibleRect();
    const std::optional<Point> pointer = dragInfo ? dragInfo->location : m_target.pointerLocation();
    return pointer && visible.contains(*pointer) ? *pointer : Point(visible.midX(), visible.midY());
}

// --- Drops -------------------------------------------------------------------------------------------

TDClipboardCommands::DragOperation
TDClipboardCommands::dragOperationForDraggingInfo(Pasteboard &pasteboard, const DragInfo &info) const
{
    // A colour is a generic drop only over a graphic; otherwise it falls through to the image
    // check. Local files or archived graphics are a copy, and so is any readable raw image type.
    const QStringList offered = pasteboard.types();
    if (offered.contains(Pasteboard::ColorType)) {
        if (m_target.graphicUnderPoint(info.location))
            return DragOperationGeneric;
    } else if ((offered.contains(Pasteboard::URIListType) && !pasteboard.fileNames().isEmpty()) ||
               offered.contains(Pasteboard::GraphicsType)) {
        return DragOperationCopy;
    }
    return pasteboard.availableTypeFromArray(imagePasteboardTypes()).isEmpty() ? DragOperationNone
                                                                               : DragOperationCopy;
}

void TDClipboardCommands::concludeDragOperation(Pasteboard &pasteboard, const DragInfo &info)
{
    // A drop is a paste at the drag's location, neither in place nor a duplicate.
    paste(pasteboard, &info, false, false);
}

void TDClipboardCommands::selectionMoved(float dx, float dy)
{
    // A cascade of 2 means exactly one duplicate was made and then moved. Dragging it by (30, −10)
    // makes the next offset (50, 10), repeating the user's spacing. Any other move ends the
    // cascade.
    if (m_pasteCascadeNumber == 2) {
        m_pasteDx = dx + 20;
        m_pasteDy = dy + 20;
    } else {
        m_pasteCascadeNumber = 0;
    }
}

} // namespace scrivane
