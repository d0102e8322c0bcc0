/*
 * Holds a document's print settings and converts them to and from a property-list dictionary.
 * Every setter checks its input, so values read by fromDictionary meet the same paper, margin,
 * orientation and pagination rules as values set in code. clampMargins reruns whenever the paper
 * or the margins change. Unknown keys are kept in m_other, and the known keys are written over
 * them on output; operator== compares that output.
 */
#include "document/TDPrintInfo.h"

#include <QDebug>

#include <cmath>
#include <optional>

namespace scrivane {

namespace {
const QString PaperSizeKey = QStringLiteral("NSPaperSize");
const QString LeftKey = QStringLiteral("NSLeftMargin");
const QString RightKey = QStringLiteral("NSRightMargin");
const QString TopKey = QStringLiteral("NSTopMargin");
const QString BottomKey = QStringLiteral("NSBottomMargin");
const QString OrientationKey = QStringLiteral("NSOrientation");
const QString HorizontalKey = QStringLiteral("NSHorizontalPagination");
const QString VerticalKey = QStringLiteral("NSVerticalPagination");

// Upper bound in points for paper sides and for any number read from a dictionary, which keeps the
// later float and int conversions in range.
constexpr float LargestPaper = 100000;

// One shared instance, made on first use; defaultPrintInfo hands out copies of it.
TDPrintInfo &defaultInfo()
{
    static TDPrintInfo info;
    return info;
}

// Empty for non-numbers, NaN, infinities and magnitudes over LargestPaper, so a stored 1e300
// counts as absent instead of overflowing a float.
std::optional<float> number(const PropertyList &value)
{
    if (!value.isNumber())
        return std::nullopt;
    const double real = value.toReal();
    if (!std::isfinite(real) || std::fabs(real) > LargestPaper)
        return std::nullopt;
    return float(real);
}
} // namespace

TDPrintInfo::TDPrintInfo() = default;

TDPrintInfo TDPrintInfo::defaultPrintInfo()
{
    return defaultInfo();
}

bool TDPrintInfo::setPaperSize(Size size)
{
    if (!(std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0 &&
          size.width <= LargestPaper && size.height <= LargestPaper))
        return false;
    m_paperSize = size;
    clampMargins();
    return true;
}

void TDPrintInfo::setMargins(float left, float right, float top, float bottom)
{
    m_left = left;
    m_right = right;
    m_top = top;
    m_bottom = bottom;
    clampMargins();
}

void TDPrintInfo::setHorizontalPagination(int pagination)
{
    // Values outside 0 to 2 fall back to AutoPagination.
    m_horizontalPagination = pagination >= 0 && pagination <= 2 ? pagination : AutoPagination;
}

void TDPrintInfo::setVerticalPagination(int pagination)
{
    m_verticalPagination = pagination >= 0 && pagination <= 2 ? pagination : AutoPagination;
}

void TDPrintInfo::clampMargins()
{
    auto clean = [](float &margin) {
        // Each margin is cleaned on its own before the sums below are checked.
        if (!std::isfinite(margin) || margin < 0)
            margin = 0;
    };
    clean(m_left);
    clean(m_right);
    clean(m_top);
    clean(m_bottom);
    // Margins that leave no paper would make an empty page.
    if (m_left + m_right > m_paperSize.width - 1)
        m_left = m_right = 0;
    // The pair is reset as a whole: on 842-point-high paper, top 500 and bottom 400 sum to 900,
    // which is past 841, so both become 0 while left and right keep what the check above left
    // them.
    if (m_top + m_bottom > m_paperSize.height - 1)
        m_top = m_bottom = 0;
}

PropertyList TDPrintInfo::dictionary() const
{
    // Starts from the kept keys, so known keys copied into m_other are overwritten with current
    // values.
    PropertyList d = m_other.isDictionary() ? m_other : PropertyList(PropertyList::Dictionary());
    d.insert(PaperSizeKey, m_paperSize.toString());
    d.insert(LeftKey, double(m_left));
    d.insert(RightKey, double(m_right));
    d.insert(TopKey, double(m_top));
    d.insert(BottomKey, double(m_bottom));
    d.insert(OrientationKey, m_orientation);
    d.insert(HorizontalKey, m_horizontalPagination);
    d.insert(VerticalKey, m_verticalPagination);
    return d;
}

TDPrintInfo TDPrintInfo::fromDictionary(const PropertyList &dictionary)
{
    // Starts from the shared default, so anything missing or invalid keeps its default value.
    TDPrintInfo info = defaultPrintInfo();
    if (!dictionary.isDictionary()) {
        qWarning("The stored print settings are not a dictionary; the default ones are used");
        return info;
    }
    // Values of other kinds (objects, data) would not be written back as a
    // plain dictionary the same way; keep only plain values.
    PropertyList other{PropertyList::Dictionary()};
    for (const auto &[key, value] : dictionary.toDictionary()) {
        if (value.kind() != PropertyList::Kind::Object)
            other.insert(key, value);
    }
    info.m_other = other;

    const PropertyList paper = dictionary.value(PaperSizeKey);
    std::optional<Size> size;
    if (paper.isString())
        size = Size::fromString(paper.toString());
    else if (paper.isArray() && paper.size() == 2 && number(paper.at(0)) && number(paper.at(1)))
        size = Size(*number(paper.at(0)), *number(paper.at(1)));
    // A size that parses but that setPaperSize refuses counts as unusable and triggers the
    // warning; a missing key warns nothing.
    if (size && !info.setPaperSize(*size))
        size.reset();
    if (!size && !paper.isNull())
        qWarning("The stored paper size is not a usable size; the default one is used");

    const std::optional<float> left = number(dictionary.value(LeftKey));
    const std::optional<float> right = number(dictionary.value(RightKey));
    const std::optional<float> top = number(dictionary.value(TopKey));
    const std::optional<float> bottom = number(dictionary.value(BottomKey));
    // Margins are set after the paper, so clampMargins judges them against the stored paper and
    // not the default one; a missing or invalid margin keeps its current value.
    info.setMargins(left.value_or(info.m_left), right.value_or(info.m_right), top.value_or(info.m_top),
                    bottom.value_or(info.m_bottom));
    // The float is truncated to int; setOrientation then maps anything but 1 to 0.
    if (const auto orientation = number(dictionary.value(OrientationKey)))
        info.setOrientation(int(*orientation));
    if (const auto pagination = number(dictionary.value(HorizontalKey)))
        info.setHorizontalPagination(int(*pagination));
    if (const auto pagination = number(dictionary.value(VerticalKey)))
        info.setVerticalPagination(int(*pagination));
    return info;
}

} // namespace scrivane
