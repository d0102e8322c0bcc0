#pragma once

#include "platform/AffineTransform.h"
#include "platform/Archivable.h"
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
class ArchivedTransform : public Archivable {
public:
    explicit ArchivedTransform(const AffineTransform &transform) : m_transform(transform) {}

    const AffineTransform &transform() const { return m_transform; }

    // What encode() writes, in its order: the coefficients that differ
    // from the identity's; answers how many.
    static size_t archivedNumbers(const AffineTransform &transform, std::array<ArchivedNumber, 6> &numbers);

    static PropertyList value(const AffineTransform &transform);
    static std::optional<AffineTransform> fromValue(const PropertyList &value);

    static QString className() { return QStringLiteral("TDAffineTransform"); }
    static std::shared_ptr<Archivable> decode(KeyedUnarchiver &unarchiver);
    // What decode() reads, as a transformation; nothing when the reading
    // failed.
    static std::optional<AffineTransform> read(KeyedUnarchiver &unarchiver);
    // The keys of the coefficients, in the order above.
    static const BinaryPlistReader::ShortKeys &storedKeys();

    QString archiveClassName() const override { return className(); }
    void encode(KeyedArchiver &archiver) const override;
    bool isEqualTo(const Archivable &other) const override;
    // A value that never changes: equal ones are one archived object.
    bool archivedOncePerValue() const override { return true; }

private:
    AffineTransform m_transform;
};

} // namespace scrivane
