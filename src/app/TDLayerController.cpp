/*
 * Drives the layers panel: an outline of the inspected document's layers and groups built by
 * TDLayerModel, with add and remove buttons, cell edits, press-and-drag selection and row drops.
 * The model asks back through Rules callbacks about selection, isolation and editing, for the one
 * canvas set by inspect. Graphic change notifications go to a 10 ms single-shot timer, so a burst
 * of them ends in one reload. Each reload keeps the snapshot when the tree is unchanged, and
 * otherwise rebuilds it and restores the selected rows and the focus. Each layer-list change made
 * here goes through setLayersWithUndo inside a TDCommandStep, so undo restores the list and the
 * current layer together.
 */
#include "app/TDLayerController.h"

#include "app/TDDocumentController.h"
#include "app/TDDocumentWindow.h"
#include "app/TDLayerModel.h"
#include "app/TDLayerOutline.h"
#include "canvas/TDCommandStep.h"
#include "canvas/TDGraphicView.h"
#include "canvas/TDSelectionController.h"
#include "document/TDDocument.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "model/TDModelArchiving.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/NotificationCenter.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace scrivane {

namespace {

// The first controller made; shared() answers it until that controller is destroyed, and later
// controllers do not replace it.
TDLayerController *g_shared = nullptr;

using LayerArray = std::vector<std::shared_ptr<TDLayer>>;

// Uses shared_from_this, so the group must already be owned by a shared_ptr.
std::shared_ptr<TDGroup> sharedGroup(TDGroup *group)
{
    return group ? std::static_pointer_cast<TDGroup>(group->shared_from_this()) : nullptr;
}

// The layer array replaced as one change whose inverse is registered: undo
// brings back the array and the layer or group that was current.
void setLayersWithUndo(TDDocument &document, const LayerArray &layers, const std::shared_ptr<TDGroup> &current)
{
    // The old array and current layer are taken before the replace, so the registered inverse can
    // restore them.
    const LayerArray old = document.layers();
    const std::shared_ptr<TDGroup> oldCurrent = sharedGroup(document.currentLayer());
    // When replaceLayers refuses, nothing is registered and the current layer is left alone.
    if (!document.replaceLayers(layers))
        return;
    if (TDUndoManager *undo = document.undoManager())
        undo->prepareWithInvocationTarget(document.objectId(), QStringLiteral("setLayers"),
                                          [doc = &document, old, oldCurrent] { setLayersWithUndo(*doc, old, oldCurrent); });
    if (current) {
        // Current only while it lies inside the document.
        const TDGroup *top = current.get();
        // Climbs to the outermost container, bounding the walk at 4096 steps.
        for (size_t steps = 0; top && top->layer() && steps < 4096; ++steps)
            top = top->layer().get();
        // A group becomes current only when its top container is one of the new layers; otherwise
        // the current layer stays as replaceLayers left it.
        if (top && document.indexOfLayer(top) != TDNotFound)
            document.setCurrentLayer(current.get());
    }
    // The registered layers panel is told to reload on its timer.
    if (TDLayerControllerInterface *panel = TDDocumentController::services().layerController)
        panel->invalidate();
}

void addLayerAt(TDDocument &document, const std::shared_ptr<TDLayer> &layer, int index)
{
    LayerArray layers = document.layers();
    // An out-of-range index is clamped: with 3 layers, 7 becomes 3 (append) and -1 becomes 0.
    index = std::clamp(index, 0, int(layers.size()));
    layers.insert(layers.begin() + index, layer);
    // The new layer is passed as the one to make current.
    setLayersWithUndo(document, layers, layer);
    // didChange is called only when the layer arrives with graphics to show.
    if (!layer->graphics().empty())
        layer->didChange();
}

// Nothing for the last layer: a document always has one.
void removeLayerFrom(TDDocument &document, const TDLayer *layer)
{
    LayerArray layers = document.layers();
    const auto found = std::find_if(layers.begin(), layers.end(), [layer](const auto &l) { return l.get() == layer; });
    // An unknown layer, or a document with one layer, leaves the array untouched.
    if (found == layers.end() || layers.size() < 2)
        return;
    layers.erase(found);
    setLayersWithUndo(document, layers, nullptr);
}

// Copies of the graphics through the keyed archive, each a layer: a group
// that is no layer arrives as a layer with its values and (copied)
// children; any other graphic is refused (null).
std::vector<std::shared_ptr<TDLayer>> layerCopies(const TDGraphicArray &graphics)
{
    // The archive classes are registered before anything is archived or decoded.
    TDModelArchiving::registerClasses();
    std::vector<std::shared_ptr<TDLayer>> copies;
    for (const TDGraphicPtr &graphic : graphics) {
        // A non-group keeps its place as a null entry, so copies[i] still matches graphics[i];
        // moveAllLayers depends on this.
        if (!dynamic_cast<const TDGroup *>(graphic.get())) {
            copies.push_back(nullptr);
            continue;
        }
        QString error;
        // The copy is a binary property-list round trip, which carries the children along.
        const auto data = KeyedArchiver::archivedData(PropertyList(graphic), PropertyList::Format::Binary, &error);
        std::shared_ptr<TDLayer> copy;
        if (data) {
            KeyedUnarchiver unarchiver(*data);
            // The root is read first: it, and only it, becomes a layer.
            bool rootRead = false;
            unarchiver.setClass(
                [&rootRead](KeyedUnarchiver &u) -> std::shared_ptr<Archivable> {
                    // std::exchange answers false only on its first call, so exactly one record
                    // per archive becomes a TDLayer.
                    if (!std::exchange(rootRead, true))
                        return TDLayer::decode(u);
                    return TDGroup::decode(u);
                },
                QStringLiteral("TDGroup"));
            if (const auto root = unarchiver.decodeRoot())
                copy = root->objectAs<TDLayer>();
            else
                error = root.message();
        }
        // A failed copy is logged with the archiving or decoding message and still pushed as null.
        if (!copy)
            qWarning().noquote() << QStringLiteral("A layer could not be copied: %1").arg(error);
        copies.push_back(copy);
    }
    return copies;
}

} // namespace

TDLayerController::TDLayerController(QObject *parent) : QObject(parent)
{
    // The model asks the controller through these callbacks, so the state of a row is read from
    // the inspected view each time the row is painted.
    m_model = new TDLayerModel(this);
    TDLayerModel::Rules rules;
    rules.outsideIsolation = [this](const TDGraphic *g) { return outsideIsolation(g); };
    rules.isSelected = [this](const TDGraphic *g) {
        const TDGraphicView *view = inspectingView();
        return view && view->graphicIsSelected(g);
    };
    rules.isFirstSelected = [this](const TDGraphic *g) {
        const TDGraphicView *view = inspectingView();
        return view && !view->selection().empty() && view->selection().front().get() == g;
    };
    rules.containsSelected = [this](const TDGraphic *g) { return containsSelected(g); };
    rules.edit = [this](const TDGraphicPtr &g, int column, const QVariant &value) { edit(g, column, value); };
    // The dragged rows are kept until a drop is accepted or refused.
    rules.dragStarted = [this](const TDGraphicArray &items) { m_dragged = items; };
    m_model->setRules(std::move(rules));

    m_reloadTimer.setSingleShot(true);
    // The timer fires 10 ms after the first invalidate, and invalidations in between fold into
    // that one reload.
    m_reloadTimer.setInterval(10);
    connect(&m_reloadTimer, &QTimer::timeout, this, &TDLayerController::reload);
    buildPanel();

    NotificationCenter::defaultCenter().addObserver(
        this, TDGraphic::didChangeNotification, nullptr, [this](const Notification &note) {
            // Any graphic change drops the cached containers of the selection, so containsSelected
            // builds them again.
            m_holders.reset();
            // The rows stay what they are when only the selection changed:
            // their pictures are painted again, the tree is not rebuilt
            // (which, with a large drawing, costs more than the selection).
            if (note.userInfo.contains(TDSelectionController::selectionOnlyKey)) {
                if (m_outline)
                    m_outline->viewport()->update();
                return;
            }
            invalidate();
        });
    // Only the first controller becomes shared, while the services slot always takes the latest.
    if (!g_shared)
        g_shared = this;
    TDDocumentController::services().layerController = this;
}

TDLayerController::~TDLayerController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    if (TDDocumentController::services().layerController == this)
        TDDocumentController::services().layerController = nullptr;
    if (g_shared == this)
        g_shared = nullptr;
    // The panel may live in a palette that outlives the controller.
    if (m_panel) {
        // Detached first, so the outline holds no pointer to the model, which is deleted with this
        // controller as its child.
        m_outline->setModel(nullptr);
        delete m_panel;
    }
}

TDLayerController *TDLayerController::shared()
{
    return g_shared;
}

void TDLayerController::buildPanel()
{
    // Made without a parent; the destructor deletes it.
    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("layersPanel"));
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    m_outline = new TDLayerOutline(this, m_panel);
    m_outline->setModel(m_model);
    QHeaderView *header = m_outline->header();
    header->setSectionResizeMode(TDLayerModel::NameColumn, QHeaderView::Stretch);
    // The three toggle columns keep a fixed width of 24 pixels, while the name column takes the
    // rest.
    for (int column : {TDLayerModel::EditingColumn, TDLayerModel::VisibleColumn, TDLayerModel::LockedColumn}) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, 24);
    }
    // The disclosure of a group is kept in the group (and its document).
    const auto disclose = [this](const QModelIndex &index, bool open) {
        // Rows that are not groups are ignored.
        if (auto group = std::dynamic_pointer_cast<TDGroup>(m_model->graphicAt(index)))
            group->setExpanded(open);
    };
    connect(m_outline, &QTreeView::expanded, this, [disclose](const QModelIndex &i) { disclose(i, true); });
    connect(m_outline, &QTreeView::collapsed, this, [disclose](const QModelIndex &i) { disclose(i, false); });
    layout->addWidget(m_outline, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    auto *add = new QToolButton(m_panel);
    add->setText(QStringLiteral("+"));
    add->setToolTip(tr("New layer"));
    auto *remove = new QToolButton(m_panel);
    remove->setText(QStringLiteral("\u2212"));
    remove->setToolTip(tr("Remove the selected rows"));
    // Disabled until rows are selected; updateRemoveButton follows the outline's selection.
    remove->setEnabled(false);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    // Room for the palette's height grip at the right.
    buttons->addStretch(1);
    buttons->addSpacing(14);
    layout->addLayout(buttons);
    m_addButton = add;
    m_removeButton = remove;
    connect(add, &QToolButton::clicked, this, &TDLayerController::addLayer);
    connect(remove, &QToolButton::clicked, this, &TDLayerController::removeLayer);
    connect(m_outline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TDLayerController::updateRemoveButton);
}

void TDLayerController::updateRemoveButton()
{
    m_removeButton->setEnabled(m_outline->selectionModel() && m_outline->selectionModel()->hasSelection());
}

// --- What is shown ------------------------------------------------------------------------------------

void TDLayerController::setMainWindow(QWidget *window)
{
    // A window that is not a document window, or one without a document, clears the inspected
    // view.
    TDGraphicView *view = nullptr;
    if (auto *documentWindow = qobject_cast<TDDocumentWindow *>(window))
        if (documentWindow->document())
            view = documentWindow->graphicView();
    inspect(view);
}

void TDLayerController::inspect(TDGraphicView *view)
{
    // The same view again resets nothing, so the outline's selection survives.
    if (view == m_view)
        return;
    // The previous view's connections, its destroyed handler among them, are removed so that its
    // later destruction does not clear the new view.
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    if (view)
        // The snapshot must not outlive the document it shows.
        connect(view, &QObject::destroyed, this, [this] {
            // The drag and press state hold graphics of that document and are dropped with it. The
            // reload runs at once, not on the timer.
            m_view = nullptr;
            m_dragged.clear();
            m_pressKept.clear();
            reload();
        });
    // Rows of the previous document are deselected before the tree is built for the new one.
    m_outline->clearSelection();
    updateRemoveButton();
    invalidate();
}

TDGraphicView *TDLayerController::inspectingView() const
{
    return m_view.data();
}

TDDocument *TDLayerController::inspectingDocument() const
{
    return m_view ? m_view->tdDocument() : nullptr;
}

// --- Reloading ----------------------------------------------------------------------------------------------

void TDLayerController::invalidate()
{
    if (!m_reloadTimer.isActive())
        m_reloadTimer.start();
}

void TDLayerController::reload()
{
    // A reload that comes while edit() is applying a value is put off to the timer, so the tree is
    // not rebuilt under the cell being edited.
    if (m_editing) {
        invalidate();
        return;
    }
    // Stopped in case reload was called directly while a timed reload was pending.
    m_reloadTimer.stop();
    m_holders.reset();
    TDDocument *document = inspectingDocument();
    // Most changes (a move, a new colour) leave the rows where they are:
    // the snapshot stays, and only the cells are painted again, which
    // with a large drawing costs far less than building the tree anew.
    if (m_model->showsTreeOf(document)) {
        ++m_reloadCount;
        // The disclosure stored in the groups is applied again, since undo or another change may
        // have altered it.
        expandItemsIn(document->graphics());
        m_outline->viewport()->update();
        updateRemoveButton();
        return;
    }
    // The rows selected and the row with the focus are found again in the
    // new snapshot.
    const TDGraphicArray selected = selectedItems();
    // The focus is kept as a graphic, not an index, because indexes die with the old snapshot.
    const TDGraphicPtr current = m_model->graphicAt(m_outline->currentIndex());
    m_model->reload(document);
    ++m_reloadCount;
    if (document)
        expandItemsIn(document->graphics());
    if (current) {
        const QModelIndex index = m_model->indexOf(current.get());
        if (index.isValid())
            m_outline->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    selectItems(selected);
    updateRemoveButton();
}

void TDLayerController::expandItemsIn(const TDGraphicArray &graphics)
{
    // Iterative: a deep tree does not deepen the stack.
    std::vector<const TDGraphicArray *> pending = {&graphics};
    // Closed groups are still searched, so an open group inside a closed one is marked expanded
    // too.
    while (!pending.empty()) {
        const TDGraphicArray *list = pending.back();
        pending.pop_back();
        for (const TDGraphicPtr &graphic : *list) {
            const auto *group = dynamic_cast<const TDGroup *>(graphic.get());
            if (!group)
                continue;
            if (group->expanded())
                m_outline->setExpanded(m_model->indexOf(group), true);
            pending.push_back(&group->graphics());
        }
    }
}

TDGraphicArray TDLayerController::selectedItems() const
{
    TDGraphicArray items;
    if (!m_outline->selectionModel())
        return items;
    // One index per row: the name column stands for the whole row.
    QModelIndexList rows = m_outline->selectionModel()->selectedRows(TDLayerModel::NameColumn);
    std::vector<std::pair<int, TDGraphicPtr>> ordered;
    for (const QModelIndex &row : rows)
        if (TDGraphicPtr graphic = m_model->graphicAt(row))
            ordered.emplace_back(m_model->rowOrder(row), std::move(graphic));
    // Sorted by the model's rowOrder, so the result follows the outline's order rather than the
    // order of clicks; the stable sort keeps ties in selection order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &[y, graphic] : ordered)
        items.push_back(std::move(graphic));
    return items;
}

void TDLayerController::selectItems(const TDGraphicArray &items)
{
    QItemSelection selection;
    for (const TDGraphicPtr &item : items) {
        const QModelIndex index = m_model->indexOf(item.get());
        if (index.isValid())
            selection.select(index, index.siblingAtColumn(TDLayerModel::ColumnCount - 1));
    }
    // ClearAndSelect deselects rows not in items; empty items clears the selection.
    m_outline->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// --- Layers ----------------------------------------------------------------------------------------------

void TDLayerController::addLayer()
{
    TDDocument *document = inspectingDocument();
    if (!document)
        return;
    // One step holds the insertion and its change of current layer.
    TDCommandStep step(document->undoManager());
    const auto layer =
        TDLayer::layerWithName(QStringLiteral("Layer %1").arg(document->layers().size() + 1), document);
    addLayerAt(*document, layer, int(document->layers().size()));
    invalidate();
}

void TDLayerController::removeLayer()
{
    TDDocument *document = inspectingDocument();
    // What is removed is taken before anything changes.
    const TDGraphicArray items = selectedItems();
    if (!document || items.empty())
        return;
    TDCommandStep step(document->undoManager());
    TDGraphicViewInterface *view = document->graphicView();
    const TDGroup *current = document->currentLayer();
    bool currentRemoved = false;
    size_t layersRemoved = 0;
    // Only top-level layers still in the document are counted.
    for (const TDGraphicPtr &item : items)
        if (const auto *layer = dynamic_cast<const TDLayer *>(item.get());
            layer && !item->layer() && document->indexOfLayer(layer) != TDNotFound)
            ++layersRemoved;
    // A document never stands without a layer, even for a moment.
    if (layersRemoved > 0 && layersRemoved == document->layers().size())
        addLayerAt(*document, TDLayer::layerWithName(QStringLiteral("Layer 1"), document),
                   int(document->layers().size()));
    for (const TDGraphicPtr &item : items) {
        auto *group = dynamic_cast<TDGroup *>(item.get());
        // Checks whether the current layer is this item or lies inside it; once a match is found,
        // the later items are not checked.
        for (const TDGraphic *g = current; g && !currentRemoved; g = g->layer().get())
            currentRemoved = g == item.get();
        if (group)
            group->deselectGraphics();
        // An item inside a container is removed from the document, while a top-level layer leaves
        // the layer list with undo.
        if (item->layer()) {
            document->removeGraphic(item.get());
        } else if (auto *layer = dynamic_cast<TDLayer *>(item.get())) {
            if (view)
                view->deselectGraphic(layer);
            removeLayerFrom(*document, layer);
        }
    }
    if (currentRemoved)
        document->setCurrentLayer(document->layers().back().get());
    m_outline->clearSelection();
    // Named after the changes, so the one undo step carries this title.
    step.name(QStringLiteral("Remove graphics"));
    invalidate();
}

// --- Rules ---------------------------------------------------------------------------------------------------

bool TDLayerController::graphicIsLocked(const TDGraphic *graphic)
{
    return graphic && (graphic->locked() || graphicInLocked(graphic));
}

// Only the containers are walked, up to the top layer; the graphic's own flag is not read.
bool TDLayerController::graphicInLocked(const TDGraphic *graphic)
{
    for (auto up = graphic ? graphic->layer() : nullptr; up; up = up->layer())
        if (up->locked())
            return true;
    return false;
}

bool TDLayerController::graphicInInvisible(const TDGraphic *graphic)
{
    // True when any container is hidden; the graphic's own visibility is not read.
    for (auto up = graphic ? graphic->layer() : nullptr; up; up = up->layer())
        if (!up->visible())
            return true;
    return false;
}

bool TDLayerController::outsideIsolation(const TDGraphic *graphic) const
{
    const TDGraphicView *view = inspectingView();
    const TDDocument *document = inspectingDocument();
    // Without isolation, a view or a document, nothing counts as outside.
    if (!graphic || !view || !document || !view->isolationState())
        return false;
    const TDGroup *current = document->currentLayer();
    // The isolated group and its containers.
    for (const TDGraphic *g = current; g; g = g->layer().get())
        if (g == graphic)
            return false;
    // What lies inside it.
    for (auto up = graphic->layer(); up; up = up->layer())
        if (up.get() == current)
            return false;
    // Example: with group G isolated inside layer L, then L, G and everything in G are inside,
    // while a sibling of G in L is outside.
    return true;
}

bool TDLayerController::containsSelected(const TDGraphic *graphic) const
{
    const TDGraphicView *view = inspectingView();
    if (!graphic || !view)
        return false;
    // Every painted row asks: the selected graphics and their containers
    // are found once per selection, not walked once per row.
    const TDGraphicArray &selection = view->selection();
    // The key stands for the selection by its view, size, first and last graphic. A change that
    // keeps all four reuses the set until the notification handler or reload resets it.
    const HoldersKey key{view, selection.size(), selection.empty() ? nullptr : selection.front().get(),
                         selection.empty() ? nullptr : selection.back().get()};
    if (!m_holders || m_holders->key != key) {
        m_holders = Holders{key, {}};
        for (const TDGraphicPtr &selected : selection)
            // Containers already met have had theirs added.
            for (const TDGraphic *g = selected.get(); g; g = g->layer().get())
                if (!m_holders->graphics.insert(g).second)
                    break;
    }
    return m_holders->graphics.count(graphic) != 0;
}

bool TDLayerController::contained(const TDGraphic *graphic, const TDGraphicArray &graphics)
{
    // True when the graphic, or any container of it, is one of graphics.
    for (const TDGraphic *g = graphic; g; g = g->layer().get())
        if (std::any_of(graphics.begin(), graphics.end(), [g](const TDGraphicPtr &o) { return o.get() == g; }))
            return true;
    return false;
}

// --- Cells ------------------------------------------------------------------------------------------------------

void TDLayerController::edit(const TDGraphicPtr &graphic, int column, const QVariant &value)
{
    TDDocument *document = inspectingDocument();
    TDCommandStep step(document ? document->undoManager() : nullptr);
    // m_editing holds reload off while the setter posts its notifications.
    m_editing = true;
    switch (column) {
    case TDLayerModel::NameColumn:
        graphic->setName(value.toString());
        break;
    case TDLayerModel::VisibleColumn:
        graphic->setVisible(value.toBool());
        break;
    case TDLayerModel::LockedColumn:
        graphic->setLocked(value.toBool());
        break;
    // Other columns, the editing column among them, change nothing but still end in a step and an
    // invalidation.
    default:
        break;
    }
    m_editing = false;
    if (document)
        document->invalidateGraphic(graphic.get());
    invalidate();
}

// --- Gestures --------------------------------------------------------------------------------------------------------

bool TDLayerController::applyPress(const TDGraphicPtr &item)
{
    TDGraphicView *view = inspectingView();
    // Rows inside locked containers, and rows outside the isolated group, cannot be chosen from
    // the panel; a false answer ends the press.
    if (!item || !view || graphicInLocked(item.get()) || outsideIsolation(item.get()))
        return false;
    // With command held, dragging over a row toggles it against the selection taken at the press:
    // rows selected then are deselected, and others are selected.
    if (m_pressCommand)
        m_pressSelect = std::none_of(m_pressKept.begin(), m_pressKept.end(),
                                     [&item](const TDGraphicPtr &kept) { return kept == item; });
    if (m_pressSelect) {
        // makeFirstSelected also puts the row first in the selection.
        view->selectionController().selectGraphic(item);
        view->selectionController().makeFirstSelected(item.get());
    } else {
        view->deselectGraphic(item.get());
    }
    // Reloaded at once, not on the timer, so the row shows its new state during the drag.
    reload();
    return true;
}

bool TDLayerController::beginPressSelection(const TDGraphicPtr &item, bool shift, bool command)
{
    TDGraphicView *view = inspectingView();
    m_pressing = false;
    if (!item || !view || graphicInLocked(item.get()) || outsideIsolation(item.get()))
        return false;
    m_pressCommand = command;
    // Only a command press keeps the press-time selection for applyPress.
    m_pressKept = command ? view->selection() : TDGraphicArray();
    const TDGraphicArray &selection = view->selection();
    const bool selected =
        std::any_of(selection.begin(), selection.end(), [&item](const TDGraphicPtr &s) { return s == item; });
    // A press on an unselected row selects and a press on a selected row deselects; shift always
    // selects.
    m_pressSelect = !selected;
    // A plain press on an unselected row starts a new selection.
    if (!selected && !shift && !command)
        view->selectionController().selectNone();
    if (shift)
        m_pressSelect = true;
    m_pressing = applyPress(item);
    return m_pressing;
}

bool TDLayerController::continuePressSelection(const TDGraphicPtr &item)
{
    // After a refused press nothing happens until the next beginPressSelection.
    if (!m_pressing)
        return false;
    m_pressing = applyPress(item);
    return m_pressing;
}

void TDLayerController::endPressSelection()
{
    m_pressing = false;
    m_pressKept.clear();
}

void TDLayerController::doublePress(const TDGraphicPtr &item)
{
    TDDocument *document = inspectingDocument();
    auto *group = dynamic_cast<TDGroup *>(item.get());
    if (!document || !group)
        return;
    // The group leaves the selection before it becomes the current layer.
    if (TDGraphicView *view = inspectingView())
        view->deselectGraphic(group);
    document->setCurrentLayer(group);
    invalidate();
}

// --- Dragging rows --------------------------------------------------------------------------------------------------

bool TDLayerController::validateDrop(const TDGraphicPtr &into, int childIndex) const
{
    // A drop needs dragged rows, a document and a non-negative index.
    if (childIndex < 0 || m_dragged.empty() || !inspectingDocument())
        return false;
    if (into) {
        // Into a group that is neither dragged nor inside what is dragged.
        return dynamic_cast<const TDGroup *>(into.get()) && !contained(into.get(), m_dragged);
    }
    // Onto the top level only groups may go, since moveAllLayers and copyAllLayers turn them into
    // layers.
    return std::all_of(m_dragged.begin(), m_dragged.end(),
                       [](const TDGraphicPtr &g) { return dynamic_cast<const TDGroup *>(g.get()) != nullptr; });
}

bool TDLayerController::acceptDrop(const TDGraphicPtr &into, int childIndex, bool copy)
{
    TDDocument *document = inspectingDocument();
    // A refused drop also ends the drag.
    if (!document || !validateDrop(into, std::max(0, childIndex))) {
        m_dragged.clear();
        return false;
    }
    const int index = std::max(0, childIndex);
    // The drag list is taken out first, so a later drop without a new drag is refused.
    const TDGraphicArray dragged = std::exchange(m_dragged, {});
    TDGraphicArray dropped;
    {
        TDCommandStep step(document->undoManager());
        if (auto *group = dynamic_cast<TDGroup *>(into.get())) {
            // childIndex is turned around: with 5 graphics, index 0 gives position 5 and index 2
            // gives 3, and an index past the count gives 0.
            const int target = std::clamp(int(group->graphics().size()) - index, 0, int(group->graphics().size()));
            if (copy) {
                const size_t before = group->graphics().size();
                group->copyAllGraphics(dragged, target);
                // The added graphics are read back from the target position, so dropped holds the
                // copies, not the dragged originals.
                const size_t added = group->graphics().size() - before;
                for (size_t i = 0; i < added; ++i)
                    dropped.push_back(group->graphics()[size_t(target) + i]);
            } else {
                // Layers leave the layer list with their own undo before
                // they go into the group.
                for (const TDGraphicPtr &item : dragged)
                    if (auto *layer = dynamic_cast<TDLayer *>(item.get()); layer && !item->layer())
                        removeLayerFrom(*document, layer);
                group->moveAllGraphics(dragged, target);
                dropped = dragged;
            }
        } else {
            // Turned around as in the group case; moveAllLayers and copyAllLayers clamp the
            // result.
            const int target = int(document->layers().size()) - index;
            const auto placed = copy ? copyAllLayers(dragged, target) : moveAllLayers(dragged, target);
            dropped.assign(placed.begin(), placed.end());
        }
        // This one named step covers the whole drop, nested steps included.
        step.name(copy ? QStringLiteral("Copy") : QStringLiteral("Move"));
    }
    // Reloaded before selecting, so the dropped graphics have rows to select.
    reload();
    selectItems(dropped);
    return true;
}

std::vector<std::shared_ptr<TDLayer>> TDLayerController::moveAllLayers(const TDGraphicArray &items, int target)
{
    TDDocument *document = inspectingDocument();
    std::vector<std::shared_ptr<TDLayer>> placed;
    if (!document)
        return placed;
    TDCommandStep step(document->undoManager());
    LayerArray layers = document->layers();
    // Groups that are no layers arrive as layers made from them.
    TDGraphicArray others;
    for (const TDGraphicPtr &item : items)
        if (!std::dynamic_pointer_cast<TDLayer>(item))
            others.push_back(item);
    // All the copies are made in one call, and nextMade walks them in the order others was built.
    const auto made = layerCopies(others);
    size_t nextMade = 0;
    std::vector<std::shared_ptr<TDLayer>> arriving;
    for (const TDGraphicPtr &item : items) {
        std::shared_ptr<TDLayer> layer = std::dynamic_pointer_cast<TDLayer>(item);
        // A non-layer takes the next copy; when that copy failed it is null, and the item is
        // skipped and stays where it was.
        if (!layer)
            layer = made[nextMade++];
        if (!layer)
            continue;
        if (const auto parent = item->layer()) {
            // An item inside a container is taken out of it, and the item (or its copy) arrives as
            // a top layer.
            parent->removeGraphicAtIndex(parent->indexOfGraphic(item.get()));
        } else if (const auto found = std::find(layers.begin(), layers.end(), layer); found != layers.end()) {
            // Removing a layer before the target shifts the target down: with A B C D and target
            // 3, moving B makes the target 2 in A C D, still before D.
            if (found - layers.begin() < target)
                --target;
            layers.erase(found);
        }
        arriving.push_back(layer);
    }
    // Clamped after the removals, since the array may have shrunk.
    target = std::clamp(target, 0, int(layers.size()));
    for (const auto &layer : arriving) {
        // Every arriving layer is inserted at the same index, so later items end below earlier
        // ones: X then Y at target 1 leaves Y at 1 and X at 2.
        layers.insert(layers.begin() + target, layer);
        // Its container is cleared, so it stands as a top layer.
        layer->setLayer(nullptr);
        placed.push_back(layer);
    }
    // The current layer is passed again and stays current when it is still in the new array.
    if (!layers.empty())
        setLayersWithUndo(*document, layers, sharedGroup(document->currentLayer()));
    invalidate();
    return placed;
}

std::vector<std::shared_ptr<TDLayer>> TDLayerController::copyAllLayers(const TDGraphicArray &items, int index)
{
    TDDocument *document = inspectingDocument();
    std::vector<std::shared_ptr<TDLayer>> placed;
    if (!document)
        return placed;
    TDCommandStep step(document->undoManager());
    LayerArray layers = document->layers();
    index = std::clamp(index, 0, int(layers.size()));
    // Failed copies are skipped; as in moveAllLayers, each copy is inserted at the same index.
    for (const auto &copy : layerCopies(items)) {
        if (!copy)
            continue;
        layers.insert(layers.begin() + index, copy);
        placed.push_back(copy);
    }
    // When no copy succeeded, nothing is replaced.
    if (!placed.empty())
        setLayersWithUndo(*document, layers, sharedGroup(document->currentLayer()));
    invalidate();
    return placed;
}

} // namespace scrivane
