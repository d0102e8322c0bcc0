#include "platform/ArchivedValue.h"

#include "platform/ArchivedColor.h"
#include "platform/ArchivedTransform.h"

namespace scrivane {

PropertyList ArchivedValue::toValue() const
{
    if (m_value)
        return *m_value;
    if (m_color)
        return ArchivedColor::value(*m_color);
    if (m_transform)
        return ArchivedTransform::value(*m_transform);
    return PropertyList();
}

} // namespace scrivane
