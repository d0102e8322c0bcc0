/*
 * Implements a stroke style's dash pattern: parsing typed and stored lengths, checking them,
 * keeping them in units of the owning style's width, and writing them back as text in points or in
 * width units. The setters go through setDashes, which checks the pattern, registers the undo and
 * brackets the change through the owner. The scaled forms divide by widthDivisor first, while the
 * readers multiply through dashData. The built-in list is read once from a resource, and each
 * entry gets a preview image.
 */
#include "model/TDStrokeDashes.h"

#include "model/TDStrokeStyle.h"
#include "platform/GraphicsContext.h"
#include "platform/Numbers.h"
#include "platform/PathBase.h"

#include <QDebug>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace scrivane {

namespace {

// The numbers of a dash text: blanks, line ends and punctuation separate
// them; anything else ends the text.
std::vector<float> scanDashText(const QString &text)
{
    std::vector<float> numbers;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        // Any run of blanks or punctuation separates numbers: "3, 2; 1" gives 3, 2 and 1.
        while (i < n && (text[i].isSpace() || text[i].isPunct()))
            ++i;
        if (i >= n)
            break;
        // A number is ASCII: its length in bytes is its length in characters.
        const QByteArray rest = text.mid(i, 64).toUtf8();
        const auto scan = Numbers::scanDouble(std::string_view(rest.constData(), size_t(rest.size())));
        // Scanning stops at the first part that is not a number and keeps the numbers before it:
        // "4 2 x 3" gives 4 and 2.
        if (!scan)
            break;
        numbers.push_back(static_cast<float>(scan->value));
        i += qsizetype(scan->length);
    }
    return numbers;
}

// Dividing by a zero width would make every dash infinite; a width that is
// no length counts as 1, as the dash data does.
float widthDivisor(float width)
{
    return std::isfinite(width) && width > 0 ? width : 1.0f;
}

std::vector<TDStrokeDashes::DashEntry> readDashList()
{
    std::vector<TDStrokeDashes::DashEntry> list;
    QFile file(QStringLiteral(":/dashes.plist"));
    // A missing or malformed resource leaves the list empty, with a warning; builtinDashes keeps
    // that result, so the file is not read again.
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("TDStrokeStyle: the dash list is missing");
        return list;
    }
    QString error;
    const auto root = PropertyList::fromData(file.readAll(), &error);
    if (!root || !root->isArray()) {
        qWarning("TDStrokeStyle: the dash list cannot be read: %s", qPrintable(error));
        return list;
    }
    for (const PropertyList &entry : root->toArray()) {
        const PropertyList dash = entry.value(QStringLiteral("Dash"));
        // Entries without a "Dash" array are skipped, so the list's positions need not match the
        // file's.
        if (!dash.isArray())
            continue;
        TDStrokeDashes::DashEntry item;
        // Lengths are kept as stored, apart from values that are not finite; dashImage draws any
        // pattern that is not valid as a solid line.
        item.dash = TDStrokeDashes::lengthsOf(dash);
        item.image = TDStrokeDashes::dashImage(item.dash);
        list.push_back(std::move(item));
    }
    return list;
}
} // namespace

std::vector<float> TDStrokeDashes::lengthsOf(const PropertyList &array)
{
    std::vector<float> numbers;
    for (const PropertyList &value : array.toArray()) {
        if (value.isNumber() && std::isfinite(value.toFloat()))
            numbers.push_back(value.toFloat());
        else
            qWarning("TDStrokeStyle: a stored dash length is not a finite number; ignored");
    }
    return numbers;
}

const std::vector<TDStrokeDashes::DashEntry> &TDStrokeDashes::builtinDashes()
{
    static const std::vector<DashEntry> list = readDashList();
    return list;
}

QImage TDStrokeDashes::dashImage(const std::vector<float> &dash)
{
    // Drawn at twice the resolution for sharp menus on dense screens.
    QImage image(150, 10, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    {
        const auto context = GraphicsContext::forImage(image, true);
        PathBase line;
        line.moveTo(Point(0, 2.5f));
        line.lineTo(Point(75, 2.5f));
        LineStyle style;
        style.width = 1;
        if (LineStyle::isValidDash(dash, 0))
            style.dash = dash;
        context->setLineStyle(style);
        context->setStrokeColor(Color::black());
        context->strokePath(line, GraphicsContext::LineSource::Context);
        // Finished inside the block, so the context is done with the image before the image is
        // returned.
        context->finish();
    }
    return image;
}

std::vector<float> TDStrokeDashes::dashData() const
{
    // Widths under 1, and widths that are not finite, count as 1: dashes {2, 1} give {6, 3} at
    // width 3 and {2, 1} at width 0.5.
    const float scale = std::isfinite(m_owner.m_strokeWidth) ? std::max(m_owner.m_strokeWidth, 1.0f) : 1.0f;
    std::vector<float> data;
    data.reserve(m_dashes.size());
    for (float d : m_dashes)
        data.push_back(d * scale);
    return data;
}

bool TDStrokeDashes::isValidDashPattern(const std::vector<float> &dashes)
{
    // An empty pattern is valid and means solid; otherwise at least one positive length is needed:
    // {0, 0} fails and {0, 2} passes.
    bool someLength = dashes.empty();
    for (float d : dashes) {
        if (!std::isfinite(d) || d < 0)
            return false;
        someLength = someLength || d > 0;
    }
    return someLength;
}

bool TDStrokeDashes::setDashes(const std::vector<float> &dashes)
{
    if (!isValidDashPattern(dashes))
        return false;
    // An unchanged pattern returns true, with no undo and no change brackets.
    if (dashes == m_dashes)
        return true;
    // The undo reapplies the old pattern through setDashes on the style's own dash pattern, so it
    // registers its own inverse in turn.
    m_owner.registerUndo(true, QStringLiteral("setDashes"),
                         [old = m_dashes](TDStrokeStyle &s) { s.dashPattern().setDashes(old); });
    // The willChange and didChange calls around the assignment bracket the edit for the owner's
    // graphic.
    m_owner.willChange();
    m_dashes = dashes;
    m_owner.didChange();
    return true;
}

std::optional<std::vector<float>> TDStrokeDashes::dashesFromText(const QString &text)
{
    std::vector<float> numbers;
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    // Empty parts are skipped, so an empty text, or one with blanks only, gives an empty list: a
    // solid line.
    for (const QString &part : text.split(separators, Qt::SkipEmptyParts)) {
        const std::string ascii = Numbers::scannableText(part);
        const auto scan = Numbers::scanDouble(ascii);
        // Each part must be one whole number: "2px" fails the length check and rejects the whole
        // text.
        if (!scan || scan->length != ascii.size())
            return std::nullopt;
        numbers.push_back(float(scan->value));
    }
    return numbers;
}

void TDStrokeDashes::setDashesUnscaled(const std::vector<float> &dashes)
{
    const float divisor = widthDivisor(m_owner.m_strokeWidth);
    std::vector<float> scaled;
    scaled.reserve(dashes.size());
    for (float d : dashes)
        scaled.push_back(d / divisor);
    // A pattern that is not valid is dropped silently, because the result of setDashes is not
    // passed on.
    setDashes(scaled);
}

void TDStrokeDashes::setDashString(const QString &text)
{
    // A text with no numbers clears the pattern to a solid line.
    setDashes(scanDashText(text));
}

void TDStrokeDashes::setDashStringScaled(const QString &text)
{
    std::vector<float> numbers = scanDashText(text);
    const float divisor = widthDivisor(m_owner.m_strokeWidth);
    for (float &n : numbers)
        n /= divisor;
    setDashes(numbers);
}

QString TDStrokeDashes::dashString() const
{
    QStringList parts;
    for (float d : dashData())
        parts.append(Numbers::formatFixed(d, 1));
    return parts.join(QStringLiteral(", "));
}

QString TDStrokeDashes::dashStringUnscaled() const
{
    // The stroke pane shows these to the user: in the user's number format,
    // up to two decimals and no trailing zeros.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const float divisor = widthDivisor(m_owner.m_strokeWidth);
    QStringList parts;
    for (float d : dashData()) {
        // Converting back divides the points by the width: at width 1, 2.5 gives "2.50", trimmed
        // to "2.5", and 3 gives "3.00", trimmed to "3".
        QString text = locale.toString(double(d) / divisor, 'f', 2);
        const QString point = locale.decimalPoint();
        // Zeros are trimmed only when there is a decimal point, so "20" stays "20".
        if (text.contains(point)) {
            while (text.endsWith(locale.zeroDigit()))
                text.chop(1);
            if (text.endsWith(point))
                text.chop(point.size());
        }
        parts.append(text);
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace scrivane
