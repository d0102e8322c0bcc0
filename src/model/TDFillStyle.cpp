/*
 * Implements a graphic's fill style: a code chooses between no fill, a flat colour, an image from
 * the shared image store, a gradient and text, and the fields for the other kinds are kept
 * whichever code is current. Most setters skip unchanged values, register an undo that restores
 * the old value, and call didChange; the gradient setters also drop the Shading that shading()
 * builds lazily for drawing. Dragging a gradient goes through startEditingGradient, then drag
 * steps, then endEditingGradient or cancelEditingGradient. storeValues writes only the keys the
 * current code needs, and initWithValues reads them back through the setters after finding every
 * key in one pass over storedKeys.
 */
#include "model/TDFillStyle.h"

#include "model/TDAttributedText.h"
#include "model/TDBezierPath.h"
#include "model/TDDocumentInterface.h"
#include "model/TDDrawProtocol.h"
#include "model/TDFileWrapper.h"
#include "model/TDGradient.h"
#include "model/TDGraphic.h"
#include "model/TDGraphicViewInterface.h"
#include "model/TDShapeWalk.h"
#include "model/TDTextLayout.h"
#include "model/TDDictionaryReader.h"
#include "platform/ArchivedColor.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/StoredValues.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cmath>
#include <utility>

namespace scrivane {

namespace {
// The keys a style stores, found at once when it is read.
enum StoredKey : size_t {
    // The order must match storedKeys: each enumerator indexes both that table and the FoundValues
    // slots that findAll fills.
    FillStyleIndex,
    WindingIndex,
    FillColorIndex,
    FillImageIndex,
    ImageIDIndex,
    ImageIndex,
    ImageKeyIndex,
    ImageAlphaIndex,
    FillGradientIndex,
    GradientStartPIndex,
    GradientEndPIndex,
    GradientStartIndex,
    GradientEndIndex,
    GradientStyleIndex,
    FillTextIndex,
    LegacyFillTextIndex,
    PaddingIndex,
    HyphenationIndex,
    TextBackgroundIndex,
    GradientFocusIndex,
    GradientFocusRadiusIndex,
    GradientExtendStartIndex,
    GradientExtendEndIndex,
    // The number of keys, which sizes FoundValues.
    StoredKeyCount
};
// Entries follow the enumerator order; FillTextIndex is the "FillTextKey" entry and
// LegacyFillTextIndex the "FillText" entry.
constexpr ArchivedDictionary::Keys storedKeys = {
    QLatin1StringView("FillStyle"),
    QLatin1StringView("winding"),
    QLatin1StringView("FillColor"),
    QLatin1StringView("FillImage"),
    QLatin1StringView("ImageID"),
    QLatin1StringView("Image"),
    QLatin1StringView("ImageKey"),
    QLatin1StringView("ImageAlpha"),
    QLatin1StringView("FillGradient"),
    QLatin1StringView("GradientStartP"),
    QLatin1StringView("GradientEndP"),
    QLatin1StringView("GradientStart"),
    QLatin1StringView("GradientEnd"),
    QLatin1StringView("GradientStyle"),
    QLatin1StringView("FillTextKey"),
    QLatin1StringView("FillText"),
    QLatin1StringView("lineFragmentPadding"),
    QLatin1StringView("hyphenation"),
    QLatin1StringView("textBackground"),
    QLatin1StringView("GradientFocusP"),
    QLatin1StringView("GradientFocusRadius"),
    QLatin1StringView("GradientExtendStart"),
    QLatin1StringView("GradientExtendEnd"),
};
// QString forms of the keys, made from the table so the two stay in step, for StoredValues and
// m_textValues.
const QString FillStyleKey(storedKeys[FillStyleIndex]);
const QString WindingKey(storedKeys[WindingIndex]);
const QString FillColorKey(storedKeys[FillColorIndex]);
const QString ImageKey(storedKeys[ImageIndex]);
const QString ImageKeyKey(storedKeys[ImageKeyIndex]);
const QString ImageAlphaKey(storedKeys[ImageAlphaIndex]);
const QString FillGradientKey(storedKeys[FillGradientIndex]);
const QString GradientStartPKey(storedKeys[GradientStartPIndex]);
const QString GradientEndPKey(storedKeys[GradientEndPIndex]);
const QString GradientStyleKey(storedKeys[GradientStyleIndex]);
const QString FillTextKey(storedKeys[FillTextIndex]);
const QString LegacyFillTextKey(storedKeys[LegacyFillTextIndex]);
const QString PaddingKey(storedKeys[PaddingIndex]);
const QString HyphenationKey(storedKeys[HyphenationIndex]);
const QString TextBackgroundKey(storedKeys[TextBackgroundIndex]);
const QString GradientFocusKey(storedKeys[GradientFocusIndex]);
const QString GradientFocusRadiusKey(storedKeys[GradientFocusRadiusIndex]);
const QString GradientExtendStartKey(storedKeys[GradientExtendStartIndex]);
const QString GradientExtendEndKey(storedKeys[GradientExtendEndIndex]);

// The file extension image data of a known kind goes by, from its first
// bytes; empty for anything else.
QString extensionOfImageData(const QByteArray &data)
{
    // Each signature is compared as a byte prefix of its stated length, and the first match wins.
    // The lengths are explicit because some signatures contain zero bytes, where a C string would
    // end.
    struct Signature {
        const char *bytes;
        int length;
        const char *extension;
    };
    static const Signature signatures[] = {
        {"\x89PNG", 4, "png"}, {"\xFF\xD8\xFF", 3, "jpg"},     {"GIF8", 4, "gif"},
        {"II*\0", 4, "tiff"},  {"MM\0*", 4, "tiff"},           {"%PDF", 4, "pdf"},
        {"%!PS", 4, "eps"},    {"\xC5\xD0\xD3\xC6", 4, "eps"}, {"BM", 2, "bmp"},
    };
    for (const Signature &s : signatures) {
        if (data.startsWith(QByteArray(s.bytes, s.length)))
            return QString::fromLatin1(s.extension);
    }
    return QString();
}

// A transformation that maps the plane onto itself one to one.
bool invertible(const AffineTransform &t)
{
    // Unlike the text code's test, any nonzero determinant counts here, but the translation must
    // be finite as well.
    const double det = double(t.m11) * t.m22 - double(t.m12) * t.m21;
    return std::isfinite(det) && det != 0 && std::isfinite(t.tX) && std::isfinite(t.tY);
}

// Restores the context's state on every way out.
class SavedState {
public:
    explicit SavedState(GraphicsContext &context) : m_context(context) { m_context.save(); }
    ~SavedState() { m_context.restore(); }
    SavedState(const SavedState &) = delete;
    SavedState &operator=(const SavedState &) = delete;

private:
    GraphicsContext &m_context;
};
} // namespace

// A new style starts out with white as its colour.
TDFillStyle::TDFillStyle() : TDStyleOf(Color::white()) {}
TDFillStyle::~TDFillStyle() = default;

std::shared_ptr<TDFillStyle> TDFillStyle::fillStyleForGraphic(TDGraphic *graphic)
{
    auto style = std::make_shared<TDFillStyle>();
    style->setGraphic(graphic);
    return style;
}

std::optional<TDImageStore::Image> TDFillStyle::image() const
{
    const TDImageStore *store = TDImageStore::shared();
    // Without a store or a key there is no image.
    if (!store || m_imageKey.isEmpty())
        return std::nullopt;
    return store->image(m_imageKey);
}

// --- Setters -------------------------------------------------------------------

void TDFillStyle::setStyle(TDFillStyleCode style)
{
    if (style == m_style)
        return;
    // The undo is registered before the change, holding the old code.
    registerUndo(true, QStringLiteral("setStyle"), [old = m_style](TDFillStyle &s) { s.setStyle(old); });
    // Leaving text ends the graphic's text editing first, so the editor stops working on text that
    // is no longer shown.
    if (m_style == TextFill && graphic())
        graphic()->endEditing();
    // Text and gradient data are created the first time their code is chosen and kept after a
    // switch away, so switching back brings them back.
    if (style == TextFill && !m_contents)
        initText();
    if (style == GradientFill && !m_gradient)
        m_gradient = TDGradient::withColors(Color::darkGray(), Color::lightGray());
    m_style = style;
    didChange();
}

void TDFillStyle::setStyle_n(const PropertyList &number)
{
    // The _n setters convert a property-list number and then go through the full setter, including
    // undo.
    setStyle(static_cast<TDFillStyleCode>(number.toInteger()));
}

void TDFillStyle::setStyleQ(TDFillStyleCode style)
{
    // Sets only the code, with no undo, no change notice and none of the text or gradient setup
    // that setStyle performs.
    m_style = style;
}

void TDFillStyle::setWinding(int rule)
{
    if (rule == m_windingRule)
        return;
    registerUndo(true, QStringLiteral("setWinding"),
                 [old = m_windingRule](TDFillStyle &s) { s.setWinding(old); });
    willChange();
    m_windingRule = rule;
    didChange();
}

void TDFillStyle::setWinding_n(const PropertyList &number)
{
    setWinding(static_cast<int>(number.toInteger()));
}

void TDFillStyle::setImageKey(const QString &key)
{
    if (key == m_imageKey)
        return;
    registerUndo(true, QStringLiteral("setImageKey"),
                 [old = m_imageKey](TDFillStyle &s) { s.setImageKey(old); });
    m_imageKey = key;
    didChange();
}

void TDFillStyle::setImageAlpha(float alpha)
{
    if (alpha == m_imageAlpha)
        return;
    registerUndo(true, QStringLiteral("setImageAlpha"),
                 [old = m_imageAlpha](TDFillStyle &s) { s.setImageAlpha(old); });
    m_imageAlpha = alpha;
    didChange();
}

void TDFillStyle::setImageAlpha_n(const PropertyList &number)
{
    setImageAlpha(number.toFloat());
}

void TDFillStyle::setGradient(const std::shared_ptr<const TDGradient> &gradient)
{
    // Gradients count as equal by identity or by isEqualTo; an equal one leaves the style and its
    // cached shading alone.
    if (gradient == m_gradient || (gradient && m_gradient && m_gradient->isEqualTo(*gradient)))
        return;
    willChange();
    // The style keeps its own copy, so later changes to the caller's object do not reach it. No
    // undo is registered here; setGradientUndoable adds one.
    m_gradient = gradient ? gradient->copy() : nullptr;
    m_shading.reset();
    didChange();
}

void TDFillStyle::setGradientUndoable(const std::shared_ptr<const TDGradient> &gradient)
{
    // The old gradient is kept as it is now: the undo must not see later
    // changes made to the object in place.
    std::shared_ptr<const TDGradient> old = m_gradient ? m_gradient->clone() : nullptr;
    // Undoing calls this method again, which registers the redo with the gradient current at that
    // moment.
    registerUndo(true, QStringLiteral("setGradientUndoable"),
                 [old](TDFillStyle &s) { s.setGradientUndoable(old); });
    setGradient(gradient);
}

void TDFillStyle::setGradientStyle(int style)
{
    if (style == m_gradientStyle)
        return;
    registerUndo(true, QStringLiteral("setGradientStyle"),
                 [old = m_gradientStyle](TDFillStyle &s) { s.setGradientStyle(old); });
    willChange();
    m_gradientStyle = style;
    m_shading.reset();
    didChange();
}

void TDFillStyle::setGradientStyle_n(const PropertyList &number)
{
    setGradientStyle(static_cast<int>(number.toInteger()));
}

void TDFillStyle::setGradientFromPoint(Point start, Point end)
{
    // Registers no undo and never skips an unchanged value; drag steps call it over and over, and
    // endEditingGradient adds one undo for the whole drag.
    willChange();
    m_startPoint = start;
    m_endPoint = end;
    m_shading.reset();
    didChange();
}

void TDFillStyle::setGradientFromPointUndo(Point start, Point end)
{
    // Undoing calls this method again, so the redo is registered in the same way.
    registerUndo(
        false, QStringLiteral("setGradientFromPointUndo"),
        [s0 = m_startPoint, e0 = m_endPoint](TDFillStyle &s) { s.setGradientFromPointUndo(s0, e0); });
    setGradientFromPoint(start, end);
}

void TDFillStyle::setGradientFocus(std::optional<Point> focus, float radius)
{
    // A non-finite focus becomes no focus; a radius that is not finite or not above zero becomes
    // 0, so -3 is stored as 0.
    if (focus && !(std::isfinite(focus->x) && std::isfinite(focus->y)))
        focus.reset();
    radius = std::isfinite(radius) && radius > 0 ? radius : 0;
    if (focus == m_focus && radius == m_focusRadius)
        return;
    registerUndo(true, QStringLiteral("setGradientFocus"),
                 [old = m_focus, r = m_focusRadius](TDFillStyle &s) { s.setGradientFocus(old, r); });
    willChange();
    m_focus = focus;
    m_focusRadius = radius;
    m_shading.reset();
    didChange();
}

void TDFillStyle::setGradientExtends(bool start, bool end)
{
    if (start == m_extendStart && end == m_extendEnd)
        return;
    registerUndo(true, QStringLiteral("setGradientExtends"),
                 [s0 = m_extendStart, e0 = m_extendEnd](TDFillStyle &s) { s.setGradientExtends(s0, e0); });
    willChange();
    m_extendStart = start;
    m_extendEnd = end;
    m_shading.reset();
    didChange();
}

// --- Images --------------------------------------------------------------------

void TDFillStyle::setImageData(const QByteArray &data, const QString &extension)
{
    TDImageStore *store = TDImageStore::shared();
    if (!store) {
        qWarning("TDFillStyle: no image store to take the image data");
        return;
    }
    // The image is added to the store together with the graphic's document, when there is one, and
    // the style keeps only the key the store returns.
    const TDImageStore::DocumentRef document = graphic() ? graphic()->document() : nullptr;
    setImageKey(store->addGlobalImage(data, QString(), extension, document));
}

void TDFillStyle::setImage(const std::optional<TDImageStore::Image> &image)
{
    if (!image)
        setImageKey(QString());
    else
        setImageData(image->data, image->extension);
}

void TDFillStyle::setImageLocation(const QString &path)
{
    const TDDocumentInterface *document = graphic() ? graphic()->document() : nullptr;
    const TDFileWrapper *wrapper = document ? document->fileWrapper() : nullptr;
    PackageReader reader;
    // Only with a loaded package can a path that is not a file be looked up as a package entry.
    if (wrapper)
        reader = [wrapper](const QString &name) { return wrapper->contentsOfEntry(name); };
    setImageLocation(path, reader);
}

void TDFillStyle::setImageLocation(const QString &path, const PackageReader &package)
{
    const QFileInfo info(path);
    // A file on disk is read first, and the package is tried only for a path that is not a file.
    // The location is stored even when nothing could be read.
    if (!path.isEmpty() && info.isFile()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            setImageData(file.readAll(), info.suffix());
        else
            qWarning("TDFillStyle: cannot read the image file %s: %s", qPrintable(path),
                     qPrintable(file.errorString()));
    } else if (!path.isEmpty() && package) {
        const auto contents = package(path);
        if (contents && !contents->isEmpty())
            setImageData(*contents, info.suffix());
    }
    m_imageLocation = path;
}

void TDFillStyle::fromFileWrapper(const PackageReader &package, TDImageStore::DocumentRef document)
{
    // A location stored in a document is looked up in its package only:
    // the document may come from anyone, and a path of theirs must not pull
    // a file of this machine into the drawing (and into its next save).
    if (m_style == ImageFill && !m_imageLocation.isEmpty() && package) {
        // An entry that is missing or empty leaves the current image key in place.
        const auto contents = package(m_imageLocation);
        if (contents && !contents->isEmpty())
            setImageData(*contents, QFileInfo(m_imageLocation).suffix());
    }
    TDImageStore *store = TDImageStore::shared();
    // Registers the style's image with the document so the store knows the document uses it.
    if (store && !m_imageKey.isEmpty() && document)
        store->addImage(m_imageKey, document);
}

// --- Gradient editing ------------------------------------------------------------

TDFillStyle::GradientEdit &TDFillStyle::gradientEdit()
{
    // Created on first use and kept for later drags.
    if (!m_gradientEdit)
        m_gradientEdit = std::make_unique<GradientEdit>();
    return *m_gradientEdit;
}

void TDFillStyle::startEditingGradient()
{
    GradientEdit &edit = gradientEdit();
    // The points and the fill transformation from before the drag, which cancelEditingGradient
    // restores.
    edit.originalStart = m_startPoint;
    edit.originalEnd = m_endPoint;
    if (graphic())
        edit.originalTransform = graphic()->fillTransformation();
}

void TDFillStyle::setGradientFromGlobalPoint(Point start, Point end)
{
    // A two-point drag lays the gradient directly in graphic space, so the fill transformation is
    // reset to the identity.
    if (graphic())
        graphic()->setFillTransformation(AffineTransform());
    setGradientFromPoint(start, end);
}

void TDFillStyle::setGradientFromGlobalPoint(Point start, Point end, Point third)
{
    // Three points make the fill space, and the gradient then runs from (0,0) to (1,0) inside it.
    // For example, start (10,10), end (30,10) and third (10,40) give the linear part 20, 0, 0, 30
    // with determinant 600; a collinear third point such as (50,10) gives 20, 0, 40, 0 with
    // determinant 0, and the step is ignored.
    const AffineTransform axes(end.x - start.x, end.y - start.y, third.x - start.x, third.y - start.y,
                               start.x, start.y);
    // Coinciding or collinear points give no plane to lay the gradient in;
    // such a drag step leaves the gradient as it was.
    if (!invertible(axes))
        return;
    if (graphic())
        graphic()->setFillTransformation(axes);
    setGradientFromPoint(Point(0, 0), Point(1, 0));
}

void TDFillStyle::endEditingGradient()
{
    GradientEdit &edit = gradientEdit();
    // One undo step for the whole drag, back to the points recorded by startEditingGradient.
    registerUndo(false, QStringLiteral("setGradientFromPointUndo"),
                 [s0 = edit.originalStart, e0 = edit.originalEnd](TDFillStyle &s) {
                     s.setGradientFromPointUndo(s0, e0);
                 });
    edit.originalTransform.reset();
    m_shading.reset();
}

void TDFillStyle::cancelEditingGradient()
{
    // Restores the recorded points and, when one was recorded, the fill transformation.
    willChange();
    GradientEdit &edit = gradientEdit();
    m_startPoint = edit.originalStart;
    m_endPoint = edit.originalEnd;
    if (graphic() && edit.originalTransform)
        graphic()->setFillTransformation(*edit.originalTransform);
    edit.originalTransform.reset();
    m_shading.reset();
    didChange();
}

void TDFillStyle::didChangeGradient()
{
    // For a gradient object changed in place: only the cached shading is dropped.
    m_shading.reset();
}

std::vector<Point> TDFillStyle::gradientHandlePoints() const
{
    const AffineTransform t = graphic() ? graphic()->fillTransformation() : AffineTransform();
    std::vector<Point> points;
    // A radial gradient gets an extra handle at the start point plus the start-to-end vector
    // turned a quarter turn; start (0,0) and end (10,0) put it at (0,10). Every handle is mapped
    // through the fill transformation into graphic space.
    if (m_gradientStyle != Axial) {
        const Point s = m_startPoint;
        const Point e = m_endPoint;
        points.push_back(t.transformPoint(Point(s.x - (e.y - s.y), s.y + (e.x - s.x))));
    }
    points.push_back(t.transformPoint(m_startPoint));
    points.push_back(t.transformPoint(m_endPoint));
    return points;
}

void TDFillStyle::drawGradientHandlesInView(TDGraphicViewInterface *view) const
{
    if (!view)
        return;
    for (Point p : gradientHandlePoints())
        view->drawHandleAtPoint(p, HandleType::LineNode);
}

// --- Copying -------------------------------------------------------------------------

void TDFillStyle::copyStyleFrom(const TDFillStyle &other)
{
    if (&other == this)
        return;
    // Every change joins one undo step named "Change Fill"; copying a style onto itself does
    // nothing.
    changeInOneUndoStep(QStringLiteral("Change Fill"), [&] {
        setColor(other.m_color);
        // The code is set before the contents, so that choosing text creates the document that
        // setContents then needs.
        setStyle(other.m_style);
        // The image itself comes with the key or the image below.
        if (!other.m_imageLocation.isEmpty())
            saveImageLocation(other.m_imageLocation);
        // The key is shared when the other style has one; otherwise image() of the other style is
        // empty and setImage clears this key.
        if (!other.m_imageKey.isEmpty())
            setImageKey(other.m_imageKey);
        else
            setImage(other.image());
        setGradientStyle(other.m_gradientStyle);
        // Undoable, unlike a plain gradient and point change: undoing the
        // copy must bring the gradient back too.
        setGradientUndoable(other.m_gradient);
        if (other.m_contents) {
            // setContents does nothing without a document, so one is created first.
            if (!m_contents)
                initText();
            setContents(*other.m_contents);
        }
        // Copied after setContents, whose textDidChange removed this style's kept text bytes;
        // stored text the other style could not read is copied across unchanged.
        m_textValues = other.m_textValues;
        setImageAlpha(other.m_imageAlpha);
        // The points change only when they differ, because setGradientFromPointUndo has no
        // unchanged test and would register an undo step anyway.
        if (other.m_startPoint != m_startPoint || other.m_endPoint != m_endPoint)
            setGradientFromPointUndo(other.m_startPoint, other.m_endPoint);
        setGradientFocus(other.m_focus, other.m_focusRadius);
        setGradientExtends(other.m_extendStart, other.m_extendEnd);
        setTextBackground(other.m_textBackground);
        setWinding(other.m_windingRule);
        setLineFragmentPadding(other.m_padding);
        setHyphenation(other.m_hyphenation);
    });
}

bool TDFillStyle::settleAsCopied()
{
    // A style with a gradient, image, location, text or kept text values, or one showing a
    // gradient or text, is left alone and answers false.
    if (m_gradient || !m_imageKey.isEmpty() || !m_imageLocation.isEmpty() || m_contents ||
        !m_textValues.isNull() || m_style == GradientFill || m_style == TextFill)
        return false;
    // A default-made style, built once, supplies the values to compare against.
    static const TDFillStyle fresh;
    // Each field that equals the fresh style's value is assigned from it; the method then answers
    // true.
    if (m_color == fresh.m_color)
        m_color = fresh.m_color;
    if (m_startPoint == fresh.m_startPoint && m_endPoint == fresh.m_endPoint) {
        m_startPoint = fresh.m_startPoint;
        m_endPoint = fresh.m_endPoint;
    }
    if (m_imageAlpha == fresh.m_imageAlpha)
        m_imageAlpha = fresh.m_imageAlpha;
    if (m_padding == fresh.m_padding)
        m_padding = fresh.m_padding;
    if (m_hyphenation == fresh.m_hyphenation)
        m_hyphenation = fresh.m_hyphenation;
    return true;
}

// --- Drawing ---------------------------------------------------------------------------

void TDFillStyle::drawInGraphic(TDGraphic &graphic, TDDrawProtocol *view, GraphicsContext &context)
{
    const std::shared_ptr<TDBezierPath> path = graphic.cachedBezierPath();
    if (!path)
        return;
    // The cached path is shared, so it takes this style's winding rule before every fill.
    path->setWindingRule(pathWindingRule());
    const bool outline = view && view->outlineView();
    if (m_style == TextFill) {
        // Text draws in outline view too, its outlines only.
        if (!outline && m_textBackground) {
            // The background fill runs inside its own saved state, so its colour does not carry
            // over into the text drawing.
            SavedState saved(context);
            context.setFillColor(m_color);
            context.fillPath(*path);
        }
        drawTextInGraphic(graphic, view, context, false);
        return;
    }
    // Outline view paints no colour, image or gradient.
    if (outline)
        return;

    // Restores the clip, colour and alpha changed below on every way out, breaks included.
    SavedState saved(context);
    switch (m_style) {
    case ColorFill:
        context.setFillColor(m_color);
        context.fillPath(*path);
        break;
    case ImageFill: {
        const TDImageStore *store = TDImageStore::shared();
        if (!store || m_imageKey.isEmpty())
            break;
        // The image is clipped to the path and fills the unit square of the fill space, flipped
        // vertically by unitFlip.
        context.addClip(*path);
        AffineTransform unitFlip = AffineTransform::makeTranslation(0, 1);
        unitFlip.prepend(AffineTransform::makeScale(1, -1));
        // A fill space that collapses to a line shows nothing.
        if (!context.concatCTM(graphic.fillTransformation()) || !context.concatCTM(unitFlip))
            break;
        // The image alpha multiplies the context's current alpha instead of replacing it.
        if (m_imageAlpha < 1)
            context.setAlpha(context.alpha() * m_imageAlpha);
        store->drawImage(m_imageKey, context, Rect(0, 0, 1, 1));
        break;
    }
    case GradientFill:
        // On surfaces other than raster ones, a gradient that needs rasterizing is drawn as an
        // image.
        if (context.surfaceKind() != SurfaceKind::Raster && m_gradient &&
            m_gradient->needsRasterizingForPDF()) {
            drawGradientImage(graphic, context);
            break;
        }
        // A plain gradient is one fill with the gradient as its paint;
        // clipping to the path and painting costs far more.
        if (m_gradient && context.fillPathWithShading(*path, shading(), graphic.fillTransformation()))
            break;
        // The fallback path clips and then paints; when the clip fails, nothing is drawn.
        if (!context.addClip(*path))
            break;
        if (context.surfaceKind() == SurfaceKind::PostScript)
            drawGradientImage(graphic, context);
        else
            drawGradient(graphic, context);
        break;
    default:
        break;
    }
}

const Shading &TDFillStyle::shading()
{
    // Built once and reused until a gradient setter or didChangeGradient resets m_shading.
    if (!m_shading) {
        Shading shading;
        if (m_gradient) {
            shading.function = m_gradient->function();
            shading.breakpoints = m_gradient->breakpoints();
        } else {
            // What a gradient without stops paints; its function outlives it.
            TDGradient none;
            shading.function = none.function();
        }
        shading.extendStart = m_extendStart;
        shading.extendEnd = m_extendEnd;
        shading.start = m_startPoint;
        // An axial shading runs from the start point to the end point.
        if (m_gradientStyle == Axial) {
            shading.kind = Shading::Kind::Axial;
            shading.end = m_endPoint;
        } else {
            // A radial shading grows from the focus circle to a circle around the start point
            // whose radius is the start-to-end distance; start (0,0) and end (3,4) give an outer
            // radius of 5.
            shading.kind = Shading::Kind::Radial;
            shading.start = gradientFocus();
            shading.startRadius = m_focusRadius;
            shading.end = m_startPoint;
            shading.endRadius = std::hypot(m_endPoint.x - m_startPoint.x, m_endPoint.y - m_startPoint.y);
        }
        m_shading = std::make_unique<Shading>(std::move(shading));
    }
    return *m_shading;
}

void TDFillStyle::drawGradient(TDGraphic &graphic, GraphicsContext &context)
{
    SavedState saved(context);
    // When the fill space collapses, no gradient is drawn; otherwise the shading fills whatever
    // the clip allows.
    if (!context.concatCTM(graphic.fillTransformation()))
        return;
    context.drawShading(shading());
}

void TDFillStyle::drawGradientImage(TDGraphic &graphic, GraphicsContext &context)
{
    const std::shared_ptr<TDBezierPath> path = graphic.cachedBezierPath();
    if (!path)
        return;
    const Rect bounds = path->bounds();
    // A path under half a point across in either direction, or with bounds that are not numbers,
    // gets no image.
    if (!(bounds.width() * 2 >= 1) || !(bounds.height() * 2 >= 1))
        return;
    // Twice the resolution of the point grid, within what an image can hold.
    constexpr double MaxSide = 8192;
    // Each side gets two pixels per point, capped at 8192; bounds of 100.3 x 5000 give 201 x 8192
    // pixels, so the two axes can be scaled differently.
    const int width = static_cast<int>(std::min(MaxSide, std::ceil(double(bounds.width()) * 2)));
    const int height = static_cast<int>(std::min(MaxSide, std::ceil(double(bounds.height()) * 2)));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return;
    image.fill(Qt::transparent);
    {
        // The offscreen context is finished and released at the end of this block, before the
        // image is used.
        const auto offscreen = GraphicsContext::forImage(image, true);
        // Maps the path bounds onto the whole image.
        AffineTransform toImage = AffineTransform::makeTranslation(-bounds.minX(), -bounds.minY());
        toImage.append(AffineTransform::makeScale(float(width / double(bounds.width())),
                                                  float(height / double(bounds.height()))));
        if (!offscreen->concatCTM(toImage))
            return;
        drawGradient(graphic, *offscreen);
        offscreen->finish();
    }
    SavedState saved(context);
    if (context.addClip(*path))
        context.drawImage(image, bounds, Rect(), CompositeOperation::SourceOver, 1, ImageOrigin::TopLeft);
}

// --- Dictionary and archive -------------------------------------------------------------

PropertyList TDFillStyle::toYAML() const
{
    StoredDictionary dictionary;
    storeValues(dictionary);
    return dictionary.take();
}

void TDFillStyle::storeValues(StoredValues &values) const
{
    // The code is always written; the winding rule only when it is not 1.
    values.putInteger(FillStyleKey, m_style);
    if (m_windingRule != 1)
        values.putInteger(WindingKey, m_windingRule);
    // The colour is written for colour fills and for text, where it paints the background.
    if (m_style == ColorFill || m_style == TextFill)
        values.putColor(FillColorKey, m_color);
    if (m_style == TextFill) {
        std::optional<QByteArray> text;
        // Stored text that could not be read, kept in m_textValues, is written back as it came;
        // otherwise the live document is archived.
        if (m_textValues.value(FillTextKey).kind() == PropertyList::Kind::Data)
            text = m_textValues.value(FillTextKey).toData();
        else if (m_contents)
            text = TDAttributedText::archive(*m_contents);
        if (text)
            values.put(FillTextKey, PropertyList(*text));
        if (!m_textValues.value(LegacyFillTextKey).isNull())
            values.put(LegacyFillTextKey, m_textValues.value(LegacyFillTextKey));
        values.put(HyphenationKey, double(m_hyphenation));
        values.put(PaddingKey, double(m_padding));
        values.put(TextBackgroundKey, m_textBackground);
    }
    if (m_style == ImageFill) {
        std::optional<TDImageStore::Image> stored;
        // Image bytes are embedded only when the store's saveImageData allows it; otherwise just
        // the key is written.
        if (TDImageStore::saveImageData())
            stored = image();
        if (stored)
            values.put(ImageKey, PropertyList(stored->data));
        else if (!m_imageKey.isEmpty())
            values.put(ImageKeyKey, m_imageKey);
        values.put(ImageAlphaKey, static_cast<double>(m_imageAlpha));
    }
    if (m_style == GradientFill) {
        if (m_gradient)
            values.put(FillGradientKey, PropertyList(m_gradient->clone()));
        values.put(GradientStartPKey, TDDictionaryReader::pointValue(m_startPoint));
        values.put(GradientEndPKey, TDDictionaryReader::pointValue(m_endPoint));
        values.put(GradientStyleKey, m_gradientStyle);
        // Only where they differ from what older documents meant.
        if (m_focus)
            values.put(GradientFocusKey, TDDictionaryReader::pointValue(*m_focus));
        // With no focus key, no radius key and no extend keys, a reader falls back to no focus,
        // radius 0 and both ends extended.
        if (m_focusRadius != 0)
            values.put(GradientFocusRadiusKey, double(m_focusRadius));
        if (!m_extendStart)
            values.put(GradientExtendStartKey, false);
        if (!m_extendEnd)
            values.put(GradientExtendEndKey, false);
    }
}

void TDFillStyle::initWithDictionary(const PropertyList &dictionary)
{
    initWithValues(TDDictionaryReader(dictionary, "TDFillStyle"));
}

void TDFillStyle::initWithValues(const TDDictionaryReader &values)
{
    // findAll fills one slot for each StoredKey in a single pass over the dictionary.
    FoundValues<StoredKeyCount> v;
    values.findAll(storedKeys, v);
    const auto key = [](StoredKey k) { return storedKeys[k]; };
    // Values go through the full setters, so reading registers the same undo steps and change
    // notices as editing.
    if (const auto color = values.color(v[FillColorIndex], key(FillColorIndex)))
        setColor(*color);
    // A stored code is kept as it is, even one this version does not draw.
    if (const auto style = values.integer(v[FillStyleIndex], key(FillStyleIndex)))
        setStyle(static_cast<TDFillStyleCode>(*style));
    if (const auto winding = values.integer(v[WindingIndex], key(WindingIndex)))
        setWinding(*winding);
    // Loaded from the package when the graphic joins its document.
    if (const auto location = values.string(v[FillImageIndex], key(FillImageIndex)))
        saveImageLocation(*location);
    // Embedded image bytes win over a key; their extension is found from the bytes themselves,
    // since none is stored.
    if (const auto imageValue = TDDictionaryReader::present(v[ImageIndex])) {
        if (imageValue->kind() == PropertyList::Kind::Data)
            setImageData(imageValue->toData(), extensionOfImageData(imageValue->toData()));
        else
            values.skip(ImageKey, "image data");
    } else if (const auto imageKey = values.string(v[ImageKeyIndex], key(ImageKeyIndex))) {
        setImageKey(*imageKey);
    }
    if (const auto alpha = values.number(v[ImageAlphaIndex], key(ImageAlphaIndex)))
        setImageAlpha(*alpha);
    // Nearly every fill holds no text.
    if (v[FillTextIndex] || v[LegacyFillTextIndex] || v[PaddingIndex] || v[HyphenationIndex] ||
        v[TextBackgroundIndex])
        readText(values, v.all());
    // A gradient may come as an archived object or as a dictionary; anything else is skipped with
    // a note.
    if (const auto gradientValue = TDDictionaryReader::present(v[FillGradientIndex])) {
        if (const auto gradient = gradientValue->objectAs<TDGradient>())
            setGradient(gradient);
        else if (gradientValue->isDictionary())
            setGradient(TDGradient::objectWithYAML(*gradientValue));
        else
            values.skip(FillGradientKey, "a gradient");
    }
    if (const auto style = values.integer(v[GradientStyleIndex], key(GradientStyleIndex)))
        setGradientStyle(*style);
    {
        // Focus and radius are set together; a missing radius counts as 0.
        const auto focus = values.point(v[GradientFocusIndex], key(GradientFocusIndex));
        const auto radius = values.number(v[GradientFocusRadiusIndex], key(GradientFocusRadiusIndex));
        if (focus || radius)
            setGradientFocus(focus, radius.value_or(0));
        // A missing extend flag means true, matching storeValues, which writes only false.
        const auto start = values.boolean(v[GradientExtendStartIndex], key(GradientExtendStartIndex));
        const auto end = values.boolean(v[GradientExtendEndIndex], key(GradientExtendEndIndex));
        if (start || end)
            setGradientExtends(start.value_or(true), end.value_or(true));
    }
    // The points as written, then as the oldest documents wrote them.
    for (const auto &[startIndex, endIndex] : {std::pair(GradientStartPIndex, GradientEndPIndex),
                                               std::pair(GradientStartIndex, GradientEndIndex)}) {
        // A pair is applied only when both its keys are present and readable; when both pairs are,
        // the oldest keys are read second and win.
        if (v[startIndex] && v[endIndex]) {
            const auto start = values.point(v[startIndex], key(startIndex));
            const auto end = values.point(v[endIndex], key(endIndex));
            if (start && end)
                setGradientFromPoint(*start, *end);
        }
    }
}

void TDFillStyle::readText(const TDDictionaryReader &values, std::span<const ArchivedValue> found)
{
    if (const auto text = TDDictionaryReader::present(found[FillTextIndex])) {
        if (text->kind() == PropertyList::Kind::Data) {
            // setContents does nothing without a document, so one is created before reading.
            if (!m_contents)
                initText();
            QString why;
            QTextDocument read;
            if (TDAttributedText::unarchive(text->toData(), read, &why)) {
                setContents(read);
            } else {
                // Kept as it was, to be written back unchanged.
                qWarning("TDFillStyle: the stored text cannot be read (%s); it is kept as it is",
                         qPrintable(why));
                // setContents is not called here, so the bytes stay in m_textValues and
                // storeValues writes them back.
                m_textValues.insert(FillTextKey, *text);
            }
        } else {
            values.skip(FillTextKey, "text data");
        }
    }
    // The legacy value is kept as found and written back by storeValues.
    if (const auto legacy = TDDictionaryReader::present(found[LegacyFillTextIndex]))
        m_textValues.insert(LegacyFillTextKey, *legacy);
    if (const auto padding = values.number(found[PaddingIndex], PaddingKey))
        setLineFragmentPadding(float(*padding));
    if (const auto factor = values.number(found[HyphenationIndex], HyphenationKey))
        setHyphenation(float(*factor));
    if (found[TextBackgroundIndex])
        setTextBackground(found[TextBackgroundIndex].toValue().toBool());
}

std::shared_ptr<Archivable> TDFillStyle::decode(KeyedUnarchiver &unarchiver)
{
    return decodeStored(unarchiver, storedKeys, "TDFillStyle");
}

void TDFillStyle::registerArchiveClass()
{
    // Registering the fill style also registers TDGradient, since a stored fill can hold an
    // archived gradient.
    KeyedUnarchiver::registerClass(className(), &TDFillStyle::decode);
    TDGradient::registerArchiveClass();
}

} // namespace scrivane
