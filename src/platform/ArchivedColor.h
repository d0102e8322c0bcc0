#pragma once

#include "platform/ArchivedNumberValue.h"
#include "platform/BinaryPlistReader.h"
#include "platform/Color.h"

#include <array>
#include <optional>

namespace scrivane {

class KeyedUnarchiver;

// A colour as an archivable value ("TDColor"): its space by number
// ("space": 0 calibrated white, 1 calibrated RGB, 2 device white, 3 device
// RGB, 4 device CMYK), the space's components by name ("white"; "red",
// "green", "blue"; "cyan", "magenta", "yellow", "black") and "alpha", all
// keyed reals.
class ArchivedColor : public ArchivedNumberValue<ArchivedColor, Color> {
public:
    using ArchivedNumberValue::ArchivedNumberValue;

    const Color &color() const { return held(); }

    // What encode() writes, in its order: the space, then the components
    // and the alpha (left out when opaque); answers how many.
    static size_t archivedNumbers(const Color &color, std::array<ArchivedNumber, 6> &numbers);

    static QString className() { return QStringLiteral("TDColor"); }
    // What decode() reads, as a colour; nothing when the reading failed.
    static std::optional<Color> read(KeyedUnarchiver &unarchiver);
    // The keys a colour may hold.
    static const BinaryPlistReader::ShortKeys &storedKeys();
};

} // namespace scrivane
