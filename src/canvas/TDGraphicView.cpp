/*
 * Binds one document to an on-screen canvas widget. The constructor builds the helper objects the
 * view hands its work to, and setDocument resets them and registers the view as the document's
 * graphic view. A mouse press goes first to a text being edited in place and otherwise to the
 * current tool; when the tool starts a tracker, the end of the press waits until tracking ends.
 * The tool comes from the draw-mode controller when there is one, else from the document. Document
 * points map to widget pixels by zoom times DPI, offset by the bounds origin, and scrolling goes
 * through the nearest enclosing ScalingScrollView.
 */
#include "canvas/TDGraphicView.h"

#include "canvas/ScalingScrollView.h"
#include "canvas/TDCanvasCommands.h"
#include "canvas/TDCanvasSplash.h"
#include "canvas/TDProofRenderer.h"
#include "canvas/TDCanvas.h"
#include "canvas/TDHitTester.h"
#include "canvas/TDKeyHandler.h"
#include "canvas/TDSpatialIndex.h"
#include "canvas/TDTextSelectionTracker.h"
#include "canvas/TDTextView.h"
#include "canvas/TDTool.h"
#include "canvas/TDToolStrip.h"
#include "canvas/TDTracker.h"
#include "canvas/TDViewCanvas.h"
#include "canvas/TDViewSelectionHost.h"
#include "canvas/TDZoomController.h"
#include "document/TDDocument.h"
#include "document/TDGlobalImageStore.h"
#include "model/TDApplicationServices.h"
#include "model/TDFillStyle.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "model/TDLinkBackGraphic.h"
#include "platform/NotificationCenter.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace scrivane {

// The index callback reads m_selection, which is only created in the body below, so the callback
// may run only after construction.
TDGraphicView::TDGraphicView(QWidget *parent)
    : QWidget(parent), m_rulers(std::make_unique<TDRulerController>(*this)),
      m_canvas(std::make_unique<TDViewCanvas>(*this)),
      m_index(std::make_unique<TDSpatialIndex>([this](std::vector<const TDGraphic *> &graphics) {
          // What paints beyond its area here: selection marks and badges,
          // path ends, the handles of a graphic being built.
          for (const TDGraphicPtr &graphic : m_selection->graphics())
              graphics.push_back(graphic.get());
          if (m_creatingGraphic)
              graphics.push_back(m_creatingGraphic.get());
          if (const TDGraphicPtr editing = m_editingGraphic.lock())
              graphics.push_back(editing.get());
      })),
      m_hits(std::make_unique<TDHitTester>(*this, *m_index)),
      m_commands(std::make_unique<TDCanvasCommands>(*m_canvas))
{
    // The selection host and controller need the index and are built after it.
    m_selectionHost = std::make_unique<TDViewSelectionHost>(*this, *m_index);
    m_selection = std::make_unique<TDSelectionController>(*m_selectionHost);
    m_tools = TDTool::makeAll(*m_canvas);
    m_proof = std::make_unique<TDProofRenderer>(*this, m_inIsolation);
    m_splash = std::make_unique<TDCanvasSplash>(*this);
    m_zoom = std::make_unique<TDZoomController>(*this);
    m_keys = std::make_unique<TDKeyHandler>(*this);
    // Every pixel is painted by drawRect: Qt need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Without a pressed button, no mouse-move events arrive.
    setMouseTracking(false);
    // Graphics, colours, files and images can be dropped on the canvas.
    setAcceptDrops(true);
    // PDF and EPS pictures are made while the canvas shows without them
    // (see paintEvent); once one is made, it is drawn.
    NotificationCenter::defaultCenter().addObserver(this, TDGlobalImageStore::pictureMadeNotification,
                                                    nullptr, [this](const Notification &) {
                                                        // The observer is registered with no sender, so a
                                                        // picture made for any document clears isolation
                                                        // here.
                                                        m_inIsolation = false;
                                                        setNeedsDisplay();
                                                    });
}

TDGraphicView::~TDGraphicView()
{
    // Observers go first, then the tracker and the creation scope, before the document is
    // detached.
    NotificationCenter::defaultCenter().removeObserver(this);
    m_tracker.reset();
    m_creationScope.reset();
    // The view detaches itself only while the document still points at this view.
    if (m_document && m_document->graphicView() == this)
        m_document->setGraphicView(nullptr);
    // A text edited in this window stops being edited with it (the canvas
    // is no longer the document's, so nothing asks it anything).
    if (const TDGraphicPtr graphic = m_editingGraphic.lock()) {
        m_editingGraphic.reset();
        m_textEditor.reset();
        graphic->endEditing();
    }
}

void TDGraphicView::setDocument(TDDocument *document)
{
    // Setting the same document again does nothing, so the selection and index are not reset for
    // no reason.
    if (m_document == document)
        return;
    if (m_document && m_document->graphicView() == this)
        m_document->setGraphicView(nullptr);
    NotificationCenter &centre = NotificationCenter::defaultCenter();
    // Undo and redo observers are removed for the old document's undo manager only.
    for (const QString &name :
         {UndoManager::didUndoChangeNotification, UndoManager::didRedoChangeNotification})
        if (m_document)
            centre.removeObserver(this, name, static_cast<const UndoManager *>(m_document->undoManager()));
    m_document = document;
    // The index, the selection and the newly created graphics belong to the old document and are
    // dropped.
    m_index->clear();
    m_selection->reset();
    m_createdGraphics.clear();
    if (m_document) {
        m_document->setGraphicView(this);
        // An undo or redo is one change group of the selection.
        for (const QString &name :
             {UndoManager::didUndoChangeNotification, UndoManager::didRedoChangeNotification})
            centre.addObserver(this, name, static_cast<const UndoManager *>(m_document->undoManager()),
                               [this](const Notification &) { m_selection->settleSelectionChange(); });
    }
    // The size is recalculated for the new document, and update schedules a repaint.
    calculateSize();
    update();
}

TDDocumentInterface *TDGraphicView::document() const
{
    return m_document;
}

TDGraphicIndex *TDGraphicView::graphicIndex() const
{
    // Only the document's own canvas hears of its changes.
    if (!m_document || m_document->graphicView() != this)
        return nullptr;
    return m_index.get();
}

void TDGraphicView::setUsesSpatialIndex(bool on)
{
    m_index->setEnabled(on);
}

ScalingScrollView *TDGraphicView::scrollView() const
{
    // Walks up the parent widgets to the nearest ScalingScrollView; returns null when there is
    // none.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *scroll = qobject_cast<ScalingScrollView *>(w))
            return scroll;
    return nullptr;
}

void TDGraphicView::awakeFromNib()
{
    // The scroll view tells the canvas when its size changes
    // (ScalingScrollView::resizeEvent).  A document saved with its rulers
    // shown shows them at once: a save right after opening must not find
    // them hidden.
    m_rulers->setupRulers();
    calculateSize();
    if (m_document && m_document->shouldShowRulers() && !rulersVisible())
        m_rulers->setRulersVisible(true);
}

// --- Tools ---------------------------------------------------------------------------------------------

Tool TDGraphicView::drawMode() const
{
    // A draw-mode controller, when set, decides the tool; otherwise the document does, or Select
    // when there is no document.
    if (m_drawModeController)
        return m_drawModeController->drawMode();
    return m_document ? m_document->drawMode() : Tool::Select;
}

void TDGraphicView::selectTool(Tool tool)
{
    // With a controller, only the controller is told here.
    if (m_drawModeController) {
        m_drawModeController->select(tool);
        return;
    }
    // Without a strip the document keeps the tool on its own.
    const Tool old = drawMode();
    if (m_document)
        m_document->setDrawMode(tool);
    changeMode(tool, old);
}

bool TDGraphicView::toolLocked() const
{
    return m_drawModeController && m_drawModeController->toggleLocked();
}

void TDGraphicView::changeMode(Tool newMode, Tool /*oldMode*/)
{
    // Only the Edit tool puts the view in the edit state.
    m_mode = newMode == Tool::Edit ? EditState::EditTool : EditState::None;
    // Going back to Select or Edit selects every graphic made since, and the last one in the list
    // becomes first selected. For example, after drawing A and then B, both are selected and B is
    // first.
    if ((newMode == Tool::Select || newMode == Tool::Edit) && !m_createdGraphics.empty()) {
        const TDGraphicArray created = m_createdGraphics;
        m_createdGraphics.clear();
        selectGraphics(created);
        m_selection->makeFirstSelected(created.back().get());
    }
    updateCursor();
    setNeedsDisplay();
    // Listeners check again which commands are enabled.
    Q_EMIT validationNeeded();
}

void TDGraphicView::setEditingGraphic(TDGraphic *graphic)
{
    // The graphic is held weakly, so the view never keeps it alive. A graphic not owned by a
    // shared_ptr gives an empty weak pointer.
    m_editingGraphic = graphic ? graphic->weak_from_this() : std::weak_ptr<TDGraphic>();
}

void TDGraphicView::openTextEditor(TDGraphic *graphic, const TextEditorSetup &setup)
{
    if (!graphic)
        return;
    // The old editor's area is repainted before it is replaced, and the new editor's area after.
    if (m_textEditor)
        setNeedsDisplayInRect(m_textEditor->area());
    // shared_from_this requires the graphic to be owned by a shared_ptr.
    m_textEditor = std::make_unique<TDTextView>(graphic->shared_from_this(), setup);
    setNeedsDisplayInRect(m_textEditor->area());
    // Focus moves to the canvas so typing reaches the editor.
    setFocus(Qt::OtherFocusReason);
}

void TDGraphicView::resizeTextEditor(TDGraphic *graphic, const Rect &frame, Size boundsSize)
{
    if (!m_textEditor || !m_textEditor->edits(graphic))
        return;
    // Both the old frame area and the new one are repainted.
    setNeedsDisplayInRect(m_textEditor->area());
    m_textEditor->setFrame(frame, boundsSize);
    setNeedsDisplayInRect(m_textEditor->area());
}

void TDGraphicView::closeTextEditor(TDGraphic *graphic)
{
    // The editing graphic is cleared only when it is the one being closed.
    if (graphic && editingGraphic() == graphic)
        m_editingGraphic.reset();
    // The editor is dropped only when it edits this graphic or edits none; an editor for another
    // graphic stays open.
    if (!m_textEditor || !(m_textEditor->edits(graphic) || !m_textEditor->graphic()))
        return;
    setNeedsDisplayInRect(m_textEditor->area());
    m_textEditor.reset();
}

void TDGraphicView::stopTextEditing()
{
    // The weak pointer is cleared before endEditing and didChange run.
    if (const TDGraphicPtr graphic = m_editingGraphic.lock()) {
        m_editingGraphic.reset();
        graphic->endEditing();
        graphic->didChange();
    }
    // Cleared again for the case where the graphic had already expired.
    m_editingGraphic.reset();
    if (m_textEditor) {
        setNeedsDisplayInRect(m_textEditor->area());
        m_textEditor.reset();
    }
    // The app delegate, if there is one, learns that text editing stopped.
    if (TDAppDelegateInterface *delegate = servicesOf(tdDocument()).appDelegate)
        delegate->setEditingText(false);
}

void TDGraphicView::stopEditing()
{
    stopTextEditing();
    // Leaving the edit state also returns to the Select tool.
    if (m_mode == EditState::EditTool)
        selectTool(Tool::Select);
}

void TDGraphicView::toggleIsolationMenu(QAction *)
{
    // After the flip, the view repaints and the layer list reloads to match.
    m_useIsolation = !m_useIsolation;
    setNeedsDisplay();
    if (TDLayerControllerInterface *layers = servicesOf(tdDocument()).layerController)
        layers->reload();
}

// --- The press -------------------------------------------------------------------------------------------

bool TDGraphicView::opensForEditing(const TDGraphic &graphic)
{
    // Groups, text-filled graphics and exactly TDLinkBackGraphic (typeid leaves out its
    // subclasses) open for editing.
    return dynamic_cast<const TDGroup *>(&graphic) || graphic.fillStyle()->style() == TDFillText ||
           typeid(graphic) == typeid(TDLinkBackGraphic);
}

void TDGraphicView::mouseDown(const TDEvent &event)
{
    m_keys->pressBegan();
    // A press leaves one second of the start-up splash.
    TDCanvasSplash::shorten();

    // While a graphic is being edited, the press is handled here and never reaches the tool.
    if (const TDGraphicPtr editing = m_editingGraphic.lock()) {
        // A press is ignored entirely while the graphic being edited is not filled with text.
        if (editing->fillStyle()->style() != TDFillText)
            return;
        const Point point = convertPointFromWindow(event.locationInWindow);
        const bool onEditor = m_textEditor && m_textEditor->frame().contains(point);
        if (m_textEditor && (onEditor || event.clickCount > 1)) {
            // Presses on the text belong to the editor; a multiple click
            // elsewhere reaches it with one click less (the first one
            // started the editing).
            const int clicks = onEditor ? event.clickCount : event.clickCount - 1;
            m_textEditor->mousePress(point, clicks, event.modifierFlags & TDEvent::Shift);
            // The tracker follows the drag that extends the text selection.
            beginTracking(std::make_unique<TDTextSelectionTracker>(canvas(), event.locationInWindow));
            setNeedsDisplayInRect(m_textEditor->area());
            return;
        }
        // A single press elsewhere ends the editing.
        m_editingGraphic.reset();
        editing->endEditing();
        editing->didChange();
        m_textEditor.reset();
        return;
    }

    TDTool &tool = currentTool();
    // A tool that makes graphics gets no press while new graphics are refused.
    if (tool.createsGraphics() && refuseNewGraphics())
        return;
    tool.mouseDown(event);

    // What followed the tracking loop waits for the tracker to end.
    if (m_tracker)
        m_afterTracking = [this] { finishPress(); };
    else
        finishPress();
}

void TDGraphicView::beginCreating(const TDGraphicPtr &graphic)
{
    m_creatingGraphic = graphic;
    // A creation scope opened for the first graphic is reused for later ones until
    // endCreationScope or a path tracker's completion resets it.
    if (!m_creationScope)
        m_creationScope = std::make_unique<TDUndoManager::CreateGraphicsScope>();
}

void TDGraphicView::endCreationScope()
{
    m_creationScope.reset();
}

void TDGraphicView::finishPress()
{
    // The keyboard's temporary zoom gives the tool back.
    if (!m_keys->pressEnded() && !toolLocked())
        selectTool(Tool::Select);
    updateStatusText();
}

// --- Drawing-target answers ---------------------------------------------------------------------------

bool TDGraphicView::graphicIsSelected(const TDGraphic *graphic) const
{
    return m_selection->state().contains(graphic);
}

bool TDGraphicView::graphicIsFirstSelected(const TDGraphic *graphic) const
{
    return m_selection->state().isFirst(graphic);
}

bool TDGraphicView::graphicIsEditing(const TDGraphic *graphic) const
{
    // Under the Edit tool every selected graphic counts as editing, and the graphic edited in
    // place always does.
    return (graphicIsSelected(graphic) && drawMode() == Tool::Edit) ||
           (graphic && graphic == editingGraphic());
}

float TDGraphicView::zoom() const
{
    const ScalingScrollView *scroll = scrollView();
    // Without a scroll view, a scale of 1 goes through usableZoom.
    return usableZoom(scroll ? scroll->scaleFactor() : 1.0f);
}

void TDGraphicView::outlineView(QAction *sender)
{
    // Flips the outline flag and keeps a menu action's tick in step with it.
    m_outlineView = !m_outlineView;
    if (sender) {
        sender->setCheckable(true);
        sender->setChecked(m_outlineView);
    }
    setNeedsDisplay();
}

void TDGraphicView::setOutlineView(bool on)
{
    // Toggles only when the state differs, so calling it twice with the same value changes
    // nothing.
    if (on != m_outlineView)
        outlineView(nullptr);
}

// --- Geometry of the view ----------------------------------------------------------------------------

AffineTransform TDGraphicView::documentToWidget() const
{
    // Each axis scales by zoom times DPI, and the bounds origin maps to widget (0, 0). For
    // example, zoom 2 and DPI 72 give sx = 144, so document x = origin.x + 1 lands at 144 pixels.
    const float sx = float(zoom() * m_horizontalDPI);
    const float sy = float(zoom() * m_verticalDPI);
    return AffineTransform(sx, 0, 0, sy, -m_boundsOrigin.x * sx, -m_boundsOrigin.y * sy);
}

Point TDGraphicView::documentPointFromWidget(QPointF point) const
{
    const double sx = zoom() * m_horizontalDPI;
    const double sy = zoom() * m_verticalDPI;
    // The inverse of documentToWidget.
    return Point(float(m_boundsOrigin.x + point.x() / sx), float(m_boundsOrigin.y + point.y() / sy));
}

QPointF TDGraphicView::widgetPointFromDocument(Point point) const
{
    const double sx = zoom() * m_horizontalDPI;
    const double sy = zoom() * m_verticalDPI;
    return QPointF((double(point.x) - m_boundsOrigin.x) * sx, (double(point.y) - m_boundsOrigin.y) * sy);
}

QRect TDGraphicView::widgetRectFromDocument(const Rect &rect) const
{
    const QPointF a = widgetPointFromDocument(rect.origin);
    const QPointF b = widgetPointFromDocument(Point(rect.maxX(), rect.maxY()));
    // Rounding outward covers every partly covered pixel. For example, a span of 10.2 to 20.7
    // becomes 10 to 21, and since QRect's right edge is inclusive, that edge is 20.
    const double x0 = std::floor(std::min(a.x(), b.x()));
    const double y0 = std::floor(std::min(a.y(), b.y()));
    const double x1 = std::ceil(std::max(a.x(), b.x()));
    const double y1 = std::ceil(std::max(a.y(), b.y()));
    // Far beyond the widget nothing can be seen: clamping keeps the
    // numbers within what QRect holds.
    const auto clampInt = [](double v) { return int(std::clamp(v, -1.0e9, 1.0e9)); };
    return QRect(QPoint(clampInt(x0), clampInt(y0)), QPoint(clampInt(x1) - 1, clampInt(y1) - 1));
}

Rect TDGraphicView::documentRectFromWidget(const QRectF &rect) const
{
    const Point a = documentPointFromWidget(rect.topLeft());
    const Point b = documentPointFromWidget(rect.bottomRight());
    return Rect(a.x, a.y, b.x - a.x, b.y - a.y);
}

Point TDGraphicView::convertPointFromWindow(Point point) const
{
    const QWidget *top = window();
    // Window coordinates are mapped into this widget first, unless the view is the window itself.
    const QPointF local = top == this ? QPointF(point.x, point.y) : mapFrom(top, QPointF(point.x, point.y));
    return documentPointFromWidget(local);
}

Rect TDGraphicView::boundsRect() const
{
    // The whole widget, in document coordinates.
    return documentRectFromWidget(QRectF(0, 0, width(), height()));
}

Rect TDGraphicView::visibleRect() const
{
    QRectF shown(0, 0, width(), height());
    if (const ScalingScrollView *scroll = scrollView()) {
        const QRect viewport = scroll->viewport()->rect();
        // The widget's position is taken as its offset in the viewport, so the shown part starts
        // at (-x, -y) in widget coordinates.
        shown = shown.intersected(QRectF(-x(), -y(), viewport.width(), viewport.height()));
    }
    return documentRectFromWidget(shown);
}

void TDGraphicView::scrollRectToVisible(const Rect &rect)
{
    ScalingScrollView *scroll = scrollView();
    // An origin that is infinite or NaN is ignored.
    if (!scroll || !std::isfinite(rect.minX()) || !std::isfinite(rect.minY()))
        return;
    const QPointF a = widgetPointFromDocument(rect.origin);
    const QPointF b = widgetPointFromDocument(Point(rect.maxX(), rect.maxY()));
    const QSize view = scroll->viewport()->size();
    const auto axis = [](QScrollBar *bar, double low, double high, int extent) {
        const double shownLow = bar->value();
        const double shownHigh = shownLow + extent;
        double value = shownLow;
        // When the rect starts before the shown range, the view scrolls back to its start. When it
        // ends past the range, the view scrolls forward but never hides its start. For example,
        // with 0 to 500 shown, a rect from 450 to 600 gives 100, and one from 100 to 800 gives
        // 100, not 300.
        if (low < shownLow)
            value = low;
        else if (high > shownHigh)
            value = std::min(low, high - extent);
        bar->setValue(int(std::lround(std::clamp(value, -1.0e9, 1.0e9))));
    };
    axis(scroll->horizontalScrollBar(), std::min(a.x(), b.x()), std::max(a.x(), b.x()), view.width());
    axis(scroll->verticalScrollBar(), std::min(a.y(), b.y()), std::max(a.y(), b.y()), view.height());
}

void TDGraphicView::scrollPoint(Point point)
{
    ScalingScrollView *scroll = scrollView();
    if (!scroll)
        return;
    const QPointF p = widgetPointFromDocument(point);
    // Puts the point at the top-left of the scroll view; the scroll bars keep the value within
    // their range.
    scroll->horizontalScrollBar()->setValue(int(std::lround(std::clamp(p.x(), -1.0e9, 1.0e9))));
    scroll->verticalScrollBar()->setValue(int(std::lround(std::clamp(p.y(), -1.0e9, 1.0e9))));
}

} // namespace scrivane
