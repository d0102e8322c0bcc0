/*
 * Moves, reshapes and converts a graphic through its four transformation matrices (shape, fill,
 * stroke and text), and covers dragging, alignment, creation by mouse and conversion into bezier,
 * outline or bitmap graphics. The four setters refuse non-finite matrices. Outside a drag or
 * creation, each setter registers the old value for undo when TDMoveRecord::take does not accept
 * it. A drag is bracketed: startManipulation saves the originals, each transformWithTransformation
 * step composes its matrix onto those originals, and stopManipulation rewinds to them and sets the
 * result again so that the whole drag becomes one undo step. Conversions build the new graphic
 * before the parent layer swaps it in for this one.
 */
#include "model/TDGraphic.h"

#include "geometry/CommandPath.h"
#include "geometry/EngineCodes.h"
#include "geometry/PathPipelines.h"
#include "model/PathEngineBridge.h"
#include "model/TDArrowhead.h"
#include "model/TDBezierGraphic.h"
#include "model/TDBezierPath.h"
#include "model/TDDocumentInterface.h"
#include "model/TDFillStyle.h"
#include "model/TDGraphicTextEditing.h"
#include "model/TDGraphicViewInterface.h"
#include "model/TDGroup.h"
#include "model/TDMoveRecord.h"
#include "model/TDOval.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "model/TDUndoManager.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QImage>

#include <cmath>
#include <optional>
#include <typeinfo>

namespace scrivane {

namespace {
// True only when all six coefficients are finite; a NaN or an infinity in any one of them rejects
// the matrix.
bool isFinite(const AffineTransform &t)
{
    return std::isfinite(t.m11) && std::isfinite(t.m12) && std::isfinite(t.m21) && std::isfinite(t.m22) &&
           std::isfinite(t.tX) && std::isfinite(t.tY);
}

// A matrix with coefficients that are not numbers would blank every drawing
// after it: it is refused where it comes in.
bool acceptable(const AffineTransform &t, const char *what)
{
    if (isFinite(t))
        return true;
    qWarning("A %s transformation that is not finite was refused", what);
    return false;
}

// (a, then b): a copy of a with b appended.
AffineTransform followedBy(const AffineTransform &a, const AffineTransform &b)
{
    AffineTransform result = a;
    result.append(b);
    return result;
}
} // namespace

// Maps the unit square onto rect: the sizes sit on the diagonal and the origin is the translation.
// For a rect at (10, 20) sized 100 by 50, the point (1, 1) lands on (110, 70).
AffineTransform TDGraphic::transformForBounds(const Rect &rect)
{
    return AffineTransform(rect.width(), 0, 0, rect.height(), rect.minX(), rect.minY());
}

// Unlike the other setters, this one does not skip an equal matrix and does not bracket the change
// itself. recalculatePath does that while it rebuilds the path and bounds. During creation only
// the field is set, and the path is made when recalculatePath next runs.
void TDGraphic::setTransformation(const AffineTransform &transform)
{
    if (!acceptable(transform, "shape"))
        return;
    // During a drag or creation nothing is registered, because stopManipulation registers the
    // drag's start once. When take returns false, an undo that restores old is registered.
    if (!m_manipulating && !m_creating) {
        const AffineTransform old = m_transformation;
        if (!TDMoveRecord::take(*this, TDMoveRecord::Part::Shape, old))
            registerUndo(Registration::Skippable, QStringLiteral("setTransformation"),
                         [old](TDGraphic &g) { g.setTransformation(old); });
    }
    m_transformation = transform;
    if (!m_creating)
        recalculatePath();
}

void TDGraphic::setFillTransformation(const AffineTransform &transform)
{
    // An equal matrix returns before any undo or notification, so repeating the same value costs
    // nothing.
    if (transform == m_fillTransformation || !acceptable(transform, "fill"))
        return;
    // While dragging or creating, the value changes with no undo and no willChange/didChange. For
    // a drag, stopManipulation brackets the whole change once at its end.
    const bool quiet = m_manipulating || m_creating;
    if (!quiet) {
        const AffineTransform old = m_fillTransformation;
        if (!TDMoveRecord::take(*this, TDMoveRecord::Part::Fill, old))
            registerUndo(Registration::Skippable, QStringLiteral("setFillTransformation"),
                         [old](TDGraphic &g) { g.setFillTransformation(old); });
        // willChange comes before the assignment so that the area covered beforehand joins the
        // rectangle the views invalidate.
        willChange();
    }
    m_fillTransformation = transform;
    if (!quiet)
        didChange();
}

void TDGraphic::setStrokeTransformation(const AffineTransform &transform)
{
    if (transform == m_strokeTransformation || !acceptable(transform, "stroke"))
        return;
    const bool quiet = m_manipulating || m_creating;
    if (!quiet) {
        const AffineTransform old = m_strokeTransformation;
        if (!TDMoveRecord::take(*this, TDMoveRecord::Part::Stroke, old))
            registerUndo(Registration::Skippable, QStringLiteral("setStrokeTransformation"),
                         [old](TDGraphic &g) { g.setStrokeTransformation(old); });
        willChange();
    }
    m_strokeTransformation = transform;
    if (!quiet) {
        // Of the stroke kinds, only a brush is told here that its geometry changed.
        if (m_strokeStyle->style() == TDStrokeBrush)
            m_strokeStyle->changedGeometry();
        didChange();
    }
}

void TDGraphic::setTextTransformation(const AffineTransform &transform)
{
    if (transform == m_textTransformation || !acceptable(transform, "text"))
        return;
    const bool quiet = m_manipulating || m_creating;
    if (!quiet) {
        const AffineTransform old = m_textTransformation;
        if (!TDMoveRecord::take(*this, TDMoveRecord::Part::Text, old))
            registerUndo(Registration::Skippable, QStringLiteral("setTextTransformation"),
                         [old](TDGraphic &g) { g.setTextTransformation(old); });
        willChange();
    }
    m_textTransformation = transform;
    if (!quiet) {
        // Only a text fill is told here, since the text transformation places that fill's text.
        if (m_fillStyle->style() == TDFillText)
            m_fillStyle->changedGeometry();
        didChange();
    }
}

void TDGraphic::resetStrokeTransform()
{
    setStrokeTransformation(AffineTransform());
}

void TDGraphic::resetFillTransform()
{
    // Resetting the fill also resets the text transformation to the identity.
    setTextTransformation(AffineTransform());
    // By default the fill maps the unit square onto the bounds.
    AffineTransform t = transformForBounds(m_bounds);
    switch (m_fillStyle->style()) {
    case TDFillGradient:
        // Gradient points are in the unit square that the fill matrix maps, so this gradient runs
        // horizontally across the middle 60 percent of the width, at a fifth of the height.
        m_fillStyle->setGradientFromPoint(Point(0.2f, 0.2f), Point(0.8f, 0.2f));
        break;
    case TDFillImage: {
        // The image keeps its aspect ratio, fills the bounds in one
        // direction and sits at their origin.  Flat bounds or an image
        // without size have no ratio: the image then fills the bounds.
        const auto image = m_fillStyle->image();
        if (!image || !(image->size.width > 0) || !(image->size.height > 0) || t.m11 == 0 || t.m22 == 0)
            break;
        // With bounds of 200 by 100, a is 2. An image of 400 by 100 gives i = 4, which is greater,
        // so a scale of (1, 0.5) is prepended and the image is drawn 200 by 50. A square image
        // gives i = 1, so a scale of (0.5, 1) is prepended and it is drawn 100 by 100.
        const float a = t.m11 / t.m22;
        const float i = image->size.width / image->size.height;
        if (i > a)
            t.prepend(AffineTransform::makeScale(1, a / i));
        else
            t.prepend(AffineTransform::makeScale(i / a, 1));
        break;
    }
    default:
        break;
    }
    setFillTransformation(t);
}

// --- Manipulation -------------------------------------------------------------------------

void TDGraphic::startManipulation()
{
    if (TDGraphicViewInterface *view = graphicView())
        view->stopTextEditing();
    m_manipulating = true;
    // The originals are allocated on the first drag and reused afterwards; every field is
    // overwritten at each start.
    if (!m_originals)
        m_originals = std::make_unique<Originals>();
    m_originals->bounds = m_bounds;
    m_originals->transformation = m_transformation;
    m_originals->fillTransformation = m_fillTransformation;
    m_originals->strokeTransformation = m_strokeTransformation;
    m_originals->textTransformation = m_textTransformation;
    m_originals->strokeWidth = m_strokeStyle->strokeWidth();
    // Clearing stepPath means stopManipulation only reuses a path that this drag made.
    m_originals->stepPath.reset();
}

const TDGraphic::Originals &TDGraphic::originals() const
{
    // Before any drag has started, callers read a static default-constructed set instead of
    // dereferencing null.
    static const Originals none;
    return m_originals ? *m_originals : none;
}

void TDGraphic::stopManipulation()
{
    // The values reached by the drag are read before the rewind below overwrites the fields.
    const AffineTransform shape = m_transformation;
    const AffineTransform fill = m_fillTransformation;
    const AffineTransform stroke = m_strokeTransformation;
    const AffineTransform text = m_textTransformation;
    const Originals &original = originals();
    // This outer willChange keeps the change open, so the nested setters' didChange calls only
    // count down and the views are told once, at the final didChange.
    willChange();
    // Back to the start, unregistered, so that setting the result again
    // registers the start as its inverse: the whole drag is one undo step.
    // The shape registers the start as setTransformation would, but its
    // path is made once, for where it ends.
    setFillTransformation(original.fillTransformation);
    setStrokeTransformation(original.strokeTransformation);
    setTextTransformation(original.textTransformation);
    // From here on the setters are not quiet, so each final value set below registers its original
    // as its undo.
    m_manipulating = false;
    // The shape registers by hand and assigns its field directly, so that setTransformation's path
    // rebuild runs only when stepPathHolds is false.
    if (!TDMoveRecord::take(*this, TDMoveRecord::Part::Shape, original.transformation))
        registerUndo(Registration::Skippable, QStringLiteral("setTransformation"),
                     [old = original.transformation](TDGraphic &g) { g.setTransformation(old); });
    m_transformation = shape;
    // The path the last step made is made again only when something may
    // have changed since: another path, or the shape set without one.
    const bool stepPathHolds = m_cachedBezierPath && original.stepPath &&
                               original.stepPath->first == m_pathVersion &&
                               original.stepPath->second == shape;
    if (stepPathHolds)
        m_cachedBezierPath->setWindingRule(m_fillStyle->windingRule() == 0 ? WindingRule::NonZero
                                                                           : WindingRule::EvenOdd);
    else if (!m_creating)
        recalculatePath();
    // A final value equal to its original returns early in the setter, so untouched parts register
    // nothing.
    setFillTransformation(fill);
    setStrokeTransformation(stroke);
    setTextTransformation(text);
    // The width is rewound silently and then set through the ordinary setter, so that setter sees
    // the whole change from the original width to the final one.
    const float width = m_strokeStyle->strokeWidth();
    m_strokeStyle->setStrokeWidthSilent(original.strokeWidth);
    m_strokeStyle->setStrokeWidth(width);
    didChange();
    didChangeGeometry();
}

void TDGraphic::cancelManipulation()
{
    // Only the flag is cleared: the transformations reached so far are kept, and no undo is
    // registered for them.
    m_manipulating = false;
}

// Each step is absolute. t is composed onto the originals saved at startManipulation, not onto the
// current values, so successive steps do not accumulate. Parts whose flag is off are set back to
// their originals.
void TDGraphic::transformWithTransformation(const AffineTransform &t, bool transfromFill,
                                            bool transformStroke, bool transformShape)
{
    const Originals &original = originals();
    setTransformation(transformShape ? followedBy(original.transformation, t) : original.transformation);
    setFillTransformation(transfromFill ? followedBy(original.fillTransformation, t)
                                        : original.fillTransformation);

    const TDStrokeStyleCode strokeStyle = m_strokeStyle->style();
    if (strokeStyle != TDStrokeBrush && strokeStyle != TDStrokeText) {
        // Lines keep their transformation; their width follows the mean
        // scale of the drag instead.
        TDGraphicViewInterface *view = graphicView();
        // While the graphic is being created, its width is left alone so that dragging out its
        // size does not scale it.
        const bool beingCreated = m_creating || (view && view->creatingGraphic() == this);
        if (!beingCreated) {
            if (transformStroke) {
                // Each axis's scale is the length of a basis vector, and the width takes their
                // geometric mean. Scales of 2 and 8 give a factor of 4, so a width of 1.5 becomes
                // 6. A pure rotation gives 1.
                const double sx = std::hypot(double(t.m11), double(t.m12));
                const double sy = std::hypot(double(t.m21), double(t.m22));
                m_strokeStyle->setStrokeWidthSilent(float(original.strokeWidth * std::sqrt(sx * sy)));
            } else {
                // The original width is put back, which drops any scaling from earlier steps.
                m_strokeStyle->setStrokeWidthSilent(original.strokeWidth);
            }
        }
    } else if (transformStroke) {
        setStrokeTransformation(followedBy(original.strokeTransformation, t));
        // The setter is quiet during a drag and does not notify the style. The style is told once
        // when the stroke starts following again after unscaled steps, and it is told at every
        // unscaled step.
        if (m_wasUnscaled)
            m_strokeStyle->changedGeometry();
        m_wasUnscaled = false;
    } else {
        setStrokeTransformation(original.strokeTransformation);
        m_strokeStyle->changedGeometry();
        m_wasUnscaled = true;
    }

    if (m_fillStyle->style() == TDFillText && transfromFill)
        setTextTransformation(followedBy(original.textTransformation, t));
    else
        setTextTransformation(original.textTransformation);

    // The step's path is tagged with the path version and the shape matrix it was made for, so
    // stopManipulation can tell whether it may keep it.
    if (m_originals && m_cachedBezierPath && !m_creating)
        m_originals->stepPath.emplace(m_pathVersion, m_transformation);
    // The parent is told at each step, passing false where didChangeGeometry passes true.
    if (const auto parent = layer())
        parent->followChildGeometry(false);
}

// Moves by (dx, dy) outside a drag, registering what a start, transform and stop sequence would
// while building the path only once. A false return means nothing changed: the kind is not
// handled, the graphic is busy, it has no path yet, or a matrix would not be finite.
bool TDGraphic::moveBy(float dx, float dy)
{
    // Only the kinds whose manipulation is the base's own (their extra
    // values, a rectangle's roundness or an oval's angles, do not move).
    const std::type_info &kind = typeid(*this);
    // typeid compares exact dynamic types, so subclasses of TDRectangle or TDOval are excluded as
    // well.
    if ((kind != typeid(TDRectangle) && kind != typeid(TDOval)) || m_manipulating || m_creating ||
        m_textEditing || !m_cachedBezierPath)
        return false;
    const AffineTransform t = AffineTransform::makeTranslation(dx, dy);
    // What transformWithTransformation(t, true, true) makes of each: the
    // stroke moves when it is drawn along the path (brush, text), and the
    // text when the fill is text; a plain line keeps its width, the mean
    // scale of a translation being one.
    const TDStrokeStyleCode strokeKind = m_strokeStyle->style();
    const bool strokeMoves = strokeKind == TDStrokeBrush || strokeKind == TDStrokeText;
    const bool textMoves = m_fillStyle->style() == TDFillText;
    const AffineTransform shape = followedBy(m_transformation, t);
    const AffineTransform fill = followedBy(m_fillTransformation, t);
    const AffineTransform stroke =
        strokeMoves ? followedBy(m_strokeTransformation, t) : m_strokeTransformation;
    const AffineTransform text = textMoves ? followedBy(m_textTransformation, t) : m_textTransformation;
    // A result that is not finite is refused, with its warning, the
    // general way.
    if (!isFinite(shape) || !isFinite(fill) || !isFinite(stroke) || !isFinite(text))
        return false;
    willChange();
    // Noted once, by the didChange that ends the move.
    std::optional<HeldBoundsNotes> held(std::in_place, *this);
    // The registrations stopManipulation makes, in its order: the shape
    // always, the others when they changed.
    using Setter = void (TDGraphic::*)(const AffineTransform &);
    // The shape registers even when it is unchanged, as in stopManipulation, and the other parts
    // only when they differ. The fields are written directly, bypassing the setters' own
    // notifications and the shape setter's path rebuild.
    const auto store = [this](TDMoveRecord::Part part, AffineTransform &slot, const AffineTransform &value,
                              const QString &operation, Setter setter) {
        if (part != TDMoveRecord::Part::Shape && value == slot)
            return;
        const AffineTransform old = slot;
        if (!TDMoveRecord::take(*this, part, old))
            registerUndo(Registration::Skippable, operation,
                         [old, setter](TDGraphic &g) { (g.*setter)(old); });
        slot = value;
    };
    store(TDMoveRecord::Part::Shape, m_transformation, shape, QStringLiteral("setTransformation"),
          &TDGraphic::setTransformation);
    store(TDMoveRecord::Part::Fill, m_fillTransformation, fill, QStringLiteral("setFillTransformation"),
          &TDGraphic::setFillTransformation);
    store(TDMoveRecord::Part::Stroke, m_strokeTransformation, stroke,
          QStringLiteral("setStrokeTransformation"), &TDGraphic::setStrokeTransformation);
    store(TDMoveRecord::Part::Text, m_textTransformation, text, QStringLiteral("setTextTransformation"),
          &TDGraphic::setTextTransformation);
    // The stroke now follows the matrix, as it would after a transformStroke step.
    if (strokeMoves)
        m_wasUnscaled = false;
    // The path and bounds are rebuilt once for the new shape. recalculatePath's own willChange and
    // didChange nest inside the open change and only count.
    recalculatePath();
    // The styles and the parent hear of the new geometry inside the change,
    // not after it: the line's bounds its end measures are then the ones
    // kept, instead of being dropped and measured again by the next reader.
    didChangeGeometry();
    // The notes are released before the closing didChange, which then tells the index about the
    // new bounds once.
    held.reset();
    didChange();
    return true;
}

// mode selects the coordinate to match: 0 minX, 1 maxX, 2 minY, 3 maxY, 4 midX, 5 midY. A
// reference minX of 10 and an own minX of 40 with mode 0 give dx = -30. Any other mode moves by
// zero.
void TDGraphic::align(int mode, const TDGraphic &reference)
{
    const Rect &r = reference.bounds();
    const Rect &b = bounds();
    float dx = 0;
    float dy = 0;
    // Equal coordinates leave the delta at zero instead of storing a computed difference.
    auto along = [](float target, float current, float &delta) {
        if (target != current)
            delta = target - current;
    };
    switch (mode) {
    case 0:
        along(r.minX(), b.minX(), dx);
        break;
    case 1:
        along(r.maxX(), b.maxX(), dx);
        break;
    case 2:
        along(r.minY(), b.minY(), dy);
        break;
    case 3:
        along(r.maxY(), b.maxY(), dy);
        break;
    case 4:
        along(r.midX(), b.midX(), dx);
        break;
    case 5:
        along(r.midY(), b.midY(), dy);
        break;
    default:
        break;
    }
    // Going through a full start, transform and stop sequence makes the alignment a single undo
    // step.
    startManipulation();
    transformWithTransformation(AffineTransform::makeTranslation(dx, dy));
    stopManipulation();
}

// --- Interactive creation ----------------------------------------------------------------------

void TDGraphic::createWithEvent(const TDEvent &event, TDGraphicViewInterface *view, CreationMode mode,
                                CreationCompletion completion)
{
    if (!view || !weak_from_this().lock()) {
        // Without a canvas (or outside shared ownership) there is nothing
        // to track.
        if (completion)
            completion(false);
        return;
    }
    // Text boxes are created by the text editor instead of by tracking a knob.
    if (mode == CreationMode::TextBox) {
        TDGraphicTextEditing(*this).createWithEvent(event, view, std::move(completion));
        return;
    }
    // Creation is reported as complete only when the mouse moved, unless the mode is KeepClick,
    // where a plain click also keeps the graphic.
    trackCreation(event, view, [mode, completion](bool completed, bool moved) {
        if (completion)
            completion(completed && (moved || mode == CreationMode::KeepClick));
    });
}

void TDGraphic::trackCreation(const TDEvent &event, TDGraphicViewInterface *view,
                              std::function<void(bool completed, bool moved)> done)
{
    const auto self = weak_from_this().lock();
    // The click is offset by half a unit, converted to document coordinates and snapped to the
    // grid.
    const Point start = view->snapToGrid(view->convertPointFromWindow(
        Point(event.locationInWindow.x + 0.5f, event.locationInWindow.y + 0.5f)));
    // The graphic starts as a 1 by 1 box at the click, with shape and fill matrices translating to
    // it. Tracking the bottom-right knob then stretches it out.
    setBounds(Rect(start, Size(1, 1)));
    m_transformation = AffineTransform::makeTranslation(start.x, start.y);
    setFillTransformation(m_transformation);
    // The callback holds only a weak pointer, so a graphic released during tracking reports that
    // creation was not completed.
    std::weak_ptr<TDGraphic> weak = self;
    view->trackKnob(Knob::BottomRight, TDGraphicArray{self}, event,
                    [weak, done](TDGraphicViewInterface::TrackingResult result) {
                        const auto graphic = weak.lock();
                        // When tracking ends, the text transformation is reset to the identity.
                        if (graphic)
                            graphic->setTextTransformation(AffineTransform());
                        if (done)
                            done(graphic && result.completed, result.moved);
                    });
}

// --- Conversions ------------------------------------------------------------------------------------

TDGraphicPtr TDGraphic::convertToBezier()
{
    const std::shared_ptr<TDBezierPath> path = cachedBezierPath();
    if (!path)
        return nullptr;
    // The cached path is already in document coordinates: the new graphic's
    // shape transformation is the identity.
    auto bezier = TDBezierGraphic::graphicWithBezierPath(*path);
    bezier->copyStyleFrom(*this);
    // Without a parent layer, the new graphic is returned but replaces nothing.
    if (const auto parent = layer())
        parent->replaceGraphic(this, bezier);
    // The three style matrices are copied across so that fill, stroke and text keep their
    // placement on the new graphic.
    bezier->setFillTransformation(m_fillTransformation);
    bezier->setStrokeTransformation(m_strokeTransformation);
    bezier->setTextTransformation(m_textTransformation);
    return bezier;
}

namespace {

// The area all the paths cover together, each read under the even-odd rule
// (as outlines of strokes and simple shapes are).
std::optional<TDBezierPath> unionOf(const std::vector<TDBezierPath> &paths, QString *error)
{
    // operands is sized up front so the pointers taken into it stay valid; growing it with
    // push_back could reallocate it.
    std::vector<CommandPath> operands(paths.size());
    std::vector<const CommandPath *> pointers;
    for (size_t i = 0; i < paths.size(); ++i) {
        appendBezierPathToCommandPath(paths[i], operands[i]);
        pointers.push_back(&operands[i]);
    }
    CommandPath result;
    const engine::Status code = booleanOfCommandPaths(pointers, engine::Operation::Union, result);
    // On failure the engine's message goes to error, when one is given, and nothing is returned.
    if (code != engine::Status::Ok) {
        if (error)
            *error = engineFailureMessage(code);
        return std::nullopt;
    }
    return bezierPathFromCommandPath(result);
}

// The line as it is drawn: its arrowheads placed, filled (unless they are
// only stroked) and stroked at the line's width, and the line shortened
// where they cover it, all one area.
std::optional<TDBezierPath> lineOutlinePath(const TDStrokeStyle &style, bool creating,
                                            const TDBezierPath &path, QString *error)
{
    const LineStyle line = style.lineStyle(false);
    const auto withLine = [&line](TDBezierPath stroked) {
        stroked.setLineWidth(line.width);
        stroked.setLineJoinStyle(line.join);
        stroked.setLineCapStyle(line.cap);
        stroked.setMiterLimit(line.miterLimit);
        return stroked;
    };
    TDBezierPath shortened = TDBezierPath::bezierPathWithPath(path);
    std::vector<TDBezierPath> pieces;
    // Arrowheads follow the path's curve only outside creation, and only at ends whose style asks
    // for it.
    const bool morph = !creating;
    // Returns false only when an outline fails; an end with no arrow is not an error. A filled
    // head adds its own area and its stroked rim, while a stroke-only head adds just the rim. cut
    // is the fraction of the line the head leaves uncovered; 0 or 1 means no shortening.
    const auto placeArrow = [&](int index, float percent, bool atEnd, bool morphs) -> bool {
        float cut = atEnd ? 1.0f : 0.0f;
        const std::optional<TDBezierPath> head =
            style.arrow(index, percent / 100, shortened, atEnd, morph && morphs, &cut);
        if (!head)
            return true;
        if (!TDArrowhead::arrows()[size_t(index)].strokeOnly())
            pieces.push_back(*head);
        std::optional<TDBezierPath> rim = withLine(*head).outlineOfPath(error);
        if (!rim)
            return false;
        pieces.push_back(std::move(*rim));
        if (cut > 0 && cut < 1)
            shortened = atEnd ? shortened.shortenEndTo(cut) : shortened.shortenStartTo(cut);
        return true;
    };
    // The start is placed first, so the end arrow is fitted to a line that is already shortened at
    // its start.
    if (!placeArrow(style.startArrowStyle(), style.startArrowSize(), false, style.morphStartArrow()) ||
        !placeArrow(style.endArrowStyle(), style.endArrowSize(), true, style.morphEndArrow()))
        return std::nullopt;
    std::optional<TDBezierPath> stroke = withLine(shortened).outlineOfPath(error);
    // With no arrowheads the stroked line alone is the outline and no union is made; a failed
    // stroke yields nothing.
    if (!stroke || pieces.empty())
        return stroke;
    pieces.push_back(std::move(*stroke));
    return unionOf(pieces, error);
}

} // namespace

// Gives the area the graphic draws as one path; when there is no path, error receives a translated
// message.
std::optional<TDBezierPath> TDGraphic::strokeOutlinePath(QString *error)
{
    const std::shared_ptr<TDBezierPath> path = cachedBezierPath();
    if (!path) {
        if (error)
            *error = QCoreApplication::translate("TDGraphic", "The graphic has no outline.");
        return std::nullopt;
    }
    // Text becomes its glyphs' outlines, where they are drawn.
    if (m_fillStyle->style() == TDFillStyle::TextFill && m_fillStyle->hasText())
        return TDGraphicTextEditing(*this).convertTextToBezier();
    switch (m_strokeStyle->style()) {
    case TDStrokeStyle::BrushStroke: {
        const std::shared_ptr<TDBezierPath> mapped = m_strokeStyle->strokeMapped();
        // A brush contributes its mapped shapes when it has them, otherwise the path itself,
        // placed by the stroke transformation.
        TDBezierPath shapes = mapped ? TDBezierPath(*mapped) : TDBezierPath(*path);
        shapes.transform(m_strokeTransformation);
        return shapes;
    }
    case TDStrokeStyle::TextStroke:
        return m_strokeStyle->text().convertTextToBezier();
    default:
        return lineOutlinePath(*m_strokeStyle, creating(), *path, error);
    }
}

TDGraphicPtr TDGraphic::convertToOutline(QString *error)
{
    // The outline is made before anything is replaced, so that a refusal
    // leaves the graphic where it was.
    std::optional<TDBezierPath> outline = strokeOutlinePath(error);
    if (!outline)
        return nullptr;
    // convertToBezier swaps in the new graphic, and the outline is then installed into it.
    const auto bezier = std::dynamic_pointer_cast<TDBezierGraphic>(convertToBezier());
    if (!bezier)
        return nullptr;
    bezier->installOutline(std::move(*outline));
    return bezier;
}

TDGraphicPtr TDGraphic::reverse()
{
    // Reversing works on a bezier copy, which first replaces this graphic in its layer.
    const TDGraphicPtr bezier = convertToBezier();
    return bezier ? bezier->reverse() : nullptr;
}

TDGraphicPtr TDGraphic::convertToBitmap(QString *error)
{
    TDDocumentInterface *doc = document();
    const auto parent = layer();
    const Rect drawn = drawingBounds();
    // Whole points, so that the pixels fall where the drawing was.
    const float x0 = std::floor(drawn.minX()), y0 = std::floor(drawn.minY());
    const Rect area(x0, y0, std::ceil(drawn.maxX()) - x0, std::ceil(drawn.maxY()) - y0);
    // Drawing needs a document, a parent layer and a finite area, at one pixel per point. If any
    // of these is missing, or the image comes back empty, error is set and nothing is replaced.
    const QImage image = doc && parent && std::isfinite(area.width()) && std::isfinite(area.height())
                             ? doc->imageOfGraphics({shared_from_this()}, 1.0f, area)
                             : QImage();
    if (image.isNull()) {
        if (error)
            *error = QCoreApplication::translate("TDGraphic", "The graphic cannot be drawn into a bitmap.");
        return nullptr;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The replacement is an unstroked rectangle whose image fill uses the PNG bytes. Its fill
    // matrix equals its shape's, so the image covers it exactly.
    auto bitmap = std::make_shared<TDRectangle>();
    bitmap->strokeStyle()->setStyle(TDStrokeStyle::None);
    bitmap->fillStyle()->setImageData(png, QStringLiteral("png"));
    bitmap->fillStyle()->setStyle(TDFillStyle::ImageFill);
    const AffineTransform placement = transformForBounds(area);
    bitmap->setInitialTransformation(placement);
    bitmap->setFillTransformation(placement);
    bitmap->compositing().copyFrom(m_compositing);
    parent->replaceGraphic(this, bitmap);
    // Once it is in the layer, the rectangle's path is built from its initial transformation.
    bitmap->recalculatePath();
    return bitmap;
}

} // namespace scrivane
