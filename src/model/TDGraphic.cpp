#include "model/TDGraphic.h"

#include "model/TDApplicationServices.h"
#include "model/TDBezierPath.h"
#include "model/TDChangeBatch.h"
#include "model/TDDictionaryReader.h"
#include "model/TDDocumentInterface.h"
#include "model/TDFileWrapper.h"
#include "model/TDFillStyle.h"
#include "model/TDGraphicArchive.h"
#include "model/TDGraphicIndex.h"
#include "model/TDGraphicTextEditing.h"
#include "model/TDGraphicViewInterface.h"
#include "model/TDGroup.h"
#include "model/TDStrokeStyle.h"
#include "model/TDUndoManager.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"
#include "platform/TextEncodings.h"

#include <QDebug>

#include <atomic>
#include <cmath>

namespace scrivane {

const QString TDGraphic::didChangeNotification = QStringLiteral("TDGraphicDidChange");

namespace {
// The identity numbers of graphics: from 0, one per graphic made.  One
// count for the process, since graphics move between documents and the
// pasteboard and keep their number.
int nextGraphicID()
{
    static std::atomic<int> next{0};
    return next.fetch_add(1);
}
} // namespace

TDGraphic::TDGraphic() : m_ID(nextGraphicID())
{
    m_fillStyle = TDFillStyle::fillStyleForGraphic(this);
    m_strokeStyle = TDStrokeStyle::strokeStyleForGraphic(this);
    initDrawing();
}

TDGraphic::~TDGraphic()
{
    // Styles shared through setStyleFrom may outlive this graphic.
    if (m_fillStyle && m_fillStyle->graphic() == this)
        m_fillStyle->setGraphic(nullptr);
    if (m_strokeStyle && m_strokeStyle->graphic() == this)
        m_strokeStyle->setGraphic(nullptr);
}

// --- Identity and placement ---------------------------------------------------------

void TDGraphic::setName(const QString &name)
{
    const QString old = m_name;
    registerUndo(Registration::Ordinary, QStringLiteral("setName"), [old](TDGraphic &g) { g.setName(old); });
    // Names come from anywhere (the layers panel, scripts, other programs'
    // files): one that is not well-formed would show as nothing at all.
    m_name = TextEncodings::wellFormed(name);
    if (auto *panel = servicesOf(m_document).layerController)
        panel->reload();
    setUndoActionName(QStringLiteral("Set name"));
}

QString TDGraphic::defaultNameFormat() const
{
    return QStringLiteral("Graphic");
}

void TDGraphic::setDocument(TDDocumentInterface *document)
{
    if (document == m_document)
        return;
    m_document = document;
    // Only an image fill reads from the package: the others, nearly every
    // graphic a document hands itself to as it opens, need no reader made.
    const TDFileWrapper *wrapper =
        document && m_fillStyle->style() == TDFillStyle::ImageFill ? document->fileWrapper() : nullptr;
    TDFillStyle::PackageReader reader;
    if (wrapper)
        reader = [wrapper](const QString &name) { return wrapper->contentsOfEntry(name); };
    m_fillStyle->fromFileWrapper(reader, document);
    // A graphic outside any document has no counter to take a name from.
    if (document && m_name == QStringLiteral("?")) {
        const QString kind =
            m_fillStyle->style() == TDFillText ? QStringLiteral("Text") : defaultNameFormat();
        // Joining a document is no step of its own: the default name neither
        // registers an undo nor renames the step the person is making.
        m_name = QStringLiteral("%1 %2").arg(kind).arg(document->graphicNumber());
        if (auto *panel = document->services().layerController)
            panel->reload();
    }
    m_strokeStyle->changedGeometry();
}

TDUndoManager *TDGraphic::undoManager() const
{
    return m_document ? m_document->undoManager() : nullptr;
}

TDGraphicViewInterface *TDGraphic::graphicView() const
{
    return m_document ? m_document->graphicView() : nullptr;
}

void TDGraphic::registerUndoAction(Registration kind, const QString &operation, std::function<void()> action)
{
    TDUndoManager *manager = undoManager();
    if (!manager)
        return;
    if (kind == Registration::Skippable)
        manager->prepareWithSkippableInvocationTarget(objectId(), operation, std::move(action));
    else
        manager->prepareWithInvocationTarget(objectId(), operation, std::move(action));
}

void TDGraphic::setUndoActionName(const QString &key)
{
    if (TDUndoManager *manager = undoManager())
        manager->setActionName(StringTable::lookup(QStringLiteral("UndoStrings"), key));
}

void TDGraphic::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    const bool old = m_visible;
    registerUndo(Registration::Ordinary, QStringLiteral("setVisible"),
                 [old](TDGraphic &g) { g.setVisible(old); });
    m_visible = visible;
    didChange();
    if (!visible)
        if (auto *view = graphicView())
            view->deselectGraphic(this);
    setUndoActionName(QStringLiteral("Set graphic visible"));
}

void TDGraphic::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    const bool old = m_locked;
    registerUndo(Registration::Ordinary, QStringLiteral("setLocked"),
                 [old](TDGraphic &g) { g.setLocked(old); });
    m_locked = locked;
    if (locked)
        if (auto *view = graphicView())
            view->deselectGraphic(this);
    setUndoActionName(QStringLiteral("Set graphic locked"));
}

void TDGraphic::endEditing()
{
    TDGraphicTextEditing(*this).endEditing();
}

void TDGraphic::startEditingWithEvent(const TDEvent *, TDGraphicViewInterface *view)
{
    TDGraphicTextEditing(*this).start(view);
}

// --- Style transfer --------------------------------------------------------------------

void TDGraphic::copyFillFrom(const TDGraphic &other)
{
    willChange();
    m_fillStyle->copyStyleFrom(*other.m_fillStyle);
    didChange();
}

void TDGraphic::copyStrokeFrom(const TDGraphic &other)
{
    willChange();
    m_strokeStyle->copyStyleFrom(*other.m_strokeStyle);
    didChange();
}

void TDGraphic::copyStyleFrom(const TDGraphic &other)
{
    willChange();
    copyFillFrom(other);
    copyStrokeFrom(other);
    m_compositing.copyFrom(other.m_compositing);
    m_effects.copyFrom(other.m_effects);
    didChange();
}

void TDGraphic::setStyleFrom(const TDGraphic &other)
{
    if (&other == this)
        return;
    willChange();
    // The styles are shared, and keep pointing at the graphic that owns them.
    m_fillStyle = other.m_fillStyle;
    m_strokeStyle = other.m_strokeStyle;
    m_compositing.copyFrom(other.m_compositing);
    m_effects.shareFrom(other.m_effects);
    didChange();
}

// --- Effects -------------------------------------------------------------------------------

bool TDGraphic::containsImage() const
{
    if (m_fillStyle->style() == TDFillImage)
        return true;
    if (!m_effects.useFiltersDrawing())
        return false;
    const TDFilterArray &filters = m_effects.filterArray();
    if (m_compositing.hasShadow() || filters.size() != 1)
        return true;
    // One effect: only a plain blur keeps the output vector-like.
    return filters.front()->filterName() != QStringLiteral("CIGaussianBlur");
}

// --- Geometry ----------------------------------------------------------------------------------

namespace {
Rect grown(const Rect &r, float d)
{
    return r.insetBy(-d, -d);
}
} // namespace

Rect TDGraphic::editingBounds() const
{
    Rect r = m_strokeStyle->strokeBoundsEditing();
    if (m_compositing.hasShadow())
        r = grown(r, m_compositing.shadowRadius() + m_compositing.shadowOffset());
    return r;
}

Rect TDGraphic::drawingBoundsWithoutEffects() const
{
    const Rect stroke = m_strokeStyle->strokeBounds();
    const TDGraphicCompositing &c = m_compositing;
    if (!c.hasShadow())
        return stroke;
    const Rect shadow = grown(stroke, c.shadowRadius())
                            .offsetBy(std::sin(c.shadowAngle()) * c.shadowOffset(),
                                      -std::cos(c.shadowAngle()) * c.shadowOffset());
    return stroke.united(shadow);
}

Rect TDGraphic::drawingBounds() const
{
    if (m_overriddenDrawingBounds)
        return *m_overriddenDrawingBounds;
    Rect r = drawingBoundsWithoutEffects();
    if (m_effects.useFiltersDrawing())
        r = r.united(m_effects.filterExtent());
    return r;
}

Rect TDGraphic::updateBounds() const
{
    Rect r = drawingBounds();
    TDGraphicViewInterface *view = graphicView();
    if (view && view->outlineView())
        return r;
    const bool isolated = view && view->isolationState();
    const TDGroup *current = m_document ? m_document->currentLayer() : nullptr;
    std::shared_ptr<TDGroup> g = layer();
    if (!g || (isolated && g.get() == current))
        return r;
    while (g) {
        if (g->effects().useFiltersDrawing()) {
            // The group's effects see r in their buffer's pixels.
            const Rect o = g->drawingBoundsWithoutEffects();
            const float scale = float(g->effects().filterResolution());
            const Rect e = g->effects().calculateFilterExtentForRect(
                Rect((r.minX() - o.minX()) * scale, (r.minY() - o.minY()) * scale, r.width() * scale,
                     r.height() * scale));
            if (!e.isEmpty())
                r = r.united(e);
        }
        if (g->effects().boundsAffectsDrawing() && !g->bounds().contains(bounds()))
            return g->updateBounds();
        if (g->compositing().hasShadow())
            r = grown(r, g->compositing().shadowDistance() + g->compositing().shadowRadius());
        g = g->layer();
        if (isolated && g.get() == current)
            break;
    }
    return r;
}

std::shared_ptr<TDBezierPath> TDGraphic::cachedBezierPath()
{
    if (!m_cachedBezierPath)
        recalculatePath();
    return m_cachedBezierPath;
}

void TDGraphic::recalculatePath()
{
    const std::shared_ptr<TDBezierPath> own = bezierPath();
    if (!own)
        return;
    willChange();
    // A move or its undo makes the path of every graphic it touches again:
    // a path held by nobody else is made again in its own storage (the same
    // copy and transformation, so the same points and measures), instead of
    // a new one allocated and the old one freed.  The stroke's alias of it
    // is let go first; what anyone else holds keeps its shape.
    const bool ownStorage = m_cachedBezierPath && m_cachedBezierPath != own;
    if (ownStorage)
        m_strokeStyle->letGoOfPath(*m_cachedBezierPath);
    if (ownStorage && m_cachedBezierPath.use_count() == 1)
        *m_cachedBezierPath = *own;
    else
        m_cachedBezierPath = std::make_shared<TDBezierPath>(*own);
    TDBezierPath &path = *m_cachedBezierPath;
    path.transform(m_transformation);
    path.setWindingRule(m_fillStyle->windingRule() == 0 ? WindingRule::NonZero : WindingRule::EvenOdd);
    ++m_pathVersion;
    setBounds(m_cachedBezierPath->bounds());
    didChange();
}

std::shared_ptr<TDBezierPath> TDGraphic::clipPath()
{
    // A text fill clips by its glyphs.
    if (m_fillStyle->style() == TDFillText && m_fillStyle->hasText())
        return std::make_shared<TDBezierPath>(TDGraphicTextEditing(*this).convertTextToBezier());
    return cachedBezierPath();
}

// --- Hit tests -----------------------------------------------------------------------------------

bool TDGraphic::hitTest(Point point)
{
    const std::shared_ptr<TDBezierPath> path = cachedBezierPath();
    if (!path)
        return false;
    path->setLineWidth(m_strokeStyle->strokeWidth());
    path->setWindingRule(m_fillStyle->windingRule() == 0 ? WindingRule::NonZero : WindingRule::EvenOdd);
    if (!grown(drawingBounds(), 2).contains(point))
        return false;
    TDGraphicViewInterface *view = graphicView();
    const bool outline = view && view->outlineView();
    if (!outline) {
        if (m_fillStyle->style() != TDFillNone && path->containsPoint(point))
            return true;
        return m_strokeStyle->intersectsPoint(point);
    }
    // Outline view: a line two screen pixels wide along the outline, or
    // along the outlines of the shapes a brush lays (which the outline view
    // shows in place of the path).
    const float zoom = view->zoom() > 0 && std::isfinite(view->zoom()) ? view->zoom() : 1.0f;
    if (m_strokeStyle->style() == TDStrokeBrush)
        return m_strokeStyle->brushOutlineIntersectsPoint(point, 2 / zoom);
    const float width = path->lineWidth();
    path->setLineWidth(2 / zoom);
    const bool hit = path->intersectsPoint(point);
    path->setLineWidth(width);
    return hit;
}

bool TDGraphic::hitTestRect(const Rect &rect)
{
    const std::shared_ptr<TDBezierPath> path = cachedBezierPath();
    return path && path->intersectsRect(rect);
}

// --- Change protocol --------------------------------------------------------------------------------

void TDGraphic::willChange()
{
    const bool outermost = ++m_changeCount == 1;
    // Inside a batch the outermost change stays open until the batch ends
    // (a graphic not held by a shared pointer cannot be kept that long).
    if (outermost && TDChangeBatch::active())
        if (std::shared_ptr<TDGraphic> self = weak_from_this().lock()) {
            ++m_changeCount;
            TDChangeBatch::hold(std::move(self));
        }
    // The rectangle only serves to invalidate the document's views: a
    // graphic that is not in a document yet (one being read) skips it.
    if (m_manipulating || !m_cachedBezierPath || !outermost || !m_document)
        return;
    m_changeRect = MyUnionRect(m_changeRect, updateBounds());
}

void TDGraphic::didChange()
{
    // Also inside brackets and while manipulating: the index reads the
    // bounds when it next answers, after the whole edit.
    noteBoundsChange();
    if (m_changeCount > 0) {
        --m_changeCount;
        if (m_changeCount > 0)
            return;
    }
    if (m_manipulating || !m_cachedBezierPath)
        return;
    {
        // Noted above already: the line's measures are only dropped.
        const HeldBoundsNotes noted(*this);
        m_strokeStyle->changedGeometry();
    }
    // Effects follow the graphic: where their output lies now.
    if (m_effects.useFiltersDrawing())
        m_effects.calculateFilterExtent();
    if (m_document) {
        m_changeRect = MyUnionRect(m_changeRect, updateBounds());
        TDGraphicViewInterface *view = graphicView();
        if (view && view->graphicIsSelected(this))
            view->selectedGraphicDidChange(*this, m_changeRect);
        else
            m_document->invalidateRect(m_changeRect);
    }
    m_changeRect = Rect();
    NotificationCenter::defaultCenter().post(didChangeNotification, this);
}

void TDGraphic::invalidate()
{
    if (m_document)
        m_document->invalidateGraphic(this);
}

namespace {
// The graphic whose notes to the index are held back (HeldBoundsNotes).
thread_local const TDGraphic *heldNotes = nullptr;
} // namespace

TDGraphic::HeldBoundsNotes::HeldBoundsNotes(const TDGraphic &graphic) : m_previous(heldNotes)
{
    heldNotes = &graphic;
}

TDGraphic::HeldBoundsNotes::~HeldBoundsNotes()
{
    heldNotes = m_previous;
}

void TDGraphic::noteBoundsChange() const
{
    if (!m_document || heldNotes == this)
        return;
    if (TDGraphicViewInterface *view = m_document->graphicView())
        if (TDGraphicIndex *index = view->graphicIndex())
            index->graphicBoundsChanged(*this);
}

void TDGraphic::didChangeGeometry()
{
    m_fillStyle->changedGeometry();
    m_strokeStyle->changedGeometry();
    if (const auto parent = layer())
        parent->followChildGeometry(true);
}

// --- Archive --------------------------------------------------------------------------------------------

QStringList TDGraphic::archiveClassHierarchy() const
{
    return {QStringLiteral("TDGraphic"), QStringLiteral("NSObject")};
}

void TDGraphic::encode(KeyedArchiver &archiver) const
{
    archiver.encodeStoredValues([this](StoredValues &values) { storeValues(values); });
}

void TDGraphic::prefetchParts() const
{
    // A writer keeps a reference to the name: its counts, then its characters.
    __builtin_prefetch(m_name.data_ptr().d);
    __builtin_prefetch(m_name.constData());
    if (m_fillStyle)
        m_fillStyle->prefetchStoredValues();
    if (m_strokeStyle)
        m_strokeStyle->prefetchStoredValues();
}

std::shared_ptr<Archivable> TDGraphic::decode(KeyedUnarchiver &unarchiver)
{
    return TDGraphicArchive::decodeStored(unarchiver, "TDGraphic", std::make_shared<TDGraphic>());
}

} // namespace scrivane
