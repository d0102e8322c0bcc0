/*
 * Turns a found value into a property list: the stored one copied, a typed colour or
 * transformation wrapped in a new archivable value, else null.
 */
#include "platform/ArchivedValue.h"

#include "platform/ArchivedColor.h"
#include "platform/ArchivedTransform.h"

namespace scrivane {

PropertyList ArchivedValue::toValue() const
{
    if (const PropertyList *value = stored())
        return *value;
    if (const Color *typed = color())
        return ArchivedColor::value(*typed);
    if (const AffineTransform *typed = transform())
        return ArchivedTransform::value(*typed);
    return PropertyList();
}

} // namespace scrivane
