// The document window as a person uses it: its status line, its keys,
// what a click on the canvas does to the document's changes, what becoming
// the active window tells the application, and the alert for a document
// with objects this program cannot read.

#include "AppTestSupport.h"

#include "app/TDInspectorController.h"
#include "app/TDLayerController.h"
#include "app/TDLayerModel.h"
#include "app/TDLayerOutline.h"
#include "app/TDNoticeBar.h"

#include "canvas/ScalingScrollView.h"
#include "canvas/TDDocumentToolbar.h"
#include "canvas/TDGraphicView.h"
#include "canvas/TDRulerView.h"
#include "canvas/TDToolStrip.h"
#include "model/TDBezierGraphic.h"
#include "model/TDFillStyle.h"
#include "model/TDFilter.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "model/TDOval.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "platform/DragService.h"
#include "platform/KeyedArchiver.h"
#include "platform/Pasteboard.h"
#include "platform/PropertyList.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace scrivane;
using namespace scrivane::apptest;

namespace {

using Answer = TDPrompter::SaveChangesAnswer;

// Helpers that drive a window the way a person's input does. Each mouse event goes straight to the
// canvas and is then closed with controller->inputEventHandled(), so the tests can check what one
// gesture did to the selection, the undo steps and the document's changed mark.
class WindowTest : public AppFixture {
protected:
    // Filled, so that a click inside hits it (one more step).
    std::shared_ptr<TDGraphic> filled(std::shared_ptr<TDGraphic> graphic)
    {
        // The graphic gets a colour fill so that a click inside its area hits it; the tests below
        // click at points inside these rectangles.
        graphic->fillStyle()->setStyle(TDFillColor);
        // Closes the step the fill change belongs to, so it does not run into the next action a
        // test takes.
        controller->inputEventHandled();
        return graphic;
    }

    TDDocumentWindow *openWindow(TDDocument *document)
    {
        // EXPECT rather than ASSERT, because googletest's fatal assertions can only be used in
        // functions that return void, and this one returns the window.
        TDDocumentWindow *window = controller->windowForDocument(document);
        EXPECT_NE(window, nullptr);
        // The window is made active and the test waits for it, so key clicks and shortcuts reach
        // this window. qWaitForWindowActive gives false if the window is not active before its
        // timeout.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    }

    // A mouse event on the canvas at a document point, then the end of the
    // input event as the application marks it.
    void mouse(TDDocumentWindow *window, QEvent::Type type, Point at, Qt::MouseButtons buttons)
    {
        TDGraphicView *view = window->graphicView();
        // The point is given in document units and turned into the canvas widget's coordinates
        // here, so the tests hold whatever the zoom or scroll position is.
        const QPointF local = view->widgetPointFromDocument(at);
        // The event's own button is always the left one; `buttons` is the state during the event:
        // left held for a press or a move, none for a release.
        QMouseEvent event(type, local, view->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        // sendEvent delivers at once, not through the event queue, so the canvas has handled the
        // event when this returns.
        QApplication::sendEvent(view, &event);
        // Marks the end of the input event, as the application does after each one it handles.
        controller->inputEventHandled();
    }
    void click(TDDocumentWindow *window, Point at)
    {
        // A press and a release at the same point with no move between them.
        mouse(window, QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(window, QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    // The event loop runs until it waits for more: what the program does
    // after each batch of events it handled.
    static void handled()
    {
        // A zero-interval single shot fires once the loop has gone through the events already
        // waiting, so exec() returns after one pass: posted events and work left until after the
        // event are done by then.
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }
    void drag(TDDocumentWindow *window, Point from, Point to)
    {
        // The press starts the gesture at `from`, with the left button held.
        mouse(window, QEvent::MouseButtonPress, from, Qt::LeftButton);
        // Four moves at a quarter, half, three quarters and all of the way. From (80, 80) to (200,
        // 200) they land at (110, 110), (140, 140), (170, 170) and (200, 200). float(i) keeps the
        // division from being integer division.
        for (int i = 1; i <= 4; ++i)
            mouse(window, QEvent::MouseMove,
                  Point(from.x + (to.x - from.x) * float(i) / 4, from.y + (to.y - from.y) * float(i) / 4),
                  Qt::LeftButton);
        // The release comes at `to`, the same point as the last move.
        mouse(window, QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
};

} // namespace

TEST_F(WindowTest, StatusLineKeepsNoStaleTextAfterADragOrARevert)
{
    // The document is saved first, so it has a package on disk for the revert at the end to read
    // back.
    TDDocument *document = controller->newDocument();
    // The prompter's next save dialog answers with this path.
    prompter->savePathAnswers.push_back(pathIn(QStringLiteral("Status.scrivane")));
    ASSERT_TRUE(controller->saveDocument(document));
    // The window is made active, so the status line it shows is the one the canvas updates.
    TDDocumentWindow *window = openWindow(document);
    // The window's status line, read after each step below.
    QLabel *status = window->statusField();

    // While a rectangle is dragged out the line says so; once it is made,
    // that text is gone.
    window->documentToolbar()->toolStrip()->select(Tool::Rectangle);
    // With the rectangle tool, a press and a move with no release leave the rectangle half made,
    // which is when the line says "Creating".
    mouse(window, QEvent::MouseButtonPress, Point(100, 100), Qt::LeftButton);
    mouse(window, QEvent::MouseMove, Point(150, 140), Qt::LeftButton);
    EXPECT_TRUE(status->text().contains(QStringLiteral("Creating"))) << status->text().toStdString();
    // The release finishes the rectangle, and the text of the drag is expected to be gone after
    // it.
    mouse(window, QEvent::MouseButtonRelease, Point(150, 140), Qt::NoButton);
    ASSERT_EQ(graphicCount(document), 1u);
    EXPECT_FALSE(status->text().contains(QStringLiteral("Creating"))) << status->text().toStdString();

    // A revert shows the drawing read again: nothing of before stays.
    document->setStatusText(QStringLiteral("Creating: 1 x 1"));
    // The revert's confirmation dialog is answered yes.
    prompter->revertAnswers.push_back(true);
    // The revert reads the saved package again, as the test's first step left it.
    ASSERT_TRUE(controller->revertDocument(document));
    EXPECT_FALSE(status->text().contains(QStringLiteral("Creating"))) << status->text().toStdString();
}

TEST_F(WindowTest, CtrlEqualsZoomsInLikeCtrlPlus)
{
    TDDocument *document = controller->newDocument();
    TDDocumentWindow *window = openWindow(document);
    ScalingScrollView *scroll = window->scrollView();
    // The canvas takes the focus, so the key clicks are delivered to it.
    window->graphicView()->setFocus();

    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        float factor;
    };
    const Case cases[] = {
        {"Ctrl+= (no Shift)", Qt::Key_Equal, Qt::ControlModifier, 2.0f},
        {"Ctrl++ (keypad)", Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 2.0f},
        {"Ctrl+-", Qt::Key_Minus, Qt::ControlModifier, 0.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The scale goes back to 1 before each case, so each factor is read from the same start: 1
        // doubles to 2 for zoom in and halves to 0.5 for zoom out.
        scroll->setScaleFactor(1.0f, true);
        // keyClick sends a press and a release of the key with the modifiers.
        QTest::keyClick(window->graphicView(), c.key, c.modifiers);
        EXPECT_FLOAT_EQ(scroll->scaleFactor(), c.factor);
    }

    // While text is edited, the same keys make text bigger instead.
    delegate->setEditingText(true);
    // While text is being edited, zoom in gives up its shortcuts, so its keys reach the text.
    EXPECT_TRUE(window->action(QStringLiteral("zoomIn"))->shortcuts().isEmpty());
    delegate->setEditingText(false);
    // Two shortcuts come back, one for each zoom-in key in the table above.
    EXPECT_EQ(window->action(QStringLiteral("zoomIn"))->shortcuts().size(), 2);
}

TEST_F(WindowTest, APlainClickDoesNotMarkTheDocumentChanged)
{
    TDDocument *document = controller->newDocument();
    // The rectangle covers x 100 to 180 and y 100 to 160. The clicks below at (140, 130) fall
    // inside it, and (400, 400) falls outside it.
    filled(addRectangle(document, Rect(100, 100, 80, 60)));
    prompter->savePathAnswers.push_back(pathIn(QStringLiteral("Clicked.scrivane")));
    // After a save the document counts as unchanged; every step below must leave it that way.
    ASSERT_TRUE(controller->saveDocument(document));
    TDDocumentWindow *window = openWindow(document);
    TDGraphicView *view = window->graphicView();
    // The starting state the loop compares against.
    ASSERT_FALSE(document->isDocumentEdited());

    // Selecting, deselecting, and undoing and redoing those steps: the
    // drawing is as it was saved.
    struct Step {
        const char *name;
        std::function<void()> run;
        size_t selected;
    };
    // The count after each step. Undo of the click on empty paper brings back the rectangle's
    // selection (1), and redo takes it away again (0). The band from (80, 80) to (200, 200)
    // encloses the whole rectangle (1).
    const Step steps[] = {
        {"click on the rectangle", [&] { click(window, Point(140, 130)); }, 1},
        {"click on empty paper", [&] { click(window, Point(400, 400)); }, 0},
        {"undo", [&] { window->action(QStringLiteral("undo"))->trigger(); }, 1},
        {"redo", [&] { window->action(QStringLiteral("redo"))->trigger(); }, 0},
        {"band over the rectangle", [&] { drag(window, Point(80, 80), Point(200, 200)); }, 1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        EXPECT_EQ(view->selection().size(), step.selected);
        // Neither the document nor the window's modified mark may change for a step that only
        // selects.
        EXPECT_FALSE(document->isDocumentEdited());
        EXPECT_FALSE(window->isWindowModified());
    }
    // The last step on the undo stack is the band's selection, named as a selection change.
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Selection Change"));

    // Closing asks nothing.
    EXPECT_TRUE(controller->closeDocument(document));
    // A document with no edits closes without the save-changes question.
    EXPECT_TRUE(prompter->saveChangesAsked.isEmpty());
}

TEST_F(WindowTest, AnEditAmongSelectionChangesStillCounts)
{
    TDDocument *document = controller->newDocument();
    const auto graphic = filled(addRectangle(document, Rect(100, 100, 80, 60)));
    prompter->savePathAnswers.push_back(pathIn(QStringLiteral("Moved.scrivane")));
    ASSERT_TRUE(controller->saveDocument(document));
    TDDocumentWindow *window = openWindow(document);

    // Selecting and moving in one drag is a change; undoing it is back to
    // the saved drawing; the selection step before it changes nothing.
    click(window, Point(140, 130));
    // A drag starting inside the selected rectangle moves it 60 units right, so its left edge goes
    // from 100 to 160.
    drag(window, Point(140, 130), Point(200, 130));
    EXPECT_TRUE(document->isDocumentEdited());
    // The first undo takes back the move, which puts the drawing back as saved.
    window->action(QStringLiteral("undo"))->trigger();
    EXPECT_FALSE(document->isDocumentEdited());
    // The second undo takes back the selection click, which was never a change.
    window->action(QStringLiteral("undo"))->trigger();
    EXPECT_FALSE(document->isDocumentEdited());
    // Both redos replay the selection and then the move, so the document is changed again and the
    // rectangle is no longer at 100.
    window->action(QStringLiteral("redo"))->trigger();
    window->action(QStringLiteral("redo"))->trigger();
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_NE(graphic->bounds().minX(), 100.0f);
}

// The keys as a person types them reach the window's shortcuts, which no
// canvas event handles: the step ends when the program has handled them,
// whether each key came on its own or both in one batch.
TEST_F(WindowTest, SelectAllThenDeleteByKeysIsAnEditThatClosingAsksAbout)
{
    // The same steps run twice: once handling each key before the next, and once with both keys in
    // one batch.
    for (const bool together : {false, true}) {
        SCOPED_TRACE(together ? "both keys handled in one batch" : "each key handled on its own");
        // Empties the list of questions asked in the previous round, so the count below covers
        // this round only.
        prompter->saveChangesAsked.clear();
        TDDocument *document = controller->newDocument();
        filled(addRectangle(document, Rect(100, 100, 80, 60)));
        // The second rectangle covers x 300 to 380, so the click at (450, 400) below misses both
        // rectangles.
        filled(addRectangle(document, Rect(300, 100, 80, 60)));
        prompter->savePathAnswers.push_back(
            pathIn(together ? QStringLiteral("Together.scrivane") : QStringLiteral("Apart.scrivane")));
        ASSERT_TRUE(controller->saveDocument(document));
        TDDocumentWindow *window = openWindow(document);
        TDGraphicView *view = window->graphicView();
        click(window, Point(450, 400));

        // Ctrl+A goes to the canvas, where the window's Select All shortcut takes it.
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        if (!together) {
            // In this round the event loop runs before Delete, so Select All is handled as a step
            // of its own, a selection and not an edit.
            handled();
            EXPECT_EQ(view->selection().size(), 2u);
            EXPECT_FALSE(document->isDocumentEdited());
            EXPECT_EQ(window->action(QStringLiteral("undo"))->text(), QStringLiteral("&Undo Select All"));
        }
        // Delete removes both selected rectangles, which is an edit in both rounds.
        QTest::keyClick(view, Qt::Key_Delete);
        handled();
        EXPECT_EQ(graphicCount(document), 0u);
        EXPECT_TRUE(document->isDocumentEdited());
        EXPECT_TRUE(window->isWindowModified());
        EXPECT_EQ(window->action(QStringLiteral("undo"))->text(), QStringLiteral("&Undo Delete"));

        // The save-changes question that closing asks is answered Cancel, so the window stays
        // open.
        prompter->saveChangesAnswers.push_back(Answer::Cancel);
        // The close command's own shortcut is typed on the canvas, as a person would type it.
        QTest::keySequence(view, window->action(QStringLiteral("close"))->shortcut());
        handled();
        // Exactly one question, for the one close attempt.
        EXPECT_EQ(prompter->saveChangesAsked.size(), 1);
        ASSERT_NE(controller->windowForDocument(document), nullptr);
        // Don't Save lets the second close go through without writing the deleted state.
        prompter->saveChangesAnswers.push_back(Answer::DontSave);
        EXPECT_TRUE(controller->closeDocument(document));
    }
}

namespace {

// The drawing as the document would save it.
QByteArray drawingOf(TDDocument &document)
{
    // Only the Layers entry of the save dictionary is archived, so two snapshots compare the
    // graphics and their layers and nothing else the dictionary holds.
    const PropertyList dictionary = document.drawDocumentDictionaryForGraphics({});
    return KeyedArchiver::archivedData(dictionary.value(QStringLiteral("Layers"))).value_or(QByteArray());
}

// The names a selection-only step can carry; a row that changes nothing must leave one of these on
// top of the undo stack.
bool namesASelection(const QString &name)
{
    return name == QLatin1String("Select All") || name == QLatin1String("Selection Change") ||
           name == QLatin1String("Select None");
}

} // namespace

// Every command that selects and changes the drawing in one gesture, and
// every Arrange and Path command after Select All (in a step of its own or
// in the same one), is an edit: the document is marked, the step is named
// after the change, and one undo puts the drawing back as it was.  A
// command that changes nothing leaves the document as saved.
TEST_F(WindowTest, CommandsThatSelectAndChangeAreEditsNamedAfterTheChange)
{
    // One command under test: what to run after Select All, and the undo name it must leave.
    struct Row {
        const char *name;
        // Runs after Select All; the window's actions, or a gesture.
        std::function<void(TDDocumentWindow *)> run;
        // The step's name, or null when the command changes nothing here.
        const char *undoName;
    };
    // Builds a runner that triggers the named window actions in order. An ASSERT failure inside
    // the inner lambda returns from that lambda only, so the actions after a missing one are
    // skipped.
    const auto actions = [](std::vector<const char *> names) {
        return [names](TDDocumentWindow *window) {
            for (const char *name : names) {
                QAction *item = window->action(QString::fromLatin1(name));
                ASSERT_NE(item, nullptr) << name;
                item->trigger();
            }
        };
    };
    // Copy, then paste, makes paste add graphics while the same graphics stay selected. Each row
    // names the step it expects, which is the command's own name and not the copy's.
    std::vector<Row> rows = {
        {"cut", actions({"cut"}), "Cut"},
        {"delete", actions({"delete"}), "Delete"},
        {"paste", actions({"copy", "paste"}), "Paste"},
        {"paste in place", actions({"copy", "pasteInPlace"}), "Paste"},
        {"duplicate", actions({"duplicate"}), "Duplicate"},
        {"group", actions({"group"}), "Group"},
        {"ungroup", actions({"ungroup"}), "Ungroup"},
        // Everything selected keeps its order.
        {"bring to front", actions({"bringToFront"}), nullptr},
        {"bring forward", actions({"bringForward"}), nullptr},
        {"send backward", actions({"sendBackward"}), nullptr},
        {"send to back", actions({"sendToBack"}), nullptr},
        {"align left", actions({"alignLeft"}), "Align"},
        {"align right", actions({"alignRight"}), "Align"},
        {"align top", actions({"alignTop"}), "Align"},
        {"align bottom", actions({"alignBottom"}), "Align"},
        {"align horizontal centres", actions({"alignHorizontalCenters"}), "Align"},
        {"align vertical centres", actions({"alignVerticalCenters"}), "Align"},
        {"distribute horizontally", actions({"distributeHorizontally"}), "Distribute"},
        {"distribute vertically", actions({"distributeVertically"}), "Distribute"},
        {"flip horizontally", actions({"flipHorizontally"}), "Flip"},
        {"flip vertically", actions({"flipVertically"}), "Flip"},
        {"add", actions({"boolAdd"}), "Add"},
        {"subtract", actions({"boolSubtract"}), "Subtract"},
        {"intersect", actions({"boolIntersect"}), "Intersect"},
        {"exclusive or", actions({"boolXOR"}), "XOR"},
        {"cut apart", actions({"boolCut"}), "Cut"},
        {"divide", actions({"boolDivide"}), "Divide"},
        {"outline", actions({"boolOutline"}), "Outline"},
        {"combine", actions({"combine"}), "Combine"},
        {"split", actions({"split"}), "Split"},
        {"convert to path", actions({"convertToBezier"}), "Convert to bezier curve"},
        {"convert to outline", actions({"convertToOutline"}), "Convert to outline"},
        {"convert to bitmap", actions({"convertToBitmap"}), "Convert to bitmap"},
        {"reverse path", actions({"reversePath"}), "Reverse Path"},
    };
    // An Alt-drag from the middle of the selection: the drop on the canvas
    // comes before the press is handled.
    rows.push_back(
        {"drag copy",
         [](TDDocumentWindow *window) {
             // The drag copy row replaces the drag service's starter and puts it back when done.
             TDGraphicView *view = window->graphicView();
             // The starter delivers an enter and then a drop on the canvas at (420, 400) as soon
             // as the drag starts, inside the handling of the press, and reports a copy.
             DragService::setStarter([view](const DragService::Request &request) {
                 // unique_ptr owns the mime data made from the drag's pasteboard; both events use
                 // it before it is freed at the end of the starter.
                 std::unique_ptr<QMimeData> data(request.pasteboard->makeMimeData());
                 const QPointF where = view->widgetPointFromDocument(Point(420, 400));
                 QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton,
                                       Qt::NoModifier);
                 QApplication::sendEvent(view, &enter);
                 QDropEvent drop(where, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
                 QApplication::sendEvent(view, &drop);
                 return Qt::CopyAction;
             });
             // The press lands at the centre of the selected bounds, so it hits the selection and
             // starts a drag of it.
             const Rect selected = view->selectionController().selectedBounds();
             const QPointF at = view->widgetPointFromDocument(Point(selected.midX(), selected.midY()));
             // Alt held on the press makes the drag a copy.
             QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton,
                               Qt::LeftButton, Qt::AltModifier);
             QApplication::sendEvent(view, &press);
             QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton,
                                 Qt::NoButton, Qt::AltModifier);
             QApplication::sendEvent(view, &release);
             // The starter is cleared, so later rows and tests start real drags again.
             DragService::setStarter(nullptr);
         },
         "Paste"});
    for (const Row &row : rows) {
        // Each row runs twice: with Select All handled as a step of its own, and with Select All
        // and the command in one step.
        for (const bool sameStep : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (sameStep ? ", Select All in the same step" : ""));
            TDDocument *document = controller->newDocument();
            // The window is used without being made active; the commands go through its actions
            // only.
            TDDocumentWindow *window = controller->windowForDocument(document);
            // Two rectangles, a group and a path of two squares.
            filled(addRectangle(document, Rect(100, 100, 80, 60)));
            filled(addRectangle(document, Rect(150, 120, 60, 80)));
            // These two squares are grouped next, for the Ungroup row.
            const auto a = filled(addRectangle(document, Rect(300, 100, 30, 30)));
            const auto b = filled(addRectangle(document, Rect(340, 170, 30, 30)));
            TDGraphicView *view = window->graphicView();
            view->clearSelection();
            view->selectionController().selectGraphic(a);
            view->selectionController().selectGraphic(b);
            // Group runs on a selection that holds only a and b.
            window->action(QStringLiteral("group"))->trigger();
            // A path of two squares, for Split.
            view->clearSelection();
            view->selectionController().selectGraphic(filled(addRectangle(document, Rect(450, 100, 30, 30))));
            view->selectionController().selectGraphic(filled(addRectangle(document, Rect(450, 150, 30, 30))));
            // The two squares at x 450 become one path through Combine, for the Split row.
            window->action(QStringLiteral("combine"))->trigger();
            view->clearSelection();
            // Lets the work left from the setup run before the history is wiped.
            handled();
            TDUndoManager *undo = document->undoManager();
            // The setup steps leave the undo history, so the only steps left are the ones the row
            // makes.
            undo->removeAllActions();
            // The qualified call runs TDDocumentBase's version with no virtual dispatch. Clearing
            // the change count makes the document count as unchanged, as if just saved.
            document->TDDocumentBase::updateChangeCount(TDDocumentBase::ChangeKind::Cleared);
            // The drawing before the command, compared against after the command and after its
            // undo.
            const QByteArray before = drawingOf(*document);

            window->action(QStringLiteral("selectAll"))->trigger();
            // In the separate-step run, the event loop ends Select All's step before the command
            // runs.
            if (!sameStep)
                handled();
            row.run(window);
            handled();
            const QByteArray after = drawingOf(*document);
            // A command that changes nothing leaves the drawing byte for byte as it was, and a
            // selection step on top of the undo stack.
            if (!row.undoName) {
                EXPECT_EQ(after, before);
                EXPECT_FALSE(document->isDocumentEdited());
                EXPECT_TRUE(namesASelection(undo->undoActionName())) << undo->undoActionName().toStdString();
                EXPECT_TRUE(controller->closeDocument(document));
                continue;
            }
            // A row whose command did nothing is reported once, and the undo checks that follow,
            // which such a row would pass with nothing done, are skipped.
            if (after == before) {
                ADD_FAILURE() << "the drawing did not change";
                EXPECT_TRUE(controller->closeDocument(document));
                continue;
            }
            EXPECT_TRUE(document->isDocumentEdited());
            EXPECT_TRUE(window->isWindowModified());
            EXPECT_EQ(undo->undoActionName(), QString::fromLatin1(row.undoName));
            // One undo must bring back the drawing as it was before the command.
            window->action(QStringLiteral("undo"))->trigger();
            handled();
            EXPECT_EQ(drawingOf(*document), before);
            EXPECT_FALSE(document->isDocumentEdited());
            // With separate steps, Select All is still there to undo. In one step, the one undo
            // took it away with the command.
            EXPECT_EQ(undo->canUndo(), !sameStep) << "Select All stays a step of its own";
            if (!sameStep) {
                EXPECT_EQ(undo->undoActionName(), QStringLiteral("Select All"));
            }
            // Redo must give back the drawing exactly as the command left it, and the changed mark
            // with it.
            window->action(QStringLiteral("redo"))->trigger();
            handled();
            EXPECT_EQ(drawingOf(*document), after);
            EXPECT_TRUE(document->isDocumentEdited());
            // The close's save-changes question is answered Don't Save.
            prompter->saveChangesAnswers.push_back(Answer::DontSave);
            EXPECT_TRUE(controller->closeDocument(document));
        }
    }
}

TEST_F(WindowTest, GuidesAndShowRulersSurviveASaveFromAWindow)
{
    // A package with guides on both rulers and the rulers shown, as a
    // program with rulers wrote it.
    const QString path = pathIn(QStringLiteral("Guides.scrivane"));
    {
        // The package is written by hand: a directory with a file named data that holds the
        // archived dictionary, with guides and Show Rulers added to it.
        TDDocument written;
        PropertyList dictionary = written.drawDocumentDictionaryForGraphics({});
        // Horizontal guides at 100.5 and 300, and one vertical guide at 50.
        dictionary.insert(QStringLiteral("Horizontal Markers"), PropertyList::Array{PropertyList(100.5), PropertyList(300.0)});
        dictionary.insert(QStringLiteral("Vertical Markers"), PropertyList::Array{PropertyList(50.0)});
        dictionary.insert(QStringLiteral("Show Rulers"), true);
        ASSERT_TRUE(QDir().mkpath(path));
        QFile data(QDir(path).filePath(QStringLiteral("data")));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        data.write(KeyedArchiver::archivedData(dictionary).value_or(QByteArray()));
    }

    // Opened in a window, edited and saved in place.
    TDDocument *document = controller->openDocument(path);
    ASSERT_NE(document, nullptr);
    TDGraphicView *view = controller->windowForDocument(document)->graphicView();
    // Opening must show the rulers and carry the horizontal guides over to the canvas's rulers.
    EXPECT_TRUE(view->rulers().rulersVisible());
    EXPECT_EQ(view->rulers().hMarkers(), (std::vector<float>{100.5f, 300.0f}));
    // A new rectangle makes the document changed, so the save writes it out.
    addRectangle(document, Rect(10, 10, 20, 20));
    // A document opened from a package saves back to that same path.
    ASSERT_TRUE(controller->saveDocument(document));

    // Each reopen reads the package into a new document that no window uses, so what is checked is
    // only what is on disk.
    const auto reopen = [&path](const char *when) {
        auto reopened = std::make_unique<TDDocument>();
        EXPECT_TRUE(reopened->readFromFile(path, TDDocument::ScrivaneType)) << when;
        return reopened;
    };
    {
        const auto reopened = reopen("after a save");
        EXPECT_EQ(reopened->horizontalMarkers(), (std::vector<float>{100.5f, 300.0f}));
        EXPECT_EQ(reopened->verticalMarkers(), (std::vector<float>{50.0f}));
        EXPECT_TRUE(reopened->shouldShowRulers());
        // The package holds the one rectangle added above.
        EXPECT_EQ(graphicCount(reopened.get()), 1u);
    }

    // A save while a text editor has the horizontal ruler for its tab
    // stops writes the guides, and so does one after it; hidden rulers
    // are saved hidden.
    view->rulers().saveRulers();
    // The horizontal ruler now shows one tab stop at 36 in place of the guides; the save must
    // still write 100.5 and 300.
    view->rulers().horizontalRuler()->setMarkers({std::make_shared<TDRulerMarker>(36.0f, QStringLiteral("tab"))});
    // The rulers are hidden before this save, so it must write them as hidden.
    view->rulers().setRulersVisible(false);
    ASSERT_TRUE(controller->saveDocument(document));
    {
        const auto reopened = reopen("during text editing");
        EXPECT_EQ(reopened->horizontalMarkers(), (std::vector<float>{100.5f, 300.0f}));
        EXPECT_FALSE(reopened->shouldShowRulers());
    }
    // The guides come back to the ruler, and the next save must still write them.
    view->rulers().cleanRulers();
    ASSERT_TRUE(controller->saveDocument(document));
    EXPECT_EQ(reopen("after text editing")->horizontalMarkers(), (std::vector<float>{100.5f, 300.0f}));
    ASSERT_TRUE(controller->closeDocument(document));
}

// The commands that need a selection are enabled with one, whether it came
// from a click or from undo, and their keys do nothing without one.
TEST_F(WindowTest, SelectionCommandsFollowTheSelection)
{
    TDDocument *document = controller->newDocument();
    filled(addRectangle(document, Rect(100, 100, 80, 60)));
    TDDocumentWindow *window = openWindow(document);
    // The commands that need a selection. Select None is among them, so it is disabled while
    // nothing is selected.
    const QStringList needSelection = {QStringLiteral("cut"), QStringLiteral("copy"),
                                       QStringLiteral("duplicate"), QStringLiteral("delete"),
                                       QStringLiteral("selectNone")};
    const auto expectEnabled = [&](bool enabled, const char *when) {
        for (const QString &name : needSelection) {
            QAction *item = window->action(name);
            ASSERT_NE(item, nullptr) << name.toStdString();
            EXPECT_EQ(item->isEnabled(), enabled) << name.toStdString() << " " << when;
        }
        // Select All and Paste are expected on in every state checked, with or without a
        // selection.
        EXPECT_TRUE(window->action(QStringLiteral("selectAll"))->isEnabled()) << when;
        EXPECT_TRUE(window->action(QStringLiteral("paste"))->isEnabled()) << when;
    };
    expectEnabled(false, "at first");
    // The click lands inside the rectangle at x 100 to 180 and y 100 to 160.
    click(window, Point(140, 130));
    expectEnabled(true, "after a click on the rectangle");
    // Undo of the click's selection leaves nothing selected, so the commands must turn off again.
    window->action(QStringLiteral("undo"))->trigger();
    expectEnabled(false, "after undoing the selection");
    window->action(QStringLiteral("selectAll"))->trigger();
    // Select All picks up the one rectangle there is.
    EXPECT_EQ(window->graphicView()->selection().size(), 1u);
    expectEnabled(true, "after Select All");
    window->action(QStringLiteral("selectNone"))->trigger();
    EXPECT_TRUE(window->graphicView()->selection().empty());
    // Select None leaves a step of its own on the undo stack.
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Select None"));
    expectEnabled(false, "after Select None");
}

// The panes, the layers panel and the status line follow every change of
// the selection, whichever way it was made: none of them may go on showing
// (and, for the panes, changing) what was selected before.
TEST_F(WindowTest, PanesLayersAndStatusLineFollowEverySelectionChange)
{
    TDDocument *document = controller->newDocument();
    const auto a = filled(addRectangle(document, Rect(100, 100, 80, 60)));
    const auto b = filled(addRectangle(document, Rect(300, 100, 80, 60)));
    const auto c = filled(addRectangle(document, Rect(100, 300, 80, 60)));
    TDDocumentWindow *window = openWindow(document);
    TDGraphicView *view = window->graphicView();
    // The inspector is shown and pointed at this window, so its panes and its Layers panel follow
    // this canvas.
    delegate->showInspector();
    TDInspectorController *inspector = delegate->inspector();
    inspector->setMainWindow(window);
    TDLayerController *layers = inspector->layerController();
    // The status text of a single selection includes the graphic's name, read here once for the
    // rows below.
    const QString nameOfB = b->name();

    struct Row {
        const char *name;
        TDGraphicArray before;
        std::function<void()> change;
        TDGraphicArray after;
        QString status;
    };
    // Each row sets a starting selection, changes it one way, and gives the selection and status
    // text expected after.
    const Row rows[] = {
        {"a click on empty canvas",
         {a},
         [&] { click(window, Point(500, 500)); },
         {},
         QStringLiteral("Click/drag")},
        {"Select All",
         {a},
         [&] { window->action(QStringLiteral("selectAll"))->trigger(); },
         {a, b, c},
         QStringLiteral("3 rectangles selected")},
        {"a row picked in the Layers panel",
         {a},
         [&] {
             // A press on b's row in the Layers panel, with both flags false, and then its end,
             // selects b in place of a.
             ASSERT_TRUE(layers->beginPressSelection(b, false, false));
             layers->endPressSelection();
         },
         {b},
         nameOfB + QStringLiteral(" selected")},
        {"undo of a selection",
         {b},
         [&] {
             // Selecting c and closing that step makes c's selection the step the undo takes back,
             // which returns to b.
             view->selectGraphics({c});
             controller->inputEventHandled();
             window->action(QStringLiteral("undo"))->trigger();
         },
         {b},
         nameOfB + QStringLiteral(" selected")},
        {"Select None",
         {a, b},
         [&] { window->action(QStringLiteral("selectNone"))->trigger(); },
         {},
         QStringLiteral("Click/drag")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The row's starting selection, closed as a step of its own.
        view->selectGraphics(row.before);
        controller->inputEventHandled();
        // The inspector and the Layers panel are brought up to date with that selection, so the
        // check after the change can only be passed by a new refresh.
        inspector->windowDidUpdate();
        layers->reload();
        ASSERT_FALSE(inspector->needsUpdate());

        row.change();
        EXPECT_EQ(view->selection(), row.after);
        // Stale now, refreshed when the event loop runs next.
        EXPECT_TRUE(inspector->needsUpdate());
        // A short wait runs the event loop, where the stale panes refresh.
        QTest::qWait(30);
        // The Layers panel marks exactly the graphics selected now.
        for (const TDGraphicPtr &graphic : {a, b, c}) {
            const bool selected = std::find(row.after.begin(), row.after.end(), graphic) != row.after.end();
            // A row's status image is set only for a graphic that is selected now.
            EXPECT_EQ(layers->model()->statusImage(graphic.get()).isNull(), !selected)
                << graphic->name().toStdString();
        }
        // With nothing selected, the inspector shows its style graphic in place of an empty list.
        const TDGraphicArray shown =
            row.after.empty() ? TDGraphicArray{inspector->styleGraphicPtr()} : row.after;
        EXPECT_EQ(inspector->selectedGraphics(), shown);
        EXPECT_TRUE(window->statusField()->text().contains(row.status))
            << window->statusField()->text().toStdString();
    }
}

// Every undo step is named after what the person did.
TEST_F(WindowTest, UndoStepsAreNamedAfterWhatWasDone)
{
    TDDocument *document = controller->newDocument();
    const auto a = filled(addRectangle(document, Rect(100, 100, 80, 60)));
    TDDocumentWindow *window = openWindow(document);
    TDGraphicView *view = window->graphicView();
    delegate->showInspector();
    TDInspectorController *inspector = delegate->inspector();
    inspector->setMainWindow(window);
    TDLayerController *layers = inspector->layerController();

    struct Row {
        const char *name;
        std::function<void()> act;
        const char *undoName;
    };
    // Each row acts on a, selected, in the same document, so the rows build on each other: the
    // arrow key also moves the duplicate from the first row.
    const Row rows[] = {
        {"Duplicate", [&] { window->action(QStringLiteral("duplicate"))->trigger(); }, "Duplicate"},
        {"an arrow key", [&] { QTest::keyClick(view, Qt::Key_Right); }, "Move"},
        {"a layer dragged above another",
         [&] {
             // A second layer, so there is another layer to drag the first one above.
             layers->addLayer();
             controller->inputEventHandled();
             layers->reload();
             // The first entry of the document's layers is the one dragged.
             const TDGraphicPtr bottom = document->layers().front();
             layers->setDraggedItems({bottom});
             // The dragged layer is dropped with a null target at index 0; the drop must be taken.
             ASSERT_TRUE(layers->acceptDrop(nullptr, 0, false));
         },
         "Move"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row begins with a selected and the step closed, so the step on top is the row's
        // own.
        view->selectGraphics({a});
        controller->inputEventHandled();
        row.act();
        // Closes the row's step before its name is read.
        controller->inputEventHandled();
        EXPECT_EQ(document->undoManager()->undoActionName(), QString::fromLatin1(row.undoName));
    }
}

// A copy is named as a new graphic is; what was cut keeps its name where
// it is pasted.
TEST_F(WindowTest, CopiesTakeNewNamesAndACutGraphicKeepsItsOwn)
{
    TDDocument *document = controller->newDocument();
    const auto a = filled(addRectangle(document, Rect(100, 100, 80, 60)));
    TDDocumentWindow *window = openWindow(document);
    TDGraphicView *view = window->graphicView();
    const QString original = a->name();
    // The names of the current layer's graphics, in layer order, read fresh at each call.
    const auto names = [document] {
        QStringList all;
        for (const TDGraphicPtr &g : document->currentLayer()->graphics())
            all << g->name();
        return all;
    };

    // Two duplicates of a, then a copy and paste of it, make four graphics in all.
    for (int copy = 0; copy < 2; ++copy) {
        view->selectGraphics({a});
        window->action(QStringLiteral("duplicate"))->trigger();
        controller->inputEventHandled();
    }
    view->selectGraphics({a});
    window->action(QStringLiteral("copy"))->trigger();
    window->action(QStringLiteral("paste"))->trigger();
    controller->inputEventHandled();
    QStringList all = names();
    ASSERT_EQ(all.size(), 4);
    // Removing repeats keeps four names only if each of the four is different.
    all.removeDuplicates();
    EXPECT_EQ(all.size(), 4) << names().join(QLatin1Char(',')).toStdString();
    // The original keeps its name and its place at the front of the layer.
    EXPECT_EQ(names().front(), original);

    view->selectGraphics({a});
    // Cut and paste of a: the count stays 4, and the pasted graphic carries a's name.
    window->action(QStringLiteral("cut"))->trigger();
    window->action(QStringLiteral("paste"))->trigger();
    controller->inputEventHandled();
    EXPECT_TRUE(names().contains(original)) << names().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(names().size(), 4);
}

// The active window's canvas sets the check marks of the view items, and
// the keys of graphics come back unless text is being edited in place.
TEST_F(WindowTest, BecomingTheActiveWindowShowsItsCanvasStateAndGivesTheKeysBack)
{
    TDDocument *plain = controller->newDocument();
    TDDocument *outlined = controller->newDocument();
    TDDocumentWindow *plainWindow = controller->windowForDocument(plain);
    TDDocumentWindow *outlinedWindow = controller->windowForDocument(outlined);
    ASSERT_TRUE(plainWindow && outlinedWindow);
    // Only this window's canvas is in outline view; the other is not.
    outlinedWindow->action(QStringLiteral("outlineView"))->trigger();
    ASSERT_TRUE(outlinedWindow->graphicView()->outlineView());

    struct Row {
        const char *name;
        TDDocumentWindow *window;
        bool outline;
    };
    // The outlined window becomes active first and then the plain one, so each check follows a
    // change of the active window.
    for (const Row &row : {Row{"outlined", outlinedWindow, true}, Row{"plain", plainWindow, false}}) {
        SCOPED_TRACE(row.name);
        // After resigning the keyboard, the delegate is in its text state until a window takes the
        // keys back.
        row.window->windowDidResignKey();
        EXPECT_TRUE(delegate->editingText()) << "another window has the keyboard";
        // Becoming active gives the graphics keys back.
        row.window->windowDidBecomeKey();
        EXPECT_FALSE(delegate->editingText());
        // Every window's item shows the state of the active one.
        EXPECT_EQ(plainWindow->action(QStringLiteral("outlineView"))->isChecked(), row.outline);
        EXPECT_EQ(outlinedWindow->action(QStringLiteral("outlineView"))->isChecked(), row.outline);
        // Neither canvas uses CMYK preview, so that item stays unchecked for both.
        EXPECT_FALSE(plainWindow->action(QStringLiteral("cmykPreview"))->isChecked());
    }

    // Text edited in place on the canvas keeps the keys of text.
    TDGraphicView *view = plainWindow->graphicView();
    // A click with the text tool starts editing text in place, which must leave an editor on the
    // canvas.
    view->selectTool(Tool::Text);
    click(plainWindow, Point(100, 100));
    ASSERT_TRUE(view->textEditor());
    // Resigning and becoming active while the editor is open must keep the text keys.
    plainWindow->windowDidResignKey();
    plainWindow->windowDidBecomeKey();
    EXPECT_TRUE(delegate->editingText());
    // Once editing stops, becoming active gives back the keys of graphics.
    view->stopTextEditing();
    plainWindow->windowDidBecomeKey();
    EXPECT_FALSE(delegate->editingText());
}

namespace {
// An object of a kind a later version of the program writes.
class FutureObject : public Archivable {
public:
    // A class name that this program's reader is to find no class for.
    QString archiveClassName() const override { return QStringLiteral("TDFutureGraphic"); }
    // One integer field, so the object has content in the archive.
    void encode(KeyedArchiver &archiver) const override { archiver.encodeInteger(7, QStringLiteral("Points")); }
};

// An empty drawing beside one object of that kind.
void writePackageWithAFutureObject(const QString &path)
{
    TDDocument written;
    // The dictionary of an empty drawing, with the unknown object added under an entry of its own.
    PropertyList dictionary = written.drawDocumentDictionaryForGraphics({});
    dictionary.insert(QStringLiteral("Future"), PropertyList(std::make_shared<FutureObject>()));
    // The same package layout as the guides test: a directory with the archive in its data file.
    ASSERT_TRUE(QDir().mkpath(path));
    QFile data(QDir(path).filePath(QStringLiteral("data")));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write(KeyedArchiver::archivedData(dictionary).value_or(QByteArray()));
}
} // namespace

// A document holding objects this program cannot read opens without them,
// says so once, and its next save asks for a new name so that the file
// keeps them.
TEST_F(WindowTest, OpeningADocumentWithUnreadableObjectsSaysSoOnce)
{
    const QString path = pathIn(QStringLiteral("Later.scrivane"));
    ASSERT_NO_FATAL_FAILURE(writePackageWithAFutureObject(path));
    TDDocument *document = controller->openDocument(path);
    ASSERT_NE(document, nullptr);
    // The prompter records an alert as two strings, its message and then its details.
    ASSERT_EQ(prompter->errors.size(), 2) << "one alert: its message and its details";
    EXPECT_EQ(prompter->errors.at(0), QStringLiteral("Parts of “Later” cannot be shown."));
    EXPECT_TRUE(prompter->errors.at(1).contains(QStringLiteral("saving asks for a new name")));
    EXPECT_TRUE(document->docHasWarnedAboutCI());
    // The document opens as untitled, so a save cannot write over the package that still holds the
    // object.
    EXPECT_EQ(document->fileType(), TDDocument::UntitledType);

    // The save asks where to (and is cancelled here); no second alert.
    EXPECT_FALSE(controller->saveDocument(document));
    // The dialog was shown once, with the path it suggested recorded.
    EXPECT_EQ(prompter->suggestedSavePaths.size(), 1);
    // Still the two strings of the alert at opening; the save showed none.
    EXPECT_EQ(prompter->errors.size(), 2);

    // A document without such objects opens without a word.
    prompter->errors.clear();
    const QString plainPath = pathIn(QStringLiteral("Plain.scrivane"));
    {
        TDDocument written;
        ASSERT_TRUE(QDir().mkpath(plainPath));
        QFile data(QDir(plainPath).filePath(QStringLiteral("data")));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        // A package with only the empty drawing: nothing in it the reader cannot place.
        data.write(KeyedArchiver::archivedData(written.drawDocumentDictionaryForGraphics({})).value_or(QByteArray()));
    }
    TDDocument *plain = controller->openDocument(plainPath);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(prompter->errors.isEmpty());
    EXPECT_FALSE(plain->docHasWarnedAboutCI());
}

namespace {
// A graphic of `kind` over `area`, added to the document as one step.
template <class Kind> std::shared_ptr<Kind> added(TDDocument *document, const Rect &area)
{
    // The same bounds transform is used for the shape and its fill, so the fill lines up with the
    // shape's area.
    auto graphic = std::make_shared<Kind>();
    graphic->setInitialTransformation(TDGraphic::transformForBounds(area));
    graphic->setFillTransformation(TDGraphic::transformForBounds(area));
    document->addGraphic(graphic);
    // Closes the step, so each graphic is added as a step of its own.
    document->undoManager()->eventHandled();
    return graphic;
}

std::shared_ptr<TDBezierGraphic> addedPath(TDDocument *document)
{
    PathBase path;
    // One curve segment that starts at (20, 300) and ends at (160, 420).
    path.moveTo(Point(20, 300));
    path.curveTo(Point(220, 320), Point(80, 200), Point(160, 420));
    // The graphic is built from the path, not from a bounds transform.
    auto graphic = TDBezierGraphic::graphicWithBezierPath(path);
    document->addGraphic(graphic);
    document->undoManager()->eventHandled();
    return graphic;
}
} // namespace

// Whatever a person can make, saved and opened again, opens whole: no
// alert, and the next save goes back to the same package.
TEST_F(WindowTest, EveryKindOfDrawingReopensWithoutTheWarning)
{
    struct Row {
        const char *name;
        std::function<void(TDDocumentWindow *, TDDocument *)> make;
    };
    const Row rows[] = {
        {"text typed with the text tool",
         [this](TDDocumentWindow *window, TDDocument *document) {
             TDGraphicView *view = window->graphicView();
             view->selectTool(Tool::Text);
             click(window, Point(100, 100));
             ASSERT_TRUE(view->textEditor());
             QTest::keyClicks(view, QStringLiteral("abc"));
             QTest::keyClick(view, Qt::Key_Escape);
             if (view->textEditor())
                 view->stopTextEditing();
             controller->inputEventHandled();
             ASSERT_EQ(graphicCount(document), 1u);
             // The typed text must be the content of the text fill of the one graphic made.
             EXPECT_EQ(document->currentLayer()->graphics().front()->fillStyle()->contents()->toPlainText(),
                       QStringLiteral("abc"));
         }},
        {"text box, oval with text inside, text along a path",
         [](TDDocumentWindow *, TDDocument *document) {
             auto box = added<TDRectangle>(document, Rect(10, 10, 200, 80));
             // Text fill on a rectangle and on an oval, and text along the stroke of a path.
             box->fillStyle()->setStyle(TDFillText);
             box->fillStyle()->setContents(QStringLiteral("A box\nof two paragraphs"));
             auto oval = added<TDOval>(document, Rect(220, 10, 120, 120));
             oval->fillStyle()->setStyle(TDFillText);
             oval->fillStyle()->setContents(QStringLiteral("Inside the oval, around and around"));
             auto path = addedPath(document);
             path->strokeStyle()->setStyle(TDStrokeText);
             path->strokeStyle()->text().setText(QStringLiteral("Along the curve"));
         }},
        {"colour, gradient and image fills",
         [](TDDocumentWindow *, TDDocument *document) {
             added<TDRectangle>(document, Rect(10, 10, 50, 50))->fillStyle()->setStyle(TDFillColor);
             added<TDOval>(document, Rect(70, 10, 50, 50))->fillStyle()->setStyle(TDFillGradient);
             auto picture = added<TDRectangle>(document, Rect(130, 10, 50, 50));
             // A 4 by 4 blue image is encoded as PNG in memory and set as the rectangle's image
             // fill.
             QImage image(4, 4, QImage::Format_ARGB32);
             image.fill(Qt::blue);
             QByteArray png;
             QBuffer buffer(&png);
             buffer.open(QIODevice::WriteOnly);
             image.save(&buffer, "PNG");
             picture->fillStyle()->setImageData(png, QStringLiteral("png"));
             picture->fillStyle()->setStyle(TDFillImage);
         }},
        {"dashed line with arrowheads, brush, pressure",
         [](TDDocumentWindow *, TDDocument *document) {
             auto line = addedPath(document);
             line->strokeStyle()->setStyle(TDStrokeLine);
             line->strokeStyle()->setStrokeWidth(3);
             // A dash pattern given as a string, a width of 3, and a different arrowhead style at
             // each end.
             line->strokeStyle()->dashPattern().setDashString(QStringLiteral("2 1"));
             line->strokeStyle()->setStartArrowStyle(1);
             line->strokeStyle()->setEndArrowStyle(2);
             auto brushed = addedPath(document);
             brushed->strokeStyle()->setStyle(TDStrokeBrush);
             brushed->strokeStyle()->setBrush(1);
             brushed->strokeStyle()->setStrokeWidth(8);
             brushed->strokeStyle()->pressure().setUsesPressure(true);
             // A pressure curve of two points for the brushed stroke, used with its flag on.
             brushed->strokeStyle()->pressure().setPressureArray({Point(0, 0.5f), Point(1, 1.5f)});
         }},
        {"effects, shadow, blend mode, opacity, group, second layer",
         [](TDDocumentWindow *, TDDocument *document) {
             auto shape = added<TDRectangle>(document, Rect(10, 10, 60, 60));
             // Two filters by name, turned on, with a shadow, a blend mode and half opacity on one
             // shape.
             shape->effects().setFilterArray({TDFilter::filterWithName(QStringLiteral("CIGaussianBlur")),
                                              TDFilter::filterWithName(QStringLiteral("CIColorInvert"))});
             shape->effects().setUsesFilters(true);
             shape->compositing().setHasShadow(true);
             shape->compositing().setBlendMode(3);
             shape->compositing().setAlphaValue(0.5f);
             auto a = std::make_shared<TDRectangle>();
             auto b = std::make_shared<TDOval>();
             // A group of a rectangle and an oval, clipped, added without a step of its own.
             auto group = TDGroup::groupWithGraphics({a, b});
             group->setClip(true);
             document->addGraphic(group);
             auto second = TDLayer::layerWithName(QStringLiteral("Layer 2"), document);
             // The layers become the first layer and then the new one, and the new one becomes
             // current, so the next oval is added to it.
             ASSERT_TRUE(document->replaceLayers({document->layers()[0], second}));
             document->setCurrentLayer(second.get());
             added<TDOval>(document, Rect(100, 100, 30, 30));
         }},
        {"guides", [](TDDocumentWindow *window, TDDocument *document) {
             added<TDRectangle>(document, Rect(10, 10, 5, 5));
             // The two calls differ only in their flag; each adds guides at the positions given.
             window->graphicView()->rulers().addMarkers({50, 120}, true);
             window->graphicView()->rulers().addMarkers({80}, false);
         }}};
    // Numbers the packages, "Whole 0.scrivane" and on, so each row saves to its own path.
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TDDocument *document = controller->newDocument();
        // The window is made active before the row makes its drawing; some rows use the canvas.
        row.make(openWindow(document), document);
        const QString path = pathIn(QStringLiteral("Whole %1.scrivane").arg(n++));
        prompter->savePathAnswers.push_back(path);
        ASSERT_TRUE(controller->saveDocument(document));
        ASSERT_TRUE(controller->closeDocument(document));
        // Only alerts raised while opening the package again count.
        prompter->errors.clear();

        TDDocument *opened = controller->openDocument(path);
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(prompter->errors.isEmpty()) << prompter->errors.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(opened->docHasWarnedAboutCI());
        // A package read whole keeps its type and its path, so the next save needs no new name.
        EXPECT_EQ(opened->fileType(), TDDocument::ScrivaneType);
        EXPECT_FALSE(opened->needsSaveName());
        ASSERT_TRUE(controller->closeDocument(opened));
    }
}

// A document that did lose objects on opening still reverts: Revert reads
// the package on disk as what it is.
TEST_F(WindowTest, RevertReadsThePackageAgainAfterTheWarning)
{
    const QString path = pathIn(QStringLiteral("Later.scrivane"));
    ASSERT_NO_FATAL_FAILURE(writePackageWithAFutureObject(path));
    TDDocument *document = controller->openDocument(path);
    ASSERT_NE(document, nullptr);
    // The document lost an object on opening, so it opens untitled.
    ASSERT_EQ(document->fileType(), TDDocument::UntitledType);
    // A rectangle added after opening, for the revert to throw away.
    addRectangle(document, Rect(0, 0, 5, 5));
    ASSERT_EQ(graphicCount(document), 1u);
    // The alert from opening is cleared, so any error in the message below comes from the revert.
    prompter->errors.clear();

    // The revert's confirmation dialog is answered yes.
    prompter->revertAnswers.push_back(true);
    ASSERT_TRUE(controller->revertDocument(document))
        << prompter->errors.join(QLatin1Char(' ')).toStdString();
    // The package holds an empty drawing, so the added rectangle is gone and the document counts
    // as unchanged.
    EXPECT_EQ(graphicCount(document), 0u);
    EXPECT_FALSE(document->isDocumentEdited());
    // What it could not read is still not there: the next save asks.
    EXPECT_EQ(document->fileType(), TDDocument::UntitledType);
}

// What an import left out is told once, in the window, above the canvas:
// a drawing read before its window existed shows it when the window opens,
// a later notice (Parse PDF's) replaces it, and closing the bar puts it
// away.
TEST_F(WindowTest, WhatAnImportLeftOutIsToldInTheWindow)
{
    // A small DXF text file; the notice expected below says what its reader is to leave out.
    const QString path = pathIn(QStringLiteral("Plan.dxf"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n2\n10\n0\n20\n0\n10\n5\n20\n5\n"
                   "0\nHATCH\n8\n0\n0\nLWPOLYLINE\n8\n0\n0\nENDSEC\n0\nEOF\n");
    }
    TDDocument *document = controller->openDocument(path);
    ASSERT_NE(document, nullptr);
    // The import's notice goes to the window's bar, not to the prompter.
    EXPECT_TRUE(prompter->errors.isEmpty()) << "told in the window, not in a dialog";
    // The window opens after the drawing was read, and it must still show the notice.
    TDDocumentWindow *window = openWindow(document);
    TDNoticeBar *bar = window->noticeBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->text().contains(QStringLiteral("it left out 2 LWPOLYLINE and 1 HATCH")))
        << bar->text().toStdString();

    // A later notice takes the bar's text in full; nothing of the import's notice stays.
    document->messages().showNotice(QStringLiteral("Parse PDF could not bring in all of the page."));
    EXPECT_EQ(bar->text(), QStringLiteral("Parse PDF could not bring in all of the page."));
    // The bar's close button hides it.
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(bar->isVisible());
    // The canvas keeps its room whatever the bar does.
    EXPECT_TRUE(window->scrollView()->isVisible());
}
