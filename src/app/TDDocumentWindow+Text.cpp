// The text commands of the menus and the items whose keys change while text
// is edited on the canvas: the keys of Zoom In and Out, Group and Ungroup,
// Center Objects and Paste in Place go, while text is edited, to Bigger and
// Smaller, Find Next and Previous, Center Text and Paste Style.

#include "app/TDAppDelegate.h"
#include "app/TDDocumentWindow.h"

#include "canvas/TDCanvasCommands.h"
#include "canvas/TDGraphicView.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

namespace scrivane {

// Every lambda here captures the raw canvas pointer taken once, unlike addCommand, whose slots
// check a guarded pointer first.
void TDDocumentWindow::buildTextMenus(QMenu *edit, QMenu *arrange)
{
    TDGraphicView *canvas = m_graphicView;
    using Tag = TDCommandValidator::MenuTag;

    // Edit: the styles after the pastes, the find items at the end.
    QAction *duplicate = action(QStringLiteral("duplicate"));
    // Ctrl+Alt+C belongs to Curve Nodes: Copy Style has no key of its own.
    QAction *copyStyle =
        newAction(edit, QStringLiteral("copyStyle"), QStringLiteral("Cop&y Style"), QKeySequence());
    // The tag lets menu validation enable or disable the item, but the trigger does not check it
    // again, unlike items built through addCommand.
    TDCommandValidator::setValidationTag(copyStyle, Tag::Text);
    connect(copyStyle, &QAction::triggered, this, [canvas] { canvas->commands().text().copyStyle(); });
    QAction *pasteStyle =
        newAction(edit, QStringLiteral("pasteStyle"), QStringLiteral("Paste St&yle"), QKeySequence());
    // Made with newAction, not addCommand, so it checks for a text target itself when triggered.
    connect(pasteStyle, &QAction::triggered, this, [canvas] {
        if (canvas->commands().text().hasTextTarget())
            canvas->commands().text().pasteStyle();
    });
    TDCommandValidator::setValidationTag(pasteStyle, Tag::Text);
    // newAction appended both items to the end of Edit; when Duplicate exists they are moved in
    // front of it, just after the pastes. Without Duplicate they stay at the end.
    if (duplicate) {
        edit->removeAction(copyStyle);
        edit->removeAction(pasteStyle);
        edit->insertAction(duplicate, copyStyle);
        edit->insertAction(duplicate, pasteStyle);
    }
    edit->addSeparator();
    // The Find submenu comes after the separator, at the end of Edit.
    QMenu *find = edit->addMenu(QStringLiteral("&Find"));
    find->setObjectName(QStringLiteral("find"));
    addAction(find, QStringLiteral("findPanel"), QStringLiteral("&Find…"), QKeySequence::Find,
              [this] { findWithPanel(); });
    addAction(find, QStringLiteral("findNext"), QStringLiteral("Find &Next"), QKeySequence(), [canvas] {
        // False means no further match was found; the beep is the only feedback.
        if (!canvas->commands().text().findNext())
            QApplication::beep();
    });
    addAction(find, QStringLiteral("findPrevious"), QStringLiteral("Find &Previous"), QKeySequence(),
              [canvas] {
                  if (!canvas->commands().text().findPrevious())
                      QApplication::beep();
              });

    // With no arrange menu, Center Objects is never created, and registerSwappingItems then skips
    // it because action() finds nothing.
    if (arrange) {
        arrange->addSeparator();
        addCommand(arrange, QStringLiteral("centerObjects"), QStringLiteral("Center &Objects"),
                   QKeySequence(), Tag::Selection,
                   [canvas] { canvas->commands().arrange().centerObjects(); });
    }

    // The Text menu, before the Window menu.
    auto *text = new QMenu(QStringLiteral("Te&xt"), this);
    text->setObjectName(QStringLiteral("text"));
    // Appended here, so it lands before the Window menu only because buildPanelMenu is called
    // after this.
    menuBar()->addMenu(text);
    // Bigger and Smaller get no key here; registerSwappingItems gives them theirs.
    addCommand(text, QStringLiteral("biggerText"), QStringLiteral("&Bigger"), QKeySequence(), Tag::Text,
               [canvas] { canvas->commands().text().biggerText(); });
    addCommand(text, QStringLiteral("smallerText"), QStringLiteral("&Smaller"), QKeySequence(), Tag::Text,
               [canvas] { canvas->commands().text().smallerText(); });
    text->addSeparator();
    addCommand(text, QStringLiteral("centerText"), QStringLiteral("&Center"), QKeySequence(), Tag::Text,
               [canvas] { canvas->commands().text().centerText(); });
}

// Every item found by name is handed to the app delegate with its MenuItem kind. Without a
// delegate the item just gets the keys keyEquivalents returns for false.
void TDDocumentWindow::registerSwappingItems()
{
    using Item = TDAppDelegate::MenuItem;
    const struct {
        Item item;
        const char *name;
    } items[] = {{Item::ZoomIn, "zoomIn"},
                 {Item::ZoomOut, "zoomOut"},
                 {Item::BiggerText, "biggerText"},
                 {Item::SmallerText, "smallerText"},
                 {Item::CenterObjects, "centerObjects"},
                 {Item::CenterText, "centerText"},
                 {Item::Group, "group"},
                 {Item::Ungroup, "ungroup"},
                 {Item::FindNext, "findNext"},
                 {Item::FindPrevious, "findPrevious"},
                 {Item::PasteAlternative, "pasteInPlace"},
                 {Item::PasteStyle, "pasteStyle"}};
    TDAppDelegate *delegate = TDAppDelegate::shared();
    for (const auto &entry : items) {
        // Items that were never built are skipped, such as Center Objects without an arrange menu.
        QAction *item = action(QString::fromLatin1(entry.name));
        if (!item)
            continue;
        if (delegate)
            delegate->registerMenuItem(entry.item, item);
        else
            item->setShortcuts(TDAppDelegate::keyEquivalents(entry.item, false));
    }
}

void TDDocumentWindow::findWithPanel()
{
    bool ok = false;
    // The field starts with the shared find string; cancelling or entering nothing leaves that
    // string unchanged.
    const QString text = QInputDialog::getText(this, QStringLiteral("Find"), QStringLiteral("Find:"),
                                               QLineEdit::Normal, TDTextCommands::findString(), &ok);
    if (!ok || text.isEmpty())
        return;
    // Stored before searching, so Find Next and Find Previous repeat the same text.
    TDTextCommands::setFindString(text);
    if (!m_graphicView->commands().text().findNext())
        QApplication::beep();
}

} // namespace scrivane
