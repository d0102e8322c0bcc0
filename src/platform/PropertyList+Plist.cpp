/*
 * Reads and writes plain property lists: reading parses bytes through PlistBridge under the given
 * limits, then converts the node into a PropertyList; writing uses BinaryPlistWriter for the
 * binary format and otherwise serialises a PlistBridge node as XML. Each failure yields nullopt
 * and, when error is set, a message.
 */
#include "PropertyList.h"

#include "platform/BinaryPlistWriter.h"
#include "platform/PlistBridge.h"

namespace scrivane {

std::optional<PropertyList> PropertyList::fromData(const QByteArray &data, QString *error)
{
    return fromData(data, PropertyListLimits(), error);
}

std::optional<PropertyList> PropertyList::fromData(const QByteArray &data, const PropertyListLimits &limits,
                                                   QString *error)
{
    // The lambda folds parse and conversion failures into one Outcome, so both reach the caller
    // the same way.
    Outcome<PropertyList> value = [&]() -> Outcome<PropertyList> {
        const Outcome<PlistBridge::Node> root = PlistBridge::parse(data, limits);
        if (!root)
            return root.failure();
        return PlistBridge::toPropertyList(root->get());
    }();
    if (!value) {
        if (error)
            *error = value.message();
        return std::nullopt;
    }
    return std::move(*value);
}

std::optional<QByteArray> PropertyList::toData(Format format, QString *error) const
{
    if (format == Format::Binary) {
        BinaryPlistWriter writer;
        BinaryPlistWriter::Ref top = 0;
        if (!writer.value(*this, top, error))
            return std::nullopt;
        return writer.finish(top);
    }
    const Outcome<PlistBridge::Node> root = PlistBridge::fromPropertyList(*this);
    if (!root) {
        if (error)
            *error = root.message();
        return std::nullopt;
    }
    QByteArray bytes = PlistBridge::toXml(root->get());
    // An empty result is taken as a failed XML write.
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("the property list could not be written");
        return std::nullopt;
    }
    return bytes;
}

} // namespace scrivane
