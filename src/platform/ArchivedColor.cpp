#include "ArchivedColor.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <array>
#include <bit>
#include <span>

namespace scrivane {

namespace {

using Space = Color::Space;

std::span<const QLatin1StringView> componentKeysAndAlpha(Space space)
{
    static constexpr QLatin1StringView white[] = {QLatin1StringView("white"), QLatin1StringView("alpha")};
    static constexpr QLatin1StringView rgb[] = {QLatin1StringView("red"), QLatin1StringView("green"),
                                                QLatin1StringView("blue"), QLatin1StringView("alpha")};
    static constexpr QLatin1StringView cmyk[] = {QLatin1StringView("cyan"), QLatin1StringView("magenta"),
                                                 QLatin1StringView("yellow"), QLatin1StringView("black"),
                                                 QLatin1StringView("alpha")};
    static constexpr QLatin1StringView none[] = {QLatin1StringView("alpha")};
    switch (space) {
    case Space::CalibratedWhite:
    case Space::DeviceWhite:
        return white;
    case Space::CalibratedRGB:
    case Space::DeviceRGB:
        return rgb;
    case Space::DeviceCMYK:
        return cmyk;
    }
    return none;
}

// The component keys as the archiver takes them, made once from the names
// above (colours are written by the thousand), by number of components.
const QStringList &componentKeys(Space space)
{
    const auto keysOf = [](Space of) {
        const std::span<const QLatin1StringView> names = componentKeysAndAlpha(of);
        QStringList keys;
        for (const QLatin1StringView name : names.first(names.size() - 1))
            keys.append(QString(name));
        return keys;
    };
    static const std::array<QStringList, 5> byCount = {QStringList(), keysOf(Space::DeviceWhite), QStringList(),
                                                       keysOf(Space::DeviceRGB), keysOf(Space::DeviceCMYK)};
    return byCount[componentKeysAndAlpha(space).size() - 1];
}

} // namespace

PropertyList ArchivedColor::value(const Color &color)
{
    return PropertyList(std::make_shared<ArchivedColor>(color));
}

std::optional<Color> ArchivedColor::fromValue(const PropertyList &value)
{
    if (const auto color = value.objectAs<ArchivedColor>())
        return color->color();
    return std::nullopt;
}

void ArchivedColor::encode(KeyedArchiver &archiver) const
{
    archiver.encodeInteger(static_cast<int>(m_color.space()), QStringLiteral("space"));
    const QStringList &keys = componentKeys(m_color.space());
    for (int i = 0; i < keys.size(); ++i)
        archiver.encodeFloat(m_color.components()[size_t(i)], keys[i]);
    // Opaque is what a reader takes when no alpha is stored.
    if (std::bit_cast<quint32>(m_color.alpha()) != std::bit_cast<quint32>(1.0f))
        archiver.encodeFloat(m_color.alpha(), QStringLiteral("alpha"));
}

std::shared_ptr<Archivable> ArchivedColor::decode(KeyedUnarchiver &unarchiver)
{
    const qint64 number = unarchiver.decodeInteger(QStringLiteral("space"));
    if (number < 0 || number > static_cast<int>(Space::DeviceCMYK)) {
        unarchiver.failWithError(
            QStringLiteral("an archived colour names the unknown colour space %1").arg(number));
        return nullptr;
    }
    const Space space = static_cast<Space>(number);
    // The components, then the alpha, in one pass over the stored values:
    // a missing component reads as 0, a missing alpha as opaque.
    const std::span<const QLatin1StringView> keys = componentKeysAndAlpha(space);
    float c[5] = {0, 0, 0, 0, 0};
    bool present[5] = {};
    const size_t components = keys.size() - 1;
    c[components] = 1.0f;
    unarchiver.decodeFloatsIfPresent(keys, std::span(c).first(keys.size()),
                                     std::span(present).first(keys.size()));
    const float alpha = c[components];
    c[components] = 0;
    Color color;
    switch (space) {
    case Space::CalibratedWhite:
        color = Color::calibratedWhite(c[0], alpha);
        break;
    case Space::DeviceWhite:
        color = Color::deviceWhite(c[0], alpha);
        break;
    case Space::CalibratedRGB:
        color = Color::calibratedRGB(c[0], c[1], c[2], alpha);
        break;
    case Space::DeviceRGB:
        color = Color::deviceRGB(c[0], c[1], c[2], alpha);
        break;
    case Space::DeviceCMYK:
        color = Color::deviceCMYK(c[0], c[1], c[2], c[3], alpha);
        break;
    }
    return std::make_shared<ArchivedColor>(color);
}

bool ArchivedColor::isEqualTo(const Archivable &other) const
{
    const auto *color = dynamic_cast<const ArchivedColor *>(&other);
    return color && color->m_color == m_color;
}

} // namespace scrivane
