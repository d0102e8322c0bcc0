/*
 * Gives scripts access to one graphic's fill, stroke, text, gradient and geometry as plain
 * numbers, short codes and strings. Setters check their input, reject values that are not finite
 * or are out of shape, and clamp the rest into range before passing it to the fill style, the
 * stroke style or the graphic. On rejection they return false, write a message when the error
 * pointer is not null, and leave the graphic as it was. A colour is three or four numbers from 0
 * to 65535. Text edits are made on a copy of the document that is then stored back, and geometry
 * edits become affine transforms applied inside a manipulation bracket.
 */
#include "model/TDGraphicScripting.h"

#include "model/TDAttributedText.h"
#include "model/TDFillStyle.h"
#include "model/TDGradient.h"
#include "model/TDGraphic.h"
#include "model/TDGraphicViewInterface.h"
#include "model/TDStrokeStyle.h"
#include "model/TDUndoManager.h"
#include "platform/AffineTransform.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cmath>

namespace scrivane {

namespace {

// A code's position in its array is the style number it stands for. Entry 0 is the fallback for
// unknown codes and for out-of-range numbers.
constexpr std::array<const char *, 5> FillCodes{"fNon", "fSol", "fIma", "fGra", "fTex"};
constexpr std::array<const char *, 4> StrokeCodes{"sNon", "sSol", "sArt", "sTex"};
constexpr double ComponentScale = 65535;

// This is a linear search. A code that is not listed maps to style 0, so setting an unknown type
// picks the first style.
template <size_t N> int styleForCode(const std::array<const char *, N> &codes, const QString &code)
{
    for (size_t i = 0; i < N; ++i)
        if (code == QLatin1String(codes[i]))
            return int(i);
    return 0;
}

// NaN and both infinities are rejected, and `what` names the value in the message. `error` may be
// null.
bool finite(double value, const char *what, QString *error)
{
    if (std::isfinite(value))
        return true;
    if (error)
        *error = QStringLiteral("The %1 must be a number.").arg(QLatin1String(what));
    return false;
}

// When x fails, y is not checked and the message is the same.
bool finite(Point p, const char *what, QString *error)
{
    return finite(p.x, what, error) && finite(p.y, what, error);
}

// The largest value a float keeps that a drawing can use.
constexpr double Largest = 1e7;

// The value is clamped as a double before it is narrowed, so a huge input such as 1e300 never
// reaches the float conversion.
float bounded(double value, double low, double high)
{
    return float(std::clamp(value, low, high));
}

} // namespace

QString TDGraphicScripting::fillCode(int style)
{
    // A style outside the table gives the first code; for example, both -1 and 7 give
    // FillCodes[0].
    return style >= 0 && size_t(style) < FillCodes.size() ? QLatin1String(FillCodes[size_t(style)])
                                                          : QLatin1String(FillCodes[0]);
}

TDFillStyleCode TDGraphicScripting::fillStyleForCode(const QString &code)
{
    return TDFillStyleCode(styleForCode(FillCodes, code));
}

QString TDGraphicScripting::strokeCode(int style)
{
    return style >= 0 && size_t(style) < StrokeCodes.size() ? QLatin1String(StrokeCodes[size_t(style)])
                                                            : QLatin1String(StrokeCodes[0]);
}

TDStrokeStyleCode TDGraphicScripting::strokeStyleForCode(const QString &code)
{
    return TDStrokeStyleCode(styleForCode(StrokeCodes, code));
}

std::vector<double> TDGraphicScripting::colorComponents(const Color &color)
{
    // The colour is converted to calibrated RGB first, so colours from other colour spaces are
    // reported as RGB.
    const Color rgb = color.toCalibratedRGB();
    // Each value is clamped to 0..1, scaled and truncated; for example, 0.5 gives 32767.5, which
    // becomes 32767.
    auto scaled = [](float v) { return std::trunc(double(std::clamp(v, 0.0f, 1.0f)) * ComponentScale); };
    return {scaled(rgb.redComponent()), scaled(rgb.greenComponent()), scaled(rgb.blueComponent()),
            scaled(rgb.alpha())};
}

std::optional<Color> TDGraphicScripting::colorWithComponents(const std::vector<double> &components,
                                                             QString *error)
{
    // A list of two or five numbers is refused before any component is read.
    if (components.size() != 3 && components.size() != 4) {
        if (error)
            *error = QStringLiteral(
                "A colour is three or four numbers from 0 to 65535 (red, green, blue, alpha).");
        return std::nullopt;
    }
    // Alpha stays 1 when only three numbers are given.
    float values[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < components.size(); ++i) {
        if (!finite(components[i], "colour's components", error))
            return std::nullopt;
        // Each number is clamped to 0..65535 before it is divided. For example, 70000 becomes 1.0,
        // and a single non-finite number rejects the whole colour.
        values[i] = bounded(components[i], 0, ComponentScale) / float(ComponentScale);
    }
    return Color::calibratedRGB(values[0], values[1], values[2], values[3]);
}

bool TDGraphicScripting::isSelected() const
{
    // A graphic that is not shown in any view is never selected.
    const TDGraphicViewInterface *view = m_graphic.graphicView();
    if (!view)
        return false;
    const TDGraphicArray selection = view->selectedGraphics();
    // Entries are compared by address, not by contents.
    return std::any_of(selection.begin(), selection.end(),
                       [this](const TDGraphicPtr &g) { return g.get() == &m_graphic; });
}

// --- Fill ------------------------------------------------------------------------------------

std::vector<double> TDGraphicScripting::fillColor() const
{
    return colorComponents(m_graphic.fillStyle()->color());
}

bool TDGraphicScripting::setFillColor(const std::vector<double> &components, QString *error)
{
    const auto color = colorWithComponents(components, error);
    // An invalid colour leaves the fill untouched.
    if (color)
        m_graphic.fillStyle()->setColor(*color);
    return bool(color);
}

QString TDGraphicScripting::fillType() const
{
    return fillCode(m_graphic.fillStyle()->style());
}

void TDGraphicScripting::setFillType(const QString &code)
{
    // An unknown code sets style 0.
    m_graphic.fillStyle()->setStyle(fillStyleForCode(code));
}

QString TDGraphicScripting::fillImageLocation() const
{
    return m_graphic.fillStyle()->imageLocation();
}

void TDGraphicScripting::setFillImageLocation(const QString &location)
{
    m_graphic.fillStyle()->setImageLocation(location);
}

double TDGraphicScripting::fillImageAlpha() const
{
    return m_graphic.fillStyle()->imageAlpha();
}

bool TDGraphicScripting::setFillImageAlpha(double alpha, QString *error)
{
    if (!finite(alpha, "opacity", error))
        return false;
    // For example, 1.5 is stored as 1 and -0.2 as 0.
    m_graphic.fillStyle()->setImageAlpha(bounded(alpha, 0, 1));
    return true;
}

Size TDGraphicScripting::fillImageSize() const
{
    const auto image = m_graphic.fillStyle()->image();
    // With no image, an empty Size is returned.
    return image ? image->size : Size();
}

// --- Text ------------------------------------------------------------------------------------

const QTextDocument *TDGraphicScripting::text(Text which) const
{
    // Either document may be null, and callers check for that.
    return which == Text::Fill ? m_graphic.fillStyle()->contents()
                               : m_graphic.strokeStyle()->text().textStorage();
}

void TDGraphicScripting::changeText(Text which, const std::function<void(QTextDocument &)> &change)
{
    TDFillStyle &fill = *m_graphic.fillStyle();
    TDStrokeStyle &stroke = *m_graphic.strokeStyle();
    // The text is created first when the style has none, so the first edit has a document to copy
    // from.
    if (which == Text::Fill && !fill.hasText())
        fill.initText();
    if (which == Text::Stroke && !stroke.text().hasText())
        stroke.text().initText();
    // The edit is made on a copy and then stored through the style's setter, so the style receives
    // the whole change in one call instead of seeing edits in place.
    QTextDocument copy;
    TDAttributedText::copy(*text(which), copy);
    change(copy);
    if (which == Text::Fill)
        fill.setContents(copy);
    else
        stroke.text().setText(copy);
}

namespace {

void replaceByPlainText(QTextDocument &document, const QString &plain)
{
    TDAttributedText::prepare(document);
    // The string is inserted with the default character format, so text written from a script
    // carries no formatting of its own.
    QTextCursor(&document).insertText(plain, TDAttributedText::defaultCharFormat());
}

} // namespace

QString TDGraphicScripting::fillText() const
{
    const QTextDocument *contents = text(Text::Fill);
    // With no fill text, an empty string is returned.
    return contents ? contents->toPlainText() : QString();
}

void TDGraphicScripting::setFillText(const QString &plain)
{
    changeText(Text::Fill, [&plain](QTextDocument &d) { replaceByPlainText(d, plain); });
}

QString TDGraphicScripting::strokeText() const
{
    const QTextDocument *storage = text(Text::Stroke);
    return storage ? storage->toPlainText() : QString();
}

void TDGraphicScripting::setStrokeText(const QString &plain)
{
    changeText(Text::Stroke, [&plain](QTextDocument &d) { replaceByPlainText(d, plain); });
}

double TDGraphicScripting::fillTextPadding() const
{
    return m_graphic.fillStyle()->lineFragmentPadding();
}

bool TDGraphicScripting::setFillTextPadding(double padding, QString *error)
{
    if (!finite(padding, "padding", error))
        return false;
    // The padding is clamped to the range 0..1e7.
    m_graphic.fillStyle()->setLineFragmentPadding(bounded(padding, 0, Largest));
    return true;
}

double TDGraphicScripting::fillTextHyphenation() const
{
    return m_graphic.fillStyle()->hyphenation();
}

bool TDGraphicScripting::setFillTextHyphenation(double factor, QString *error)
{
    if (!finite(factor, "hyphenation factor", error))
        return false;
    // The factor is clamped to 0..1, e.g. 3 becomes 1.
    m_graphic.fillStyle()->setHyphenation(bounded(factor, 0, 1));
    return true;
}

QString TDGraphicScripting::textFont(Text which) const
{
    const QTextDocument *document = text(which);
    // The font of the first character stands for the whole text; with no document, the default
    // font is reported.
    return document ? TDAttributedText::firstCharFormat(*document).font().family()
                    : TDAttributedText::defaultFont().family();
}

bool TDGraphicScripting::setTextFont(Text which, const QString &family, QString *error)
{
    // A name that is blank or longer than 1000 characters is refused; the family is not checked
    // against the installed fonts.
    if (family.trimmed().isEmpty() || family.size() > 1000) {
        if (error)
            *error = QStringLiteral("The font must be the name of a font family.");
        return false;
    }
    QTextCharFormat format;
    format.setFontFamilies(QStringList{family});
    // The format is merged over the whole text, so only the family changes and other attributes
    // stay as they were.
    changeText(which, [&format](QTextDocument &d) { TDAttributedText::mergeWholeText(d, format); });
    return true;
}

double TDGraphicScripting::textSize(Text which) const
{
    const QTextDocument *document = text(which);
    return document ? TDAttributedText::firstCharFormat(*document).font().pointSizeF()
                    : TDAttributedText::defaultFont().pointSizeF();
}

bool TDGraphicScripting::setTextSize(Text which, double size, QString *error)
{
    if (!finite(size, "font size", error))
        return false;
    QTextCharFormat format;
    // The size is clamped from 1 up to MaxFontSize, e.g. 0.5 becomes 1.
    format.setFontPointSize(std::clamp(size, 1.0, TDAttributedText::MaxFontSize));
    changeText(which, [&format](QTextDocument &d) { TDAttributedText::mergeWholeText(d, format); });
    return true;
}

std::vector<double> TDGraphicScripting::textColor(Text which) const
{
    const QTextDocument *document = text(which);
    const QTextCharFormat format =
        document ? TDAttributedText::firstCharFormat(*document) : TDAttributedText::defaultCharFormat();
    const QColor color =
        format.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : format.foreground().color();
    return colorComponents(TDAttributedText::colorOf(color));
}

bool TDGraphicScripting::setTextColor(Text which, const std::vector<double> &components, QString *error)
{
    const auto color = colorWithComponents(components, error);
    if (!color)
        return false;
    QTextCharFormat format;
    format.setForeground(TDAttributedText::qColorOf(*color));
    changeText(which, [&format](QTextDocument &d) { TDAttributedText::mergeWholeText(d, format); });
    return true;
}

// --- Gradient --------------------------------------------------------------------------------

std::vector<TDGraphicScripting::GradientStop> TDGraphicScripting::gradientInfo() const
{
    std::vector<GradientStop> stops;
    const auto &gradient = m_graphic.fillStyle()->gradient();
    if (!gradient)
        return stops;
    for (const auto &marker : gradient->markers()) {
        // Null markers are skipped.
        if (!marker)
            continue;
        // colorComponents always returns four numbers, so color[3] exists.
        std::vector<double> color = colorComponents(marker->color());
        // Opaque colours are given as three numbers.
        if (color[3] >= ComponentScale)
            color.pop_back();
        stops.push_back({marker->markerPosition(), std::move(color)});
    }
    return stops;
}

bool TDGraphicScripting::setGradientInfo(const std::vector<GradientStop> &stops, QString *error)
{
    // An over-long list is refused before any gradient is built.
    if (stops.size() > size_t(TDGradient::MaximumStops)) {
        if (error)
            *error = QStringLiteral("A gradient holds at most %1 stops; %2 were given.")
                         .arg(TDGradient::MaximumStops)
                         .arg(stops.size());
        return false;
    }
    // A new gradient is built from scratch. The first bad stop rejects the whole list and keeps
    // the old gradient, and an empty list sets a gradient with no stops.
    auto gradient = std::make_shared<TDGradient>();
    for (const GradientStop &stop : stops) {
        if (!finite(stop.position, "stop's position", error))
            return false;
        const auto color = colorWithComponents(stop.color, error);
        if (!color)
            return false;
        // Each stop's position is clamped to 0..1.
        gradient->addColor(*color, bounded(stop.position, 0, 1));
    }
    m_graphic.fillStyle()->setGradientUndoable(gradient);
    return true;
}

Point TDGraphicScripting::gradientStart() const
{
    // The stored end is mapped through the fill transformation into document coordinates.
    return m_graphic.fillTransformation().transformPoint(m_graphic.fillStyle()->gradientStart());
}

Point TDGraphicScripting::gradientEnd() const
{
    return m_graphic.fillTransformation().transformPoint(m_graphic.fillStyle()->gradientEnd());
}

// Both ends are given in document coordinates, the one that stays as it
// is read: setting one end never moves the other.
bool TDGraphicScripting::setGradientStart(Point point, QString *error)
{
    if (!finite(point, "gradient's start", error))
        return false;
    m_graphic.fillStyle()->setGradientFromGlobalPoint(point, gradientEnd());
    return true;
}

bool TDGraphicScripting::setGradientEnd(Point point, QString *error)
{
    if (!finite(point, "gradient's end", error))
        return false;
    m_graphic.fillStyle()->setGradientFromGlobalPoint(gradientStart(), point);
    return true;
}

// --- Stroke ----------------------------------------------------------------------------------

std::vector<double> TDGraphicScripting::strokeColor() const
{
    return colorComponents(m_graphic.strokeStyle()->color());
}

bool TDGraphicScripting::setStrokeColor(const std::vector<double> &components, QString *error)
{
    const auto color = colorWithComponents(components, error);
    if (color)
        m_graphic.strokeStyle()->setColor(*color);
    return bool(color);
}

QString TDGraphicScripting::strokeType() const
{
    return strokeCode(m_graphic.strokeStyle()->style());
}

void TDGraphicScripting::setStrokeType(const QString &code)
{
    m_graphic.strokeStyle()->setStyle(strokeStyleForCode(code));
}

double TDGraphicScripting::strokeWidth() const
{
    return m_graphic.strokeStyle()->strokeWidth();
}

bool TDGraphicScripting::setStrokeWidth(double width, QString *error)
{
    if (!finite(width, "stroke width", error))
        return false;
    m_graphic.strokeStyle()->setStrokeWidth(bounded(width, 0, Largest));
    return true;
}

int TDGraphicScripting::strokeArtType() const
{
    return m_graphic.strokeStyle()->brush();
}

void TDGraphicScripting::setStrokeArtType(int brush)
{
    // A negative number becomes 0; the same holds for the arrow styles below.
    m_graphic.strokeStyle()->setBrush(std::max(0, brush));
}

int TDGraphicScripting::strokeStartArrow() const
{
    return m_graphic.strokeStyle()->startArrowStyle();
}

int TDGraphicScripting::strokeEndArrow() const
{
    return m_graphic.strokeStyle()->endArrowStyle();
}

void TDGraphicScripting::setStrokeStartArrow(int arrow)
{
    m_graphic.strokeStyle()->setStartArrowStyle(std::max(0, arrow));
}

void TDGraphicScripting::setStrokeEndArrow(int arrow)
{
    m_graphic.strokeStyle()->setEndArrowStyle(std::max(0, arrow));
}

double TDGraphicScripting::strokeStartArrowSize() const
{
    return m_graphic.strokeStyle()->startArrowSize();
}

double TDGraphicScripting::strokeEndArrowSize() const
{
    return m_graphic.strokeStyle()->endArrowSize();
}

bool TDGraphicScripting::setStrokeStartArrowSize(double percent, QString *error)
{
    if (!finite(percent, "arrowhead size", error))
        return false;
    m_graphic.strokeStyle()->setStartArrowSize(bounded(percent, 0, Largest));
    return true;
}

bool TDGraphicScripting::setStrokeEndArrowSize(double percent, QString *error)
{
    if (!finite(percent, "arrowhead size", error))
        return false;
    m_graphic.strokeStyle()->setEndArrowSize(bounded(percent, 0, Largest));
    return true;
}

bool TDGraphicScripting::strokeStartArrowMorph() const
{
    return m_graphic.strokeStyle()->morphStartArrow();
}

bool TDGraphicScripting::strokeEndArrowMorph() const
{
    return m_graphic.strokeStyle()->morphEndArrow();
}

void TDGraphicScripting::setStrokeStartArrowMorph(bool morph)
{
    m_graphic.strokeStyle()->setMorphStartArrow(morph);
}

void TDGraphicScripting::setStrokeEndArrowMorph(bool morph)
{
    m_graphic.strokeStyle()->setMorphEndArrow(morph);
}

std::vector<double> TDGraphicScripting::strokeDashes() const
{
    const auto &dashes = m_graphic.strokeStyle()->dashPattern().dashes();
    // The stored lengths are widened into doubles.
    return {dashes.begin(), dashes.end()};
}

bool TDGraphicScripting::setStrokeDashes(const std::vector<double> &dashes, QString *error)
{
    // A single bad length leaves the pattern unchanged. Each length is clamped to 0..1e7, and an
    // empty list sets an empty pattern.
    std::vector<float> lengths;
    for (double length : dashes) {
        if (!finite(length, "dash length", error))
            return false;
        lengths.push_back(bounded(length, 0, Largest));
    }
    m_graphic.strokeStyle()->dashPattern().setDashes(lengths);
    return true;
}

// --- Geometry and commands -------------------------------------------------------------------

double TDGraphicScripting::xPosition() const
{
    // The position is the origin of the bounds.
    return m_graphic.bounds().origin.x;
}

double TDGraphicScripting::yPosition() const
{
    return m_graphic.bounds().origin.y;
}

double TDGraphicScripting::width() const
{
    return m_graphic.bounds().size.width;
}

double TDGraphicScripting::height() const
{
    return m_graphic.bounds().size.height;
}

void TDGraphicScripting::manipulate(const AffineTransform &transform)
{
    // The transform is applied between startManipulation and stopManipulation.
    m_graphic.startManipulation();
    m_graphic.transformWithTransformation(transform, true, false);
    m_graphic.stopManipulation();
}

bool TDGraphicScripting::setXPosition(double x, QString *error)
{
    if (!finite(x, "position", error))
        return false;
    // The move is the difference from the current origin; for example, x 150 with the origin at
    // 100 moves by 50. The target is clamped to ±1e7.
    return translate(bounded(x, -Largest, Largest) - xPosition(), 0, error);
}

bool TDGraphicScripting::setYPosition(double y, QString *error)
{
    if (!finite(y, "position", error))
        return false;
    return translate(0, bounded(y, -Largest, Largest) - yPosition(), error);
}

bool TDGraphicScripting::setWidth(double width, QString *error)
{
    if (!finite(width, "width", error))
        return false;
    // The factor is the target over the current width; for example, 200 over 100 gives 2, applied
    // about the origin. The divisor is at least 1.
    return scale(bounded(width, MinimumSize, Largest) / std::max(1.0, this->width()), 1, error);
}

bool TDGraphicScripting::setHeight(double height, QString *error)
{
    if (!finite(height, "height", error))
        return false;
    return scale(1, bounded(height, MinimumSize, Largest) / std::max(1.0, this->height()), error);
}

bool TDGraphicScripting::translate(double dx, double dy, QString *error)
{
    if (!finite(dx, "distance", error) || !finite(dy, "distance", error))
        return false;
    // The distances are narrowed to floats here.
    manipulate(AffineTransform::makeTranslation(float(dx), float(dy)));
    return true;
}

bool TDGraphicScripting::rotate(double degrees, QString *error)
{
    if (!finite(degrees, "angle", error))
        return false;
    const Rect bounds = m_graphic.bounds();
    // The rotation turns about the centre of the bounds.
    const float cx = bounds.origin.x + bounds.size.width / 2;
    const float cy = bounds.origin.y + bounds.size.height / 2;
    AffineTransform t;
    t.translate(cx, cy);
    // fmod keeps the angle inside (-360, 360); for example, 370 becomes 10.
    t.rotateByDegrees(float(std::fmod(degrees, 360.0)));
    t.translate(-cx, -cy);
    manipulate(t);
    return true;
}

bool TDGraphicScripting::scale(double sx, double sy, QString *error)
{
    if (!finite(sx, "scale factor", error) || !finite(sy, "scale factor", error))
        return false;
    // A factor's magnitude must lie between 1e-6 and 1e7; a negative factor is allowed and flips
    // the graphic.
    if (std::abs(sx) < 1e-6 || std::abs(sy) < 1e-6 || std::abs(sx) > Largest || std::abs(sy) > Largest) {
        if (error)
            *error = QStringLiteral("A scale factor must lie between 1e-6 and 1e7 in size.");
        return false;
    }
    // Scaling about the top-left corner of the bounds keeps that corner in place.
    const Point origin = m_graphic.bounds().origin;
    AffineTransform t;
    t.translate(origin.x, origin.y);
    t.scale(float(sx), float(sy));
    t.translate(-origin.x, -origin.y);
    manipulate(t);
    return true;
}

} // namespace scrivane
