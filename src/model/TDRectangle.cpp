/*
 * Implements the rounded rectangle: a path in the unit square built from the roundness and the
 * corner aspect of the shape transformation, handle points derived the same way, handle drags that
 * set the roundness or rescale the transformation, and its dictionary and archive forms.
 * setRoundness and the manipulation pair share m_originalRoundness and the undo registration.
 * startManipulation snapshots the roundness, drags then write m_roundness directly without undo,
 * and stopManipulation registers one undo back to the snapshot. Every change ends in
 * recalculatePath so that the cached path follows.
 */
#include "model/TDRectangle.h"

#include "model/TDBezierPath.h"
#include "model/TDDictionaryReader.h"
#include "model/TDGraphicArchive.h"
#include "model/TDGraphicViewInterface.h"
#include "model/TDStatusText.h"
#include "platform/GraphicsContext.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/StoredValues.h"

#include <QDebug>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace scrivane {

namespace {
// Square corners: one path for every rectangle.
const std::shared_ptr<TDBezierPath> &unitSquare()
{
    // Built once, on first use; bezierPath hands out this same shared object whenever the corners
    // are square, so no holder may change it.
    static const std::shared_ptr<TDBezierPath> square = [] {
        auto path = std::make_shared<TDBezierPath>();
        path->moveTo(Point(0, 0));
        path->lineTo(Point(1, 0));
        path->lineTo(Point(1, 1));
        path->lineTo(Point(0, 1));
        path->close();
        return path;
    }();
    return square;
}

// The key a rectangle reads besides a graphic's.
constexpr ArchivedDictionary::Keys shapeKeys = {QLatin1StringView("Roundness")};
const QString roundnessKey(shapeKeys[0]);
} // namespace

TDRectangle::TDRectangle() : TDHandledShape(3) {}

QString TDRectangle::defaultNameFormat() const
{
    return QStringLiteral("Rect");
}

float TDRectangle::cornerAspect(const AffineTransform &t)
{
    // For a plain scale this is the x scale over the y scale: scale(200, 100) gives 2. A quarter
    // turn makes it 0/0 and a flat rectangle x/0; neither is finite, so both fall through to the
    // axis lengths below.
    const float a = std::abs(t.m11 / t.m22);
    if (std::isfinite(a) && a > 0)
        return a;
    // These are the lengths of the transformed x and y axes, in double. The ratio is kept only
    // when it is positive and fits in a float.
    const double ratio = std::hypot(double(t.m11), double(t.m12)) / std::hypot(double(t.m21), double(t.m22));
    if (std::isfinite(ratio) && ratio > 0 && ratio < double(std::numeric_limits<float>::max()))
        return float(ratio);
    return 0;
}

void TDRectangle::setRoundness(float roundness)
{
    // NaN would pass through clamp unchanged and fail every comparison, so it is ignored outright.
    if (std::isnan(roundness))
        return;
    roundness = std::clamp(roundness, 0.0f, 0.5f);
    // When the value is equal after clamping, there is no undo entry and no rebuild: setting 0.7
    // on a roundness of 0.5 does nothing.
    if (roundness == m_roundness)
        return;
    // While a drag runs, stopManipulation registers a single undo for the whole drag instead.
    if (!manipulating()) {
        const float old = m_roundness;
        registerUndo(Registration::Skippable, QStringLiteral("setRoundness"),
                     [old](TDGraphic &g) { static_cast<TDRectangle &>(g).setRoundness(old); });
    }
    m_roundness = roundness;
    recalculatePath();
}

std::shared_ptr<TDBezierPath> TDRectangle::bezierPath() const
{
    const float a = cornerAspect(transformation());
    if (m_roundness == 0 || a == 0)
        return unitSquare();
    // The corners are drawn circular in a box of the rectangle's own
    // proportions (width a, height 1), then squeezed back into the unit
    // square, so that the shape transformation makes them circular again.
    float r = m_roundness;
    // r is a fraction of the shorter side. With a < 1 the box is narrower than it is tall, so its
    // width a is that side: with a = 0.5 and roundness 0.5, r = 0.25, and both arc centres meet at
    // x = 0.25.
    if (a < 1)
        r *= a;
    auto path = std::make_shared<TDBezierPath>();
    // One arc per corner, starting at the origin corner and going round the a by 1 box.
    path->appendArcWithCenter(Point(r, r), r, 180, -90);
    path->appendArcWithCenter(Point(a - r, r), r, -90, 0);
    path->appendArcWithCenter(Point(a - r, 1 - r), r, 0, 90);
    path->appendArcWithCenter(Point(r, 1 - r), r, 90, 180);
    path->close();
    // Squeezing x by 1/a maps the a by 1 box back onto the unit square: with a = 2 and r = 0.5,
    // the centres at x 0.5 and 1.5 become 0.25 and 0.75.
    path->transform(AffineTransform::makeScale(1 / a, 1));
    return path;
}

Point TDRectangle::node(int n, bool original) const
{
    const AffineTransform &t = original ? originalTransformation() : transformation();
    // The original values place the handles as they were when the drag started, which is the
    // position transformControl moves from.
    float r = original ? m_originalRoundness : m_roundness;
    float a = cornerAspect(t);
    if (a == 0)
        a = 1; // square corners: the handles stay where the numbers are finite
    // This is the same scaling of r as in bezierPath, so the handles sit on the drawn arc: node 1
    // at (0, r), node 2 at (r/a, 0) after the squeeze, and the arc centre at (r/a, r).
    if (a < 1)
        r *= a;
    Point p;
    switch (n) {
    case 1:
        p = Point(0, r);
        break;
    case 2:
        p = Point(r / a, 0);
        break;
    case Roundness:
        p = Point(r / a, r);
        break;
    case Height:
        p = Point(0.5f, 0);
        break;
    case Width:
        p = Point(0, 0.5f);
        break;
    default:
        // An unknown number gives a default Point, not transformed.
        return Point();
    }
    return t.transformPoint(p);
}

// --- Manipulation ---------------------------------------------------------------------

void TDRectangle::startManipulation()
{
    TDGraphic::startManipulation();
    m_originalRoundness = m_roundness;
}

void TDRectangle::stopManipulation()
{
    TDGraphic::stopManipulation();
    // An undo is registered only when the drag changed the roundness; it goes back to the value at
    // the start.
    if (m_roundness != m_originalRoundness) {
        const float old = m_originalRoundness;
        registerUndo(Registration::Ordinary, QStringLiteral("setRoundness"),
                     [old](TDGraphic &g) { static_cast<TDRectangle &>(g).setRoundness(old); });
    }
}

void TDRectangle::transformControl(int control, const AffineTransform &drag, unsigned)
{
    switch (control) {
    case Roundness: {
        const AffineTransform &t = transformation();
        const auto inverse = t.inverse();
        if (!inverse)
            break;
        // The handle's start position, moved by the total drag and brought back into the current
        // unit square; its y is the new r.
        const Point q = inverse->transformPoint(drag.transformPoint(node(Roundness, true)));
        const float a = cornerAspect(t);
        float y = q.y;
        // This undoes the a < 1 scaling in node, where y = r * a: with a = 0.5 and the handle
        // dragged to y 0.1, the roundness becomes 0.2.
        if (a > 0 && a < 1)
            y /= a;
        if (!std::isfinite(y))
            break;
        // Written directly rather than through setRoundness, so a drag leaves no undo per step.
        m_roundness = std::clamp(y, 0.0f, 0.5f);
        // The corner radius in the document, in the user's unit.
        double radius = double(m_roundness) * std::hypot(double(t.m11), double(t.m12));
        if (a >= 1)
            radius /= a;
        TDStatusText::show(document(), QStringLiteral("Corner roundness: %@"),
                           {TDStatusText::length(document(), radius)});
        break;
    }
    case Height:
    case Width: {
        const bool height = control == Height;
        // The original transformation is used, so each step recomputes the scale from the start
        // instead of compounding the previous step.
        const auto inverse = originalTransformation().inverse();
        if (!inverse)
            break;
        const Point q = inverse->transformPoint(drag.transformPoint(node(control, true)));
        // s is the distance from the dragged point to the centre line, in the original unit
        // square; 0.5 leaves the size unchanged. Dragging the y = 0 handle to y = -0.25 gives s =
        // 0.75, a scale of 1.5, shown as 150%.
        const float s = 0.5f - (height ? q.y : q.x);
        if (!std::isfinite(s))
            break;
        // The unit square scaled about its centre line, so that the dragged
        // edge follows the pointer and the opposite one stays.
        AffineTransform t = originalTransformation();
        if (height) {
            // Scaling about the line y = 0.5 takes the edge y = 0 to 0.5 - s, which is where the
            // pointer is.
            t.translate(0, 0.5f);
            t.scale(1, 2 * s);
            t.translate(0, -0.5f);
        } else {
            t.translate(0.5f, 0);
            t.scale(2 * s, 1);
            t.translate(-0.5f, 0);
        }
        setTransformation(t);
        TDStatusText::show(document(),
                           height ? QStringLiteral("Height: %0.2f%%") : QStringLiteral("Width: %0.2f%%"),
                           {double(s) * 200});
        break;
    }
    default:
        break;
    }
    // This runs for every control, including when a step above changed nothing.
    recalculatePath();
}

// --- Drawing -------------------------------------------------------------------------------

void TDRectangle::drawHandlesInView(TDGraphicViewInterface *view, GraphicsContext &context)
{
    const std::shared_ptr<TDBezierPath> path = cachedBezierPath();
    // Nothing is drawn until a path has been cached.
    if (!path)
        return;
    context.save();
    LineStyle dashed;
    dashed.width = 0;
    dashed.dash = {4, 2, 6, 5};
    context.setLineStyle(dashed);
    context.setStrokeColor(Color::blue());
    context.strokePath(*path, GraphicsContext::LineSource::Context);

    LineStyle thin;
    thin.width = 0;
    context.setLineStyle(thin);
    context.setStrokeColor(Color::gray());
    // The guide runs from node 1 through the arc centre to node 2, showing the corner radius.
    PathBase guide;
    guide.moveTo(node(1));
    guide.lineTo(node(Roundness));
    guide.lineTo(node(2));
    context.strokePath(guide, GraphicsContext::LineSource::Context);
    context.restore();

    // The outline and the guide need only the context; the handles need a view.
    if (view) {
        view->drawHandleAtPoint(node(Height), HandleType::Edge);
        view->drawHandleAtPoint(node(Width), HandleType::Edge);
        view->drawHandleAtPoint(node(Roundness), HandleType::CurveControl);
    }
}

// --- Dictionary form ---------------------------------------------------------------------------

void TDRectangle::storeValues(StoredValues &values) const
{
    TDGraphic::storeValues(values);
    // Square corners (+0: a stored -0 is read back as it was) go without.
    values.putRealUnlessDefault(roundnessKey, double(m_roundness), std::bit_cast<quint32>(m_roundness) == 0);
}

std::shared_ptr<TDRectangle> TDRectangle::objectWithYAML(const PropertyList &dictionary)
{
    auto rectangle = std::make_shared<TDRectangle>();
    rectangle->initWithDictionary(dictionary);
    if (dictionary.isDictionary()) {
        const TDDictionaryReader r(dictionary, "TDRectangle");
        if (const auto roundness = r.number(roundnessKey))
            rectangle->setRoundness(*roundness);
    }
    // Rebuilt even without a roundness key, so that the path follows what initWithDictionary read.
    rectangle->recalculatePath();
    return rectangle;
}

QStringList TDRectangle::archiveClassHierarchy() const
{
    return {QStringLiteral("TDRectangle"), QStringLiteral("TDGraphic"), QStringLiteral("NSObject")};
}

std::shared_ptr<Archivable> TDRectangle::decode(KeyedUnarchiver &unarchiver)
{
    return TDGraphicArchive::decodeStored(
        unarchiver, "TDRectangle", std::make_shared<TDRectangle>(),
        [](TDGraphic &graphic, const TDDictionaryReader &r) {
            TDGraphicArchive(graphic).readStoredValues(
                r, [](TDGraphic &graphic, const TDDictionaryReader &r) {
                    // By the reader's own keys, which the archive's reading
                    // placed already: no search by name.
                    std::array<ArchivedValue, 1> found; // the roundness
                    r.findAll(shapeKeys, found);
                    if (const auto roundness = r.number(found[0], shapeKeys[0]))
                        static_cast<TDRectangle &>(graphic).m_roundness = *roundness;
                });
        },
        &shapeKeys);
}

} // namespace scrivane
