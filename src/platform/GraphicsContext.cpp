/*
 * Wraps a cairo context and its target surface, either adopted from a caller or made by the
 * factories for a QImage, a surface, or a PDF or EPS stream or file. Its own stack of states
 * (colours, alpha, line, shadow, clip facts) sits over cairo's, and a level pushes a cairo save
 * only when it first changes the matrix or clip. A base matrix and base clips, recorded when the
 * context is made, are what resetCTM and resetClip return to. Matrices and paths are checked
 * before cairo sees them, and bad input is refused with a warning given once. finish or the
 * destructor closes open layers and levels, ends the page and surface, and closes an owned device.
 */
#include "platform/GraphicsContext.h"
#include "platform/CairoLine.h"

#include <QFile>
#include <QIODevice>
#include <QtGlobal>

#include <cairo-pdf.h>
#include <cairo-ps.h>

#include <algorithm>
#include <cmath>

namespace scrivane {

namespace {

// cairo_matrix_init takes xx, yx, xy, yy, so m12 lands in yx and m21 in xy; fromCairo reads them
// back in that same order.
cairo_matrix_t toCairo(const AffineTransform &t)
{
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.m11, t.m12, t.m21, t.m22, t.tX, t.tY);
    return m;
}

// Narrowing to float loses precision, and a value beyond float range becomes infinite.
AffineTransform fromCairo(const cairo_matrix_t &m)
{
    return AffineTransform(static_cast<float>(m.xx), static_cast<float>(m.yx), static_cast<float>(m.xy),
                           static_cast<float>(m.yy), static_cast<float>(m.x0), static_cast<float>(m.y0));
}

// What cairo would accept without falling into its error state, and a little
// more: the inverse must be finite too, or later conversions overflow.
bool isUsableMatrix(const cairo_matrix_t &m)
{
    // Every one of the six entries must be finite before the determinant is worth computing.
    const double values[] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    for (double v : values) {
        if (!std::isfinite(v))
            return false;
    }
    // A determinant such as 1e-320 is not zero, but its reciprocal overflows to infinity, so it is
    // refused here.
    const double det = m.xx * m.yy - m.yx * m.xy;
    if (det == 0 || !std::isfinite(det) || !std::isfinite(1 / det))
        return false;
    cairo_matrix_t inverse = m;
    // Even when the reciprocal is finite, a large translation over a small determinant can still
    // overflow in the inverse, so its entries are checked one by one.
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS)
        return false;
    const double inverted[] = {inverse.xx, inverse.yx, inverse.xy, inverse.yy, inverse.x0, inverse.y0};
    for (double v : inverted) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// SVG, recording and script surfaces count as vector along with PDF and PostScript; image and
// every other type count as raster.
SurfaceKind kindOf(cairo_surface_t *surface)
{
    switch (cairo_surface_get_type(surface)) {
    case CAIRO_SURFACE_TYPE_PDF:
        return SurfaceKind::Pdf;
    case CAIRO_SURFACE_TYPE_PS:
        return SurfaceKind::PostScript;
    case CAIRO_SURFACE_TYPE_SVG:
    case CAIRO_SURFACE_TYPE_RECORDING:
    case CAIRO_SURFACE_TYPE_SCRIPT:
        return SurfaceKind::OtherVector;
    default:
        return SurfaceKind::Raster;
    }
}

// The stream callback for PDF and PostScript surfaces: a short write is reported as a write error,
// which puts the surface into an error state that hasError and finish then see.
cairo_status_t writeToDevice(void *closure, const unsigned char *data, unsigned int length)
{
    auto *device = static_cast<QIODevice *>(closure);
    if (!device)
        return CAIRO_STATUS_WRITE_ERROR;
    const qint64 written = device->write(reinterpret_cast<const char *>(data), static_cast<qint64>(length));
    return written == static_cast<qint64>(length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

} // namespace

// --- Line styles -----------------------------------------------------------------

LineStyle LineStyle::of(const PathBase &path)
{
    LineStyle style;
    style.width = path.lineWidth();
    style.cap = path.lineCapStyle();
    style.join = path.lineJoinStyle();
    style.miterLimit = path.miterLimit();
    style.dash = path.lineDash();
    style.dashPhase = path.lineDashPhase();
    return style;
}

bool LineStyle::isValidDash(const std::vector<float> &dash, float phase)
{
    // An empty dash means a solid line and passes whatever the phase, even NaN; otherwise the
    // phase must be finite and cairoAcceptsDash must agree.
    return dash.empty() || (std::isfinite(phase) && cairoAcceptsDash(dash));
}

// --- Construction ----------------------------------------------------------------

GraphicsContext::GraphicsContext(cairo_t *cr, bool flipped, Ownership ownership)
    : m_cr(cr), m_flipped(flipped), m_ownsCairo(ownership == Ownership::Adopt)
{
    // The context holds its own reference to the target, so m_surface stays valid as long as the
    // context; the destructor releases it.
    m_surface = cairo_surface_reference(cairo_get_target(cr));
    m_kind = kindOf(m_surface);
    m_states.emplace_back();
    // The caller's state is given back on destruction.
    cairo_save(m_cr);
    // The caller's matrix as found is the base that resetCTM returns to.
    cairo_get_matrix(m_cr, &m_baseCTM);
    // The clip the caller set is the base that a replaced clip starts from.
    cairo_rectangle_list_t *list = cairo_copy_clip_rectangle_list(m_cr);
    // The base clip carries the matrix it was recorded under, so resetClip can lay it down again
    // in the same place whatever the matrix is by then.
    BaseClip base{PathBase(), m_baseCTM};
    if (list->status == CAIRO_STATUS_SUCCESS) {
        // Each listed rectangle is appended to one path; under the NonZero rule set below, their
        // union is the clip.
        for (int i = 0; i < list->num_rectangles; ++i) {
            const cairo_rectangle_t &r = list->rectangles[i];
            base.path.appendRect(Rect(static_cast<float>(r.x), static_cast<float>(r.y),
                                      static_cast<float>(r.width), static_cast<float>(r.height)));
        }
    } else {
        // A clip cairo cannot list as rectangles is kept only as its extents, so resetClip brings
        // back that bounding box rather than the exact shape.
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cairo_clip_extents(m_cr, &x1, &y1, &x2, &y2);
        base.path.appendRect(Rect(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2 - x1),
                                  static_cast<float>(y2 - y1)));
    }
    // A clip that is a region of one rectangle (or none, which cairo
    // cannot list) is a pixel box; only the first is told apart here.
    m_states.back().clipIsPixelBox = list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles <= 1;
    cairo_rectangle_list_destroy(list);
    // NonZero, so overlapping rectangles add up to their union instead of cancelling.
    base.path.setWindingRule(WindingRule::NonZero);
    m_baseClip.push_back(std::move(base));
}

GraphicsContext::GraphicsContext(cairo_surface_t *surface, SurfaceKind kind, bool flipped,
                                 std::unique_ptr<QIODevice> device)
    : m_cr(cairo_create(surface)), m_surface(cairo_surface_reference(surface)), m_kind(kind),
      m_flipped(flipped), m_ownsCairo(true), m_ownedDevice(std::move(device))
{
    m_states.emplace_back();
    // A new cairo context has no clip.
    m_states.back().clipIsPixelBox = true;
    // Matched by the cairo_restore in the destructor.
    cairo_save(m_cr);
    // Example: clip extents 0 to 800 in y give a translation of 800, then a flip, so user y 0
    // lands on device row 800 at the bottom and user y 800 on row 0.
    if (!m_flipped) {
        // y-up from the bottom-left corner of the surface.
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cairo_clip_extents(m_cr, &x1, &y1, &x2, &y2);
        cairo_translate(m_cr, 0, y1 + y2);
        cairo_scale(m_cr, 1, -1);
    }
    // Taken after the flip, so the base space of an unflipped context is y-up.
    cairo_get_matrix(m_cr, &m_baseCTM);
}

GraphicsContext::~GraphicsContext()
{
    // A surface the context owns is finished; a borrowed one is only flushed after unwinding, so
    // its owner can keep using it.
    if (!m_finished) {
        if (m_ownsSurface)
            finish();
        else {
            unwind();
            cairo_surface_flush(m_surface);
        }
    }
    // Pairs with the cairo_save made in either constructor; unwind has popped every save the
    // levels made above it.
    cairo_restore(m_cr);
    if (m_ownsCairo)
        cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
}

std::unique_ptr<GraphicsContext> GraphicsContext::forImage(QImage &image, bool flipped)
{
    // After any conversion the bits are taken from this same object, so cairo writes into the
    // image the caller holds, which must outlive the context.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // An empty image, or one whose conversion failed, gives no context.
    if (image.isNull())
        return nullptr;
    cairo_surface_t *surface =
        cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_ARGB32, image.width(), image.height(),
                                            static_cast<int>(image.bytesPerLine()));
    // The device pixel ratio becomes cairo's device scale, so user units are logical pixels; a
    // ratio that is not positive and finite leaves the scale at 1.
    const double scale = image.devicePixelRatio();
    if (scale > 0 && std::isfinite(scale))
        cairo_surface_set_device_scale(surface, scale, scale);
    std::unique_ptr<GraphicsContext> context(
        new GraphicsContext(surface, SurfaceKind::Raster, flipped, nullptr));
    // Owning the surface means finish and the destructor finish it rather than only flush it.
    context->m_ownsSurface = true;
    // cairo takes pixels it did not make as drawn on.
    context->m_targetClear = TargetClear::No;
    context->m_targetClearOf = surface;
    // The constructor took its own reference, so dropping the creation reference leaves the
    // context as the only owner.
    cairo_surface_destroy(surface);
    return context;
}

std::unique_ptr<GraphicsContext> GraphicsContext::forSurface(cairo_surface_t *surface, bool flipped)
{
    // A null or errored surface gives no context; a surface accepted here is not owned, so it is
    // flushed, never finished.
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return std::unique_ptr<GraphicsContext>(new GraphicsContext(surface, kindOf(surface), flipped, nullptr));
}

std::unique_ptr<GraphicsContext> GraphicsContext::forVector(SurfaceKind kind, QIODevice *device,
                                                            std::unique_ptr<QIODevice> owned, Size pageSize,
                                                            bool flipped)
{
    // NaN sizes fail the `> 0` tests as well.
    if (!device || !(pageSize.width > 0) || !(pageSize.height > 0) || !std::isfinite(pageSize.width) ||
        !std::isfinite(pageSize.height))
        return nullptr;
    cairo_surface_t *surface = nullptr;
    if (kind == SurfaceKind::Pdf) {
        surface = cairo_pdf_surface_create_for_stream(writeToDevice, device, pageSize.width, pageSize.height);
    } else {
        // Every kind other than Pdf is written as EPS.
        surface = cairo_ps_surface_create_for_stream(writeToDevice, device, pageSize.width, pageSize.height);
        cairo_ps_surface_set_eps(surface, 1);
    }
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // The owned device, if any, moves into the context so it outlives the stream that writes to it
    // and is closed in finish.
    std::unique_ptr<GraphicsContext> context(new GraphicsContext(surface, kind, flipped, std::move(owned)));
    context->m_ownsSurface = true;
    cairo_surface_destroy(surface);
    return context;
}

std::unique_ptr<GraphicsContext> GraphicsContext::forVectorFile(SurfaceKind kind, const QString &path,
                                                                Size pageSize, bool flipped, QString *error)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = QStringLiteral("Cannot write \"%1\": %2").arg(path, file->errorString());
        return nullptr;
    }
    // The raw pointer is taken before the move, after which file is empty.
    QIODevice *device = file.get();
    auto context = forVector(kind, device, std::move(file), pageSize, flipped);
    // If forVector refuses, the file it was handed is destroyed there, already truncated.
    if (!context && error)
        *error = QStringLiteral("Cannot make a page of that size for \"%1\".").arg(path);
    return context;
}

// The caller keeps ownership of the device, which must stay open until the context is finished.
std::unique_ptr<GraphicsContext> GraphicsContext::forPdf(QIODevice *device, Size pageSize, bool flipped)
{
    return forVector(SurfaceKind::Pdf, device, nullptr, pageSize, flipped);
}

std::unique_ptr<GraphicsContext> GraphicsContext::forPdfFile(const QString &path, Size pageSize, bool flipped,
                                                             QString *error)
{
    return forVectorFile(SurfaceKind::Pdf, path, pageSize, flipped, error);
}

std::unique_ptr<GraphicsContext> GraphicsContext::forEps(QIODevice *device, Size pageSize, bool flipped)
{
    return forVector(SurfaceKind::PostScript, device, nullptr, pageSize, flipped);
}

std::unique_ptr<GraphicsContext> GraphicsContext::forEpsFile(const QString &path, Size pageSize, bool flipped,
                                                             QString *error)
{
    return forVectorFile(SurfaceKind::PostScript, path, pageSize, flipped, error);
}

// Vector targets use their configured raster scale; raster targets use the larger device scale, so
// a 2 by 1 scale gives 2, and a bad scale gives 1.
double GraphicsContext::pixelsPerBaseUnit() const
{
    if (isVectorTarget())
        return m_vectorRasterScale;
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(m_surface, &sx, &sy);
    const double scale = std::max(sx, sy);
    return scale > 0 && std::isfinite(scale) ? scale : 1.0;
}

void GraphicsContext::flush()
{
    cairo_surface_flush(m_surface);
}

bool GraphicsContext::finish()
{
    // A second call does no work and only reports whether an error has been seen.
    if (m_finished)
        return !hasError();
    // Layers and levels are closed first, so their content reaches the surface before the page is
    // shown.
    unwind();
    if (m_ownsSurface && isVectorTarget())
        cairo_show_page(m_cr);
    checkStatus();
    bool ok = cairo_status(m_cr) == CAIRO_STATUS_SUCCESS;
    // Finishing writes out what the surface has buffered, so the surface status is read only after
    // this.
    if (m_ownsSurface)
        cairo_surface_finish(m_surface);
    else
        cairo_surface_flush(m_surface);
    ok = ok && cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS;
    if (m_ownedDevice) {
        // A file that fails to flush makes the whole finish fail, even when cairo succeeded.
        if (auto *file = qobject_cast<QFileDevice *>(m_ownedDevice.get())) {
            if (!file->flush())
                ok = false;
        }
        m_ownedDevice->close();
    }
    m_finished = true;
    return ok;
}

void GraphicsContext::unwind()
{
    if (!m_layerDepths.empty() || stateDepth() > 0)
        warnOnce(WarnStack, "states or transparency layers were left open and have been closed");
    // Layers are ended before levels are restored, because restore refuses to pop the level an
    // open layer began at.
    while (!m_layerDepths.empty())
        endTransparencyLayer();
    while (stateDepth() > 0)
        restore();
}

// --- State ---------------------------------------------------------------------------

void GraphicsContext::save()
{
    // Most levels change only what this context applies itself (colours,
    // alpha, blend mode, line, shadow), and a cairo save copies the clip:
    // cairo's matrix and clip are saved when a level first changes them.
    m_states.push_back(state());
    // The copy of the level below starts with no cairo save of its own; saveCairoState makes one
    // on first need.
    m_states.back().cairoSaved = false;
}

void GraphicsContext::saveCairoState()
{
    // At the bottom no save is pushed: changes there go straight into the state saved at
    // construction, which the destructor restores. Each level saves at most once.
    if (stateDepth() > 0 && !state().cairoSaved) {
        cairo_save(m_cr);
        state().cairoSaved = true;
    }
}

void GraphicsContext::popState()
{
    // Restoring only when this level saved keeps cairo's save stack paired with the levels.
    if (state().cairoSaved)
        cairo_restore(m_cr);
    m_states.pop_back();
}

bool GraphicsContext::restore()
{
    // Refused at the bottom, and when the top level is the one the innermost layer began at, so
    // such a level can only be closed by ending its layer.
    if (stateDepth() == 0 || (!m_layerDepths.empty() && m_layerDepths.back() == stateDepth())) {
        warnOnce(WarnStack, "a restore without a matching save was ignored");
        return false;
    }
    popState();
    return true;
}

// --- Transformation ------------------------------------------------------------

AffineTransform GraphicsContext::ctm() const
{
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    return fromCairo(m);
}

bool GraphicsContext::setCTM(const AffineTransform &transform)
{
    // The transform replaces the matrix outright rather than composing with it.
    const cairo_matrix_t m = toCairo(transform);
    if (!isUsableMatrix(m)) {
        warnOnce(WarnMatrix, "a singular or non-finite transformation was refused");
        return false;
    }
    // Saved before the change, so restoring the level brings the old matrix back.
    saveCairoState();
    cairo_set_matrix(m_cr, &m);
    return true;
}

std::optional<cairo_matrix_t> GraphicsContext::concatenable(const AffineTransform &transform) const
{
    const cairo_matrix_t m = toCairo(transform);
    cairo_matrix_t current;
    cairo_get_matrix(m_cr, &current);
    cairo_matrix_t result;
    // The product applies m first and then the current matrix, so the transform acts in current
    // user space.
    cairo_matrix_multiply(&result, &m, &current);
    if (!isUsableMatrix(m) || !isUsableMatrix(result))
        return std::nullopt;
    // The transform alone is returned, once both it and its product with the current matrix are
    // found usable.
    return m;
}

bool GraphicsContext::concatCTM(const AffineTransform &transform)
{
    const cairo_matrix_t m = toCairo(transform);
    cairo_matrix_t current;
    cairo_get_matrix(m_cr, &current);
    cairo_matrix_t result;
    cairo_matrix_multiply(&result, &m, &current);
    if (!isUsableMatrix(m) || !isUsableMatrix(result)) {
        warnOnce(WarnMatrix, "a singular or non-finite transformation was refused");
        return false;
    }
    saveCairoState();
    cairo_set_matrix(m_cr, &result);
    return true;
}

void GraphicsContext::resetCTM()
{
    saveCairoState();
    cairo_set_matrix(m_cr, &m_baseCTM);
}

// --- Clip ------------------------------------------------------------------------------

bool GraphicsContext::addClip(const PathBase &path)
{
    if (!path.hasFinitePoints()) {
        warnOnce(WarnPath, "a path with coordinates that are not finite was refused");
        return false;
    }
    saveCairoState();
    // cairo's current path is about to be replaced, so no path is recorded as held there any
    // longer.
    m_pathInCairo.path = nullptr;
    cairo_new_path(m_cr);
    path.addToCairo(m_cr);
    path.applyFillRule(m_cr);
    cairo_clip(m_cr);
    clipChanged();
    // Any added path clip counts as not a pixel box, even a pixel-aligned rectangle.
    state().clipIsPixelBox = false;
    return true;
}

bool GraphicsContext::addClipRect(const Rect &rect)
{
    return addClip(PathBase::withRect(rect));
}

bool GraphicsContext::replaceClip(const PathBase &path)
{
    if (!path.hasFinitePoints()) {
        warnOnce(WarnPath, "a path with coordinates that are not finite was refused");
        return false;
    }
    // The path is checked first, so a refused path leaves the old clip as it was.
    resetClip();
    return addClip(path);
}

void GraphicsContext::resetClip()
{
    saveCairoState();
    m_pathInCairo.path = nullptr;
    // This clears the caller's clip too; the base clips laid down below stand in for it.
    cairo_reset_clip(m_cr);
    clipChanged();
    state().clipIsPixelBox = false;
    if (m_baseClip.empty())
        return;
    cairo_matrix_t current;
    cairo_get_matrix(m_cr, &current);
    // Each base clip sets its own fill rule and matrix, so the caller's are put back afterwards.
    const cairo_fill_rule_t rule = cairo_get_fill_rule(m_cr);
    for (const BaseClip &clip : m_baseClip) {
        cairo_set_matrix(m_cr, &clip.ctm);
        cairo_new_path(m_cr);
        clip.path.addToCairo(m_cr);
        clip.path.applyFillRule(m_cr);
        cairo_clip(m_cr);
    }
    cairo_set_fill_rule(m_cr, rule);
    cairo_set_matrix(m_cr, &current);
}

bool GraphicsContext::addBaseClip(const PathBase &path)
{
    // Only the bottom level is never restored, so a clip added there lasts, as a base clip must.
    if (stateDepth() != 0 || !m_layerDepths.empty()) {
        warnOnce(WarnStack, "a base clip can only be added at the bottom of the state stack");
        return false;
    }
    if (!addClip(path))
        return false;
    BaseClip clip{path, {}};
    // The matrix in force now is recorded, so the clip lands in the same place when resetClip
    // replays it.
    cairo_get_matrix(m_cr, &clip.ctm);
    m_baseClip.push_back(std::move(clip));
    return true;
}

Rect GraphicsContext::clipBoundingBox() const
{
    const State &s = state();
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    // The box is in user space, so it is cached per level and reused only while the matrix equals
    // the one it was computed under, entry by entry.
    if (s.clipBox && m.xx == s.clipBoxCTM.xx && m.yx == s.clipBoxCTM.yx && m.xy == s.clipBoxCTM.xy &&
        m.yy == s.clipBoxCTM.yy && m.x0 == s.clipBoxCTM.x0 && m.y0 == s.clipBoxCTM.y0)
        return *s.clipBox;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(m_cr, &x1, &y1, &x2, &y2);
    s.clipBox = Rect(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2 - x1),
                     static_cast<float>(y2 - y1));
    s.clipBoxCTM = m;
    return *s.clipBox;
}

// --- Paint settings ---------------------------------------------------------------

std::optional<BlendMode> GraphicsContext::blendModeForNumber(int number)
{
    // Numbers 0 to 15 map straight onto the enumeration; others give nothing.
    if (number < 0 || number > 15)
        return std::nullopt;
    return static_cast<BlendMode>(number);
}

void GraphicsContext::setBlendModeNumber(int number)
{
    const std::optional<BlendMode> mode = blendModeForNumber(number);
    if (!mode)
        warnOnce(WarnNumber, "an unknown blend mode number draws as normal");
    setBlendMode(mode.value_or(BlendMode::Normal));
}

void GraphicsContext::setAlpha(float alpha)
{
    if (std::isnan(alpha)) {
        warnOnce(WarnNumber, "an alpha that is not a number was ignored");
        return;
    }
    // Values out of range are clamped: 1.5 becomes 1 and minus infinity becomes 0.
    state().alpha = std::clamp(alpha, 0.0f, 1.0f);
}

bool GraphicsContext::setShadow(const ContextShadow &shadow)
{
    if (!std::isfinite(shadow.offset.width) || !std::isfinite(shadow.offset.height) ||
        !std::isfinite(shadow.blur)) {
        warnOnce(WarnNumber, "a shadow with numbers that are not finite was refused");
        return false;
    }
    ContextShadow s = shadow;
    // A negative blur is treated as none.
    s.blur = std::max(s.blur, 0.0f);
    state().shadow = s;
    return true;
}

ContextShadow GraphicsContext::shadowForGraphic(float angle, float distance, float radius,
                                                const scrivane::Color &color, float zoom) const
{
    // The offset lives in base space, whose y grows upwards: in a flipped
    // user space "down the page" is negative there.
    const double dx = static_cast<double>(zoom) * std::sin(static_cast<double>(angle)) * distance;
    // Example: angle 0, distance 4, zoom 2 give dx 0 and dy 8, which becomes -8 in an unflipped
    // space.
    double dy = static_cast<double>(zoom) * std::cos(static_cast<double>(angle)) * distance;
    if (!m_flipped)
        dy = -dy;
    ContextShadow shadow;
    shadow.offset = Size(static_cast<float>(dx), static_cast<float>(dy));
    shadow.blur = zoom * radius;
    shadow.color = color;
    return shadow;
}

void GraphicsContext::setColor(const scrivane::Color &color)
{
    // Fill and stroke colours are set together.
    state().fill = color;
    state().stroke = color;
}

bool GraphicsContext::acceptsLineStyle(const LineStyle &style)
{
    // An infinite width passes; only NaN is refused, while the miter limit must be finite.
    if (std::isnan(style.width) || !std::isfinite(style.miterLimit) ||
        !LineStyle::isValidDash(style.dash, style.dashPhase)) {
        warnOnce(WarnDash, "a line style with a bad dash or numbers that are not finite was refused");
        return false;
    }
    return true;
}

bool GraphicsContext::setLineStyle(const LineStyle &style)
{
    if (!acceptsLineStyle(style))
        return false;
    state().line = style;
    return true;
}

// --- Errors ------------------------------------------------------------------------------

bool GraphicsContext::hasError() const
{
    // A finished surface is not an error, since finish itself puts the surface in that state.
    return cairo_status(m_cr) != CAIRO_STATUS_SUCCESS ||
           (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS &&
            cairo_surface_status(m_surface) != CAIRO_STATUS_SURFACE_FINISHED);
}

QString GraphicsContext::errorString() const
{
    cairo_status_t status = cairo_status(m_cr);
    // The context's status takes precedence; the surface's is reported only when the context has
    // none.
    if (status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_status(m_surface);
    if (status == CAIRO_STATUS_SUCCESS || status == CAIRO_STATUS_SURFACE_FINISHED)
        return QString();
    return QString::fromUtf8(cairo_status_to_string(status));
}

bool GraphicsContext::canDraw() const
{
    return !m_finished && cairo_status(m_cr) == CAIRO_STATUS_SUCCESS;
}

void GraphicsContext::warnOnce(Warning kind, const char *message)
{
    // One bit per kind of warning, so each kind is reported once in the life of the context.
    if (m_warned & kind)
        return;
    m_warned |= kind;
    qWarning("Drawing: %s.", message);
}

void GraphicsContext::checkStatus()
{
    // Warns at most once, on the first error found, rather than on every call after.
    if (!hasError() || (m_warned & WarnCairo))
        return;
    m_warned |= WarnCairo;
    qWarning("Drawing: cairo stopped drawing (%s); what is drawn from now on may not show.",
             qPrintable(errorString()));
}

} // namespace scrivane
