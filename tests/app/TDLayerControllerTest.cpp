// The layers panel against a document: the reversed tree, adding and
// removing layers, moving and copying rows with undo restoring the exact
// tree, the enable rules, the press selection on the canvas, and the
// safety of a tree shown while the document changes under it.

#include "AppTestSupport.h"

#include "app/TDLayerController.h"
#include "app/TDLayerModel.h"
#include "app/TDLayerOutline.h"
#include "canvas/TDGraphicView.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "model/TDRectangle.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include <functional>

using namespace scrivane;
using namespace scrivane::apptest;

namespace {

// Document: layers L1 (bottom), L2, L3 (top).  L1 holds a, then the group
// G (a below it), and G holds b and c; L2 holds d.
class LayersTest : public AppFixture {
public:
    // Builds the fixture for every test. The document and window come from the app controller, and
    // a new layer controller is attached to that window. The layer list is then replaced with L1,
    // L2 and L3, given bottom first, so the root rows read L3, L2, L1.
    void SetUp() override
    {
        document = controller->newDocument();
        window = controller->windowForDocument(document);
        layers = std::make_unique<TDLayerController>();
        layers->setMainWindow(window);

        l1 = document->layers().front();
        l1->setName(QStringLiteral("L1"));
        l2 = TDLayer::layerWithName(QStringLiteral("L2"), document);
        l3 = TDLayer::layerWithName(QStringLiteral("L3"), document);
        document->setLayers({l1, l2, l3});
        a = rectangle(QStringLiteral("a"));
        b = rectangle(QStringLiteral("b"));
        c = rectangle(QStringLiteral("c"));
        d = rectangle(QStringLiteral("d"));
        // b goes in before c, so c is the upper graphic and the rows of G read c, then b.
        g = TDGroup::groupWithGraphics({b, c});
        g->setName(QStringLiteral("G"));
        l1->addGraphic(a);
        // a is added before G, so G lies above it and the rows of L1 read G, then a.
        l1->addGraphic(g);
        l2->addGraphic(d);
        document->setCurrentLayer(l1.get());
        // Clears the undo stack so none of the setup is undoable. Each test's first undo then
        // reverts only that test's own step.
        undo()->removeAllActions();
        // Rebuilds the rows now that the document holds the full tree. Tests that change the
        // document later call reload again or wait for the scheduled one.
        layers->reload();
    }
    // The fixture owns only the layer controller. The document and window are raw pointers
    // obtained from the app controller.
    void TearDown() override { layers.reset(); }

    TDGraphicPtr rectangle(const QString &name)
    {
        // A named 10 by 10 rectangle at the origin. Only its name matters to the row and tree
        // checks.
        auto r = std::make_shared<TDRectangle>();
        r->setInitialTransformation(TDGraphic::transformForBounds(Rect(0, 0, 10, 10)));
        r->setName(name);
        return r;
    }
    TDUndoManager *undo() const { return document->undoManager(); }
    TDGraphicView *view() const { return window->graphicView(); }
    TDLayerModel *model() const { return layers->model(); }
    // The names of a node's rows, top first.
    QStringList rows(const QModelIndex &parent = QModelIndex()) const
    {
        // Reads the display data of column 0 for each row of the parent. The default root parent
        // lists the layers, top first.
        QStringList names;
        for (int r = 0; r < model()->rowCount(parent); ++r)
            names << model()->index(r, 0, parent).data().toString();
        return names;
    }
    QModelIndex row(const TDGraphicPtr &graphic, int column = TDLayerModel::NameColumn) const
    {
        // The model index of a graphic's row in the given column. The name column is the default;
        // the flag tests pass the visible, locked or editing column.
        return model()->indexOf(graphic.get(), column);
    }
    // The whole tree as text: "L3[] L2[d] L1[G[c b] a]".
    static QString tree(const TDGraphicArray &graphics)
    {
        // Walks each array from back to front because the back holds the topmost graphic, which
        // gives the same order as the rows. Layers cast to TDGroup as well, so an empty layer
        // prints as "L3[]". With the setup tree this yields "L3[] L2[d] L1[G[c b] a]".
        QStringList parts;
        for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
            QString part = (*it)->name();
            if (const auto group = std::dynamic_pointer_cast<TDGroup>(*it))
                part += QLatin1Char('[') + tree(group->graphics()) + QLatin1Char(']');
            parts << part;
        }
        return parts.join(QLatin1Char(' '));
    }
    QString tree() const { return tree(document->graphics()); }
    // Every graphic's container is the group holding it: nothing is owned twice.
    static void expectOwnedOnce(const TDGraphicArray &graphics, const std::shared_ptr<TDGroup> &parent)
    {
        // Checks each graphic's container back-pointer against the group actually holding it,
        // recursing into groups. After a move or undo, a graphic still pointing at its old parent
        // fails here with its name.
        for (const TDGraphicPtr &graphic : graphics) {
            EXPECT_EQ(graphic->layer(), parent) << graphic->name().toStdString();
            if (const auto group = std::dynamic_pointer_cast<TDGroup>(graphic))
                expectOwnedOnce(group->graphics(), group);
        }
    }
    void expectOwnedOnce() const
    {
        for (const auto &layer : document->layers()) {
            // Layers sit at the top of the tree, so their own container must be null.
            EXPECT_EQ(layer->layer(), nullptr) << layer->name().toStdString();
            expectOwnedOnce(layer->graphics(), layer);
        }
    }
    void step(const std::function<void()> &change)
    {
        // Runs the change, then marks the event as handled as the event loop would after a user
        // action. This lets the change be registered before the test undoes it.
        change();
        undo()->eventHandled();
    }

    TDDocument *document = nullptr;
    TDDocumentWindow *window = nullptr;
    std::unique_ptr<TDLayerController> layers;
    std::shared_ptr<TDLayer> l1, l2, l3;
    TDGraphicPtr a, b, c, d;
    std::shared_ptr<TDGroup> g;
};

TEST_F(LayersTest, RowsShowTheTopmostFirst)
{
    // Both the layer list and each container's children come out topmost first, the reverse of the
    // arrays.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("L3"), QStringLiteral("L2"), QStringLiteral("L1")}));
    EXPECT_EQ(rows(row(l1)), (QStringList{QStringLiteral("G"), QStringLiteral("a")}));
    EXPECT_EQ(rows(row(g)), (QStringList{QStringLiteral("c"), QStringLiteral("b")}));
    EXPECT_TRUE(model()->hasChildren(row(l3)) == false);
    // Row 0 at the root maps back to the last layer in the array.
    EXPECT_EQ(model()->graphicAt(model()->index(0, 0)), l3);
}

TEST_F(LayersTest, ManyInvalidatesMakeOneReload)
{
    // Fifty invalidations in a row must collapse into a single reload once the event loop runs.
    const int before = layers->reloadCount();
    for (int i = 0; i < 50; ++i)
        layers->invalidate();
    QElapsedTimer waited;
    waited.start();
    // Waits at most two seconds for the pending reload, then processes events once more so
    // anything still queued has run before counting.
    while (layers->reloadPending() && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(layers->reloadCount(), before + 1);
}

TEST_F(LayersTest, AddingALayerPutsItOnTopAsCurrentAndUndoRemovesIt)
{
    // The test starts from two layers; with two present, the new layer is expected to be named
    // "Layer 3".
    document->setLayers({l1, l2});
    undo()->removeAllActions();
    step([&] { layers->addLayer(); });
    ASSERT_EQ(document->layers().size(), 3u);
    EXPECT_EQ(document->layers().back()->name(), QStringLiteral("Layer 3"));
    // The added layer is the last in the array, which is the top row, and it becomes current.
    EXPECT_EQ(document->currentLayer(), document->layers().back().get());
    undo()->undo();
    EXPECT_EQ(document->layers().size(), 2u);
    EXPECT_EQ(tree(), QStringLiteral("L2[d] L1[G[c b] a]"));
}

TEST_F(LayersTest, RemovingTheOnlyLayerLeavesAFreshOneAndUndoRestoresIt)
{
    // A document with a single layer that is both selected and current.
    document->setLayers({l1});
    document->setCurrentLayer(l1.get());
    undo()->removeAllActions();
    layers->reload();
    layers->selectItems({l1});
    // The remove button is enabled while the only layer is selected.
    EXPECT_TRUE(layers->removeButton()->isEnabled());
    step([&] { layers->removeLayer(); });
    ASSERT_EQ(document->layers().size(), 1u);
    // Removing the last layer leaves a freshly made "Layer 1" in its place, and that layer is
    // current.
    EXPECT_EQ(document->layers().front()->name(), QStringLiteral("Layer 1"));
    EXPECT_EQ(document->currentLayer(), document->layers().front().get());
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Remove graphics"));
    // Nothing is selected after the removal, so the button turns off.
    EXPECT_FALSE(layers->removeButton()->isEnabled());
    undo()->undo();
    EXPECT_EQ(tree(), QStringLiteral("L1[G[c b] a]"));
    expectOwnedOnce();
}

TEST_F(LayersTest, RemovingTheCurrentLayerMakesTheTopmostCurrent)
{
    // L1 is the current layer at this point.
    layers->selectItems({l1});
    step([&] { layers->removeLayer(); });
    EXPECT_EQ(tree(), QStringLiteral("L3[] L2[d]"));
    // With the current layer gone, the top layer, L3, takes its place.
    EXPECT_EQ(document->currentLayer(), l3.get());
    undo()->undo();
    EXPECT_EQ(tree(), QStringLiteral("L3[] L2[d] L1[G[c b] a]"));
    expectOwnedOnce();
}

TEST_F(LayersTest, RemovingAGroupAndOneOfItsChildrenRemovesBothAndDeselectsThem)
{
    // Both the group and one of its own children are selected, on the canvas and in the outline.
    view()->selectGraphics({b, g});
    layers->reload();
    layers->selectItems({g, b});
    step([&] { layers->removeLayer(); });
    // Removing G takes b with it. Removing b again as a separate item must not damage the tree.
    EXPECT_EQ(tree(), QStringLiteral("L3[] L2[d] L1[a]"));
    // The removed graphics must also leave the canvas selection.
    EXPECT_TRUE(view()->selection().empty());
    undo()->undo();
    EXPECT_EQ(tree(), QStringLiteral("L3[] L2[d] L1[G[c b] a]"));
    expectOwnedOnce();
}

// One validateDrop case. dragged and into are functions of the fixture because the graphics exist
// only after SetUp. A null into means the layer list itself. A childIndex of -1 means onto the row
// rather than between rows.
struct DropCase {
    const char *name;
    std::function<TDGraphicArray(LayersTest &)> dragged;
    std::function<TDGraphicPtr(LayersTest &)> into;
    // Position among the target's rows, counted top first.
    int childIndex;
    bool valid;
};

class LayerDrops : public LayersTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(LayerDrops, DropsAreRefusedWhereTheyWouldBreakTheTree)
{
    // validateDrop judges the items registered with setDraggedItems.
    const DropCase &c = GetParam();
    layers->setDraggedItems(c.dragged(*this));
    EXPECT_EQ(layers->validateDrop(c.into(*this), c.childIndex), c.valid);
}

// Refused: a layer dropped into a group it holds, a group into itself, a plain graphic among the
// layers, a drop onto a row, a drop into a plain graphic, and an empty drag. Allowed: a graphic
// into another layer, and a group among the layers. Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Layers, LayerDrops,
    ::testing::Values(
        DropCase{"groupIntoItsOwnChild", [](LayersTest &t) { return TDGraphicArray{t.l1}; },
                 [](LayersTest &t) -> TDGraphicPtr { return t.g; }, 0, false},
        DropCase{"groupIntoItself", [](LayersTest &t) { return TDGraphicArray{t.g}; },
                 [](LayersTest &t) -> TDGraphicPtr { return t.g; }, 1, false},
        DropCase{"plainGraphicBetweenLayers", [](LayersTest &t) { return TDGraphicArray{t.a}; },
                 [](LayersTest &) -> TDGraphicPtr { return nullptr; }, 1, false},
        DropCase{"ontoARow", [](LayersTest &t) { return TDGraphicArray{t.a}; },
                 [](LayersTest &t) -> TDGraphicPtr { return t.l2; }, -1, false},
        DropCase{"intoAPlainGraphic", [](LayersTest &t) { return TDGraphicArray{t.b}; },
                 [](LayersTest &t) -> TDGraphicPtr { return t.a; }, 0, false},
        DropCase{"nothingDragged", [](LayersTest &) { return TDGraphicArray{}; },
                 [](LayersTest &t) -> TDGraphicPtr { return t.l2; }, 0, false},
        DropCase{"graphicIntoAnotherLayer", [](LayersTest &t) { return TDGraphicArray{t.a}; },
                 [](LayersTest &t) -> TDGraphicPtr { return t.l2; }, 0, true},
        DropCase{"groupBetweenLayers", [](LayersTest &t) { return TDGraphicArray{t.g}; },
                 [](LayersTest &) -> TDGraphicPtr { return nullptr; }, 0, true}),
    [](const ::testing::TestParamInfo<DropCase> &info) { return std::string(info.param.name); });

TEST_F(LayersTest, TheBottomLayerDraggedAboveTheTopGoesOnTopAndIsSelected)
{
    // At the root, childIndex 0 is above the top row, so L1 moves from the bottom to the top.
    layers->setDraggedItems({l1});
    step([&] { EXPECT_TRUE(layers->acceptDrop(nullptr, 0, false)); });
    EXPECT_EQ(tree(), QStringLiteral("L1[G[c b] a] L3[] L2[d]"));
    // The dropped rows become the selection, and the drag list is emptied.
    EXPECT_EQ(layers->selectedItems(), (TDGraphicArray{l1}));
    EXPECT_TRUE(layers->draggedItems().empty());
    undo()->undo();
    EXPECT_EQ(tree(), QStringLiteral("L3[] L2[d] L1[G[c b] a]"));
}

TEST_F(LayersTest, AGroupMovedToTheRootBecomesALayerAndUndoRestoresTheExactTree)
{
    layers->setDraggedItems({g});
    // Between L3 and L2.
    step([&] { EXPECT_TRUE(layers->acceptDrop(nullptr, 1, false)); });
    EXPECT_EQ(tree(), QStringLiteral("L3[] G[c b] L2[d] L1[a]"));
    expectOwnedOnce();
    undo()->undo();
    EXPECT_EQ(tree(), QStringLiteral("L3[] L2[d] L1[G[c b] a]"));
    // Undo returns G to its old place as the last graphic of L1, with b and c still in their
    // original order.
    EXPECT_EQ(l1->graphics().back(), g);
    EXPECT_EQ(g->graphics(), (TDGraphicArray{b, c}));
    expectOwnedOnce();
    // Redo must reproduce the moved tree and its ownership exactly.
    undo()->redo();
    EXPECT_EQ(tree(), QStringLiteral("L3[] G[c b] L2[d] L1[a]"));
    expectOwnedOnce();
}

TEST_F(LayersTest, ALayerMovedIntoAGroupComesBackToTheLayerListOnUndo)
{
    layers->setDraggedItems({l3});
    // childIndex 0 in G is its top row, so L3 becomes G's last graphic.
    step([&] { EXPECT_TRUE(layers->acceptDrop(g, 0, false)); });
    EXPECT_EQ(tree(), QStringLiteral("L2[d] L1[G[L3[] c b] a]"));
    expectOwnedOnce();
    undo()->undo();
    EXPECT_EQ(tree(), QStringLiteral("L3[] L2[d] L1[G[c b] a]"));
    expectOwnedOnce();
}

TEST_F(LayersTest, CopiesAreIndependentAndUndoRemovesThem)
{
    layers->setDraggedItems({l2});
    // The last argument asks for a copy. childIndex 0 at the root puts the copy above every layer,
    // at the back of the array.
    step([&] { EXPECT_TRUE(layers->acceptDrop(nullptr, 0, true)); });
    ASSERT_EQ(document->layers().size(), 4u);
    const auto copy = document->layers().back();
    EXPECT_NE(copy, l2);
    EXPECT_EQ(tree(), QStringLiteral("L2[d] L3[] L2[d] L1[G[c b] a]"));
    // Renaming the copy's child leaves d unchanged, so the copy holds graphics of its own rather
    // than sharing d.
    copy->graphics().front()->setName(QStringLiteral("copied d"));
    EXPECT_EQ(d->name(), QStringLiteral("d"));
    expectOwnedOnce();
    // The rename is closed as an event of its own before undoing back to the starting tree.
    undo()->eventHandled();
    undo()->undo();
    undo()->undo();
    EXPECT_EQ(tree(), QStringLiteral("L3[] L2[d] L1[G[c b] a]"));

    // A group copied into another layer.
    layers->setDraggedItems({g});
    // G is copied to the top of L2. The original stays in L1, and the copy is a different object.
    step([&] { EXPECT_TRUE(layers->acceptDrop(l2, 0, true)); });
    EXPECT_EQ(tree(), QStringLiteral("L3[] L2[G[c b] d] L1[G[c b] a]"));
    EXPECT_NE(l2->graphics().back(), g);
    expectOwnedOnce();
}

TEST_F(LayersTest, AGraphicMovedIntoAnotherLayerGoesWhereItWasDropped)
{
    layers->setDraggedItems({a});
    // Below d, the last row of L2.
    step([&] { EXPECT_TRUE(layers->acceptDrop(l2, 1, false)); });
    EXPECT_EQ(tree(), QStringLiteral("L3[] L2[d a] L1[G[c b]]"));
    undo()->undo();
    EXPECT_EQ(tree(), QStringLiteral("L3[] L2[d] L1[G[c b] a]"));
    expectOwnedOnce();
}

TEST_F(LayersTest, VisibleAndLockedCellsToggleWithUndoAndFollowTheirContainers)
{
    // Unchecking the visible box through the model hides L1.
    ASSERT_TRUE(model()->setData(row(l1, TDLayerModel::VisibleColumn), Qt::Unchecked, Qt::CheckStateRole));
    undo()->eventHandled();
    EXPECT_FALSE(l1->visible());
    layers->reload();
    // Under a hidden layer the visible box is disabled, the lock box not.
    EXPECT_FALSE(model()->flags(row(b, TDLayerModel::VisibleColumn)) & Qt::ItemIsEnabled);
    EXPECT_TRUE(model()->flags(row(b, TDLayerModel::LockedColumn)) & Qt::ItemIsEnabled);
    // The hidden layer's own visible box stays enabled so it can be switched back on.
    EXPECT_TRUE(model()->flags(row(l1, TDLayerModel::VisibleColumn)) & Qt::ItemIsEnabled);
    undo()->undo();
    EXPECT_TRUE(l1->visible());

    // Locking G disables the lock boxes of its children. It also makes them count as locked
    // through their container.
    ASSERT_TRUE(model()->setData(row(g, TDLayerModel::LockedColumn), Qt::Checked, Qt::CheckStateRole));
    undo()->eventHandled();
    EXPECT_TRUE(g->locked());
    layers->reload();
    EXPECT_FALSE(model()->flags(row(b, TDLayerModel::LockedColumn)) & Qt::ItemIsEnabled);
    EXPECT_TRUE(TDLayerController::graphicIsLocked(b.get()));
    // A press on a row in a locked group selects nothing.
    EXPECT_FALSE(layers->beginPressSelection(b, false, false));
    EXPECT_TRUE(view()->selection().empty());

    // An edit in the name column renames the graphic.
    ASSERT_TRUE(model()->setData(row(a), QStringLiteral("renamed"), Qt::EditRole));
    EXPECT_EQ(a->name(), QStringLiteral("renamed"));
}

TEST_F(LayersTest, InIsolationRowsOutsideTheGroupAreDisabledAndIgnorePresses)
{
    // A double press on a group enters isolation, and the group becomes the current layer.
    layers->doublePress(g);
    EXPECT_EQ(document->currentLayer(), g.get());
    ASSERT_TRUE(view()->isolationState());
    layers->reload();
    EXPECT_FALSE(model()->flags(row(d, TDLayerModel::EditingColumn)) & Qt::ItemIsEnabled);
    EXPECT_FALSE(model()->flags(row(a)) & Qt::ItemIsEnabled);
    EXPECT_TRUE(model()->flags(row(b)) & Qt::ItemIsEnabled);
    // Only G's rows and the layer holding G stay enabled. Rows elsewhere, such as a beside G and d
    // in L2, are disabled.
    EXPECT_TRUE(model()->flags(row(l1)) & Qt::ItemIsEnabled);
    EXPECT_FALSE(layers->beginPressSelection(d, false, false));
    EXPECT_TRUE(view()->selection().empty());
    EXPECT_TRUE(layers->beginPressSelection(b, false, false));
    EXPECT_EQ(view()->selection(), (TDGraphicArray{b}));
}

TEST_F(LayersTest, APressDragAppliesTheFirstRowsDecisionToEveryRowPassed)
{
    // d is selected beforehand so the test can see the press replace it.
    view()->selectGraphics({d});
    // a was unselected, so this press decides to select. The drag onto g applies the same
    // decision.
    ASSERT_TRUE(layers->beginPressSelection(a, false, false));
    EXPECT_TRUE(layers->continuePressSelection(g));
    layers->endPressSelection();
    // The press cleared the other selection; g, the last row passed, is first.
    EXPECT_EQ(view()->selection().size(), 2u);
    EXPECT_EQ(view()->selection().front(), g);
    EXPECT_EQ(model()->statusImage(g.get()).isNull(), false);

    // A plain press on a selected row deselects, and so does the drag on.
    ASSERT_TRUE(layers->beginPressSelection(a, false, false));
    layers->continuePressSelection(g);
    layers->endPressSelection();
    EXPECT_TRUE(view()->selection().empty());

    // Shift keeps what was selected.
    view()->selectGraphics({d});
    // With shift held, the press on a adds to d instead of replacing it, leaving two selected.
    ASSERT_TRUE(layers->beginPressSelection(a, true, false));
    layers->endPressSelection();
    EXPECT_EQ(view()->selection().size(), 2u);
}

TEST_F(LayersTest, TheStatusPicturesFollowTheSelectionAndTheCurrentLayer)
{
    view()->selectGraphics({b});
    layers->reload();
    // Status pictures appear on a selected graphic, on a container holding one, and on the current
    // layer.
    EXPECT_FALSE(model()->statusImage(b.get()).isNull());
    EXPECT_FALSE(model()->statusImage(g.get()).isNull()); // holds a selected graphic
    EXPECT_FALSE(model()->statusImage(l1.get()).isNull()); // current layer
    EXPECT_TRUE(model()->statusImage(d.get()).isNull());
    EXPECT_TRUE(model()->statusImage(l2.get()).isNull());
    // The current layer's picture differs from the picture of a container holding the selection.
    EXPECT_NE(model()->statusImage(l1.get()), model()->statusImage(g.get()));
}

TEST_F(LayersTest, TheStatusPicturesFollowASelectionChangeWithoutARebuild)
{
    // Waits up to two seconds for any scheduled reload to finish.
    const auto drain = [this] {
        QElapsedTimer waited;
        waited.start();
        while (layers->reloadPending() && waited.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    drain();
    const int before = layers->reloadCount();
    // Each change of the selection, whatever makes it; the pictures of the
    // containers must follow as well as those of the graphics.
    view()->selectGraphics({b});
    // A selection change must not schedule a reload; the pictures are updated on the existing
    // rows.
    EXPECT_FALSE(layers->reloadPending());
    EXPECT_FALSE(model()->statusImage(b.get()).isNull());
    EXPECT_FALSE(model()->statusImage(g.get()).isNull());
    EXPECT_TRUE(model()->statusImage(d.get()).isNull());
    EXPECT_TRUE(model()->statusImage(l2.get()).isNull());

    view()->selectGraphics({d});
    EXPECT_TRUE(model()->statusImage(b.get()).isNull());
    EXPECT_TRUE(model()->statusImage(g.get()).isNull());
    EXPECT_FALSE(model()->statusImage(d.get()).isNull());
    EXPECT_FALSE(model()->statusImage(l2.get()).isNull());

    view()->clearSelection();
    EXPECT_TRUE(model()->statusImage(d.get()).isNull());
    EXPECT_TRUE(model()->statusImage(l2.get()).isNull());
    drain();
    // None of the three selection changes caused a reload.
    EXPECT_EQ(layers->reloadCount(), before);

    // A change of the drawing still rebuilds the rows.
    d->setName(QStringLiteral("e"));
    drain();
    EXPECT_EQ(layers->reloadCount(), before + 1);
    EXPECT_EQ(rows(row(l2)), (QStringList{QStringLiteral("e")}));

    // Rows that trade places are rows of a new tree.
    EXPECT_EQ(rows(row(l1)), (QStringList{QStringLiteral("G"), QStringLiteral("a")}));
    // Removing a and adding it back puts it at the back of L1, which moves it to the top row.
    l1->removeGraphic(a.get());
    l1->addGraphic(a);
    drain();
    EXPECT_EQ(rows(row(l1)), (QStringList{QStringLiteral("a"), QStringLiteral("G")}));
    EXPECT_EQ(rows(row(g)), (QStringList{QStringLiteral("c"), QStringLiteral("b")}));
}

TEST_F(LayersTest, PressesBelowTheLastRowOrWithoutADocumentAreSafe)
{
    TDLayerOutline *outline = layers->outline();
    layers->panel()->resize(300, 400);
    layers->panel()->show();
    // A point four pixels into the editing column. Together with a y near the viewport's bottom,
    // it falls below every row.
    const int editing = outline->columnViewportPosition(TDLayerModel::EditingColumn) + 4;
    const QPoint below(editing, outline->viewport()->height() - 3);
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, below);
    QTest::mouseDClick(outline->viewport(), Qt::LeftButton, {}, below);
    // A click and a double click on empty space select nothing.
    EXPECT_TRUE(view()->selection().empty());

    // Without a main window there is no document to show, so reload leaves the model empty.
    layers->setMainWindow(nullptr);
    layers->reload();
    EXPECT_EQ(model()->rowCount(), 0);
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, QPoint(editing, 5));
    // Adding, removing and dropping with no window must not touch the old document, which keeps
    // its three layers.
    layers->addLayer();
    layers->removeLayer();
    layers->setDraggedItems({a});
    EXPECT_FALSE(layers->acceptDrop(l2, 0, false));
    EXPECT_EQ(document->layers().size(), 3u);
}

TEST_F(LayersTest, TheTreeShownStaysSafeWhileTheDocumentChangesAndRowsSurviveAReload)
{
    layers->outline()->setExpanded(row(l1), true);
    layers->outline()->setExpanded(row(g), true);
    layers->selectItems({c});
    // The document changes before the coalesced reload comes.
    const QModelIndex stale = row(c);
    l1->removeGraphic(g.get());
    g.reset();
    b.reset();
    c.reset();
    // Before the reload, the stale row still answers with c's name and a null status picture.
    EXPECT_EQ(stale.data().toString(), QStringLiteral("c"));
    EXPECT_EQ(model()->statusImage(model()->graphicAt(stale).get()).isNull(), true);
    layers->reload();
    EXPECT_EQ(rows(row(l1)), (QStringList{QStringLiteral("a")}));

    // Selection and disclosure come back after a reset.
    auto group = TDGroup::groupWithGraphics({rectangle(QStringLiteral("e"))});
    group->setName(QStringLiteral("H"));
    l2->addGraphic(group);
    layers->reload();
    // Expanding a row writes through to the group's expanded flag.
    layers->outline()->setExpanded(row(group), true);
    EXPECT_TRUE(group->expanded());
    layers->selectItems({group, a});
    layers->reload();
    // After a reload rebuilds the rows, both the expansion and the selection come back.
    EXPECT_TRUE(layers->outline()->isExpanded(row(group)));
    EXPECT_EQ(layers->selectedItems(), (TDGraphicArray{group, a}));
    layers->outline()->setExpanded(row(group), false);
    EXPECT_FALSE(group->expanded());
}

TEST_F(LayersTest, APointOfTheOutlineDropsBetweenRowsNeverOntoOne)
{
    TDLayerOutline *outline = layers->outline();
    layers->panel()->resize(300, 400);
    layers->panel()->show();
    outline->setExpanded(row(l1), true);
    const QRect l2Row = outline->visualRect(row(l2));
    const QRect l1Row = outline->visualRect(row(l1));
    // Asks the outline which drop target a point at x 40 and the given y would give.
    const auto at = [&](int y) { return outline->dropTargetAt(QPoint(40, y)); };

    auto above = at(l2Row.top() + 1);
    EXPECT_EQ(above.into, nullptr);
    // The upper part of L2's row drops before it, at root position 1. The lower part drops after
    // it, at position 2.
    EXPECT_EQ(above.childIndex, 1);
    auto below = at(l2Row.bottom() - 1);
    EXPECT_EQ(below.into, nullptr);
    EXPECT_EQ(below.childIndex, 2);
    auto onto = at(l2Row.center().y());
    EXPECT_EQ(onto.into, l2);
    // Only the middle of a row is onto it, with childIndex -1.
    EXPECT_EQ(onto.childIndex, -1);
    // Below an open layer: its first row.
    auto first = at(l1Row.bottom() - 1);
    EXPECT_EQ(first.into, l1);
    EXPECT_EQ(first.childIndex, 0);
    // Below the last row: the bottom of the layer list.
    auto bottom = at(outline->viewport()->height() - 2);
    EXPECT_EQ(bottom.into, nullptr);
    // Below all three layer rows, the drop goes after the last of them, at root position 3.
    EXPECT_EQ(bottom.childIndex, 3);
}

TEST_F(LayersTest, ADragCarriesTheRowsWhoseContainersStayBehindInTheirOrder)
{
    // The caller owns the mime data QAbstractItemModel::mimeData returns, so it is deleted below.
    QMimeData *data = model()->mimeData({row(b), row(a), row(g), row(d)});
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(TDLayerModel::MimeType));
    delete data;
    // b travels inside g; top first: d (in L2), then g, then a.
    EXPECT_EQ(layers->draggedItems(), (TDGraphicArray{d, g, a}));
}

TEST_F(LayersTest, ClosingTheWindowEmptiesTheTree)
{
    // Answers the save prompt with "don't save" so closing goes through.
    prompter->saveChangesAnswers.push_back(TDPrompter::SaveChangesAnswer::DontSave);
    ASSERT_TRUE(controller->closeDocument(document));
    QCoreApplication::processEvents();
    // Processes the posted events and deferred deletions so the window is really gone before the
    // reload.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    layers->reload();
    EXPECT_EQ(model()->rowCount(), 0);
    // The controller no longer refers to the closed document.
    EXPECT_EQ(layers->inspectingDocument(), nullptr);
}

} // namespace
