/*
 * Carries out the typed reads declared with the reader. Each read takes a found value, either the
 * stored PropertyList in place or a value made from a typed colour or transformation, checks its
 * kind and range, and returns it or warns through skip() and answers nothing. The reader holds
 * either a pointer to an in-place archived dictionary or its own dictionary value, and find() and
 * findAll() choose the path by which one is set.
 */
#include "model/TDDictionaryReader.h"

#include "platform/ArchivedColor.h"
#include "platform/ArchivedPoint.h"
#include "platform/ArchivedTransform.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace scrivane {

TDDictionaryReader::TDDictionaryReader(const ArchivedDictionary &stored, const char *owner) : m_owner(owner)
{
    // Otherwise the whole dictionary is made into a value once here, and later finds search its
    // entries.
    if (stored.isInPlace())
        m_stored = &stored;
    else
        m_dictionary = stored.whole();
}

namespace {
// The value found, as a reader that wants anything but the colour or
// transformation it may hold sees it: a colour or transformation read
// typed is then made into the value that holds it (into `made`, left
// empty otherwise: nearly every value is read as stored, and an empty
// optional is let go without a call).
const PropertyList &asValue(ArchivedValue found, std::optional<PropertyList> &made)
{
    // A value stored in place is returned by reference without a copy; otherwise the made value
    // lives in the caller's `made`, and the reference stays valid only as long as that optional
    // does.
    if (const PropertyList *stored = found.stored())
        return *stored;
    return made.emplace(found.toValue());
}
} // namespace

ArchivedValue TDDictionaryReader::find(const QString &key) const
{
    if (m_stored)
        return m_stored->find(key);
    const PropertyList::Dictionary &entries = m_dictionary.toDictionary();
    const auto it = entries.find(key);
    // The pointer refers into m_dictionary's entries, so the found value is valid only while this
    // reader lives.
    return it == entries.end() ? ArchivedValue() : ArchivedValue(&it->second);
}

PropertyList TDDictionaryReader::value(const QString &key) const
{
    return find(key).toValue();
}

void TDDictionaryReader::findAll(std::span<const QLatin1StringView> keys,
                                 std::span<ArchivedValue> found) const
{
    if (m_stored) {
        m_stored->findAll(keys, found);
        return;
    }
    // The fallback searches one key at a time; when the spans differ in length only the shorter
    // count is set, and any later slots keep what they held.
    const size_t n = std::min(keys.size(), found.size());
    for (size_t k = 0; k < n; ++k)
        found[k] = find(QString(keys[k]));
}

void TDDictionaryReader::findAll(const ArchivedDictionary::Keys &keys, std::span<ArchivedValue> found) const
{
    if (m_stored)
        m_stored->findAll(keys, found);
    else
        findAll(keys.names(), found);
}

void TDDictionaryReader::skip(QAnyStringView key, const char *expected) const
{
    // For example, owner "Stroke", key "width" and expected "a finite number" log: Stroke: the
    // stored value of "width" is not a finite number; it was skipped.
    qWarning().noquote() << QStringLiteral("%1: the stored value of \"%2\" is not %3; it was skipped")
                                .arg(QLatin1String(m_owner), key.toString(), QLatin1String(expected));
}

std::optional<QString> TDDictionaryReader::readString(ArchivedValue found, QAnyStringView key) const
{
    std::optional<PropertyList> made;
    const PropertyList &value = asValue(found, made);
    if (!value.isString()) {
        skip(key, "a string");
        return std::nullopt;
    }
    return value.toString();
}

std::optional<float> TDDictionaryReader::readNumber(ArchivedValue found, QAnyStringView key) const
{
    std::optional<PropertyList> made;
    const PropertyList &value = asValue(found, made);
    const double real = value.toReal();
    // Values beyond the largest float, such as 1e39, would turn infinite when narrowed, so they
    // are skipped like infinities and NaN.
    if (!value.isNumber() || !std::isfinite(real) || std::abs(real) > std::numeric_limits<float>::max()) {
        skip(key, "a finite number");
        return std::nullopt;
    }
    return float(real);
}

std::optional<int> TDDictionaryReader::readInteger(ArchivedValue found, QAnyStringView key) const
{
    // A stored integer within range was answered inline (integer()).
    std::optional<PropertyList> made;
    const PropertyList &value = asValue(found, made);
    const double real = value.toReal();
    // The range is checked on the double: 3e9 or -3e9 is skipped rather than wrapped.
    if (!value.isNumber() || !std::isfinite(real) || real < std::numeric_limits<int>::min() ||
        real > std::numeric_limits<int>::max()) {
        skip(key, "an integer");
        return std::nullopt;
    }
    // Reals are truncated toward zero (2.9 gives 2, -2.9 gives -2); other number kinds go through
    // toInteger().
    return int(value.kind() == PropertyList::Kind::Real ? std::trunc(real) : double(value.toInteger()));
}

std::optional<bool> TDDictionaryReader::readBoolean(ArchivedValue found, QAnyStringView key) const
{
    std::optional<PropertyList> made;
    const PropertyList &value = asValue(found, made);
    // Any number, not only a stored boolean, reads as true or false through toBool(); strings are
    // skipped.
    if (!value.isNumber()) {
        skip(key, "a boolean");
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<Color> TDDictionaryReader::readColor(ArchivedValue found, QAnyStringView key) const
{
    if (const Color *typed = found.color())
        return *typed;
    std::optional<PropertyList> made;
    // ArchivedColor::fromValue decides what a colour value looks like; an empty answer is warned
    // about and passed on as absent.
    auto color = ArchivedColor::fromValue(asValue(found, made));
    if (!color)
        skip(key, "a colour");
    return color;
}

std::optional<AffineTransform> TDDictionaryReader::readTransform(ArchivedValue found,
                                                                 QAnyStringView key) const
{
    if (const AffineTransform *typed = found.transform())
        return *typed;
    std::optional<PropertyList> made;
    auto transform = ArchivedTransform::fromValue(asValue(found, made));
    if (!transform)
        skip(key, "a transformation");
    return transform;
}

std::optional<Point> TDDictionaryReader::readPoint(ArchivedValue found, QAnyStringView key) const
{
    std::optional<PropertyList> made;
    const PropertyList &value = asValue(found, made);
    std::optional<Point> point = ArchivedPoint::fromValue(value);
    // The text form is tried only when the value is a string that is not already a point object.
    if (!point && value.isString())
        point = Point::fromString(value.toString());
    // A point with a non-finite coordinate is dropped and warned about as if it were not a point
    // at all.
    if (point && (!std::isfinite(point->x) || !std::isfinite(point->y)))
        point.reset();
    if (!point)
        skip(key, "a point");
    return point;
}

PropertyList TDDictionaryReader::pointValue(Point point)
{
    // Writes the text form that readPoint() accepts back.
    return PropertyList(point.toString());
}

std::optional<PropertyList> TDDictionaryReader::array(const QString &key) const
{
    return array(find(key), key);
}

std::optional<PropertyList> TDDictionaryReader::readArray(ArchivedValue found, QAnyStringView key) const
{
    std::optional<PropertyList> made;
    const PropertyList &value = asValue(found, made);
    if (!value.isArray()) {
        skip(key, "an array");
        return std::nullopt;
    }
    return value;
}

std::optional<PropertyList> TDDictionaryReader::dictionary(const QString &key) const
{
    const ArchivedValue found = find(key);
    // An absent key answers nothing without a warning, like the inline reads in the header.
    if (!found)
        return std::nullopt;
    std::optional<PropertyList> made;
    const PropertyList &value = asValue(found, made);
    if (!value.isDictionary()) {
        skip(key, "a dictionary");
        return std::nullopt;
    }
    return value;
}

std::optional<PropertyList> TDDictionaryReader::readObjectOrDictionary(ArchivedValue found,
                                                                       QAnyStringView key) const
{
    std::optional<PropertyList> made;
    const PropertyList &value = asValue(found, made);
    // Arrays and scalars both fail this test and are warned about.
    if (!value.isObject() && !value.isDictionary()) {
        skip(key, "an object");
        return std::nullopt;
    }
    return value;
}

} // namespace scrivane
