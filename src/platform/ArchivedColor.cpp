#include "ArchivedColor.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <array>
#include <bit>
#include <span>

namespace scrivane {

namespace {

using Space = Color::Space;

// Every key a colour may hold, for the reader to find in one pass: the
// space, the components of each space, then the alpha.
constexpr BinaryPlistReader::ShortKeys colourKeys = {
    QLatin1StringView("space"),   QLatin1StringView("white"),  QLatin1StringView("red"),
    QLatin1StringView("green"),   QLatin1StringView("blue"),   QLatin1StringView("cyan"),
    QLatin1StringView("magenta"), QLatin1StringView("yellow"), QLatin1StringView("black"),
    QLatin1StringView("alpha")};
constexpr size_t spaceKey = 0;
constexpr size_t alphaKey = 9;

// Where the component keys of a space lie among the colour's keys.
struct Components {
    size_t first = 0;
    size_t count = 0;
};
Components componentsOf(Space space)
{
    switch (space) {
    case Space::CalibratedWhite:
    case Space::DeviceWhite:
        return {1, 1};
    case Space::CalibratedRGB:
    case Space::DeviceRGB:
        return {2, 3};
    case Space::DeviceCMYK:
        return {5, 4};
    }
    return {};
}

// The component keys as the archiver takes them, made once from the names
// above (colours are written by the thousand), by number of components.
const QStringList &componentKeys(Space space)
{
    const auto keysOf = [](Space of) {
        const Components components = componentsOf(of);
        QStringList keys;
        for (const QLatin1StringView name : colourKeys.names().subspan(components.first, components.count))
            keys.append(QString(name));
        return keys;
    };
    static const std::array<QStringList, 5> byCount = {QStringList(), keysOf(Space::DeviceWhite),
                                                       QStringList(), keysOf(Space::DeviceRGB),
                                                       keysOf(Space::DeviceCMYK)};
    return byCount[componentsOf(space).count];
}

} // namespace

size_t ArchivedColor::archivedNumbers(const Color &color, std::array<ArchivedNumber, 6> &numbers)
{
    static const QString spaceName(colourKeys[spaceKey]);
    static const QString alphaName(colourKeys[alphaKey]);
    size_t count = 0;
    numbers[count++] = ArchivedNumber{&spaceName, true, static_cast<int>(color.space()), 0};
    const QStringList &keys = componentKeys(color.space());
    for (int i = 0; i < keys.size(); ++i)
        numbers[count++] = ArchivedNumber{&keys[i], false, 0, color.components()[size_t(i)]};
    // Opaque is what a reader takes when no alpha is stored.
    if (std::bit_cast<quint32>(color.alpha()) != std::bit_cast<quint32>(1.0f))
        numbers[count++] = ArchivedNumber{&alphaName, false, 0, color.alpha()};
    return count;
}

const BinaryPlistReader::ShortKeys &ArchivedColor::storedKeys()
{
    return colourKeys;
}

std::optional<Color> ArchivedColor::read(KeyedUnarchiver &unarchiver)
{
    KeyedUnarchiver::KeyedValues stored(unarchiver, colourKeys);
    const qint64 number = stored.integer(spaceKey);
    if (number < 0 || number > static_cast<int>(Space::DeviceCMYK)) {
        unarchiver.failWithError(
            QStringLiteral("an archived colour names the unknown colour space %1").arg(number));
        return std::nullopt;
    }
    const Space space = static_cast<Space>(number);
    // The components, then the alpha: a missing component reads as 0, a
    // missing alpha as opaque.
    const Components components = componentsOf(space);
    float c[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < components.count; ++i)
        stored.floatIfPresent(components.first + i, c[i]);
    float alpha = 1.0f;
    stored.floatIfPresent(alphaKey, alpha);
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
    return color;
}

} // namespace scrivane
