#include "ArchivedTransform.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <bit>
#include <cmath>

namespace scrivane {

PropertyList ArchivedTransform::value(const AffineTransform &transform)
{
    return PropertyList(std::make_shared<ArchivedTransform>(transform));
}

std::optional<AffineTransform> ArchivedTransform::fromValue(const PropertyList &value)
{
    if (const auto transform = value.objectAs<ArchivedTransform>())
        return transform->transform();
    return std::nullopt;
}

void ArchivedTransform::encode(KeyedArchiver &archiver) const
{
    // A coefficient that has the identity's value is left out (a reader
    // takes that value for it): the placing of a shape rarely rotates it.
    const auto put = [&archiver](float value, float identity, const QString &key) {
        if (std::bit_cast<quint32>(value) != std::bit_cast<quint32>(identity))
            archiver.encodeFloat(value, key);
    };
    put(m_transform.m11, 1, QStringLiteral("m11"));
    put(m_transform.m12, 0, QStringLiteral("m12"));
    put(m_transform.m21, 0, QStringLiteral("m21"));
    put(m_transform.m22, 1, QStringLiteral("m22"));
    put(m_transform.tX, 0, QStringLiteral("tX"));
    put(m_transform.tY, 0, QStringLiteral("tY"));
}

std::shared_ptr<Archivable> ArchivedTransform::decode(KeyedUnarchiver &unarchiver)
{
    const std::optional<AffineTransform> transform = read(unarchiver);
    return transform ? std::make_shared<ArchivedTransform>(*transform) : nullptr;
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
    float *const values[] = {&t.m11, &t.m12, &t.m21, &t.m22, &t.tX, &t.tY};
    KeyedUnarchiver::KeyedValues stored(unarchiver, keys);
    // The reading ends at the first coefficient that is not a finite number.
    for (size_t k = 0; k < keys.size(); ++k) {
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

bool ArchivedTransform::isEqualTo(const Archivable &other) const
{
    const auto *transform = dynamic_cast<const ArchivedTransform *>(&other);
    return transform && transform->m_transform == m_transform;
}

} // namespace scrivane
