// The Arrange and Path menus reach the canvas of their window, and no two
// items of a window answer the same keys.

#include "AppTestSupport.h"

#include "canvas/TDDocumentToolbar.h"
#include "canvas/TDGraphicView.h"
#include "model/TDGroup.h"

#include <QAction>

#include <map>

using namespace scrivane;
using namespace scrivane::apptest;

// Two overlapping rectangles are selected, and eventHandled closes that input event, so each
// command triggered afterwards is recorded as a step of its own.
TEST_F(AppFixture, TheCommandMenusWorkOnTheSelection)
{
    TDDocument *document = controller->newDocument();
    TDDocumentWindow *window = controller->windowForDocument(document);
    ASSERT_NE(window, nullptr);
    const auto a = addRectangle(document, Rect(20, 30, 100, 60));
    const auto b = addRectangle(document, Rect(60, 50, 100, 60));
    TDGraphicView *canvas = window->graphicView();
    canvas->selectionController().selectGraphic(a);
    canvas->selectionController().selectGraphic(b);
    document->undoManager()->eventHandled();

    QAction *group = window->action(QStringLiteral("group"));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));
    // The group item's data holds how many graphics it needs to be enabled, which is 2.
    EXPECT_EQ(group->data().toInt(), 2) << "grouping needs two graphics";
    group->trigger();
    // Grouping the two rectangles leaves a single top-level graphic, the new group, and that group
    // is the selection.
    ASSERT_EQ(graphicCount(document), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<TDGroup>(canvas->selection().front()));
    // Ungrouping brings back both rectangles still selected, which is what lets boolAdd unite
    // them; the undo name "Add" shows that the union was the last step recorded.
    window->action(QStringLiteral("ungroup"))->trigger();
    EXPECT_EQ(graphicCount(document), 2u);
    window->action(QStringLiteral("boolAdd"))->trigger();
    EXPECT_EQ(graphicCount(document), 1u);
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Add"));

    // Every one of these commands must exist in the window and must answer a key.
    const char *names[] = {"alignLeft", "alignRight", "alignTop", "alignBottom", "alignHorizontalCenters",
                           "alignVerticalCenters", "distributeHorizontally", "distributeVertically",
                           "flipHorizontally", "flipVertically", "boolSubtract", "boolIntersect", "boolXOR",
                           "boolCut", "boolDivide", "boolOutline", "combine", "split", "convertToBezier",
                           "convertToOutline", "convertToBitmap", "reversePath", "curveNodes", "lineNodes",
                           "splitNodes", "cutNodes", "connectNodes"};
    for (const char *name : names) {
        QAction *item = window->action(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        EXPECT_FALSE(item->shortcut().isEmpty()) << name;
    }

    // Maps the text of each key sequence to the first action that claimed it; emplace reports a
    // repeat with fresh set to false, and the failure message names both owners. Every QAction
    // child of the window is checked, through each of its shortcuts, not only its first one.
    std::map<QString, QString> owners;
    for (QAction *item : window->findChildren<QAction *>()) {
        for (const QKeySequence &key : item->shortcuts()) {
            const auto [at, fresh] = owners.emplace(key.toString(), item->objectName());
            EXPECT_TRUE(fresh) << key.toString().toStdString() << " answers " << at->second.toStdString()
                               << " and " << item->objectName().toStdString();
        }
    }
}

TEST_F(AppFixture, TheToolbarCommandItemsRunTheirCommands)
{
    TDDocument *document = controller->newDocument();
    TDDocumentWindow *window = controller->windowForDocument(document);
    ASSERT_NE(window, nullptr);
    const auto a = addRectangle(document, Rect(20, 30, 100, 60));
    const auto b = addRectangle(document, Rect(60, 50, 100, 60));
    TDGraphicView *canvas = window->graphicView();
    TDDocumentToolbar *toolbar = window->documentToolbar();
    // The toolbar items exist only once they are added by identifier, so both are added before
    // they are looked up.
    for (const char *id : {"union", "separate"})
        toolbar->addAction(toolbar->itemForItemIdentifier(QString::fromLatin1(id)));
    QAction *unite = toolbar->itemWithIdentifier(QStringLiteral("union"));
    QAction *separate = toolbar->itemWithIdentifier(QStringLiteral("separate"));
    ASSERT_TRUE(unite && separate);

    canvas->selectionController().selectGraphic(a);
    // With only one graphic selected, union stays disabled while separate is already enabled.
    EXPECT_FALSE(unite->isEnabled()) << "a union needs two graphics";
    EXPECT_TRUE(separate->isEnabled());
    canvas->selectionController().selectGraphic(b);
    // The second selection is closed as an input event before the enabled state is checked again.
    document->undoManager()->eventHandled();
    ASSERT_TRUE(unite->isEnabled());
    unite->trigger();
    EXPECT_EQ(graphicCount(document), 1u);
    // A union made from the toolbar records the same undo name as the menu's boolAdd.
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Add"));
}
