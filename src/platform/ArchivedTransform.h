#pragma once

#include "platform/AffineTransform.h"
#include "platform/ArchivedNumberValue.h"
#include "platform/BinaryPlistReader.h"

#include <array>
#include <optional>

namespace scrivane {

class KeyedUnarchiver;

// An affine transformation as an archivable value ("TDAffineTransform"):
// the six coefficients as keyed reals "m11", "m12", "m21", "m22", "tX",
// "tY" (a missing one takes the identity's value).  Coefficients that are
// not finite numbers are refused when read: drawing with such a matrix
// would blank everything drawn after it.
class ArchivedTransform : public ArchivedNumberValue<ArchivedTransform, AffineTransform> {
public:
    using ArchivedNumberValue::ArchivedNumberValue;

    const AffineTransform &transform() const { return held(); }

    // What encode() writes, in its order: the coefficients that differ
    // from the identity's; answers how many.
    static size_t archivedNumbers(const AffineTransform &transform, std::array<ArchivedNumber, 6> &numbers);

    static QString className() { return QStringLiteral("TDAffineTransform"); }
    // What decode() reads, as a transformation; nothing when the reading
    // failed.
    static std::optional<AffineTransform> read(KeyedUnarchiver &unarchiver);
    // The keys of the coefficients, in the order above.
    static const BinaryPlistReader::ShortKeys &storedKeys();
};

} // namespace scrivane
