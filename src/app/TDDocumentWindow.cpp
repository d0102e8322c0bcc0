/*
 * Holds one document it owns in a main window: a notice bar above a scaling scroll view that holds
 * the canvas, plus a toolbar, a status label and menus whose actions are named children looked up
 * again by name. The constructor routes the document's status and notice messages and its undo
 * notifications to the window, builds the menus and sets the title. windowControllerDidLoadNib
 * must then run to set up the toolbar, drop malformed saved window states, restore or place the
 * window and empty the undo stack. Each user's window rectangle, visible rectangle and zoom are
 * kept in the document's user preferences. Undo changes, reloads and handled input all end in
 * documentStateChanged.
 */
#include "app/TDDocumentWindow.h"

#include "app/TDAppDelegate.h"
#include "app/TDDocumentController.h"
#include "app/TDFontManager.h"
#include "app/TDNoticeBar.h"
#include "app/TDPrintOperation.h"
#include "app/UnitsTransformer.h"
#include "canvas/ScalingScrollView.h"
#include "canvas/TDCanvasCommands.h"
#include "canvas/TDDocumentToolbar.h"
#include "canvas/TDGraphicView.h"
#include "canvas/TDZoomController.h"
#include "document/TDDocument.h"
#include "model/TDApplicationServices.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>

namespace scrivane {

namespace {
// Keys inside each user's entry of the document's user preferences: both rectangles are stored as
// Rect::toString text, and the zoom as a number.
const QString WindowRectKey = QStringLiteral("window rect");
const QString VisibleRectKey = QStringLiteral("visible rect");
const QString WindowZoomKey = QStringLiteral("window zoom");

// Room for the scroller and the window's frame beside the page.
constexpr int ScrollerAllowance = 17;
// Also serves as the title bar height that frameMarginsGuess assumes before the real frame is
// known.
constexpr int TitleAllowance = 27;
// Palettes that leave a zoomed window less than this are not kept clear of.
constexpr int MinimumZoomWidth = 400;
constexpr int MinimumZoomHeight = 300;

// A value that is not a string yields no rectangle, so restoreWindowState falls back to placing
// the window as new.
std::optional<Rect> rectFrom(const PropertyList &value)
{
    if (!value.isString())
        return std::nullopt;
    return Rect::fromString(value.toString());
}
} // namespace

TDDocumentWindow::TDDocumentWindow(std::unique_ptr<TDDocument> document, TDDocumentController *controller)
    : m_document(std::move(document)), m_controller(controller)
{
    // Closing does not delete the window, so its lifetime stays with whoever holds it rather than
    // with the close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("documentWindow"));

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_noticeBar = new TDNoticeBar(central);
    column->addWidget(m_noticeBar);
    m_scrollView = new ScalingScrollView(central);
    // Stretch 1 gives the scroll view all the height the notice bar does not take.
    column->addWidget(m_scrollView, 1);
    // Created without a parent and handed to the scroll view; the destructor deletes the scroll
    // view and only clears this pointer.
    m_graphicView = new TDGraphicView;
    // Without an app delegate the canvas gets no first-click gate.
    if (TDAppDelegate *delegate = TDAppDelegate::shared())
        m_graphicView->setFirstClickGate(delegate->firstClickGate());
    m_scrollView->setDocumentView(m_graphicView);
    m_graphicView->setDocument(m_document.get());
    setCentralWidget(central);

    m_toolbar = new TDDocumentToolbar(this);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    connect(m_toolbar, &TDDocumentToolbar::showFontsRequested, this,
            [] { TDFontManager::shared().orderFrontFontPanel(); });

    m_statusField = new QLabel(this);
    m_statusField->setObjectName(QStringLiteral("statusField"));
    m_statusField->setTextFormat(Qt::RichText);
    statusBar()->addWidget(m_statusField, 1);
    // The document holds these sinks and may outlive the widgets, so each sink captures a QPointer
    // and does nothing once its widget is gone; the destructor also clears both sinks.
    QPointer<QLabel> field = m_statusField;
    m_document->messages().setStatusSink([field](const QString &richText) {
        if (field)
            field->setText(richText);
    });
    QPointer<TDNoticeBar> bar = m_noticeBar;
    m_document->messages().setNoticeSink([bar](const QString &text) {
        if (bar)
            bar->showNotice(text);
    });
    // What reading the drawing left out, told before the window existed.
    m_noticeBar->showNotice(m_document->messages().takePendingNotice());

    // The title's edited mark and the undo items follow every change of the
    // undo stack.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Observers filter on this sender. The pointer becomes void only after being cast to the
    // UndoManager base, so the address compared is that base's.
    const void *manager = static_cast<const UndoManager *>(m_document->undoManager());
    // One refresh per closed undo group, undo and redo, so the edited mark and undo titles never
    // lag the stack.
    for (const QString &name : {UndoManager::didCloseUndoGroupNotification, UndoManager::didUndoChangeNotification,
                                UndoManager::didRedoChangeNotification})
        center.addObserver(this, name, manager, [this](const Notification &) { documentStateChanged(); });

    // Must come before documentStateChanged, which looks up the revert, parsePDF, undo and redo
    // actions by name and finds nothing until they exist.
    buildMenus();
    if (m_controller)
        connect(m_controller, &TDDocumentController::recentDocumentsChanged, this,
                &TDDocumentWindow::rebuildRecentMenu);
    // A default size only; restoreWindowState or placeNewWindow replaces it once the nib-loading
    // step runs.
    resize(800, 640);
    documentStateChanged();
}

TDDocumentWindow::~TDDocumentWindow()
{
    // Drops every observation made for this window, so no undo notification can reach the lambdas
    // that capture this after destruction.
    NotificationCenter::defaultCenter().removeObserver(this);
    // The canvas and the tool strip refer to the document: they go first.
    m_document->messages().setStatusSink({});
    m_document->messages().setNoticeSink({});
    // The document forgets the canvas before the widgets that point back at it are deleted.
    m_document->setGraphicView(nullptr);
    delete m_toolbar;
    m_toolbar = nullptr;
    delete m_scrollView;
    m_scrollView = nullptr;
    // Only cleared, not deleted here.
    m_graphicView = nullptr;
    m_document.reset();
}

// Saved window state is keyed by this name, so each user of a shared drawing gets a separate
// entry. It tries USER, then LOGNAME, then the home directory's name; with both variables empty
// and home at /home/guest it gives "guest".
QString TDDocumentWindow::userName()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME");
    if (name.isEmpty())
        name = QDir::home().dirName();
    return name;
}

// --- Loading ----------------------------------------------------------------------

void TDDocumentWindow::windowControllerDidLoadNib()
{
    // The toolbar is set up before setupToolbarItems gives it its saved item identifiers.
    m_toolbar->setupToolbar(m_document.get(), m_graphicView);
    setupToolbarItems();
    m_graphicView->awakeFromNib();

    // Window states whose rectangles are not text are dropped.
    PropertyList preferences = m_document->userPreferences();
    // Entries whose two rectangles are not both strings are dropped. The preferences are written
    // back only if something was dropped: with three users and one numeric rectangle, cleaned
    // holds 2 against 3 and is saved.
    if (preferences.isDictionary()) {
        PropertyList cleaned{PropertyList::Dictionary()};
        for (const auto &[user, entry] : preferences.toDictionary())
            if (entry.value(WindowRectKey).isString() && entry.value(VisibleRectKey).isString())
                cleaned.insert(user, entry);
        if (cleaned.size() != preferences.size())
            m_document->setUserPreferences(cleaned);
    }

    // The canvas gets its size before restoreWindowState scrolls it to the saved visible
    // rectangle.
    m_graphicView->calculateSize();
    restoreWindowState();

    if (!m_document->horizontalMarkers().empty())
        m_graphicView->rulers().addMarkers(m_document->horizontalMarkers(), true);
    if (!m_document->verticalMarkers().empty())
        m_graphicView->rulers().addMarkers(m_document->verticalMarkers(), false);

    // Run after the setup steps so none of them can be undone; the following documentStateChanged
    // then disables Undo.
    m_document->undoManager()->removeAllActions();
    // A document whose effects could not all be read back must not be
    // written over under its old name.
    if (m_document->docHasWarnedAboutCI())
        m_document->setFileType(TDDocument::UntitledType);
    documentStateChanged();
}

void TDDocumentWindow::restoreWindowState()
{
    // Only a dictionary entry whose two rectangles both parse is restored; a missing or partial
    // entry places the window as new.
    const PropertyList entry = m_document->userPreferences().value(userName());
    const std::optional<Rect> windowRect = rectFrom(entry.value(WindowRectKey));
    const std::optional<Rect> visibleRect = rectFrom(entry.value(VisibleRectKey));
    if (entry.isDictionary() && windowRect && visibleRect) {
        // Float coordinates are truncated. A window of the controller already at the same corner
        // pushes the frame 20 right and 20 down. Later windows are compared with the moved corner:
        // with others at (100,100) and then (120,120), a saved (100,100) ends at (140,140), but at
        // (120,120) if the list holds them the other way round.
        QRect frame(int(windowRect->origin.x), int(windowRect->origin.y), int(windowRect->size.width),
                    int(windowRect->size.height));
        // Two windows of the same state would lie exactly on each other.
        if (m_controller)
            for (TDDocumentWindow *other : m_controller->windows())
                if (other != this && other->geometry().topLeft() == frame.topLeft())
                    frame.translate(20, 20);
        // Clamped to the screen holding the frame's centre, so a state saved on a screen that is
        // now gone still ends up visible.
        placeOnScreen(frame);
        // A zoom of zero or less leaves the scale as it is.
        const float zoom = entry.value(WindowZoomKey).toFloat();
        if (zoom > 0)
            m_scrollView->setScaleFactor(zoom, true);
        // Scrolled last, after the zoom, so the saved rectangle is found in the canvas at its
        // restored scale.
        m_graphicView->scrollRectToVisible(*visibleRect);
        return;
    }
    placeNewWindow();
    // A new window shows the paper bounds.
    m_graphicView->scrollRectToVisible(m_document->paperBounds());
}

void TDDocumentWindow::placeNewWindow()
{
    // A new window: clear of the palettes, cascaded from the last window,
    // and big enough for the page where the room allows.
    m_placedAsNew = true;
    // The screen's room beside the palettes; frame margins are subtracted from it for the window's
    // own area.
    const QRect area = zoomArea();
    const QMargins margins = frameMarginsGuess();
    QRect frame = geometry();
    // Starts at the area's corner inside the frame margins; cascade may then move it to 20,20
    // beyond the last visible other window.
    frame.moveTopLeft(area.topLeft() + QPoint(margins.left(), margins.top()));
    cascade(frame);
    const QRect room = area.marginsRemoved(margins);
    const Size page = m_document->page().documentSize();
    // The width grows to the page plus the scroller, but only while the room extends past the
    // frame, and never beyond the room. A 612-wide page wants 629; at x 100 with room right 1279
    // that gives min(629, 1180) = 629.
    const int wantedWidth = int(page.width) + ScrollerAllowance;
    if (room.right() > frame.right() && wantedWidth > frame.width())
        frame.setWidth(std::min(wantedWidth, room.right() + 1 - frame.x()));
    // The height counts the scroller, the title and the toolbar: a 792 page with a 40 toolbar
    // wants 876, and at y 60 with room bottom 799 it gets min(876, 740) = 740.
    const int wantedHeight = int(page.height) + ScrollerAllowance + TitleAllowance + m_toolbar->sizeHint().height();
    if (wantedHeight > frame.height())
        frame.setHeight(std::min(wantedHeight, room.bottom() + 1 - frame.y()));
    // placeInside clamps the result and applies both the size and the position.
    placeInside(frame, area);
}

QRect TDDocumentWindow::zoomArea() const
{
    // Without any screen it falls back to a fixed 1280×800 area.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // The palettes stand on the primary screen, whose room beside them the
    // inspector knows.
    const TDInspectorInterface *inspector = TDDocumentController::services().inspector;
    // Palettes are considered only when the window's screen is the primary screen; on other
    // screens the whole available geometry is used.
    if (inspector && screen == QGuiApplication::primaryScreen()) {
        const Rect zoom = inspector->windowZoomRect();
        // The inspector's float rectangle is truncated to whole pixels.
        const QRect clear(int(zoom.minX()), int(zoom.minY()), int(zoom.width()), int(zoom.height()));
        // Palettes that leave too little room are ignored rather than
        // squeezing the window to nothing.
        if (clear.width() >= MinimumZoomWidth && clear.height() >= MinimumZoomHeight)
            area = area.intersected(clear);
    }
    return area;
}

QMargins TDDocumentWindow::frameMarginsGuess() const
{
    // Known once the window manager framed the window (or at once, where
    // the platform draws no frame of its own); until then, room for a
    // title bar.
    const QWindow *handle = windowHandle();
    if (!handle) {
        // Forces a native window so frame margins can be read; const_cast is needed because
        // creating a native window changes the widget inside a const method.
        const_cast<TDDocumentWindow *>(this)->create();
        handle = windowHandle();
    }
    if (handle) {
        const QMargins margins = handle->frameMargins();
        // On the offscreen platform zero margins are real; elsewhere zero margins mean the window
        // is not framed yet, so a title bar's height is assumed.
        if (!margins.isNull() || QGuiApplication::platformName() == QLatin1String("offscreen"))
            return margins;
    }
    return QMargins(0, TitleAllowance, 0, 0);
}

void TDDocumentWindow::zoomWindow()
{
    const QRect area = zoomArea();
    // Fills the zoom area less the frame, which is where a maximised window would go if palettes
    // did not cover it.
    placeInside(area.marginsRemoved(frameMarginsGuess()), area);
}

void TDDocumentWindow::cascade(QRect &frame) const
{
    if (!m_controller)
        return;
    const auto all = m_controller->windows();
    // Walks the controller's list from its end, so the frame follows the last visible other window
    // in that list; with none, the frame is left unchanged.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (*it != this && (*it)->isVisible()) {
            frame.moveTopLeft((*it)->geometry().topLeft() + QPoint(20, 20));
            return;
        }
    }
}

void TDDocumentWindow::placeOnScreen(QRect frame)
{
    // The screen is chosen by the frame's centre, then the primary screen; with no screen at all,
    // the frame itself becomes the area.
    const QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    placeInside(frame, screen ? screen->availableGeometry() : frame);
}

void TDDocumentWindow::placeInside(QRect frame, const QRect &area)
{
    // `frame` is the window's own area; the window manager's frame goes
    // round it, and its title bar must stay inside `area` too, where the
    // person can take hold of it.
    const QMargins margins = frameMarginsGuess();
    const QRect room = area.marginsRemoved(margins);
    // Sizes are capped by the room but never below 200×150, so on a smaller room the window still
    // overflows it.
    frame.setWidth(std::max(200, std::min(frame.width(), room.width())));
    frame.setHeight(std::max(150, std::min(frame.height(), room.height())));
    // Right and bottom are pulled in first, then left and top, so when the frame is larger than
    // the room its top-left corner stays visible. A 300-wide frame at x 1100 with room right 1279
    // moves to x 980.
    if (frame.right() > room.right())
        frame.moveRight(room.right());
    if (frame.bottom() > room.bottom())
        frame.moveBottom(room.bottom());
    if (frame.left() < room.left())
        frame.moveLeft(room.left());
    if (frame.top() < room.top())
        frame.moveTop(room.top());
    // Resized first, because the move below depends only on the corner and the margins.
    resize(frame.size());
    // Placed by its frame's corner: the window manager then puts the title
    // bar where it was asked to, not above the window's own area.
    move(frame.topLeft() - QPoint(margins.left(), margins.top()));
}

void TDDocumentWindow::saveWindowState()
{
    PropertyList entry{PropertyList::Dictionary()};
    // geometry() is the window's own area without the frame; restoring passes it to placeInside,
    // which adds the margins back, so a save and restore keep the same spot.
    const QRect frame = geometry();
    entry.insert(WindowRectKey, Rect(float(frame.x()), float(frame.y()), float(frame.width()), float(frame.height()))
                                    .toString());
    entry.insert(VisibleRectKey, m_graphicView->visibleRect().toString());
    // The scale is stored as a double; restoreWindowState reads it back with toFloat.
    entry.insert(WindowZoomKey, double(m_scrollView->scaleFactor()));
    PropertyList preferences = m_document->userPreferences();
    // Preferences that are not a dictionary are replaced by an empty one, losing whatever they
    // held.
    if (!preferences.isDictionary())
        preferences = PropertyList(PropertyList::Dictionary());
    // Only this user's entry is replaced; other users' entries are kept.
    preferences.insert(userName(), entry);
    m_document->setUserPreferences(preferences);
}

// --- State -------------------------------------------------------------------------------

void TDDocumentWindow::documentReloaded()
{
    m_graphicView->clearSelection();
    // The guides are those of the file read again, or a save would write
    // back the ones it replaced.
    m_graphicView->rulers().replaceGuides(m_document->horizontalMarkers(), m_document->verticalMarkers());
    // The size is worked out again, then the canvas is redrawn and its status text updated for the
    // contents read again.
    m_graphicView->calculateSize();
    m_graphicView->setNeedsDisplay();
    m_graphicView->updateStatusText();
    // The undo history of the replaced contents no longer applies to the document, so it is
    // emptied.
    m_document->undoManager()->removeAllActions();
    // Read again with what it could not read, it still must not be
    // written over under its old name.
    if (m_document->docHasWarnedAboutCI())
        m_document->setFileType(TDDocument::UntitledType);
    documentStateChanged();
}

void TDDocumentWindow::documentStateChanged()
{
    // A saved file shows its complete base name, so /x/plan.v2.td gives "plan.v2"; an unsaved
    // document shows its display name.
    QString title = m_document->displayName();
    if (!m_document->fileName().isEmpty())
        title = QFileInfo(m_document->fileName()).completeBaseName();
    // Qt shows its modified mark at the [*] placeholder while setWindowModified holds true.
    setWindowTitle(title + QStringLiteral("[*] — Scrivane"));
    setWindowFilePath(m_document->fileName());
    setWindowModified(m_document->isDocumentEdited());
    if (QAction *revert = action(QStringLiteral("revert")))
        revert->setEnabled(!m_document->fileName().isEmpty() && m_document->isDocumentEdited());
    if (QAction *parse = action(QStringLiteral("parsePDF")))
        parse->setEnabled(m_graphicView->commands().paths().canParsePDF());
    updateUndoActions();
    // Validation follows the action updates, so its pass sees the new state.
    validateMenus();
}

void TDDocumentWindow::inputEventHandled()
{
    // The undo manager is told that an input event ended before the title and menus are refreshed.
    m_document->undoManager()->eventHandled();
    documentStateChanged();
}

void TDDocumentWindow::updateUndoActions()
{
    TDUndoManager *undo = m_document->undoManager();
    if (QAction *a = action(QStringLiteral("undo"))) {
        a->setEnabled(undo->canUndo());
        const QString name = undo->undoActionName();
        // Shows "Undo" plus the action's name when it has one, so "Move" gives "Undo Move";
        // otherwise the plain title.
        a->setText(name.isEmpty() ? QStringLiteral("&Undo") : QStringLiteral("&Undo %1").arg(name));
    }
    if (QAction *a = action(QStringLiteral("redo"))) {
        a->setEnabled(undo->canRedo());
        const QString name = undo->redoActionName();
        a->setText(name.isEmpty() ? QStringLiteral("&Redo") : QStringLiteral("&Redo %1").arg(name));
    }
}

// --- Menus -------------------------------------------------------------------------------

QAction *TDDocumentWindow::action(const QString &name) const
{
    // Qt searches all descendants, including actions parented to menus. The first match is
    // returned, so names given through newAction need to stay unique within the window.
    return findChild<QAction *>(name);
}

void TDDocumentWindow::setServesEveryWindow(bool serves)
{
    const Qt::ShortcutContext context = serves ? Qt::ApplicationShortcut : Qt::WindowShortcut;
    // Only direct children are changed: actions made by newAction have the window as parent, while
    // items added straight to menus, such as recent files, profiles and units, keep their context.
    for (QAction *item : findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly))
        item->setShortcutContext(context);
}

// Wraps a slot that takes no arguments; the connection belongs to this window and ends with it.
QAction *TDDocumentWindow::addAction(QMenu *menu, const QString &name, const QString &title, const QKeySequence &key,
                                     std::function<void()> slot)
{
    QAction *item = newAction(menu, name, title, key);
    connect(item, &QAction::triggered, this, [slot = std::move(slot)] { slot(); });
    return item;
}

// Passes the triggering action to the slot, so checkable items can read their new checked state.
QAction *TDDocumentWindow::addAction(QMenu *menu, const QString &name, const QString &title, const QKeySequence &key,
                                     std::function<void(QAction *)> slot)
{
    QAction *item = newAction(menu, name, title, key);
    connect(item, &QAction::triggered, this, [item, slot = std::move(slot)] { slot(item); });
    return item;
}

QAction *TDDocumentWindow::newAction(QMenu *menu, const QString &name, const QString &title, const QKeySequence &key)
{
    // Parented to the window so that action() and setServesEveryWindow find it; an empty key sets
    // no shortcut.
    auto *item = new QAction(title, this);
    item->setObjectName(name);
    if (!key.isEmpty())
        item->setShortcut(key);
    menu->addAction(item);
    return item;
}

QAction *TDDocumentWindow::addCommand(QMenu *menu, const QString &name, const QString &title,
                                      const QKeySequence &key, TDCommandValidator::MenuTag tag,
                                      std::function<void()> slot)
{
    // The guarded pointer turns the command into a no-op once the canvas is gone.
    QPointer<TDGraphicView> canvas = m_graphicView;
    // A key equivalent can reach a command whose menu was last validated
    // long ago: it asks the canvas again.
    QAction *item = addAction(menu, name, title, key, [canvas, tag, slot = std::move(slot)] {
        if (canvas && canvas->commands().validator().validateMenuItem(tag))
            slot();
    });
    // Also tagged for the menu-wide validation passes that enable and disable items by tag.
    TDCommandValidator::setValidationTag(item, tag);
    return item;
}

void TDDocumentWindow::buildHelpMenu()
{
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("help"));
    addAction(help, QStringLiteral("showHelp"), QStringLiteral("Scrivane &Help"), QKeySequence::HelpContents,
              [this] { TDAppDelegate::showHelp(this); });
    addAction(help, QStringLiteral("gotoWebsite"), QStringLiteral("Scrivane &Website"), QKeySequence(),
              [] { TDAppDelegate::gotoWebsite(); });
    help->addSeparator();
    QAction *about = addAction(help, QStringLiteral("about"), QStringLiteral("&About Scrivane"),
                               QKeySequence(), [] { TDAppDelegate::showAboutPanel(); });
    // The About role lets Qt move the item into a platform's application menu.
    about->setMenuRole(QAction::AboutRole);
}

void TDDocumentWindow::validateMenus()
{
    // Nothing to validate once the canvas pointer has been cleared.
    if (!m_graphicView)
        return;
    // One pass over the whole bar, so that each tag is answered once.
    m_graphicView->commands().validator().validateMenuItems(menuBar()->actions());
}

void TDDocumentWindow::buildMenus()
{
    // The lambdas capture the controller and the document by raw pointer; every controller call
    // checks for null first.
    TDDocumentController *controller = m_controller;
    TDDocument *document = m_document.get();
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    addAction(file, QStringLiteral("new"), QStringLiteral("&New"), QKeySequence::New, [controller] {
        if (controller)
            controller->newDocument();
    });
    addAction(file, QStringLiteral("open"), QStringLiteral("&Open…"), QKeySequence::Open, [controller] {
        if (controller)
            controller->openDocumentWithDialog();
    });
    m_recentMenu = file->addMenu(QStringLiteral("Open &Recent"));
    m_recentMenu->setObjectName(QStringLiteral("recentDocuments"));
    rebuildRecentMenu();
    file->addSeparator();
    // Goes through close() so closeEvent can let the controller refuse.
    addAction(file, QStringLiteral("close"), QStringLiteral("&Close"), QKeySequence::Close, [this] { close(); });
    addAction(file, QStringLiteral("save"), QStringLiteral("&Save"), QKeySequence::Save, [controller, document] {
        if (controller)
            controller->saveDocument(document);
    });
    addAction(file, QStringLiteral("saveAs"), QStringLiteral("Save &As…"), QKeySequence(QStringLiteral("Ctrl+Shift+S")),
              [controller, document] {
                  if (controller)
                      controller->saveDocumentAs(document);
              });
    addAction(file, QStringLiteral("revert"), QStringLiteral("Re&vert to Saved"), QKeySequence(),
              [controller, document] {
                  if (controller)
                      controller->revertDocument(document);
              });
    file->addSeparator();
    addAction(file, QStringLiteral("export"), QStringLiteral("&Export…"), QKeySequence(QStringLiteral("Ctrl+E")),
              [controller, document] {
                  if (controller)
                      controller->exportDocument(document);
              });
    addAction(file, QStringLiteral("import"), QStringLiteral("&Import…"), QKeySequence(QStringLiteral("Ctrl+Shift+I")),
              [controller, document] {
                  if (controller)
                      controller->importFiles(document);
              });
    addAction(file, QStringLiteral("showMediaBrowser"), QStringLiteral("&Media Browser…"), QKeySequence(),
              [] { TDAppDelegate::showMediaBrowser(); });
    addAction(file, QStringLiteral("parsePDF"), QStringLiteral("Parse PDF"), QKeySequence(), [this] {
        // The state is refreshed afterwards, because parsing can change both the edited state and
        // whether Parse PDF stays available.
        m_graphicView->commands().paths().parsePDF();
        documentStateChanged();
    });
    file->addSeparator();
    addAction(file, QStringLiteral("runPageLayout"), QStringLiteral("Page Set&up…"), QKeySequence(),
              [this, document] { TDPrintOperation::runPageLayout(*document, this); });
    addAction(file, QStringLiteral("print"), QStringLiteral("&Print…"), QKeySequence::Print,
              [this] { printDocument(); });
    file->addSeparator();
    QAction *quit = addAction(file, QStringLiteral("quit"), QStringLiteral("&Quit"), QKeySequence::Quit, [controller] {
        if (controller)
            controller->terminate();
    });
    // The Quit role lets Qt move the item into a platform's application menu.
    quit->setMenuRole(QAction::QuitRole);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    addAction(edit, QStringLiteral("undo"), QStringLiteral("&Undo"), QKeySequence::Undo, [document] {
        // canUndo is checked again when triggered, not only through the item's enabled state.
        if (document->undoManager()->canUndo())
            document->undoManager()->undo();
    });
    addAction(edit, QStringLiteral("redo"), QStringLiteral("&Redo"), QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
              [document] {
                  if (document->undoManager()->canRedo())
                      document->undoManager()->redo();
              });
    edit->addSeparator();
    TDGraphicView *graphics = m_graphicView;
    using Tag = TDCommandValidator::MenuTag;
    // Cut, copy, duplicate, delete and select-none go through addCommand and are validated again
    // at trigger time; paste, paste in place and select-all are not.
    QAction *cut = addCommand(edit, QStringLiteral("cut"), QStringLiteral("Cu&t"), QKeySequence::Cut,
                              Tag::Selection, [graphics] { graphics->commands().clipboard().cut(); });
    QAction *copy = addCommand(edit, QStringLiteral("copy"), QStringLiteral("&Copy"), QKeySequence::Copy,
                               Tag::Selection, [graphics] { graphics->commands().clipboard().copy(); });
    QAction *paste = addAction(edit, QStringLiteral("paste"), QStringLiteral("&Paste"), QKeySequence::Paste,
                               [graphics] { graphics->commands().clipboard().paste(false); });
    addAction(edit, QStringLiteral("pasteInPlace"), QStringLiteral("Paste in Pla&ce"), QKeySequence(),
              [graphics] { graphics->commands().clipboard().paste(true); });
    QAction *duplicate = addCommand(edit, QStringLiteral("duplicate"), QStringLiteral("&Duplicate"),
                                    QKeySequence(QStringLiteral("Ctrl+D")), Tag::Selection,
                                    [graphics] { graphics->commands().clipboard().duplicate(false); });
    QAction *remove =
        addCommand(edit, QStringLiteral("delete"), QStringLiteral("De&lete"), QKeySequence::Delete,
                   Tag::Selection, [graphics] { graphics->commands().clipboard().deleteSelection(); });
    // Replaces the platform's Delete keys with exactly Delete and Backspace.
    remove->setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)});
    edit->addSeparator();
    QAction *selectAll =
        addAction(edit, QStringLiteral("selectAll"), QStringLiteral("Select &All"), QKeySequence::SelectAll,
                  [graphics] { graphics->selectionController().selectAll(); });
    QAction *selectNone = addCommand(edit, QStringLiteral("selectNone"), QStringLiteral("Select &None"),
                                     QKeySequence(QStringLiteral("Ctrl+Shift+A")), Tag::Selection,
                                     [graphics] { graphics->selectionController().selectNone(); });

    // The contextual menus of the canvas share the window's actions.
    auto *selectMenu = new QMenu(this);
    selectMenu->setObjectName(QStringLiteral("selectContextualMenu"));
    // The selection menu also offers Duplicate; the editing menu leaves it out. Both reuse the
    // window's actions, so their enabled states always match the Edit menu.
    for (QAction *item : {cut, copy, paste, duplicate, remove})
        selectMenu->addAction(item);
    selectMenu->addSeparator();
    selectMenu->addAction(selectAll);
    selectMenu->addAction(selectNone);
    auto *editMenu = new QMenu(this);
    editMenu->setObjectName(QStringLiteral("editContextualMenu"));
    for (QAction *item : {cut, copy, paste, remove})
        editMenu->addAction(item);
    editMenu->addSeparator();
    editMenu->addAction(selectAll);
    editMenu->addAction(selectNone);
    // The editing menu is passed first and the selection menu second.
    m_graphicView->setContextualMenus(editMenu, selectMenu);

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    TDGraphicView *canvas = m_graphicView;
    // Zoom In and Zoom Out have no key here; registerSwappingItems supplies their keys.
    addAction(view, QStringLiteral("zoomIn"), QStringLiteral("Zoom &In"), QKeySequence(),
              [canvas] { canvas->zoomController().zoomIn(); });
    addAction(view, QStringLiteral("zoomOut"), QStringLiteral("Zoom &Out"), QKeySequence(),
              [canvas] { canvas->zoomController().zoomOut(); });
    addAction(view, QStringLiteral("actualSize"), QStringLiteral("&Actual Size"), QKeySequence(QStringLiteral("Ctrl+0")),
              [canvas] { canvas->zoomController().actualSize(); });
    addAction(view, QStringLiteral("zoomToFit"), QStringLiteral("Zoom to &Fit"), QKeySequence(),
              [canvas] { canvas->zoomController().zoomToFit(); });
    view->addSeparator();
    QAction *outline = addAction(view, QStringLiteral("outlineView"), QStringLiteral("Ou&tline View"), QKeySequence(),
                                 [canvas](QAction *item) { canvas->outlineView(item); });
    outline->setCheckable(true);
    QAction *isolation = addAction(view, QStringLiteral("isolation"), QStringLiteral("&Isolation Mode"), QKeySequence(),
                                   [canvas](QAction *item) { canvas->toggleIsolationMenu(item); });
    isolation->setCheckable(true);

    QAction *proof = addAction(view, QStringLiteral("cmykPreview"), QStringLiteral("&Soft Proof"), QKeySequence(),
                               [canvas](QAction *item) { canvas->cmykPreview(item); });
    proof->setCheckable(true);
    // The profiles the soft proof can show; the chosen one is checked.
    QMenu *proofProfiles = view->addMenu(QStringLiteral("Proof &Profile"));
    proofProfiles->setObjectName(QStringLiteral("proofProfiles"));
    // Rebuilt each time it opens from the delegate's current list, so newly installed profiles
    // appear. With three profiles and index 1, only the second item is checked; with none, a
    // disabled notice is shown.
    connect(proofProfiles, &QMenu::aboutToShow, proofProfiles, [proofProfiles] {
        proofProfiles->clear();
        TDAppDelegate *delegate = TDAppDelegate::shared();
        if (!delegate)
            return;
        const std::vector<ProfilePtr> &profiles = delegate->proofProfiles();
        for (size_t i = 0; i < profiles.size(); ++i) {
            QAction *item = proofProfiles->addAction(profiles[i]->description());
            item->setCheckable(true);
            item->setChecked(int(i) == delegate->proofProfileIndex());
            // Each item captures its own position, not the action, so the delegate gets an index.
            connect(item, &QAction::triggered, proofProfiles, [i] {
                if (TDAppDelegate *d = TDAppDelegate::shared())
                    d->setProofProfile(int(i));
            });
        }
        if (profiles.empty())
            proofProfiles->addAction(QStringLiteral("No Profiles Installed"))->setEnabled(false);
    });

    view->addSeparator();
    QAction *rulers = addAction(view, QStringLiteral("toggleRuler"), QStringLiteral("Show &Rulers"),
                                QKeySequence(QStringLiteral("Ctrl+R")), [canvas] { canvas->rulers().toggleRuler(); });
    rulers->setCheckable(true);
    // The check mark is set from the canvas each time the View menu opens, rather than kept in
    // step continuously.
    connect(view, &QMenu::aboutToShow, rulers, [canvas, rulers] { rulers->setChecked(canvas->rulersVisible()); });
    QAction *guides = addAction(view, QStringLiteral("toggleGuides"), QStringLiteral("Hide Guides"),
                                QKeySequence(QStringLiteral("Ctrl+;")), [canvas] { canvas->rulers().toggleGuides(); });
    canvas->rulers().setGuidesMenuItem(guides);
    addAction(view, QStringLiteral("clearGuides"), QStringLiteral("C&lear Guides"), QKeySequence(),
              [canvas] { canvas->rulers().clearGuides(); });

    view->addSeparator();
    // The unit of lengths shown in the status line and panels, for every
    // window at once.
    QMenu *units = view->addMenu(QStringLiteral("&Units"));
    units->setObjectName(QStringLiteral("units"));
    // The group is exclusive, so only one unit shows as checked.
    auto *unitGroup = new QActionGroup(units);
    const QString unitNames[] = {QStringLiteral("Inches"), QStringLiteral("Centimeters"), QStringLiteral("Points"),
                                 QStringLiteral("Picas"), QStringLiteral("Millimeters")};
    // The code is the position in unitNames. It is stored as the action's data and sent to the
    // delegate, or written to the measurementUnits default when there is no delegate.
    for (int code = 0; code < 5; ++code) {
        QAction *unit = units->addAction(unitNames[code]);
        unit->setCheckable(true);
        unit->setData(code);
        unitGroup->addAction(unit);
        connect(unit, &QAction::triggered, this, [code] {
            if (TDAppDelegate *delegate = TDAppDelegate::shared())
                delegate->setMeasurementUnits(code);
            else
                UserDefaults::standard().setInteger(QStringLiteral("measurementUnits"), code);
        });
    }
    connect(units, &QMenu::aboutToShow, units, [units] {
        const int current = UnitsTransformer::currentUnits();
        for (QAction *unit : units->actions())
            unit->setChecked(unit->data().toInt() == (current >= 0 && current < 5 ? current : 0));
    });
    QAction *center = addAction(view, QStringLiteral("autoCenter"), QStringLiteral("&Center Drawing"), QKeySequence(),
                                [controller](QAction *item) {
        // The default is written before recentring, so the recentring reads the new value.
        UserDefaults::standard().setBool(QStringLiteral("auto center"), item->isChecked());
        if (TDAppDelegate *delegate = TDAppDelegate::shared())
            delegate->changeCentering();
        else if (controller)
            controller->recenterCanvases();
    });
    center->setCheckable(true);
    // Starts from the saved default, since the triggered handler only writes it.
    center->setChecked(UserDefaults::standard().boolean(QStringLiteral("auto center")));

    buildCommandMenus();
    // buildTextMenus looks for a menu named "arrange" and gets null without one, so whatever
    // creates that menu has to run before this call.
    buildTextMenus(edit, findChild<QMenu *>(QStringLiteral("arrange")));
    buildPanelMenu();
    // Window and then Help are added last, so they end the bar.
    buildHelpMenu();

    // Items follow the selection and the tool; a menu is validated again
    // as it opens.
    for (QAction *top : menuBar()->actions())
        if (QMenu *menu = top->menu())
            connect(menu, &QMenu::aboutToShow, this, [this, menu] {
                // A menu that opens after the canvas pointer has been cleared is left as it is.
                if (m_graphicView)
                    m_graphicView->commands().validator().validateMenuItems(menu->actions());
            });
    // Besides validation as each menu opens, the canvas can ask for a pass over the whole bar.
    connect(m_graphicView, &TDGraphicView::validationNeeded, this, &TDDocumentWindow::validateMenus);
    validateMenus();

    // Runs after every menu is built, because it finds its items by name and skips the ones
    // missing.
    registerSwappingItems();
    if (TDAppDelegate *delegate = TDAppDelegate::shared()) {
        // The delegate gets the three checkable canvas modes so it can set their checks when a
        // window becomes active.
        delegate->registerCheckItem(TDAppDelegate::CheckItem::CmykPreview, proof);
        delegate->registerCheckItem(TDAppDelegate::CheckItem::OutlineView, outline);
        delegate->registerCheckItem(TDAppDelegate::CheckItem::Isolation, isolation);
    }
}

void TDDocumentWindow::rebuildRecentMenu()
{
    if (!m_recentMenu)
        return;
    // clear() deletes the old items the menu owns before the list is rebuilt.
    m_recentMenu->clear();
    const QStringList recent = m_controller ? m_controller->recentDocuments() : QStringList();
    TDDocumentController *controller = m_controller;
    for (const QString &path : recent) {
        // Shows only the file name; the full path goes in the tooltip and data and is captured for
        // opening.
        QAction *item = m_recentMenu->addAction(QFileInfo(path).fileName());
        item->setToolTip(path);
        item->setData(path);
        connect(item, &QAction::triggered, this, [controller, path] {
            if (controller)
                controller->openDocument(path);
        });
    }
    m_recentMenu->addSeparator();
    QAction *clear = m_recentMenu->addAction(QStringLiteral("Clear Menu"));
    // Clear Menu stays present but is disabled while the list is empty.
    clear->setEnabled(!recent.isEmpty());
    connect(clear, &QAction::triggered, this, [controller] {
        if (controller)
            controller->clearRecentDocuments();
    });
}

// --- Events ------------------------------------------------------------------------------

void TDDocumentWindow::closeEvent(QCloseEvent *event)
{
    // Once accepted, a later close is accepted again without asking the controller.
    if (m_closed) {
        event->accept();
        return;
    }
    // The controller can refuse, for example while a save is pending, and the window then stays
    // open.
    if (m_controller && !m_controller->canCloseDocument(m_document.get())) {
        event->ignore();
        return;
    }
    m_closed = true;
    event->accept();
    // The controller hears of the close only after the event is accepted and m_closed is set.
    if (m_controller)
        m_controller->windowDidClose(this);
}

void TDDocumentWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
        // Maximised, the window would slip under the palettes at the
        // screen's edges: it takes the room beside them instead.
        const QScreen *screen = this->screen();
        // Applies only when palettes shrink the available area; otherwise a maximised window is
        // left as it is.
        if (screen && zoomArea() != screen->availableGeometry()) {
            QPointer<TDDocumentWindow> self = this;
            // Deferred to the next event loop pass so the state change completes first. The
            // QPointer and the second maximised check cover a window that was deleted or restored
            // in between.
            QTimer::singleShot(0, this, [self] {
                if (!self || !(self->windowState() & Qt::WindowMaximized))
                    return;
                self->setWindowState(self->windowState() & ~Qt::WindowMaximized);
                self->zoomWindow();
            });
        }
    }
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            // The controller hears of the activation before the delegate's menu states are
            // updated.
            if (m_controller)
                m_controller->windowDidBecomeActive(this);
            windowDidBecomeKey();
        } else {
            windowDidResignKey();
        }
    }
    // The base class always gets the event, whichever branch ran.
    QMainWindow::changeEvent(event);
}

void TDDocumentWindow::windowDidBecomeKey()
{
    TDAppDelegate *delegate = TDAppDelegate::shared();
    if (!delegate)
        return;
    // The delegate's check items take this canvas's soft proof, outline and isolation states.
    delegate->setMenuStates(m_graphicView->cmykPreview(), m_graphicView->outlineView(),
                            m_graphicView->isolationState());
    // Text edited in place keeps the keys that text fields use.
    if (!m_graphicView->textEditor())
        delegate->setEditingText(false);
}

void TDDocumentWindow::windowDidResignKey()
{
    // Losing activation always switches the delegate to its text-editing keys; windowDidBecomeKey
    // switches back only when no in-place text editor is open.
    if (TDAppDelegate *delegate = TDAppDelegate::shared())
        delegate->setEditingText(true);
}

} // namespace scrivane
