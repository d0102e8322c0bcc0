/*
 * Implements the oval's angle and joined-flag setters, its path in the unit square, the dragging
 * of its four handles and its stored forms. Outside a manipulation each setter registers a
 * skippable undo. During one, startManipulation saves the angles and flag, drags write the members
 * directly, and stopManipulation registers one ordinary undo for each value that ended up
 * different. transformControl works from each handle's position at the start of the drag, so every
 * call applies the total drag rather than a step. Setters, drags and loading from a dictionary end
 * by rebuilding the path with recalculatePath.
 */
#include "model/TDOval.h"

#include "model/TDBezierPath.h"
#include "model/TDDictionaryReader.h"
#include "model/TDEvent.h"
#include "model/TDGraphicArchive.h"
#include "model/TDGraphicViewInterface.h"
#include "model/TDStatusText.h"
#include "model/TDStrokeStyle.h"
#include "platform/GraphicsContext.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/StoredValues.h"

#include <QDebug>

#include <cmath>

namespace scrivane {

namespace {
// One full ellipse in the unit square, built on first use and returned to every oval whose angles
// are equal, so it is shared rather than owned.
const std::shared_ptr<TDBezierPath> &unitEllipse()
{
    static const std::shared_ptr<TDBezierPath> ellipse =
        std::make_shared<TDBezierPath>(PathBase::withOvalInRect(Rect(0, 0, 1, 1)));
    return ellipse;
}

const Point centre(0.5f, 0.5f);
// 180 / π, turning stored degrees into radians for std::cos and std::sin, and atan's radians back
// into degrees.
constexpr double degreesPerRadian = 57.29577951308232;

// The keys an oval reads besides a graphic's.
constexpr ArchivedDictionary::Keys shapeKeys = {QLatin1StringView("angleA"), QLatin1StringView("angleB"),
                                                QLatin1StringView("joined")};
// Taken from shapeKeys, so the keys storeValues writes are the same strings decodeStored is given.
const QString angleAKey(shapeKeys[0]);
const QString angleBKey(shapeKeys[1]);
const QString joinedKey(shapeKeys[2]);

// A zero-width dashed line for the editing outlines; the dash alternates 4 on, 2 off, 6 on, 5 off.
LineStyle dashedHairline()
{
    LineStyle style;
    style.width = 0;
    style.dash = {4, 2, 6, 5};
    return style;
}
} // namespace

TDOval::TDOval() : TDHandledShape(4) {}

QString TDOval::defaultNameFormat() const
{
    return QStringLiteral("Oval");
}

// Shared by both angle setters: angle is the member to change, and setter is the public method the
// undo calls with the old value, so undoing goes through the same checks and recalculation.
// Non-finite input and an unchanged value return before anything is registered.
void TDOval::setAngle(float &angle, float degrees, const QString &operation, void (TDOval::*setter)(float))
{
    if (!std::isfinite(degrees) || degrees == angle)
        return;
    // During a manipulation nothing is registered here; stopManipulation registers the net change
    // once.
    if (!manipulating()) {
        const float old = angle;
        registerUndo(Registration::Skippable, operation,
                     [old, setter](TDGraphic &g) { (static_cast<TDOval &>(g).*setter)(old); });
    }
    angle = degrees;
    recalculatePath();
}

void TDOval::setAngleA(float degrees)
{
    setAngle(m_angleA, degrees, QStringLiteral("setAngleA"), &TDOval::setAngleA);
}

void TDOval::setAngleB(float degrees)
{
    setAngle(m_angleB, degrees, QStringLiteral("setAngleB"), &TDOval::setAngleB);
}

void TDOval::setJoined(bool joined)
{
    if (joined == m_joined)
        return;
    if (!manipulating()) {
        const bool old = m_joined;
        registerUndo(Registration::Skippable, QStringLiteral("setJoined"),
                     [old](TDGraphic &g) { static_cast<TDOval &>(g).setJoined(old); });
    }
    m_joined = joined;
    recalculatePath();
}

std::shared_ptr<TDBezierPath> TDOval::bezierPath() const
{
    // Equal angles give the shared full ellipse whatever joined says.
    if (m_angleA == m_angleB)
        return unitEllipse();
    auto path = std::make_shared<TDBezierPath>();
    // The arc runs from -B to -A; the angles are negated to match node(), which places positive
    // angles at smaller y.
    path->appendArcWithCenter(centre, 0.5f, -m_angleB, -m_angleA);
    // A pie: a line back to the centre, then closed; otherwise the arc stays open.
    if (m_joined) {
        path->lineTo(centre);
        path->close();
    }
    return path;
}

// A handle's place in the unit square, through the transformation saved at the start of the
// manipulation when original, else the current one. Angle handles sit on the rim with y flipped: A
// = 90 gives cos 0, sin 1, so (0.5, 0), the same point as the Height handle.
Point TDOval::node(int n, bool original) const
{
    const AffineTransform &t = original ? originalTransformation() : transformation();
    Point p;
    switch (n) {
    case AngleA:
    case AngleB: {
        const float degrees =
            n == AngleA ? (original ? m_originalAngleA : m_angleA) : (original ? m_originalAngleB : m_angleB);
        const double a = double(degrees) / degreesPerRadian;
        p = Point(float(0.5 + 0.5 * std::cos(a)), float(0.5 - 0.5 * std::sin(a)));
        break;
    }
    case Height:
        p = Point(0.5f, 0);
        break;
    case Width:
        p = Point(0, 0.5f);
        break;
    // Any other number returns a default Point without applying the transformation.
    default:
        return Point();
    }
    return t.transformPoint(p);
}

// --- Manipulation ---------------------------------------------------------------------

void TDOval::startManipulation()
{
    // The saved values are each drag's starting point and the reference for stopManipulation's
    // undo.
    TDGraphic::startManipulation();
    m_originalAngleA = m_angleA;
    m_originalAngleB = m_angleB;
    m_originalJoined = m_joined;
}

void TDOval::stopManipulation()
{
    TDGraphic::stopManipulation();
    // A drag that ends where it began registers nothing for that value.
    if (m_angleA != m_originalAngleA) {
        const float old = m_originalAngleA;
        registerUndo(Registration::Ordinary, QStringLiteral("setAngleA"),
                     [old](TDGraphic &g) { static_cast<TDOval &>(g).setAngleA(old); });
    }
    if (m_angleB != m_originalAngleB) {
        const float old = m_originalAngleB;
        registerUndo(Registration::Ordinary, QStringLiteral("setAngleB"),
                     [old](TDGraphic &g) { static_cast<TDOval &>(g).setAngleB(old); });
    }
    if (m_joined != m_originalJoined) {
        const bool old = m_originalJoined;
        registerUndo(Registration::Ordinary, QStringLiteral("setJoined"),
                     [old](TDGraphic &g) { static_cast<TDOval &>(g).setJoined(old); });
    }
}

// Snaps to multiples of 15: 22.5 / 15 = 1.5 rounds to 2, giving 30; -22.5 gives -30; 7 gives 0.
float TDOval::roundedAngle(float degrees)
{
    // std::round takes halves away from zero.
    return std::round(degrees / 15.0f) * 15.0f;
}

void TDOval::transformControl(int control, const AffineTransform &drag, unsigned modifierFlags)
{
    // The handle where it stood at the start, moved by the total drag, so intermediate calls do
    // not accumulate.
    const Point p = drag.transformPoint(node(control, true));
    switch (control) {
    case AngleA:
    case AngleB: {
        // Back into the current shape's unit square, where the centre is (0.5, 0.5) and the rim
        // lies at radius 0.5.
        const auto inverse = transformation().inverse();
        if (!inverse)
            break;
        const Point q = inverse->transformPoint(p);
        const double ux = double(q.x) - 0.5;
        const double uy = double(q.y) - 0.5;
        const double r = std::hypot(ux, uy);
        // A pointer on the centre has no direction and leaves the angle as it was.
        if (r == 0 || !std::isfinite(r))
            break;
        // atan gives -90 to 90 with y negated for the screen; left of centre 180 is subtracted, so
        // angles span about -270 to 90. E.g. q = (0, 0.5): ux = -0.5, uy = 0, atan 0, result -180.
        // With ux = 0 the quotient is infinite and atan yields ±90.
        double x = std::atan(-uy / ux) * degreesPerRadian;
        if (ux < 0)
            x -= 180;
        float angle = float(x);
        if (modifierFlags & TDEvent::Shift)
            angle = roundedAngle(angle);
        float &dragged = control == AngleA ? m_angleA : m_angleB;
        const float other = control == AngleA ? m_angleB : m_angleA;
        // Close to the other angle the shape closes into the full ellipse.
        if (!(modifierFlags & TDEvent::Alternate) && (other - angle) * (other - angle) < 9)
            angle = other;
        dragged = angle;
        // Distance from the centre in unit-square terms decides: on or inside the rim (0.5) a pie,
        // outside an arc.
        m_joined = r <= 0.5;
        // Negative angles are shown plus 360, so -90 appears as 270.
        const auto shown = [](float degrees) { return double(degrees < 0 ? degrees + 360 : degrees); };
        TDStatusText::show(document(), QStringLiteral("Angles: %0.2f%@ to %0.2f%@"),
                           {shown(m_angleA), QStringLiteral("°"), shown(m_angleB), QStringLiteral("°")});
        break;
    }
    case Height:
    case Width: {
        const bool height = control == Height;
        // Measured against the start-of-drag transformation, so the scale applies to the shape as
        // it was then.
        const auto inverse = originalTransformation().inverse();
        if (!inverse)
            break;
        const Point q = inverse->transformPoint(p);
        // The scale about the 0.5 line that carries the 0 edge to the pointer, from 0.5 − 0.5k =
        // q: q = -0.5 gives k = 2, q = 0.5 gives 0, and beyond that k turns negative and mirrors
        // the shape.
        const float k = 2 * (0.5f - (height ? q.y : q.x));
        // Keeps non-finite values out of the transformation.
        if (!std::isfinite(k))
            break;
        // Scaled about the centre line: the handle follows the pointer and
        // the opposite edge stays.
        AffineTransform t = originalTransformation();
        if (height) {
            t.translate(0, 0.5f);
            t.scale(1, k);
            t.translate(0, -0.5f);
        } else {
            t.translate(0.5f, 0);
            t.scale(k, 1);
            t.translate(-0.5f, 0);
        }
        setTransformation(t);
        TDStatusText::show(document(),
                           height ? QStringLiteral("Height: %0.2f%%") : QStringLiteral("Width: %0.2f%%"),
                           {double(k) * 100});
        break;
    }
    default:
        break;
    }
    // Runs after every control, also after a break, so the path is rebuilt even when nothing
    // changed.
    recalculatePath();
}

// --- Geometry and drawing -------------------------------------------------------------------

Rect TDOval::editingBounds() const
{
    // A copy, because the unit ellipse is shared and transform would alter it for every oval.
    TDBezierPath ellipse(*unitEllipse());
    ellipse.transform(transformation());
    // The full ellipse rather than the path, so the rim where angle handles can lie counts for an
    // arc too.
    Rect r = strokeStyle()->strokeBoundsEditing().united(ellipse.bounds());
    // A shadow spreads by its radius plus distance on each side; a negative inset grows the
    // rectangle.
    if (compositing().hasShadow()) {
        const float d = compositing().shadowRadius() + compositing().shadowDistance();
        r = r.insetBy(-d, -d);
    }
    return r;
}

void TDOval::drawHandlesInView(TDGraphicViewInterface *view, GraphicsContext &context)
{
    // Without a cached path nothing is drawn, handles included.
    const std::shared_ptr<TDBezierPath> path = cachedBezierPath();
    if (!path)
        return;
    context.save();
    context.setLineStyle(dashedHairline());
    context.setStrokeColor(Color::blue());
    context.strokePath(*path, GraphicsContext::LineSource::Context);
    // The part an arc leaves out, built in the unit square and placed by the transformation, in
    // light gray with the same dash.
    if (m_angleA != m_angleB) {
        PathBase missing;
        missing.appendArcWithCenter(centre, 0.5f, -m_angleB, -m_angleA, true);
        missing.transform(transformation());
        context.setStrokeColor(Color::lightGray());
        context.strokePath(missing, GraphicsContext::LineSource::Context);
    }
    context.restore();

    // The outlines need only the context; the handles need a view.
    if (view) {
        view->drawHandleAtPoint(node(Height), HandleType::Edge);
        view->drawHandleAtPoint(node(Width), HandleType::Edge);
        view->drawHandleAtPoint(node(AngleA), HandleType::CurveControl);
        view->drawHandleAtPoint(node(AngleB), HandleType::CurveControl);
    }
}

// --- Dictionary form ---------------------------------------------------------------------------

void TDOval::storeValues(StoredValues &values) const
{
    // The graphic's keys first, then the two angles as reals and the flag as a boolean.
    TDGraphic::storeValues(values);
    values.putReal(angleAKey, double(m_angleA));
    values.putReal(angleBKey, double(m_angleB));
    values.putBoolean(joinedKey, m_joined);
}

std::shared_ptr<TDOval> TDOval::objectWithYAML(const PropertyList &dictionary)
{
    auto oval = std::make_shared<TDOval>();
    // Base keys first; the setters then drop non-finite angles and register skippable undo as they
    // would anywhere else.
    oval->initWithDictionary(dictionary);
    // Anything but a dictionary keeps the defaults: both angles 0, a full ellipse, not joined.
    if (dictionary.isDictionary()) {
        const TDDictionaryReader r(dictionary, "TDOval");
        if (const auto a = r.number(angleAKey))
            oval->setAngleA(*a);
        if (const auto b = r.number(angleBKey))
            oval->setAngleB(*b);
        if (const auto joined = r.boolean(joinedKey))
            oval->setJoined(*joined);
    }
    // Needed because a setter given an unchanged value returns before recalculating.
    oval->recalculatePath();
    return oval;
}

QStringList TDOval::archiveClassHierarchy() const
{
    // The archived class chain, most specific first.
    return {QStringLiteral("TDOval"), QStringLiteral("TDGraphic"), QStringLiteral("NSObject")};
}

// Archive decoding assigns the members directly, without the setters, so no undo is registered;
// willChange and didChange bracket the whole read as one change, and shapeKeys names the keys the
// oval reads besides a graphic's.
std::shared_ptr<Archivable> TDOval::decode(KeyedUnarchiver &unarchiver)
{
    return TDGraphicArchive::decodeStored(
        unarchiver, "TDOval", std::make_shared<TDOval>(),
        [](TDGraphic &graphic, const TDDictionaryReader &r) {
            graphic.willChange();
            TDGraphicArchive(graphic).readStoredValues(r,
                                                       [](TDGraphic &graphic, const TDDictionaryReader &r) {
                                                           auto &oval = static_cast<TDOval &>(graphic);
                                                           if (const auto a = r.number(angleAKey))
                                                               oval.m_angleA = *a;
                                                           if (const auto b = r.number(angleBKey))
                                                               oval.m_angleB = *b;
                                                           if (const auto joined = r.boolean(joinedKey))
                                                               oval.m_joined = *joined;
                                                       });
            graphic.didChange();
        },
        &shapeKeys);
}

} // namespace scrivane
