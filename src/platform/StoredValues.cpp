/*
 * Builds a dictionary from the values an object hands over: plain values go in as given, colours
 * and transformations as the objects ArchivedColor and ArchivedTransform make of them.
 */
#include "StoredValues.h"

#include "platform/ArchivedColor.h"
#include "platform/ArchivedTransform.h"

namespace scrivane {

void StoredDictionary::put(const QString &key, const PropertyList &value)
{
    m_dictionary.insert(key, value);
}

void StoredDictionary::putColor(const QString &key, const Color &color)
{
    m_dictionary.insert(key, ArchivedColor::value(color));
}

void StoredDictionary::putTransform(const QString &key, const AffineTransform &transform)
{
    m_dictionary.insert(key, ArchivedTransform::value(transform));
}

} // namespace scrivane
