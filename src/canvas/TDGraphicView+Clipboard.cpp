// The canvas's side of the clipboard: drags over it and drops on it, and
// the Option-drag copy that starts a drag.  What a drop pastes is the
// clipboard commands' work.

#include "canvas/TDGraphicView.h"

#include "canvas/TDCanvasCommands.h"
#include "canvas/TDClipboardCommands.h"
#include "document/TDDocument.h"
#include "document/TDGraphicsRendering.h"
#include "platform/DragService.h"
#include "platform/Pasteboard.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

#include <cmath>

namespace scrivane {

namespace {

TDClipboardCommands::DragInfo dragInfoFor(const TDGraphicView &view, const QDropEvent &event)
{
    // The platform does not say where a dragged image lies: images land
    // at the pointer.
    const Point location = view.documentPointFromWidget(event.position());
    return TDClipboardCommands::DragInfo{location, location};
}

} // namespace

void TDGraphicView::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepted for anything the canvas may take somewhere: a colour is
    // refused over empty canvas only once the pointer is there.
    const auto pasteboard = Pasteboard::withMimeData(event->mimeData());
    const QStringList offered = pasteboard->types();
    const bool takes =
        offered.contains(Pasteboard::ColorType) || offered.contains(Pasteboard::GraphicsType) ||
        !pasteboard->fileNames().isEmpty() ||
        !pasteboard->availableTypeFromArray(TDClipboardCommands::imagePasteboardTypes()).isEmpty();
    if (!takes) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TDGraphicView::dragMoveEvent(QDragMoveEvent *event)
{
    const auto pasteboard = Pasteboard::withMimeData(event->mimeData());
    if (commands().clipboard().dragOperationForDraggingInfo(*pasteboard, dragInfoFor(*this, *event)) ==
        TDClipboardCommands::DragOperationNone) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TDGraphicView::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void TDGraphicView::dropEvent(QDropEvent *event)
{
    const auto pasteboard = Pasteboard::withMimeData(event->mimeData());
    const TDClipboardCommands::DragInfo info = dragInfoFor(*this, *event);
    TDClipboardCommands &clipboard = commands().clipboard();
    if (clipboard.dragOperationForDraggingInfo(*pasteboard, info) == TDClipboardCommands::DragOperationNone) {
        event->ignore();
        return;
    }
    clipboard.concludeDragOperation(*pasteboard, info);
    event->setDropAction(Qt::CopyAction);
    event->accept();
    eventHandled();
}

// --- The Option-drag copy -----------------------------------------------------------------------------

void TDGraphicView::copyWithEvent(const TDEvent &event)
{
    if (!m_document)
        return;
    Pasteboard &pasteboard = Pasteboard::drag();
    if (!commands().clipboard().copyDataToPasteBoard(pasteboard))
        return;
    const TDGraphicArray graphics = m_document->sortedSelectedGraphics();
    const Rect bounds = TDGraphicsRendering::drawingBoundsForGraphics(graphics);
    DragService::Request request;
    request.source = this;
    request.pasteboard = &pasteboard;
    request.image = TDGraphicsRendering::imageForGraphics(graphics, zoom(), false, bounds);
    // The image's corner is the bounds' corner on whole points: the press
    // keeps its place on the image.
    const QPointF corner =
        widgetPointFromDocument(Point(std::trunc(bounds.minX()), std::trunc(bounds.minY())));
    const QPointF press = widgetPointFromDocument(convertPointFromWindow(event.locationInWindow));
    request.hotSpot = (press - corner).toPoint();
    request.actions = Qt::CopyAction;
    DragService::startDrag(request);
}

} // namespace scrivane
