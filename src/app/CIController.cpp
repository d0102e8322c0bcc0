/*
 * Runs the effects pane. It builds the Filters add menu from the effect registry's categories,
 * keeps one FilterView per effect of the shown graphic in m_filterViewArray stacked top to bottom,
 * and pushes the whole list back to the graphic as an undoable change. Each view carries the
 * generation it was built in; clearViews raises m_generation, so calls from views of an earlier
 * build (pending deletion, drags) fail isCurrent. A view's edit goes through
 * observeValueForKeyPath to update and sets m_skipNextRebuild, so the change it causes on the
 * graphic does not rebuild the views being edited. beginEdit and endEdit nest, and only the
 * outermost pair opens and closes an inspector gesture.
 */
#include "app/CIController.h"

#include "app/FilterListView.h"
#include "app/FilterView.h"
#include "app/ScaleTransformer.h"
#include "app/TDDocumentController.h"
#include "app/TDEffectsPane.h"
#include "app/TDInspectorController.h"
#include "model/TDFilter.h"
#include "model/TDGraphic.h"
#include "platform/effects/EffectFilter.h"
#include "platform/effects/EffectRegistry.h"
#include "platform/effects/FilterCategory.h"

#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace scrivane {

namespace {

// Returned by defaultController(). The constructor sets it, and the destructor clears it only when
// it still points to that instance.
CIController *g_shared = nullptr;

// Keys of image inputs. validFilter skips all three, and setGraphic empties the first two in the
// copies the views edit.
const QString InputImage = QStringLiteral("inputImage");
const QString InputBackgroundImage = QStringLiteral("inputBackgroundImage");
const QString InputTargetImage = QStringLiteral("inputTargetImage");

// One list for the life of the process: validations add to it, nothing
// clears it.
QStringList &positional()
{
    // Names of filters that have a position, a 3D position or a rectangle vector input, each
    // recorded once.
    static QStringList names;
    return names;
}

} // namespace

CIController::CIController(TDEffectsPane *pane, TDInspectorController *inspector, QObject *parent)
    : QObject(parent), m_pane(pane), m_inspector(inspector)
{
    // Registers the named scale transformers that FilterView looks up by name. FilterView falls
    // back to its own transformer when a name is missing.
    initialize();
    if (pane) {
        pane->interfaceView->setController(this);
        // A resize of the pane lays the views out again, so the interface view keeps filling the
        // viewport.
        connect(pane, &TDEffectsPane::resized, this, &CIController::positionFilters);
    }
    // The default runner blocks in QDrag::exec until the drag ends. startDrag relies on this to
    // clear the drag token afterwards.
    m_dragRunner = [](FilterView *view, QMimeData *data, const QPixmap &face, QPoint hotSpot) {
        auto *drag = new QDrag(view);
        drag->setMimeData(data);
        drag->setPixmap(face);
        drag->setHotSpot(hotSpot);
        drag->exec(Qt::MoveAction);
    };
    g_shared = this;
    TDDocumentController::services().effectsController = this;
    // awakeFromNib builds the add menu. positionFilters then sizes the still empty interface view
    // to the viewport.
    awakeFromNib();
    positionFilters();
}

CIController::~CIController()
{
    // Closes any gesture that is still open, so the inspector is not left inside one.
    while (m_editDepth > 0)
        endEdit();
    // Each shared pointer is cleared only if it still points here, so a controller built later
    // keeps its registration.
    if (TDDocumentController::services().effectsController == this)
        TDDocumentController::services().effectsController = nullptr;
    if (g_shared == this)
        g_shared = nullptr;
    if (m_pane)
        m_pane->interfaceView->setController(nullptr);
    clearViews();
    delete m_addMenu;
}

CIController *CIController::defaultController()
{
    return g_shared;
}

void CIController::initialize()
{
    // Names used by FilterView: x2, x4 and x8 for views at those scales, one for plain numbers and
    // one for angles.
    ScaleTransformer::setValueTransformer(QStringLiteral("x2 ScaleTransformer"), ScaleTransformer(2.0f));
    ScaleTransformer::setValueTransformer(QStringLiteral("x4 ScaleTransformer"), ScaleTransformer(4.0f));
    ScaleTransformer::setValueTransformer(QStringLiteral("x8 ScaleTransformer"), ScaleTransformer(8.0f));
    ScaleTransformer::setValueTransformer(QStringLiteral("NumberTransformer"), ScaleTransformer(1.0f));
    ScaleTransformer::setValueTransformer(QStringLiteral("AngleTransformer"), ScaleTransformer(0.0174532924f));
}

// --- The add menu ------------------------------------------------------------------------------------------

QStringList CIController::menuCategories()
{
    using namespace FilterCategory;
    // The order of this list is the order of the submenus in the add menu.
    QStringList categories;
    for (const char *category : {GeometryAdjustment, DistortionEffect, Blur, Sharpen, ColorAdjustment, ColorEffect,
                                 Stylize, HalftoneEffect, TileEffect, Generator, Gradient, CompositeOperation,
                                 Transition})
        categories << QString::fromLatin1(category);
    return categories;
}

void CIController::awakeFromNib()
{
    // Rebuilding deletes the earlier menu, and its actions and their connections go with it.
    delete m_addMenu;
    m_addMenu = new QMenu(tr("Filters"));
    m_addMenu->setObjectName(QStringLiteral("Filters"));
    for (const QString &category : menuCategories())
        addCategory(category);
    if (m_pane)
        m_pane->addButton->setMenu(m_addMenu);
}

void CIController::addCategory(const QString &category)
{
    // The submenu is titled with the registry's display name; its object name is the raw category
    // key.
    QMenu *submenu = m_addMenu->addMenu(EffectRegistry::categoryDisplayName(category));
    submenu->setObjectName(category);
    // The items keep the menu font of the desktop, as every other menu.
    addArray(EffectRegistry::shared().filterNames(category), submenu);
}

void CIController::addArray(const QStringList &filterNames, QMenu *menu)
{
    for (const QString &name : filterNames) {
        // Each filter is created only to be validated and to give its display name; unique_ptr
        // frees it at the end of the iteration.
        const std::unique_ptr<EffectFilter> filter = EffectRegistry::shared().create(name);
        if (!filter || !validFilter(*filter))
            continue;
        QAction *item = menu->addAction(filter->classAttributes().displayName);
        item->setData(name);
        item->setObjectName(name);
        // The name is captured by value, and each trigger creates a new filter with it through
        // add().
        connect(item, &QAction::triggered, this, [this, name] { add(name); });
    }
}

// A filter is accepted only when FilterView can build a control for every input that is not an
// image: numbers with a slider range or Boolean numbers, colours, transforms and vectors. As it
// checks, it records the filters that have positional vector inputs.
bool CIController::validFilter(const EffectFilter &filter)
{
    // The constant colour generator never appears in the menu.
    if (filter.name() == QStringLiteral("CIConstantColorGenerator"))
        return false;
    for (const InputAttribute &input : filter.inputAttributes()) {
        if (input.key == InputImage || input.key == InputTargetImage || input.key == InputBackgroundImage)
            continue;
        switch (input.kind) {
        case ValueKind::Number:
            if (!input.hasSliderRange() && input.type != InputType::Boolean)
                return false;
            break;
        case ValueKind::Color:
        case ValueKind::Transform:
            break;
        case ValueKind::Vector:
            if ((input.type == InputType::Position || input.type == InputType::Position3 ||
                 input.type == InputType::Rectangle) &&
                !positional().contains(filter.name()))
                positional().append(filter.name());
            break;
        // Any other value kind rejects the whole filter.
        default:
            return false;
        }
    }
    return true;
}

QStringList CIController::positionalFilters() const
{
    // Returns a copy of the process-wide list. It holds only the filters validated so far, that
    // is, those checked while menus were built.
    return positional();
}

// --- Showing ------------------------------------------------------------------------------------------------

TDGraphicView *CIController::inspectingView() const
{
    // Null without an inspector; FilterView::getPoint then does nothing.
    return m_inspector ? m_inspector->inspectingView() : nullptr;
}

void CIController::setGraphic(const TDGraphicPtr &graphic)
{
    // The flag is one-shot: it is set after a view's own edit was pushed and consumed by the next
    // showing, whatever graphic that showing is for.
    if (m_skipNextRebuild) {
        m_skipNextRebuild = false;
        // Only the graphic whose parameter was just pushed keeps its views;
        // another one is shown as it is.
        if (graphic && graphic == m_shownGraphic)
            return;
    }
    // No graphic is recorded as list 0 and resolution -1.
    const quint64 list = graphic ? graphic->effects().filterArrayGeneration() : 0;
    const int resolution = graphic ? graphic->effects().filterResolution() : -1;
    // Returns early only when the graphic, its list generation and its resolution all match what
    // was last shown, and m_generation is positive.
    if (graphic == m_shownGraphic && list == m_shownList && resolution == m_shownResolution && m_generation > 0)
        return;
    m_shownGraphic = graphic;
    m_shownList = list;
    m_shownResolution = resolution;

    clearViews();
    if (graphic) {
        for (const auto &effect : graphic->effects().filterArray()) {
            if (!effect)
                continue;
            // Views edit copies, not the graphic's filters. An edit reaches the graphic only when
            // update pushes the whole list.
            std::shared_ptr<TDFilter> copy = effect->copy();
            // A filter view never holds an image.
            if (EffectFilter *filter = copy->filter())
                for (const QString &key : {InputImage, InputBackgroundImage})
                    if (filter->hasInput(key))
                        filter->setValue(key, EffectValue());
            m_filterViewArray.push_back(makeView(copy));
        }
    }
    positionFilters();
}

void CIController::clearViews()
{
    // Raising the generation makes every existing view fail isCurrent. Clearing the token means a
    // drop from a drag begun on the old list is not taken.
    ++m_generation;
    m_dragToken.clear();
    for (FilterView *view : m_filterViewArray) {
        view->setController(nullptr);
        view->hide();
        // A view may be in the middle of its own signal (its delete button).
        view->deleteLater();
    }
    m_filterViewArray.clear();
}

FilterView *CIController::makeView(const std::shared_ptr<TDFilter> &effect)
{
    // The view records the current generation. Its parent is the pane's interface view, or none
    // when there is no pane.
    auto *view = new FilterView(effect, this, m_generation, m_pane ? m_pane->interfaceView : nullptr);
    view->show();
    return view;
}

void CIController::setScale_n(const PropertyList &resolution)
{
    for (FilterView *view : m_filterViewArray)
        view->setScale_n(resolution);
}

void CIController::positionFilters()
{
    // The views are stacked with a 2-point gap above each one. Three views 40 high get tops at 2,
    // 44 and 86, and y ends at 128.
    float y = 2.0f;
    for (FilterView *view : m_filterViewArray) {
        view->move(0, int(y));
        y += float(view->QWidget::height()) + 2.0f;
    }
    if (!m_pane)
        return;
    const QSize content = m_pane->scrollView->viewport()->size();
    // The interface view is at least as large as the viewport and at least FilterView::Width wide.
    // It grows only when the stack is taller, so the scroll area scrolls only then.
    m_pane->interfaceView->resize(std::max(content.width(), FilterView::Width),
                                  std::max(int(std::ceil(y)), content.height()));
    m_pane->interfaceView->update();
}

// --- Changing -----------------------------------------------------------------------------------------------

bool CIController::isCurrent(const FilterView *view) const
{
    // A view counts only if it was built in the current generation and is still in the list. A
    // view already removed but not yet destroyed fails the second check.
    return view && view->generation() == m_generation &&
           std::find(m_filterViewArray.begin(), m_filterViewArray.end(), view) != m_filterViewArray.end();
}

void CIController::add(const QString &filterName)
{
    // An unknown name adds nothing.
    std::shared_ptr<TDFilter> effect = TDFilter::filterWithName(filterName);
    if (!effect)
        return;
    effect->setEnabled(true);
    effect->setExpanded(true);
    // The view is added before the edit, so the update below includes it in the pushed list.
    addFilter(effect);
    // The new list and, for the first effect, effects switched on: one step.
    beginEdit();
    const bool pushed = update();
    if (pushed && m_filterViewArray.size() == 1 && m_inspector)
        m_inspector->usesFilters(state() == 1);
    endEdit();
}

void CIController::addFilter(const std::shared_ptr<TDFilter> &effect)
{
    if (!effect)
        return;
    FilterView *view = makeView(effect);
    // With an inspector the scale comes from the selected graphic; without one it comes from the
    // shown graphic.
    const TDGraphic *selected = m_inspector ? m_inspector->selectedGraphic() : m_shownGraphic.get();
    if (selected)
        view->setScale(selected->effects().filterResolution());
    m_filterViewArray.push_back(view);
    positionFilters();
}

void CIController::deleteView(FilterView *view)
{
    if (!isCurrent(view))
        return;
    // isCurrent has just found the view, so erase never receives end().
    m_filterViewArray.erase(std::find(m_filterViewArray.begin(), m_filterViewArray.end(), view));
    view->setController(nullptr);
    view->hide();
    view->deleteLater();
    positionFilters();
    // The list is pushed without the view. Its deletion is deferred, so this can run from inside
    // the view's own delete-button signal.
    update();
}

void CIController::setDragging(FilterView *view)
{
    m_dragging = view;
}

int CIController::draggingIndex() const
{
    // Gives the index of the dragged view in the current list, or -1 when nothing is dragged or
    // the view is no longer in the list.
    const auto found = std::find(m_filterViewArray.begin(), m_filterViewArray.end(), m_dragging.data());
    return !m_dragging || found == m_filterViewArray.end() ? -1 : int(found - m_filterViewArray.begin());
}

void CIController::moveFilterToIndex(int target)
{
    const int from = draggingIndex();
    // The view left the list (or the list was rebuilt) since the drag
    // began: there is nothing to move.
    if (from < 0)
        return;
    FilterView *view = m_filterViewArray[size_t(from)];
    m_filterViewArray.erase(m_filterViewArray.begin() + from);
    // The target is an insertion slot counted before the removal. In five views a,b,c,d,e, moving
    // b (from 1) to slot 4 removes b, then inserts at 3, giving a,c,d,b,e: b lands just before e.
    const int index = from < target ? target - 1 : target;
    // An index past the end, such as a drop below the last view, appends the view.
    if (index >= 0 && size_t(index) < m_filterViewArray.size())
        m_filterViewArray.insert(m_filterViewArray.begin() + index, view);
    else
        m_filterViewArray.push_back(view);
    positionFilters();
    update();
}

// Returns whether the list was pushed. The result is false for a stale view, when no graphic is
// shown, or when the inspector shows another graphic.
bool CIController::update(FilterView *from)
{
    if (from && !isCurrent(from))
        return false;
    // The list belongs to the graphic it was built for: when the inspector
    // now shows another one (the selection changed and the panes are not
    // refreshed yet), nothing is pushed.
    if (!m_shownGraphic)
        return false;
    if (m_inspector && m_inspector->visibleGraphic() != m_shownGraphic.get()) {
        // The views may hold edits no graphic has: the next showing
        // rebuilds them, whatever graphic it is for.
        m_shownList = 0;
        return false;
    }
    TDFilterArray filters;
    filters.reserve(m_filterViewArray.size());
    // The order of the views is the order of the pushed list.
    for (FilterView *view : m_filterViewArray)
        filters.push_back(view->filter());
    if (!m_inspector) {
        // Without an inspector the list goes straight to the shown graphic.
        m_shownGraphic->effects().setFilterArrayUndoable(filters);
        return true;
    }
    // The lambda holds filters by reference, so it is valid only while applySelector runs.
    m_inspector->applySelector(
        [&filters](TDGraphic &graphic) { graphic.effects().setFilterArrayUndoable(filters); },
        QStringLiteral("Change Effects"));
    return true;
}

void CIController::observeValueForKeyPath(const QString &, FilterView *view)
{
    // m_pushingEdits drops any call that arrives while a push is already in progress.
    if (m_pushingEdits || !isCurrent(view))
        return;
    m_pushingEdits = true;
    const bool pushed = update(view);
    m_pushingEdits = false;
    // The push changes the graphic, and its next showing would rebuild the views under the
    // person's hand. The flag lets the next setGraphic for this same graphic keep them.
    if (pushed)
        m_skipNextRebuild = true;
}

void CIController::beginEdit()
{
    // This is a nesting counter: only the outermost begin opens an inspector gesture, and only the
    // matching last end closes it.
    ++m_editDepth;
    if (m_editDepth == 1 && m_inspector)
        m_inspector->beginGesture();
}

void CIController::endEdit()
{
    // An unmatched end is ignored, so the depth never goes below zero.
    if (m_editDepth == 0)
        return;
    --m_editDepth;
    if (m_editDepth == 0 && m_inspector)
        m_inspector->endGesture();
}

// --- Dragging views ----------------------------------------------------------------------------------------------

void CIController::startDrag(FilterView *view, const QPixmap &face, QPoint hotSpot)
{
    if (!isCurrent(view))
        return;
    setDragging(view);
    // The token pairs the generation with a count of drags begun, for example "7/3", so each drag
    // in the process has its own token.
    m_dragToken = QByteArray::number(m_generation) + '/' + QByteArray::number(++m_dragCount);
    auto *data = new QMimeData;
    data->setData(FilterListView::DraggedFilterType, m_dragToken);
    const QByteArray token = m_dragToken;
    // The default runner returns only when the drag ends. Drops during the drag are checked
    // against m_dragToken.
    m_dragRunner(view, data, face, hotSpot);
    // A drop that arrives after its drag ended is not taken.
    if (m_dragToken == token)
        m_dragToken.clear();
}

bool CIController::isDragOfThisList(const QMimeData &data) const
{
    // A drop is taken only while this list's drag is running, its data carries the same token, and
    // the dragged view is still in the list.
    return !m_dragToken.isEmpty() && data.data(FilterListView::DraggedFilterType) == m_dragToken &&
           draggingIndex() >= 0;
}

} // namespace scrivane
