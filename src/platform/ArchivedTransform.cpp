/*
 * Converts an affine transformation to and from its six keyed coefficients. archivedNumbers()
 * lists, as floats, only the coefficients that differ from the identity's. read() looks all six
 * keys up through KeyedUnarchiver::KeyedValues and fails the unarchiver at a coefficient that is
 * not finite. storedKeys() gives typed readers the same key list, in the same order.
 */
#include "ArchivedTransform.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <bit>
#include <cmath>

namespace scrivane {

size_t ArchivedTransform::archivedNumbers(const AffineTransform &transform,
                                          std::array<ArchivedNumber, 6> &numbers)
{
    static const QString keys[] = {QStringLiteral("m11"), QStringLiteral("m12"), QStringLiteral("m21"),
                                   QStringLiteral("m22"), QStringLiteral("tX"),  QStringLiteral("tY")};
    const float values[] = {transform.m11, transform.m12, transform.m21,
                            transform.m22, transform.tX,  transform.tY};
    const float identity[] = {1, 0, 0, 1, 0, 0};
    // A coefficient that has the identity's value is left out (a reader
    // takes that value for it): the placing of a shape rarely rotates it.
    size_t count = 0;
    // The coefficients are compared as bit patterns, not as floats: -0.0 equals 0 as a float but
    // is still written, so it reads back with its sign.
    for (size_t i = 0; i < std::size(keys); ++i)
        if (std::bit_cast<quint32>(values[i]) != std::bit_cast<quint32>(identity[i]))
            numbers[count++] = ArchivedNumber{&keys[i], false, 0, values[i]};
    return count;
}

namespace {
constexpr BinaryPlistReader::ShortKeys coefficientKeys = {QLatin1StringView("m11"), QLatin1StringView("m12"),
                                                          QLatin1StringView("m21"), QLatin1StringView("m22"),
                                                          QLatin1StringView("tX"),  QLatin1StringView("tY")};
} // namespace

const BinaryPlistReader::ShortKeys &ArchivedTransform::storedKeys()
{
    return coefficientKeys;
}

std::optional<AffineTransform> ArchivedTransform::read(KeyedUnarchiver &unarchiver)
{
    const BinaryPlistReader::ShortKeys &keys = coefficientKeys;
    AffineTransform t;
    // These are in the order of keys, so values[k] receives the coefficient stored under keys[k].
    float *const values[] = {&t.m11, &t.m12, &t.m21, &t.m22, &t.tX, &t.tY};
    KeyedUnarchiver::KeyedValues stored(unarchiver, keys);
    // The reading ends at the first coefficient that is not a finite number.
    for (size_t k = 0; k < keys.size(); ++k) {
        // Only a coefficient that is stored is checked; an absent one keeps the value `t` was
        // constructed with.
        if (stored.floatIfPresent(k, *values[k]) && !std::isfinite(*values[k])) {
            unarchiver.failWithError(
                QStringLiteral(
                    "an archived transformation holds a coefficient (%1) that is not a finite number")
                    .arg(keys[k]));
            return std::nullopt;
        }
    }
    return t;
}

} // namespace scrivane
