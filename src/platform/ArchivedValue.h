#pragma once

#include "platform/AffineTransform.h"
#include "platform/Color.h"
#include "platform/PropertyList.h"

namespace scrivane {

// A value of a stored dictionary as its reader finds it: the value as
// stored, or a colour or transformation that the unarchiver read straight
// from the archive (typed reading, see ArchivedDictionary), which stands for
// a value holding that colour or transformation and reads as one.  Empty
// when nothing is stored.  A view: valid as long as what it was found in.
class ArchivedValue {
public:
    ArchivedValue() = default;
    ArchivedValue(const PropertyList *value) : m_found(value), m_kind(value ? Kind::Stored : Kind::None) {}
    ArchivedValue(const Color *color) : m_found(color), m_kind(color ? Kind::Color : Kind::None) {}
    ArchivedValue(const AffineTransform *transform)
        : m_found(transform), m_kind(transform ? Kind::Transform : Kind::None)
    {
    }

    explicit operator bool() const { return m_found; }
    // The value as stored; null for a colour or transformation read typed.
    const PropertyList *stored() const
    {
        return m_kind == Kind::Stored ? static_cast<const PropertyList *>(m_found) : nullptr;
    }
    // The colour or transformation read typed, else null.
    const Color *color() const
    {
        return m_kind == Kind::Color ? static_cast<const Color *>(m_found) : nullptr;
    }
    const AffineTransform *transform() const
    {
        return m_kind == Kind::Transform ? static_cast<const AffineTransform *>(m_found) : nullptr;
    }

    // The value as a property list (null when empty): the stored one, or
    // a new value holding the colour or transformation.
    PropertyList toValue() const;

private:
    // One address and what it is the address of: readers find values by
    // the dozen for every graphic, and a value of two words is filled in
    // and handed over in registers.
    enum class Kind : quint8 { None, Stored, Color, Transform };
    const void *m_found = nullptr;
    Kind m_kind = Kind::None;
};

} // namespace scrivane
