/*
 * Turns PDF shadings into gradient fills. An axial (type 2) or radial (type 3) shading with a
 * function is read into a GradientFill, and applyTo writes that into a fill style. Two paths use
 * it. The sh operator paints a shape covering the page box. A pattern colour set by scn stores a
 * ShadingPaint in the state, which applyShadingPaint later resolves for a filled path, placing the
 * gradient through the pattern's matrix. A shading that cannot be read is noted or counted as left
 * out, and produces nothing.
 */
#include "document/TDPdfPageScanner.h"

#include "document/TDPdfFunction.h"
#include "document/TDPdfObjects.h"
#include "model/TDBezierGraphic.h"
#include "model/TDFillStyle.h"
#include "model/TDGradient.h"
#include "model/TDStrokeStyle.h"

#include <algorithm>
#include <cmath>

namespace scrivane {

namespace {

// Shading and pattern objects may be streams, in which case their keys sit in the stream's
// dictionary.
QPDFObjectHandle dictionaryOf(QPDFObjectHandle object)
{
    return object.isStream() ? object.getDict() : object;
}

} // namespace

std::optional<TDPdfPageScanner::GradientFill> TDPdfPageScanner::gradientForShading(QPDFObjectHandle object)
{
    QPDFObjectHandle shading = dictionaryOf(object);
    if (!shading.isDictionary()) {
        note(QStringLiteral("A shading that is not among the resources was skipped."));
        return std::nullopt;
    }
    // A missing or non-integer /ShadingType reads as 0, so it is left out like every type other
    // than 2 and 3.
    const int type = TDPdfObjects::integer(shading.getKey("/ShadingType")).value_or(0);
    if (type != 2 && type != 3) {
        leftOut(QStringLiteral("%1 shading of a kind Scrivane does not draw was left out."),
                QStringLiteral("%1 shadings of kinds Scrivane does not draw were left out."));
        return std::nullopt;
    }
    const std::optional<TDPdfColorSpace> space = colorSpaceNamed(shading.getKey("/ColorSpace"));
    if (!space) {
        note(QStringLiteral("A shading without a colour space was skipped."));
        return std::nullopt;
    }
    // An axial shading gives x0 y0 x1 y1, and a radial one gives x0 y0 r0 x1 y1 r1.
    const size_t coordinateCount = type == 2 ? 4 : 6;
    const auto coords = TDPdfObjects::numbers(shading.getKey("/Coords"), coordinateCount);
    // numbers() refuses a longer array, and the size check catches a shorter one.
    if (!coords || coords->size() != coordinateCount) {
        note(QStringLiteral("A shading whose coordinates do not fit its type was skipped."));
        return std::nullopt;
    }
    double t0 = 0;
    double t1 = 1;
    // Without /Domain, the function runs over 0 to 1.
    if (QPDFObjectHandle domain = shading.getKey("/Domain"); !domain.isNull()) {
        const auto d = TDPdfObjects::numbers(domain, 2);
        if (!d || d->size() != 2) {
            note(QStringLiteral("A shading whose domain is malformed was skipped."));
            return std::nullopt;
        }
        t0 = (*d)[0];
        t1 = (*d)[1];
    }
    QString why;
    const auto function = TDPdfFunction::fromObject(shading.getKey("/Function"), &why);
    if (!function) {
        note(QStringLiteral("A shading was skipped: its function %1.").arg(why));
        return std::nullopt;
    }
    // A function with more outputs than the space has components is accepted. One with fewer is
    // refused.
    if (function->outputs() < space->components()) {
        note(QStringLiteral("A shading whose function gives fewer values than its colour space has components was "
                            "skipped."));
        return std::nullopt;
    }

    // Where a stop of the function lies along the gradient: a fraction
    // from start to end, or from the first circle to the second.
    const std::vector<double> &c = *coords;
    // A domain of 0 to 2 puts t = 1 at 0.5. A reversed domain of 1 to 0 puts t = 1 at 0. A domain
    // of zero length puts every stop at 0.
    const auto position = [t0, t1](double t) { return t1 == t0 ? 0.0 : (t - t0) / (t1 - t0); };
    GradientFill fill;
    // PDF writes /Extend as two booleans, which numbers() rejects. So the numeric form is tried
    // first and the boolean form after it. When neither fits, the fill keeps its default extends.
    if (const auto extend = TDPdfObjects::numbers(shading.getKey("/Extend"), 2);
        extend && extend->size() == 2) {
        fill.extendStart = (*extend)[0] != 0;
        fill.extendEnd = (*extend)[1] != 0;
    } else if (QPDFObjectHandle e = shading.getKey("/Extend"); e.isArray() && e.getArrayNItems() == 2 &&
                                                               e.getArrayItem(0).isBool() &&
                                                               e.getArrayItem(1).isBool()) {
        fill.extendStart = e.getArrayItem(0).getBoolValue();
        fill.extendEnd = e.getArrayItem(1).getBoolValue();
    }
    if (type == 2) {
        fill.start = Point(float(c[0]), float(c[1]));
        fill.end = Point(float(c[2]), float(c[3]));
    } else {
        // Two circles, as cairo draws them: the gradient fill's focus is
        // the first, its circle around the start point the second.
        const double r0 = c[2];
        const double r1 = c[5];
        // Negative radii are refused, and so are two zero radii. The coordinates are already
        // finite, because number() admits no NaN or infinity.
        if (r0 < 0 || r1 < 0 || !(std::max(r0, r1) > 0)) {
            note(QStringLiteral("A radial shading of no size was skipped."));
            return std::nullopt;
        }
        fill.focus = Point(float(c[0]), float(c[1]));
        fill.focusRadius = float(r0);
        fill.start = Point(float(c[3]), float(c[4]));
        // The second circle's radius travels as the distance from start to end along x. For
        // example, Coords [0 0 5 10 10 20] give the focus (0, 0) with radius 5, start (10, 10) and
        // end (30, 10).
        fill.end = Point(float(c[3] + r1), float(c[4]));
        fill.style = TDFillStyle::Radial;
    }
    fill.gradient = std::make_shared<TDGradient>();
    // Stops are asked for over the domain in increasing order and placed by position, so a
    // reversed domain runs the function's colours from end to start. Each position is clamped to
    // 0..1.
    const std::vector<TDPdfFunction::Stop> stops = function->stops(std::min(t0, t1), std::max(t0, t1));
    for (const TDPdfFunction::Stop &stop : stops)
        fill.gradient->addColor(space->color(stop.values), float(std::clamp(position(stop.position), 0.0, 1.0)));
    // One colour is a gradient from it to itself.
    if (stops.size() == 1)
        fill.gradient->addColor(space->color(stops.front().values), 1);
    // Finite doubles can still become infinite floats when converted, and c[3] + r1 can overflow,
    // so the converted values are checked.
    if (!std::isfinite(fill.start.x) || !std::isfinite(fill.start.y) || !std::isfinite(fill.end.x) ||
        !std::isfinite(fill.end.y) || !std::isfinite(fill.focus.x) || !std::isfinite(fill.focus.y) ||
        !std::isfinite(fill.focusRadius)) {
        note(QStringLiteral("A shading with coordinates out of range was skipped."));
        return std::nullopt;
    }
    return fill;
}

void TDPdfPageScanner::GradientFill::applyTo(TDFillStyle &style) const
{
    style.setStyle(TDFillStyle::GradientFill);
    style.setGradient(gradient);
    style.setGradientStyle(this->style);
    style.setGradientFromPoint(start, end);
    // The focus and its radius apply only to radial fills.
    if (this->style == TDFillStyle::Radial)
        style.setGradientFocus(focus, focusRadius);
    style.setGradientExtends(extendStart, extendEnd);
}

void TDPdfPageScanner::opShading(Operands &o)
{
    // The operand of sh names a shading in the current resources.
    const std::optional<GradientFill> fill = gradientForShading(resource("/Shading", o[0].name()));
    if (!fill)
        return;
    // A shading paints the whole clip: the shape covers the visible page,
    // as seen from the current space.
    const auto inverse = state().ctm.inverted();
    if (!inverse) {
        note(QStringLiteral("A shading in a space of no size was skipped."));
        return;
    }
    const AffineTransform toUser = inverse->toAffine();
    // The page box is mapped back through the inverse CTM, so the rectangle drawn in the current
    // space covers the visible page.
    const Rect area = toUser.transformRect(m_pageBox);
    // A near-singular CTM can make the area infinite. countGraphic counts the shape against the
    // graphics limit, and nothing is drawn when it answers false.
    if (!std::isfinite(area.width()) || !std::isfinite(area.height()) || !countGraphic())
        return;
    const auto graphic = TDBezierGraphic::graphicWithBezierPath(PathBase::withRect(area));
    fill->applyTo(*graphic->fillStyle());
    graphic->strokeStyle()->setStyle(TDStrokeStyle::None);
    if (const auto alpha = state().fillAlpha)
        graphic->compositing().setAlphaValue(*alpha);
    importGraphic(graphic);
}

void TDPdfPageScanner::setPattern(Operands &o)
{
    // The pattern's name is the last operand of scn. Any components before it are not read here.
    QPDFObjectHandle pattern = dictionaryOf(resource("/Pattern", o.back().name()));
    if (!pattern.isDictionary()) {
        note(QStringLiteral("A pattern that is not among the resources was painted white."));
        return;
    }
    // Tiling patterns (type 1), and any other or missing type, are refused here.
    if (TDPdfObjects::integer(pattern.getKey("/PatternType")) != 2) {
        leftOut(QStringLiteral("%1 area filled with a repeated pattern was painted white."),
                QStringLiteral("%1 areas filled with repeated patterns were painted white."));
        return;
    }
    Matrix matrix;
    // Without a valid six-number /Matrix, the default-constructed matrix stays.
    if (const auto m = TDPdfObjects::numbers(pattern.getKey("/Matrix"), 6); m && m->size() == 6)
        matrix = Matrix{(*m)[0], (*m)[1], (*m)[2], (*m)[3], (*m)[4], (*m)[5]};
    // The pattern's matrix leads into the space where patterns are laid out, which drawForm sets
    // to a form's space. The combined matrix is stored with the shading until a path is filled.
    matrix = matrix.then(state().patternSpace);
    // A non-finite matrix leaves the fill paint as it was.
    if (!matrix.isFinite())
        return;
    state().fillShading = std::make_shared<ShadingPaint>(ShadingPaint{pattern.getKey("/Shading"), matrix});
}

bool TDPdfPageScanner::applyShadingPaint(const TDGraphicPtr &graphic, const ShadingPaint &paint)
{
    const std::optional<GradientFill> fill = gradientForShading(paint.shading);
    if (!fill)
        return false;
    fill->applyTo(*graphic->fillStyle());
    // The gradient lies in the pattern's space, not the path's.
    graphic->setFillTransformation(paint.matrix.then(m_pageToDocument).toAffine());
    if (const auto alpha = state().fillAlpha)
        graphic->compositing().setAlphaValue(*alpha);
    return true;
}

} // namespace scrivane
