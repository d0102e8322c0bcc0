#include "model/TDGroup.h"

#include "model/TDApplicationServices.h"
#include "model/TDBezierPath.h"
#include "model/TDDictionaryReader.h"
#include "model/TDDocumentInterface.h"
#include "model/TDDrawProtocol.h"
#include "model/TDFillStyle.h"
#include "model/TDGraphicArchive.h"
#include "model/TDGraphicIndex.h"
#include "model/TDGraphicPrefetch.h"
#include "model/TDGraphicViewInterface.h"
#include "model/TDStrokeStyle.h"
#include "model/TDUndoManager.h"
#include "platform/GraphicsContext.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/NotificationCenter.h"
#include "platform/StoredValues.h"

#include <QDebug>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace scrivane {

namespace {
constexpr ArchivedDictionary::Keys storedGroupKeys = {
    QLatin1StringView("Graphics"), QLatin1StringView("Clip"), QLatin1StringView("Expanded")};
const QString GraphicsKey(storedGroupKeys[0]);
const QString ClipKey(storedGroupKeys[1]);
const QString ExpandedKey(storedGroupKeys[2]);
} // namespace

TDGroup::TDGroup() = default;

quint64 TDGroup::nextChildrenVersion()
{
    static std::atomic<quint64> sequence{0};
    return sequence.fetch_add(1, std::memory_order_relaxed) + 1;
}
TDGroup::~TDGroup() = default;

std::shared_ptr<TDGroup> TDGroup::groupWithGraphics(const TDGraphicArray &graphics)
{
    auto group = std::make_shared<TDGroup>();
    group->initWithGraphics(graphics);
    return group;
}

void TDGroup::initWithGraphics(const TDGraphicArray &graphics)
{
    _setGraphics(graphics);
}

QString TDGroup::defaultNameFormat() const
{
    return QStringLiteral("Group");
}

void TDGroup::setClip(bool clip)
{
    if (clip == m_clip)
        return;
    const bool old = m_clip;
    registerUndo(Registration::Skippable, QStringLiteral("setClip"), [old](TDGraphic &g) { g.setClip(old); });
    m_clip = clip;
    willChange();
    calculateBounds();
    didChange();
}

TDGraphicPtr TDGroup::clipGraphic() const
{
    return m_graphics.empty() ? nullptr : m_graphics.back();
}

void TDGroup::ungroup()
{
    const auto parent = layer();
    if (!parent)
        return;
    const int index = parent->indexOfGraphic(this);
    if (index == TDNotFound)
        return;
    // Keep the group alive while it leaves its parent.
    const auto keep = shared_from_this();
    parent->addGraphicsQuietly(TDGraphicArray(m_graphics), index);
    parent->removeGraphic(this);
}

void TDGroup::startEditingWithEvent(const TDEvent *, TDGraphicViewInterface *)
{
    TDGraphicViewInterface *view = graphicView();
    if (view)
        view->clearSelection();
    if (TDDocumentInterface *doc = document())
        doc->setCurrentLayer(this);
    if (view)
        view->setNeedsDisplay();
}

void TDGroup::setVisible(bool visible)
{
    const bool old = TDGraphic::visible();
    registerUndo(Registration::Ordinary, QStringLiteral("setVisible"),
                 [old](TDGraphic &g) { g.setVisible(old); });
    setVisibleQuiet(visible);
    if (!visible) {
        deselectGraphics();
        if (TDGraphicViewInterface *view = graphicView())
            view->deselectGraphic(this);
    }
    for (const auto &child : m_graphics)
        child->invalidate();
    refreshLayersPanel();
    setUndoActionName(visibleActionName());
}

void TDGroup::setLocked(bool locked)
{
    const bool old = TDGraphic::locked();
    registerUndo(Registration::Ordinary, QStringLiteral("setLocked"),
                 [old](TDGraphic &g) { g.setLocked(old); });
    setLockedQuiet(locked);
    refreshLayersPanel();
    if (locked) {
        deselectGraphics();
        if (TDGraphicViewInterface *view = graphicView())
            view->deselectGraphic(this);
    }
    setUndoActionName(lockedActionName());
}

bool TDGroup::containsImage() const
{
    if (effects().useFiltersDrawing())
        return TDGraphic::containsImage();
    for (const auto &child : m_graphics)
        if (child->containsImage())
            return true;
    return false;
}

void TDGroup::update()
{
    for (const auto &child : m_graphics)
        if (auto group = std::dynamic_pointer_cast<TDGroup>(child))
            group->update();
    calculateBounds();
}

// --- Geometry -------------------------------------------------------------------------------

std::shared_ptr<TDBezierPath> TDGroup::cachedBezierPath()
{
    auto path = std::make_shared<TDBezierPath>();
    for (const auto &child : m_graphics)
        if (const auto childPath = child->cachedBezierPath())
            path->appendPath(*childPath);
    path->setWindingRule(WindingRule::EvenOdd);
    return path;
}

std::shared_ptr<TDBezierPath> TDGroup::clipPath()
{
    if (m_graphics.size() == 1)
        return m_graphics.front()->clipPath();
    auto path = std::make_shared<TDBezierPath>();
    for (const auto &child : m_graphics)
        if (const auto childPath = child->clipPath())
            path->appendPath(*childPath);
    path->setWindingRule(WindingRule::EvenOdd);
    return path;
}

void TDGroup::calculateBounds()
{
    boundsFromChildren(DrawingBounds::Now);
}

void TDGroup::calculateBoundsDeferringDrawing()
{
    boundsFromChildren(DrawingBounds::WhenAsked);
}

void TDGroup::boundsFromChildren(DrawingBounds drawing)
{
    Rect bounds;
    const size_t start = clips() ? m_graphics.size() - 1 : 0;
    for (size_t i = start; i < m_graphics.size(); ++i)
        bounds = bounds.united(m_graphics[i]->bounds());
    m_bounds = bounds;
    if (drawing == DrawingBounds::Now)
        settleDrawingBounds();
    else
        m_drawingBoundsDeferred = true;
    // The group's effects follow its children.
    if (effects().useFiltersDrawing())
        effects().calculateFilterExtent();
    noteBoundsChange();
}

Rect TDGroup::unitedChildrenDrawingBounds() const
{
    Rect drawing;
    const size_t start = clips() ? m_graphics.size() - 1 : 0;
    for (size_t i = start; i < m_graphics.size(); ++i)
        drawing = drawing.united(m_graphics[i]->drawingBounds());
    return drawing;
}

void TDGroup::settleDrawingBounds() const
{
    m_drawingBounds = unitedChildrenDrawingBounds();
    m_drawingBoundsDeferred = false;
}

void TDGroup::calculateBoundsAfterAppending(const TDGraphic &child)
{
    // A clipping group's bounds are its last child's; the first child has
    // nothing to be united with.
    if (clips() || m_graphics.size() < 2 || m_graphics.back().get() != &child) {
        calculateBounds();
        return;
    }
    m_bounds = m_bounds.united(child.bounds());
    // Deferred bounds stay deferred: settled, they take the new child in.
    if (!m_drawingBoundsDeferred)
        m_drawingBounds = m_drawingBounds.united(child.drawingBounds());
    if (effects().useFiltersDrawing())
        effects().calculateFilterExtent();
    noteBoundsChange();
}

void TDGroup::recalculateBounds()
{
    // Undone, the bounds follow the children once they all moved back: an
    // undo runs this registration before theirs.
    registerUndo(Registration::Skippable, QStringLiteral("recalculateBounds"),
                 [](TDGraphic &g) { static_cast<TDGroup &>(g).followChildGeometry(true); });
    willChange();
    calculateBounds();
    didChange();
}

namespace {

// The groups waiting for the batch's end, each once, in the order they
// were first named.  A group freed meanwhile is skipped (its weak pointer
// is gone), and one made at its address starts an entry of its own.
struct BoundsBatchState {
    struct Waiting {
        std::weak_ptr<TDGraphic> group;
        bool undoable;
    };
    int depth = 0;
    std::vector<Waiting> waiting;
    std::unordered_map<const TDGroup *, size_t> slots;
};

// One batch per thread: a batch is a stretch of one thread's work on its
// own graphics, and the groups it names are told at its end, not at the end
// of another thread's.
BoundsBatchState &boundsBatch()
{
    thread_local BoundsBatchState batch;
    return batch;
}

} // namespace

TDGroup::BoundsBatch::BoundsBatch()
{
    ++boundsBatch().depth;
}

TDGroup::BoundsBatch::~BoundsBatch()
{
    BoundsBatchState &batch = boundsBatch();
    if (--batch.depth > 0)
        return;
    // What the groups do may open a batch of its own: it starts empty.
    std::vector<BoundsBatchState::Waiting> waiting = std::move(batch.waiting);
    batch.waiting.clear();
    batch.slots.clear();
    for (const BoundsBatchState::Waiting &w : waiting) {
        const auto group = std::static_pointer_cast<TDGroup>(w.group.lock());
        if (!group)
            continue;
        if (w.undoable)
            group->recalculateBounds();
        else
            group->calculateBounds();
    }
}

void TDGroup::followChildGeometry(bool undoable)
{
    BoundsBatchState &batch = boundsBatch();
    std::weak_ptr<TDGraphic> self = batch.depth > 0 ? weak_from_this() : std::weak_ptr<TDGraphic>();
    if (self.expired()) {
        if (undoable)
            recalculateBounds();
        else
            calculateBounds();
        return;
    }
    const auto [slot, added] = batch.slots.try_emplace(this, batch.waiting.size());
    if (added) {
        batch.waiting.push_back({std::move(self), undoable});
        return;
    }
    BoundsBatchState::Waiting &w = batch.waiting[slot->second];
    if (w.group.expired()) {
        slot->second = batch.waiting.size();
        batch.waiting.push_back({std::move(self), undoable});
        return;
    }
    w.undoable = w.undoable || undoable;
}

Rect TDGroup::drawingBoundsWithoutEffects() const
{
    const Rect &drawing = childrenDrawingBounds();
    if (!compositing().hasShadow())
        return drawing;
    const float d = compositing().shadowRadius() + compositing().shadowDistance();
    return drawing.insetBy(-d, -d);
}

void TDGroup::transformWithTransformation(const AffineTransform &transform, bool transfromFill,
                                          bool transformStroke, bool transformShape)
{
    for (const auto &child : m_graphics)
        child->transformWithTransformation(transform, transfromFill, transformStroke, transformShape);
    // The bounds follow the children without an undo registration at every
    // move of a drag: the manipulation's end registers one.
    willChange();
    calculateBounds();
    didChange();
}

void TDGroup::startManipulation()
{
    for (const auto &child : m_graphics)
        child->startManipulation();
}

void TDGroup::stopManipulation()
{
    // Registered before the children's changes, so that undoing them ends
    // with the bounds taken again; and here, not when the drag began, so
    // that the drag is one step and a drag taken back leaves none.
    registerUndo(Registration::Skippable, QStringLiteral("recalculateBounds"),
                 [](TDGraphic &g) { static_cast<TDGroup &>(g).recalculateBounds(); });
    for (const auto &child : m_graphics)
        child->stopManipulation();
    recalculateBounds();
}

void TDGroup::cancelManipulation()
{
    for (const auto &child : m_graphics)
        child->cancelManipulation();
}

// --- Hit tests ------------------------------------------------------------------------------------

bool TDGroup::hitTest(Point point)
{
    size_t count = m_graphics.size();
    if (clips()) {
        const TDGraphicPtr clipper = m_graphics.back();
        TDGraphicViewInterface *view = graphicView();
        if (view && view->outlineView()) {
            const auto outline = clipper->clipPath();
            if (outline && outline->intersectsPoint(point))
                return true;
        }
        const auto area = clipper->cachedBezierPath();
        if (!area || !area->containsPoint(point))
            return false;
        count -= 1;
    }
    for (size_t i = 0; i < count; ++i)
        if (m_graphics[i]->hitTest(point))
            return true;
    return false;
}

bool TDGroup::hitTestRect(const Rect &rect)
{
    size_t count = m_graphics.size();
    if (clips()) {
        const TDGraphicPtr clipper = m_graphics.back();
        const auto area = clipper->cachedBezierPath();
        if (!clipper->hitTestRect(rect) && (!area || !area->containsPoint(rect.origin)))
            return false;
        count -= 1;
    }
    for (size_t i = 0; i < count; ++i)
        if (m_graphics[i]->hitTestRect(rect))
            return true;
    return false;
}

// --- Change protocol -----------------------------------------------------------------------------

void TDGroup::willChange()
{
    ++m_changeCount;
    m_changeRect = updateBounds();
    if (TDDocumentInterface *doc = document())
        doc->invalidateGraphic(this);
}

void TDGroup::didChange()
{
    noteBoundsChange();
    if (m_changeCount > 0) {
        --m_changeCount;
        if (m_changeCount > 0)
            return;
    }
    if (m_manipulating && !m_creating)
        return;
    if (TDDocumentInterface *doc = document())
        doc->invalidateGraphic(this);
    m_changeRect = Rect();
    NotificationCenter::defaultCenter().post(didChangeNotification, this);
}

// --- Drawing ------------------------------------------------------------------------------------------

void TDGraphicIndex::drawChildren(const TDGroup &group, std::span<const int> positions, TDDrawProtocol *view,
                                  GraphicsContext &context)
{
    const TDGraphicArray &children = group.graphics();
    const auto at = [&](size_t n) { return n < positions.size() ? size_t(positions[n]) : children.size(); };
    for (size_t n = 0; n < positions.size(); ++n) {
        prefetchGraphicsAhead(children, at(n + GraphicsAhead), at(n + StylesAhead));
        const int i = positions[n];
        if (i >= 0 && size_t(i) < children.size())
            children[size_t(i)]->drawInView(view, context);
    }
}

void TDGroup::drawChildren(TDDrawProtocol *view, GraphicsContext &context, size_t count)
{
    // A few children are cheaper to look at one by one than to look up.
    constexpr size_t indexedFrom = 32;
    count = std::min(count, m_graphics.size());
    TDGraphicIndex *index = nullptr;
    if (m_graphics.size() >= indexedFrom)
        if (TDGraphicViewInterface *canvas = graphicView())
            index = canvas->graphicIndex();
    if (!index) {
        for (size_t i = 0; i < count; ++i) {
            prefetchGraphicsAhead(m_graphics, i + GraphicsAhead, i + StylesAhead);
            m_graphics[i]->drawInView(view, context);
        }
        return;
    }
    std::vector<int> positions;
    if (index->childrenMeetingRect(*this, context.clipBoundingBox(), positions)) {
        positions.erase(std::lower_bound(positions.begin(), positions.end(), int(count)), positions.end());
    } else {
        positions.resize(count);
        for (size_t i = 0; i < count; ++i)
            positions[i] = int(i);
    }
    index->drawChildren(*this, positions, view, context);
}

void TDGroup::drawInView(TDDrawProtocol *view, GraphicsContext &context)
{
    if (!visible())
        return;
    if (!context.clipBoundingBox().intersects(drawingBounds()))
        return;
    context.save();
    const bool outline = view && view->outlineView();
    if (!outline)
        context.setBlendModeNumber(compositing().blendMode());
    if (!outline && compositing().hasShadow()) {
        const float zoom = view && std::isfinite(view->zoom()) && view->zoom() > 0 ? view->zoom() : 1.0f;
        context.setShadow(
            context.shadowForGraphic(compositing().shadowAngle(), compositing().shadowDistance(),
                                     compositing().shadowRadius(), compositing().shadowColor(), zoom));
    }
    if (compositing().alphaValue() < 1)
        context.setAlpha(compositing().alphaValue());
    // The children are composited as one piece when the group's own
    // shadow, opacity or blend mode apply to them as a whole (the output of
    // effects is one piece already, unless the children are painted again
    // over it).
    const bool filtering = !outline && effects().useFiltersDrawing();
    const bool layered =
        !outline && (!filtering || effects().needsVectorComposite()) &&
        (compositing().hasShadow() || compositing().alphaValue() < 1 || compositing().blendMode() != 0);
    if (layered)
        context.beginTransparencyLayer();
    context.save();
    size_t count = m_graphics.size();
    std::shared_ptr<TDBezierPath> clipPath;
    if (clips()) {
        if (!outline)
            count -= 1;
        clipPath = m_graphics.back()->clipPath();
    }
    const auto paint = [this, count, &clipPath](TDDrawProtocol *target, GraphicsContext &into) {
        into.save();
        if (clipPath)
            into.addClip(*clipPath);
        drawChildren(target, into, count);
        into.restore();
    };
    if (filtering) {
        effects().startFilters(view, paint);
        effects().endFiltersInView(view, context);
        if (effects().needsVectorComposite())
            paint(view, context);
    } else {
        effects().deleteFilterBuffer();
        paint(view, context);
    }
    context.restore();
    if (layered)
        context.endTransparencyLayer();
    context.restore();
    if (!m_hasDrawn) {
        // Children's drawing bounds may depend on their first drawing.
        m_hasDrawn = true;
        calculateBounds();
    }
}

void TDGroup::drawInViewIsolation(TDDrawProtocol *view, GraphicsContext &context)
{
    if (context.clipBoundingBox().intersects(drawingBounds())) {
        context.save();
        drawChildren(view, context, m_graphics.size());
        context.restore();
    }
    if (!m_hasDrawn) {
        m_hasDrawn = true;
        calculateBounds();
    }
}

void TDGroup::drawSelectionInView(TDGraphicViewInterface *view, GraphicsContext &context)
{
    if (!context.clipBoundingBox().intersects(drawingBounds()))
        return;
    const float zoom = view && std::isfinite(view->zoom()) && view->zoom() > 0 ? view->zoom() : 1.0f;
    const bool first = view && view->graphicIsFirstSelected(this);
    context.save();
    context.setStrokeColor(first ? Color::green() : Color::blue());
    LineStyle style;
    style.width = 0;
    style.dash = {4 / zoom, 2 / zoom};
    context.setLineStyle(style);
    context.strokePath(PathBase::withRect(bounds()), GraphicsContext::LineSource::Context);
    context.restore();
}

// --- Dictionary form --------------------------------------------------------------------------------

void TDGroup::prefetchParts() const
{
    TDGraphic::prefetchParts();
    for (const auto &child : m_graphics)
        prefetchArchivable(child.get(), 0);
}

void TDGroup::storeValues(StoredValues &values) const
{
    TDGraphic::storeValues(values);
    PropertyList::Array children;
    children.reserve(m_graphics.size());
    for (const auto &child : m_graphics)
        children.emplace_back(child);
    values.put(GraphicsKey, PropertyList(std::move(children)));
    if (m_clip)
        values.putBoolean(ClipKey, true);
    if (m_expanded)
        values.putBoolean(ExpandedKey, true);
}

namespace {
// The graphics met so far, by address: a set that only grows, of at most
// `count` graphics, in one allocation.
class SeenGraphics {
public:
    explicit SeenGraphics(size_t count) : m_places(2 * count + 1, nullptr) {}
    // False when the graphic was met before.
    bool insert(const TDGraphic *graphic)
    {
        // Graphics lie at least 16 bytes apart: the low bits tell nothing.
        const quint64 hash = (quint64(reinterpret_cast<quintptr>(graphic)) >> 4) * 0x9E3779B97F4A7C15ULL;
        size_t at = size_t((quint64(quint32(hash >> 32)) * m_places.size()) >> 32);
        while (m_places[at]) {
            if (m_places[at] == graphic)
                return false;
            if (++at == m_places.size())
                at = 0;
        }
        m_places[at] = graphic;
        return true;
    }

private:
    std::vector<const TDGraphic *> m_places;
};

// The graphic an archived object is, if any.  A layer's thousands of
// children are of a few classes, and an object of one class holds its
// graphic at the same place in it: the cast is made once for each class
// met in a row, not for every child.
class GraphicCast {
public:
    TDGraphic *operator()(Archivable *object)
    {
        const std::type_info *type = &typeid(*object);
        if (type == m_type)
            return m_isGraphic ? reinterpret_cast<TDGraphic *>(reinterpret_cast<char *>(object) + m_offset)
                               : nullptr;
        TDGraphic *graphic = dynamic_cast<TDGraphic *>(object);
        m_type = type;
        m_isGraphic = graphic != nullptr;
        m_offset = graphic ? reinterpret_cast<char *>(graphic) - reinterpret_cast<char *>(object) : 0;
        return graphic;
    }

private:
    const std::type_info *m_type = nullptr;
    std::ptrdiff_t m_offset = 0;
    bool m_isGraphic = false;
};
} // namespace

void TDGroup::initWithValues(const TDDictionaryReader &values)
{
    TDGraphic::initWithValues(values);
    if (!values.isDictionary())
        return;
    const TDDictionaryReader r = values.withOwner("TDGroup");
    TDGraphicArray children;
    if (const auto stored = r.array(GraphicsKey)) {
        const PropertyList::Array &values = stored->toArray();
        // A graphic stands in one place: a file that names it twice keeps
        // the first.  A layer may hold many thousands: the repeats are
        // found by the graphics' addresses in a table of twice as many
        // places (open addressing), no more memory than sorting them with
        // their places took, in one pass instead of a sort.
        SeenGraphics seen(values.size());
        GraphicCast asGraphic;
        children.reserve(values.size());
        for (const PropertyList &value : values) {
            const auto *object = value.objectIfAny();
            TDGraphic *graphic = object && *object ? asGraphic(object->get()) : nullptr;
            if (!graphic) {
                r.skip(GraphicsKey, "a list of graphics (an element)");
                continue;
            }
            if (graphic == this || !seen.insert(graphic)) {
                r.skip(GraphicsKey, "a list of distinct graphics (a repeated element)");
                continue;
            }
            // Sharing the element's ownership, as a cast of it would.
            children.emplace_back(*object, graphic);
        }
    }
    if (const auto clip = r.boolean(ClipKey))
        m_clip = *clip;
    if (const auto expanded = r.boolean(ExpandedKey))
        m_expanded = *expanded;
    // As _setGraphics (no child is null), but the children's drawing bounds
    // wait until asked for: they are their stroke bounds, which an open of
    // many thousands of graphics would otherwise work out for each one.
    m_graphics = std::move(children);
    childrenChanged();
    calculateBoundsDeferringDrawing();
    resizeCanvas();
}

std::shared_ptr<TDGroup> TDGroup::objectWithYAML(const PropertyList &dictionary)
{
    auto group = std::make_shared<TDGroup>();
    group->initWithDictionary(dictionary);
    return group;
}

QStringList TDGroup::archiveClassHierarchy() const
{
    return {QStringLiteral("TDGroup"), QStringLiteral("TDGraphic"), QStringLiteral("NSObject")};
}

std::shared_ptr<Archivable> TDGroup::decode(KeyedUnarchiver &unarchiver)
{
    return TDGraphicArchive::decodeStored(unarchiver, "TDGroup", std::make_shared<TDGroup>(),
                                          TDGraphicArchive::StoredReader(), &groupKeys());
}

const ArchivedDictionary::Keys &TDGroup::groupKeys()
{
    return storedGroupKeys;
}

} // namespace scrivane
