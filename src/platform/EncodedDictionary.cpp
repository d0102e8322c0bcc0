/*
 * Builds placeholder objects for archived classes that cannot be constructed, keeping the class
 * name, hierarchy and raw entries so that encode writes them back entry by entry. decode raises a
 * process-wide atomic flag that loading code reads through filtersLost and resets through
 * setFiltersLost; decodeKept builds the same placeholder without touching it. object finds the
 * "$0" entry, and description turns it into text through describe, which recurses into arrays,
 * dictionaries and nested placeholders.
 */
#include "EncodedDictionary.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <atomic>

namespace scrivane {

namespace {

// Set by the decode function the archive reader calls for an unknown
// class, which has no way to reach whoever reads the archive; the reader
// clears it before and looks after.
std::atomic<bool> &lostFlag()
{
    // A function-local static is initialised on the first call, so its use does not depend on the
    // order in which files' statics are set up.
    static std::atomic<bool> lost{false};
    return lost;
}

// Strings come out quoted, booleans as YES or NO, data as hex in angle brackets, arrays in
// parentheses joined by ", ", and dictionaries as "key = value;" pairs in braces; an array of 1
// and "a" reads (1, "a").
QString describe(const PropertyList &value)
{
    switch (value.kind()) {
    case PropertyList::Kind::String:
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    case PropertyList::Kind::Integer:
        return QString::number(value.toInteger());
    case PropertyList::Kind::Real:
        // Seventeen significant digits are enough to give back the exact double when the text is
        // read again.
        return QString::number(value.toReal(), 'g', 17);
    case PropertyList::Kind::Boolean:
        return value.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
    case PropertyList::Kind::Data:
        return QStringLiteral("<%1>").arg(QString::fromLatin1(value.toData().toHex()));
    case PropertyList::Kind::Date:
        return value.toDate().toString(Qt::ISODateWithMs);
    case PropertyList::Kind::Array: {
        QStringList parts;
        for (const PropertyList &element : value.toArray())
            parts.append(describe(element));
        return QStringLiteral("(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    case PropertyList::Kind::Dictionary: {
        QStringList parts;
        for (const auto &[key, element] : value.toDictionary())
            parts.append(QStringLiteral("%1 = %2;").arg(key, describe(element)));
        return QStringLiteral("{") + parts.join(QLatin1Char(' ')) + QStringLiteral("}");
    }
    case PropertyList::Kind::Object: {
        const auto object = value.toObject();
        // A nested placeholder shows its own stored dictionary; any other object shows only its
        // class name.
        if (const auto placeholder = std::dynamic_pointer_cast<EncodedDictionary>(object))
            return placeholder->description();
        return QStringLiteral("<%1>").arg(object->archiveClassName());
    }
    // Null leaves the switch and falls through to "(null)".
    case PropertyList::Kind::Null:
        break;
    }
    return QStringLiteral("(null)");
}

} // namespace

std::shared_ptr<Archivable> EncodedDictionary::decode(KeyedUnarchiver &unarchiver)
{
    // Only set here, never cleared; clearing is left to setFiltersLost.
    lostFlag().store(true);
    return decodeValues(unarchiver);
}

std::shared_ptr<Archivable> EncodedDictionary::decodeKept(KeyedUnarchiver &unarchiver)
{
    return decodeValues(unarchiver);
}

std::shared_ptr<EncodedDictionary> EncodedDictionary::decodeValues(KeyedUnarchiver &unarchiver)
{
    auto placeholder = std::make_shared<EncodedDictionary>();
    placeholder->m_className = unarchiver.className();
    placeholder->m_hierarchy = unarchiver.classHierarchy();
    placeholder->m_entries = unarchiver.decodeEntries();
    return placeholder;
}

PropertyList EncodedDictionary::object() const
{
    for (const ArchivedEntry &entry : m_entries) {
        // A linear scan in which the first "$0" wins and any later duplicate is ignored.
        if (entry.key == QLatin1String("$0"))
            return entry.value;
    }
    return PropertyList();
}

PropertyList EncodedDictionary::objectForKey(const QString &key) const
{
    return object().value(key);
}

QString EncodedDictionary::description() const
{
    return describe(object());
}

void EncodedDictionary::encode(KeyedArchiver &archiver) const
{
    // Entries go back in their stored order; the class written comes from archiveClassName.
    for (const ArchivedEntry &entry : m_entries)
        archiver.encodeEntry(entry);
}

bool EncodedDictionary::filtersLost()
{
    return lostFlag().load();
}

void EncodedDictionary::setFiltersLost(bool lost)
{
    lostFlag().store(lost);
}

} // namespace scrivane
