/*
 * Implements the drawing document: it keeps the layer array and the current layer or isolated
 * group, and derives from them the lists of graphics the canvas and panels ask for (editable,
 * visible, selected in stacking order). Edits go to the group holding each graphic, and repaints
 * go to the attached view when there is one. Undo notifications feed the change count, but only
 * for steps that changed contents. Info-dictionary edits register their own undo. On destruction,
 * graphics that other owners still hold lose their reference to the document.
 */
#include "document/TDDocument.h"

#include "document/TDDocumentBrushes.h"
#include "document/TDGlobalImageStore.h"
#include "document/TDGraphicsRendering.h"
#include "document/TDPackageWrapper.h"
#include "model/TDApplicationServices.h"
#include "model/TDGraphicViewInterface.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "platform/ArchivedColor.h"
#include "platform/EncodedDictionary.h"
#include "platform/KeyedArchiver.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace scrivane {

const QString TDDocument::ScrivaneType = QStringLiteral("Scrivane Document");
const QString TDDocument::VerdaneType = QStringLiteral("Verdane Document");
const QString TDDocument::TypeIdentifier = QStringLiteral("com.quelmont.scrivane.scrivane");
const QString TDDocument::UntitledType = QStringLiteral("Untitled Document");
const QString TDDocument::DxfType = QStringLiteral("dxf");

bool TDDocument::needsSaveName() const
{
    return fileName().isEmpty() || fileType() == UntitledType || fileType() == DxfType;
}

// "Untitled Document" only sends the next save to a new name: the package
// on disk is what its name says.
QString TDDocument::savedFileType() const
{
    if (fileType() != UntitledType)
        return fileType();
    // Example: an untitled document named "plan.VERDANE" saves as VerdaneType because the suffix
    // test ignores case; "plan.scrivane", or a name with no suffix, saves as ScrivaneType.
    return QFileInfo(fileName()).suffix().compare(QLatin1String("verdane"), Qt::CaseInsensitive) == 0
               ? VerdaneType
               : ScrivaneType;
}

namespace {
// setInfoValue refuses any key not listed here; these are the same five keys defaultInfoDictionary
// fills.
const QStringList InfoKeys = {QStringLiteral("title"), QStringLiteral("author"), QStringLiteral("keywords"),
                              QStringLiteral("keyColor"), QStringLiteral("colorizationMethod")};

PropertyList defaultInfoDictionary()
{
    PropertyList info{PropertyList::Dictionary()};
    info.insert(QStringLiteral("title"), QString(""));
    info.insert(QStringLiteral("author"), QString(""));
    info.insert(QStringLiteral("keywords"), QString(""));
    info.insert(QStringLiteral("colorizationMethod"), 0);
    // The key colour is stored as archived data; if archiving fails, value_or stores an empty byte
    // array instead of leaving the key out.
    const auto blue = KeyedArchiver::archivedData(ArchivedColor::value(Color::calibratedRGB(0, 0, 1)));
    info.insert(QStringLiteral("keyColor"), blue.value_or(QByteArray()));
    return info;
}

// Tells the groups among many graphics of a few classes: the class
// hierarchy is searched once per class met, not once per graphic.
class GroupTest {
public:
    // Answers the graphic as a group, or null. The dynamic_cast runs only when the dynamic type
    // differs from the previous call's. Example: rect, rect, group, rect costs three casts, not
    // four.
    const TDGroup *operator()(const TDGraphic &graphic)
    {
        const std::type_info *type = &typeid(graphic);
        if (type != m_type) {
            m_type = type;
            m_isGroup = dynamic_cast<const TDGroup *>(&graphic) != nullptr;
        }
        return m_isGroup ? static_cast<const TDGroup *>(&graphic) : nullptr;
    }

private:
    // Null until the first call, so the first graphic is always tested.
    const std::type_info *m_type = nullptr;
    bool m_isGroup = false;
};

// A graphic that others also hold is detached, and its children are not visited here. A graphic
// held only by its container is descended into when it is a group. Example: a layer held only by
// m_layers is searched; a child of it also captured by an undo closure (use count 2) gets
// setDocument(nullptr).
template <class Graphic> void detachSurvivors(const std::shared_ptr<Graphic> &graphic, GroupTest &asGroup)
{
    // Held by its container alone, a graphic is freed with the document and
    // keeps its reference to no one: only what others hold is detached.  A
    // document of many thousands of graphics would otherwise walk them all
    // once more just before freeing them.  (Taken as it is held: a pointer
    // made to the base class would count as one more holder.)
    if (graphic.use_count() > 1) {
        graphic->setDocument(nullptr);
        return;
    }
    if (const TDGroup *group = asGroup(*graphic))
        for (const TDGraphicPtr &child : group->graphics())
            detachSurvivors(child, asGroup);
}
} // namespace

TDDocument::TDDocument() : m_undoManager(std::make_unique<TDUndoManager>())
{
    auto layer = TDLayer::layerWithName(QStringLiteral("Layer 1"), this);
    m_layers.push_back(layer);
    m_currentLayer = layer.get();
    m_infoDictionary = defaultInfoDictionary();
    TDDocumentBrushes::registerBrushDocumentReader();
    EncodedDictionary::setFiltersLost(false);
    TDGlobalImageStore::instance();
    m_page.m_printInfo = TDPrintInfo::defaultPrintInfo();
    // Taken from the page bounds after the default print info is set; swapping these two lines
    // would size the custom page from the previous print info.
    m_page.m_customSize = m_page.pageBounds().size;
    // Comes last: from here on, undo notifications reach updateChangeCount on a fully built
    // document.
    observeUndoManager();
}

TDDocument::~TDDocument()
{
    // No hidden copy of a package it saved is left behind.
    finishRemovingPreviousCopies(QString());
    m_linkedEditing.closeLinkIfNeeded();
    // The undo observers' closures capture this; removing them keeps later undo notifications from
    // reaching a destroyed document.
    NotificationCenter::defaultCenter().removeObserver(this);
    // Graphics may outlive the document (undo closures, the pasteboard):
    // they must not keep a reference to it.
    GroupTest asGroup;
    for (const auto &layer : m_layers)
        detachSurvivors(layer, asGroup);
    releaseDocumentImages(this);
}

void TDDocument::observeUndoManager()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Only notifications posted by this document's own manager, identified by its address, reach
    // the observers below.
    const void *manager = static_cast<const UndoManager *>(m_undoManager.get());
    // A step that only changed the selection is undoable, but the drawing
    // is as it was: it must not ask to be saved.
    const auto count = [this](ChangeKind kind) {
        if (m_undoManager->stepChangedContents())
            updateChangeCount(kind);
    };
    // Closing a group, undoing and redoing count as Done, Undone and Redone respectively; each
    // still passes through both gates (stepChangedContents here, docChanging in
    // updateChangeCount).
    center.addObserver(this, UndoManager::didCloseUndoGroupNotification, manager,
                       [count](const Notification &) { count(ChangeKind::Done); });
    center.addObserver(this, UndoManager::didUndoChangeNotification, manager,
                       [count](const Notification &) { count(ChangeKind::Undone); });
    center.addObserver(this, UndoManager::didRedoChangeNotification, manager,
                       [count](const Notification &) { count(ChangeKind::Redone); });
}

void TDDocument::redisplay() const
{
    if (m_graphicView)
        m_graphicView->setNeedsDisplay();
}

// --- Layers ------------------------------------------------------------------------

TDGraphicArray TDDocument::graphics() const
{
    // A new array on each call; the layers convert to graphics, bottom first.
    return TDGraphicArray(m_layers.begin(), m_layers.end());
}

// Unlike replaceLayers, the array is taken without checks, and the current layer always becomes
// the first (bottom) one.
void TDDocument::setLayers(const std::vector<std::shared_ptr<TDLayer>> &layers)
{
    for (const auto &old : m_layers) {
        if (std::find(layers.begin(), layers.end(), old) == layers.end())
            old->setDocument(nullptr);
    }
    m_layers = layers;
    if (m_layers.empty())
        m_layers.push_back(TDLayer::layerWithName(QStringLiteral("Layer 1"), this));
    for (const auto &layer : m_layers)
        layer->setDocument(this);
    m_currentLayer = m_layers.front().get();
}

bool TDDocument::replaceLayers(const std::vector<std::shared_ptr<TDLayer>> &layers)
{
    // All checks run before anything changes, so a refused array leaves layers, current layer and
    // memberships untouched.
    if (layers.empty() || std::find(layers.begin(), layers.end(), nullptr) != layers.end())
        return false;
    // Pairwise duplicate search, quadratic in the layer count. Example: [A, B, A] finds A again at
    // the third place and returns false.
    for (auto it = layers.begin(); it != layers.end(); ++it)
        if (std::find(std::next(it), layers.end(), *it) != layers.end())
            return false;
    for (const auto &old : m_layers)
        if (std::find(layers.begin(), layers.end(), old) == layers.end())
            old->setDocument(nullptr);
    m_layers = layers;
    for (const auto &layer : m_layers) {
        // A layer stands in no group.
        layer->setLayer(nullptr);
        if (layer->document() != this)
            layer->setDocument(this);
    }
    // The current layer (or isolated group) must still lie in a layer.
    const TDGroup *top = m_currentLayer;
    // Climbs from the current group to its outermost container. Example: the current group G lies
    // in layer B and B left the array, so the top is not found and the last layer becomes current.
    // A chain longer than the cap ends on a group that still has a parent, which no layer in the
    // array has, so the same fallback applies.
    for (size_t steps = 0; top && top->layer() && steps < 4096; ++steps)
        top = top->layer().get();
    if (!top || indexOfLayer(top) == TDNotFound)
        m_currentLayer = m_layers.back().get();
    redisplay();
    return true;
}

std::shared_ptr<TDLayer> TDDocument::layerNamed(const QString &name) const
{
    // Searches bottom first; when two layers share a name, the lower one is answered.
    for (const auto &layer : m_layers)
        if (layer->name() == name)
            return layer;
    return nullptr;
}

void TDDocument::setCurrentLayer(TDGroup *group)
{
    m_currentLayer = group;
    // The layers panel is told only when the services supply a controller.
    if (TDLayerControllerInterface *controller = services().layerController)
        controller->invalidate();
    if (m_graphicView) {
        m_graphicView->setIsolation(group && group->layer() != nullptr);
        m_graphicView->setNeedsDisplay();
    }
}

void TDDocument::setCurrentLayerIndex(int index)
{
    if (index < 0 || size_t(index) >= m_layers.size())
        return;
    // Redraws before switching. The layers panel and the view's isolation are not touched here,
    // unlike setCurrentLayer.
    if (m_currentLayer)
        redisplay();
    m_currentLayer = m_layers[size_t(index)].get();
}

int TDDocument::indexOfLayer(const TDGroup *group) const
{
    // Matches top-level layers only: a nested group, or null, gives TDNotFound.
    for (size_t i = 0; i < m_layers.size(); ++i)
        if (m_layers[i].get() == group)
            return int(i);
    return TDNotFound;
}

bool TDDocument::removeFromGraphics(TDGraphic *graphic)
{
    // Only a layer can be removed this way; any other graphic answers false.
    const auto it = std::find_if(m_layers.begin(), m_layers.end(),
                                 [graphic](const auto &layer) { return layer.get() == graphic; });
    if (it == m_layers.end())
        return false;
    // Holding the removed layer keeps it, and the parent chain of the current group inside it,
    // alive for the walk below.
    const std::shared_ptr<TDLayer> removed = *it;
    m_layers.erase(it);
    // The current layer never dangles, and a document always has a layer.
    if (m_layers.empty())
        m_layers.push_back(TDLayer::layerWithName(QStringLiteral("Layer 1"), this));
    if (m_currentLayer) {
        // If any container of the current group is the removed layer, the bottom layer becomes
        // current. Example: the current group lies in removed layer L2, so current becomes
        // m_layers.front().
        for (TDGroup *g = m_currentLayer; g; g = g->layer().get()) {
            if (g == removed.get()) {
                m_currentLayer = m_layers.front().get();
                break;
            }
        }
    }
    return true;
}

// --- Lists of graphics -------------------------------------------------------------------

bool TDDocument::EditableScope::editable(const TDGraphic &graphic) const
{
    return !graphic.locked() && graphic.visible() &&
           std::find(excluded.begin(), excluded.end(), &graphic) == excluded.end();
}

bool TDDocument::currentLayerIsEditable() const
{
    if (!m_currentLayer)
        return false;
    for (const TDGraphic *container = m_currentLayer; container; container = container->layer().get())
        if (container->locked() || !container->visible())
            return false;
    return true;
}

TDDocument::EditableScope TDDocument::editableScope() const
{
    EditableScope scope;
    editableScope(scope);
    return scope;
}

void TDDocument::editableScope(EditableScope &scope) const
{
    // clear keeps the vectors' capacity for the next call.
    scope.containers.clear();
    scope.excluded.clear();
    if (!m_currentLayer)
        return;
    // A locked or hidden layer is never edited, current or not.
    if (currentLayerIsEditable())
        scope.containers.push_back(m_currentLayer);
    // Example: with group G in layer L current and no isolation, L is added below as another
    // container; G is one of L's children, and listing it here keeps G from being picked as a
    // whole.
    for (const TDGraphic *container = m_currentLayer; container; container = container->layer().get())
        scope.excluded.push_back(container);
    // In isolation, only the current container is searched.
    if (m_graphicView && m_graphicView->isolationState())
        return;
    // The other layers follow in array order (bottom first), minus the current one and any that
    // are locked or hidden.
    for (const auto &layer : m_layers)
        if (layer.get() != m_currentLayer && !layer->locked() && layer->visible())
            scope.containers.push_back(layer.get());
}

TDGraphicArray TDDocument::editableGraphics() const
{
    const EditableScope scope = editableScope();
    TDGraphicArray result;
    // Only the containers' direct children are listed; groups are not descended into.
    for (const TDGroup *container : scope.containers)
        for (const auto &graphic : container->graphics())
            if (scope.editable(*graphic))
                result.push_back(graphic);
    return result;
}

TDGraphicArray TDDocument::visibleGraphics() const
{
    // In isolation, the isolated group's children are answered whatever their own visibility.
    if (m_graphicView && m_graphicView->isolationState() && m_currentLayer)
        return m_currentLayer->graphics();
    return semiVisibleGraphics();
}

TDGraphicArray TDDocument::semiVisibleGraphics() const
{
    TDGraphicArray result;
    // Children of every visible layer; a layer's lock does not matter here, and the children's own
    // visibility is not checked.
    for (const auto &layer : m_layers) {
        if (!layer->visible())
            continue;
        result.insert(result.end(), layer->graphics().begin(), layer->graphics().end());
    }
    return result;
}

TDGraphicArray TDDocument::sortedSelectedGraphics() const
{
    if (!m_graphicView)
        return {};
    TDGraphicArray selection = m_graphicView->selectedGraphics();
    // Stacking order: the indexes from the layer array down to the graphic.
    // Graphics not in the document keep their selection order, last.
    auto place = [this](const TDGraphic *graphic) {
        std::vector<int> path;
        const TDGraphic *g = graphic;
        for (std::shared_ptr<TDGroup> parent = g->layer(); parent; parent = parent->layer()) {
            path.push_back(parent->indexOfGraphic(g));
            g = parent.get();
        }
        // A top that is not a layer in the array (a graphic outside the document) gives an empty
        // key.
        const int top = indexOfLayer(dynamic_cast<const TDGroup *>(g));
        if (top == TDNotFound)
            return std::vector<int>();
        path.push_back(top);
        std::reverse(path.begin(), path.end());
        return path;
    };
    std::vector<std::pair<std::vector<int>, TDGraphicPtr>> keyed;
    keyed.reserve(selection.size());
    for (const auto &graphic : selection)
        keyed.emplace_back(place(graphic.get()), graphic);
    // Graphics outside the document (an empty place) go last.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        if (a.first.empty() || b.first.empty())
            return !a.first.empty() && b.first.empty();
        return a.first < b.first;
    });
    TDGraphicArray result;
    for (auto &[key, graphic] : keyed)
        result.push_back(std::move(graphic));
    return result;
}

// --- Editing ----------------------------------------------------------------------------------

void TDDocument::addGraphic(const TDGraphicPtr &graphic)
{
    // Ignored without a current layer or with a null graphic.
    if (m_currentLayer && graphic)
        m_currentLayer->addGraphic(graphic);
}

void TDDocument::addGraphic(const TDGraphicPtr &graphic, const TDGraphic *existing)
{
    if (!graphic || !existing)
        return;
    // Goes into the group holding `existing`, which decides the place; nothing happens when
    // `existing` has no parent, as with a layer.
    if (const auto parent = existing->layer())
        parent->addGraphic(graphic, existing);
}

void TDDocument::removeGraphic(TDGraphic *graphic)
{
    if (!graphic)
        return;
    // Deselected first, so the view's selection does not keep a graphic that has left the drawing;
    // replaceGraphic does the same for the old graphic.
    if (m_graphicView)
        m_graphicView->deselectGraphic(graphic);
    if (const auto parent = graphic->layer())
        parent->removeGraphic(graphic);
}

void TDDocument::replaceGraphic(TDGraphic *old, const TDGraphicPtr &replacement)
{
    if (!old || !replacement)
        return;
    if (m_graphicView)
        m_graphicView->deselectGraphic(old);
    if (const auto parent = old->layer())
        parent->replaceGraphic(old, replacement);
}

void TDDocument::invalidateGraphic(TDGraphic *graphic)
{
    if (m_graphicView)
        m_graphicView->invalidateGraphic(graphic);
}

void TDDocument::invalidateRect(const Rect &rect)
{
    if (m_graphicView)
        m_graphicView->setNeedsDisplayInRect(rect);
}

QImage TDDocument::imageOfGraphics(const TDGraphicArray &graphics, float scale, const Rect &area)
{
    // Drawn without the view, at `scale`, limited to `area`.
    return TDGraphicsRendering::imageForGraphics(graphics, scale, false, area);
}

// --- Page ------------------------------------------------------------------------------------

Rect TDDocument::paperBounds() const
{
    return m_page.paperBounds();
}

// --- Status line -------------------------------------------------------------------------------

void TDDocument::setStatusText(const QString &text)
{
    m_messages.showStatus(text);
}

// --- Change tracking and info ----------------------------------------------------------------------

void TDDocument::updateChangeCount(ChangeKind kind)
{
    // Changes made while the undo manager is not in a document-changing state do not mark the
    // document edited.
    if (m_undoManager && m_undoManager->docChanging())
        TDDocumentBase::updateChangeCount(kind);
}

bool TDDocument::changedSinceAutosaveMark() const
{
    // Without an undo manager this is always false. Example: a serial of 12 at the last mark and
    // 14 now gives true.
    return m_undoManager && m_undoManager->changeSerial() != m_autosavedSerial;
}

void TDDocument::autosaveMarkReached()
{
    if (m_undoManager)
        m_autosavedSerial = m_undoManager->changeSerial();
}

void TDDocument::setInfoValue(const QString &key, const PropertyList &value)
{
    // An unknown key is dropped with no undo step; so is an unchanged value, below.
    if (!InfoKeys.contains(key))
        return;
    const PropertyList old = m_infoDictionary.value(key);
    if (old == value)
        return;
    m_infoDictionary.insert(key, value);
    const QString path = QStringLiteral("infoDictionary.") + key;
    // The undo closure goes through setDocumentValue back into this method, so undoing in turn
    // registers the value it replaces. The closure captures this, under the document's identity as
    // the target.
    m_undoManager->prepareWithInvocationTarget(m_identity, QStringLiteral("setDocumentValue"),
                                               [this, old, path] { setDocumentValue(old, path); });
}

void TDDocument::setDocumentValue(const PropertyList &value, const QString &keyPath)
{
    const QString prefix = QStringLiteral("infoDictionary.");
    // Paths without the prefix are ignored. Example: "infoDictionary.title" gives the key "title".
    if (!keyPath.startsWith(prefix))
        return;
    setInfoValue(keyPath.mid(prefix.size()), value);
}

void TDDocument::setUserPreferences(const PropertyList &preferences)
{
    // Anything other than a dictionary becomes an empty dictionary, so userPreferences() is always
    // a dictionary.
    m_userPreferences = preferences.isDictionary() ? preferences : PropertyList(PropertyList::Dictionary());
}

const TDApplicationServices &TDDocument::services() const
{
    // Without services handed in, the empty set from none() is answered, so callers get no null
    // reference to check.
    return m_services ? *m_services : TDApplicationServices::none();
}

} // namespace scrivane
