#pragma once

#include "canvas/TDCommandValidator.h"
#include "canvas/TDGraphicView.h"
#include "platform/Geometry.h"
#include "platform/NotificationCenter.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QLabel;
class QMenu;

namespace scrivane {

class ScalingScrollView;
class TDDocument;
class TDDocumentController;
class TDDocumentToolbar;
class TDNoticeBar;
class TDToolbarCustomizeDialog;
class TDGraphicView;

// The window of one document: the canvas in its scaling scroll view, the
// document toolbar with the tool strip, a status line for the canvas's
// hints, a notice bar above the canvas for what the person should know
// once (what an import left out), and the menus.  The window owns its
// document (the canvas lets go of it first).  Closing it asks the document
// controller, which asks the user about unsaved changes.
class TDDocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    TDDocumentWindow(std::unique_ptr<TDDocument> document, TDDocumentController *controller);
    ~TDDocumentWindow() override;

    TDDocument *document() const { return m_document.get(); }
    TDGraphicView *graphicView() const { return m_graphicView; }
    ScalingScrollView *scrollView() const { return m_scrollView; }
    TDDocumentToolbar *documentToolbar() const { return m_toolbar; }
    QLabel *statusField() const { return m_statusField; }
    TDNoticeBar *noticeBar() const { return m_noticeBar; }

    // The window has been made for its document: the toolbar, the window
    // state saved for this user (or a frame around the page), the guides,
    // and an empty undo stack.
    void windowControllerDidLoadNib();
    // The area of the screen a document window may take: the screen's
    // available area, narrowed to keep clear of the palettes at its edges.
    QRect zoomArea() const;
    // The window fills its zoom area (what maximising it does).
    void zoomWindow();
    // A window that restored no state of its own is placed as new: clear of
    // the palettes, cascaded, sized for the page.  Placed again once the
    // palettes of a launch are shown.
    void placeNewWindow();
    bool isPlacedAsNew() const { return m_placedAsNew; }
    // Writes the window state of this user into the document's preferences
    // (the next save stores it).
    void saveWindowState();
    // The login name the window state is kept under.
    static QString userName();

    // The document was read again: the canvas forgets its selection and
    // shows the drawing anew.
    void documentReloaded();
    // The title, the edited mark and the menus follow the document.
    void documentStateChanged();
    // After each input event: the document's undo group for the event
    // closes and the menus follow.
    void inputEventHandled();

    // The window's menu actions, by name ("new", "open", "close", "save",
    // "saveAs", "revert", "export", "quit", "undo", "redo", "cut", "copy",
    // "paste", "pasteInPlace", "duplicate", "delete", "selectAll",
    // "selectNone", "zoomIn", "zoomOut", "actualSize", "zoomToFit",
    // "outlineView", "isolation", "showMediaBrowser", "showHelp",
    // "gotoWebsite", and the editing commands: "group",
    // "ungroup", "alignLeft" ... "distributeVertically", "flipHorizontally",
    // "boolAdd" ... "boolOutline", "combine", "split", "convertToBezier",
    // "convertToOutline", "convertToBitmap", "reversePath", and the
    // inspector panes "showFill" ... "showGrid", "showText").  Each editing
    // command carries the tag that says what it needs selected.
    QAction *action(const QString &name) const;
    // The menu keys of the front document window work wherever the
    // program has the keyboard (in a palette too); those of the other
    // windows only in their own window.
    void setServesEveryWindow(bool serves);
    // Enables the menu items by what the canvas says of their tags.
    void validateMenus();
    QMenu *recentDocumentsMenu() const { return m_recentMenu; }

    // The window became the active one: the menus' check marks follow its
    // canvas, and the keys of graphics apply unless text is edited in
    // place on the canvas.
    void windowDidBecomeKey();
    // Another window (a panel, another program) took the keyboard: the
    // keys that text fields use go to text.
    void windowDidResignKey();

    // --- Toolbar (TDDocumentWindow+Toolbar.cpp) ---------------------------------------
    // The customize item: a dialog to choose the toolbar's items, whose
    // choice, once confirmed, goes to every document window (and to the
    // settings, for the windows to come).  The dialog closes itself.
    TDToolbarCustomizeDialog *customizeToolbar();
    static void applyToolbarItems(const QStringList &items);
    // The Colors item: the colour panel comes forward.
    static void showColors();
    // The Print item and File → Print…: the print dialog, then the print.
    void printDocument();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildMenus();
    // The Arrange and Path menus (TDDocumentWindow+Commands.cpp).
    void buildCommandMenus();
    // The Window menu: the inspector and its panes (TDDocumentWindow+Panels.cpp).
    void buildPanelMenu();
    // The Text menu, the Edit menu's style and find items and Center
    // Objects (TDDocumentWindow+Text.cpp); then every item whose key
    // changes while text is edited is registered with the delegate.
    void buildTextMenus(QMenu *edit, QMenu *arrange);
    void registerSwappingItems();
    // Find…: asks for the text to find, then finds its next occurrence.
    void findWithPanel();
    // The saved items and the toolbar's requests.
    void setupToolbarItems();
    // The Help menu: the manual and the product's web page.
    void buildHelpMenu();
    QAction *addAction(QMenu *menu, const QString &name, const QString &title, const QKeySequence &key,
                       std::function<void()> slot);
    // The same for a command that reads or passes on its own item (a
    // checkable one: the item shows the state the command sets).
    QAction *addAction(QMenu *menu, const QString &name, const QString &title, const QKeySequence &key,
                       std::function<void(QAction *)> slot);
    QAction *newAction(QMenu *menu, const QString &name, const QString &title, const QKeySequence &key);
    // A menu item that the canvas enables by its tag; its key equivalent
    // runs the command only when the canvas still enables it.
    QAction *addCommand(QMenu *menu, const QString &name, const QString &title, const QKeySequence &key,
                        TDCommandValidator::MenuTag tag, std::function<void()> slot);
    void rebuildRecentMenu();
    void updateUndoActions();
    void restoreWindowState();
    void placeOnScreen(QRect frame);
    // Places the window's own area `frame`, its title bar and frame kept
    // inside `area`.
    void placeInside(QRect frame, const QRect &area);
    QMargins frameMarginsGuess() const;
    void cascade(QRect &frame) const;

    std::unique_ptr<TDDocument> m_document;
    TDDocumentController *m_controller;
    ScalingScrollView *m_scrollView = nullptr;
    TDGraphicView *m_graphicView = nullptr;
    TDDocumentToolbar *m_toolbar = nullptr;
    QLabel *m_statusField = nullptr;
    TDNoticeBar *m_noticeBar = nullptr;
    QMenu *m_recentMenu = nullptr;
    bool m_closed = false;
    bool m_placedAsNew = false;
};

} // namespace scrivane
