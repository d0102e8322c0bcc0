// The Edit menu's clipboard items reach the canvas of their window.

#include "AppTestSupport.h"

#include "canvas/TDGraphicView.h"
#include "platform/Pasteboard.h"

#include <QAction>
#include <QCursor>

using namespace scrivane;
using namespace scrivane::apptest;

TEST_F(AppFixture, TheEditMenuCutsCopiesPastesDuplicatesAndDeletes)
{
    TDDocument *document = controller->newDocument();
    TDDocumentWindow *window = controller->windowForDocument(document);
    ASSERT_NE(window, nullptr);
    const auto graphic = addRectangle(document, Rect(20, 30, 100, 60));
    window->graphicView()->selectionController().selectGraphic(graphic);
    document->undoManager()->eventHandled();

    EXPECT_EQ(window->action(QStringLiteral("pasteInPlace"))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+Alt+V")));
    EXPECT_EQ(window->action(QStringLiteral("duplicate"))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+D")));
    EXPECT_TRUE(
        window->action(QStringLiteral("delete"))->shortcuts().contains(QKeySequence(Qt::Key_Backspace)));

    // A copy pasted in place lands on the exact bounds of the original and becomes the selection.
    window->action(QStringLiteral("copy"))->trigger();
    window->action(QStringLiteral("pasteInPlace"))->trigger();
    ASSERT_EQ(graphicCount(document), 2u);
    const TDGraphicPtr pasted = window->graphicView()->selection().front();
    EXPECT_EQ(pasted->bounds(), graphic->bounds());

    window->action(QStringLiteral("duplicate"))->trigger();
    EXPECT_EQ(graphicCount(document), 3u);
    // A duplicate is placed 20 points to the right of the graphic it copies.
    EXPECT_EQ(window->graphicView()->selection().front()->bounds().minX(), graphic->bounds().minX() + 20);

    window->action(QStringLiteral("delete"))->trigger();
    EXPECT_EQ(graphicCount(document), 2u);
    // Undoing the delete brings the count back to three.
    window->action(QStringLiteral("undo"))->trigger();
    EXPECT_EQ(graphicCount(document), 3u);

    window->graphicView()->clearSelection();
    window->graphicView()->selectionController().selectGraphic(graphic);
    window->action(QStringLiteral("cut"))->trigger();
    EXPECT_EQ(graphicCount(document), 2u);
    // Only the count is checked after paste; the cursor is first moved far outside any window.
    QCursor::setPos(-4000, -4000);
    window->action(QStringLiteral("paste"))->trigger();
    EXPECT_EQ(graphicCount(document), 3u);

    // The pictures promised for the cut graphics are made before the end.
    EXPECT_FALSE(Pasteboard::general().hasDataForType(Pasteboard::PDFType));
    // The PDF data promised for the cut graphics is absent until applicationWillTerminate runs,
    // and by then both the PDF and the TIFF data must have been made.
    delegate->applicationWillTerminate();
    EXPECT_TRUE(Pasteboard::general().hasDataForType(Pasteboard::PDFType));
    EXPECT_TRUE(Pasteboard::general().hasDataForType(Pasteboard::TIFFType));
}
