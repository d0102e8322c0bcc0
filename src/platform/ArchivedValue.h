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
    ArchivedValue(const PropertyList *value) : m_value(value) {}
    ArchivedValue(const Color *color) : m_color(color) {}
    ArchivedValue(const AffineTransform *transform) : m_transform(transform) {}

    explicit operator bool() const { return m_value || m_color || m_transform; }
    // The value as stored; null for a colour or transformation read typed.
    const PropertyList *stored() const { return m_value; }
    // The colour or transformation read typed, else null.
    const Color *color() const { return m_color; }
    const AffineTransform *transform() const { return m_transform; }

    // The value as a property list (null when empty): the stored one, or
    // a new value holding the colour or transformation.
    PropertyList toValue() const;

private:
    const PropertyList *m_value = nullptr;
    const Color *m_color = nullptr;
    const AffineTransform *m_transform = nullptr;
};

} // namespace scrivane
