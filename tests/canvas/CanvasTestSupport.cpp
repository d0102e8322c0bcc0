/*
 * Builds a document window for the canvas tests and sends it simulated input. SetUp hands the
 * document its services (the test inspector alone) before the view gets the document. It then fits
 * the graphic view into the scaling scroll view below the toolbar. The window is shown, and the
 * view is sized only once the window is exposed. The pointer helpers send mouse and tablet events
 * to the view at once, with no queue. Among them, drag, click and doubleClick also run pending
 * events after the release, so repaints and deferred updates have happened when they return.
 */
#include "CanvasTestSupport.h"

#include "model/TDFillStyle.h"
#include "model/TDStrokeStyle.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

namespace scrivane::canvastest {

std::shared_ptr<TDRectangle> filledRectangle(const Rect &rect, const Color &color)
{
    // The path is recalculated last, after the transformation and styles are set, so it follows
    // the bounds just given.
    auto graphic = std::make_shared<TDRectangle>();
    graphic->setTransformation(TDGraphic::transformForBounds(rect));
    graphic->fillStyle()->setStyle(TDFillColor);
    graphic->fillStyle()->setColor(color);
    graphic->strokeStyle()->setStyle(TDStrokeNone);
    graphic->recalculatePath();
    return graphic;
}

void CanvasTest::SetUp()
{
    // Registered defaults give these values only where a stored setting does not override them;
    // "select new graphics" is why tests find a pasted or dropped graphic selected.
    UserDefaults::standard().registerDefaults({{QStringLiteral("auto center"), true},
                                               {QStringLiteral("autolockTools"), false},
                                               {QStringLiteral("select new graphics"), true}});
    // The services must hold the inspector before the document is handed them, or the document
    // would see no inspector.
    panels.inspector = &inspector;
    document = std::make_unique<TDDocument>();
    document->setServices(&panels);
    window = std::make_unique<QWidget>();
    // 900 by 700 leaves room for the document points the tests use, such as (420, 320), to lie
    // inside the visible area.
    window->resize(900, 700);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    toolbar = new TDDocumentToolbar(window.get());
    scroll = new ScalingScrollView(window.get());
    layout->addWidget(toolbar);
    layout->addWidget(scroll);
    view = new TDGraphicView;
    // The view goes into the scroll view before it gets the document, so sizing done when the
    // document is set sees its viewport.
    scroll->setDocumentView(view);
    view->setDocument(document.get());
    toolbar->setupToolbar(document.get(), view);
    window->show();
    // A fatal failure here ends SetUp, and the test body is then not run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Sizing after exposure uses the viewport's real size rather than the size before the window
    // was shown.
    view->calculateSize();
    QApplication::processEvents();
}

void CanvasTest::TearDown()
{
    // The window, and with it the view, goes first, while the document the view points to still
    // exists.
    window.reset();
    document.reset();
}

void CanvasTest::addQuietly(const TDGraphicPtr &graphic)
{
    graphic->setDocument(document.get());
    layer().addGraphic(graphic);
    // Without this the addition would be an undo step, and checks of canUndo or of the undo name
    // would see it.
    document->undoManager()->removeAllActions();
}

QPointF CanvasTest::at(Point point) const
{
    return view->widgetPointFromDocument(point);
}

QColor CanvasTest::pixelAt(Point point) const
{
    const QPointF p = at(point);
    // Renders only the one pixel containing the point, flooring each coordinate; a null image
    // gives an invalid colour.
    const QImage image = view->renderImage(QRect(int(std::floor(p.x())), int(std::floor(p.y())), 1, 1));
    return image.isNull() ? QColor() : image.pixelColor(0, 0);
}

namespace {

void send(QWidget *widget, QEvent::Type type, QPointF where, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers)
{
    const QPointF global = widget->mapToGlobal(where);
    // The global position is derived from the widget, so code reading it sees a point consistent
    // with the local one.
    QMouseEvent event(type, where, global, button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

} // namespace

void CanvasTest::press(QPointF where, Qt::KeyboardModifiers modifiers)
{
    send(view, QEvent::MouseButtonPress, where, Qt::LeftButton, Qt::LeftButton, modifiers);
}

void CanvasTest::move(QPointF where, Qt::KeyboardModifiers modifiers)
{
    // A move with the left button held is a drag; hover sends the same event with no buttons.
    send(view, QEvent::MouseMove, where, Qt::NoButton, Qt::LeftButton, modifiers);
}

void CanvasTest::release(QPointF where, Qt::KeyboardModifiers modifiers)
{
    send(view, QEvent::MouseButtonRelease, where, Qt::LeftButton, Qt::NoButton, modifiers);
}

void CanvasTest::hover(QPointF where, Qt::KeyboardModifiers modifiers)
{
    send(view, QEvent::MouseMove, where, Qt::NoButton, Qt::NoButton, modifiers);
}

void CanvasTest::doubleClick(QPointF where, Qt::KeyboardModifiers modifiers)
{
    // Only the second press of a double click is sent, so a test sends a click first when it needs
    // both.
    send(view, QEvent::MouseButtonDblClick, where, Qt::LeftButton, Qt::LeftButton, modifiers);
    release(where, modifiers);
    QApplication::processEvents();
}

void CanvasTest::pen(QEvent::Type type, QPointF where, double pressure)
{
    const QPointF global = view->mapToGlobal(where);
    // A move changes no button, and a release leaves none held, as Qt reports them for mouse
    // events.
    const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent event(type, QPointingDevice::primaryPointingDevice(), where, global, pressure, 0, 0, 0, 0, 0,
                       Qt::NoModifier, button, buttons);
    QApplication::sendEvent(view, &event);
}

void CanvasTest::drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers, int steps)
{
    press(from, modifiers);
    for (int i = 1; i <= steps; ++i)
        move(from + (to - from) * (double(i) / steps), modifiers);
    release(to, modifiers);
    QApplication::processEvents();
}

void CanvasTest::click(QPointF where, Qt::KeyboardModifiers modifiers)
{
    press(where, modifiers);
    release(where, modifiers);
    QApplication::processEvents();
}

void CanvasTest::key(Qt::Key k, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(view, k, modifiers);
}

void CanvasTest::chooseTool(Tool tool)
{
    TDToolStrip *strip = toolbar->toolStrip();
    // Clicks 10 pixels into the cell numbered by the tool's tag, at cellSize pixels per cell and
    // 10 pixels from the top.
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(tagOfTool(tool) * TDToolStrip::cellSize + 10, 10));
}

} // namespace scrivane::canvastest
