/*
 * Reads a package's document dictionary. It picks "data.yaml" when that is listed, else "data",
 * and reads that entry within the limits. It then parses the bytes as YAML or decodes them as a
 * keyed archive, and accepts the result only when it is a dictionary holding a "Layers" array.
 * Each failure becomes an Outcome whose sentence names the entry; only the archive branch reports
 * Refused, when the budget ran out.
 */
#include "PackageDictionary.h"

#include "platform/KeyedUnarchiver.h"
#include "platform/PackageFolder.h"
#include "platform/WorkBudget.h"

namespace scrivane {

namespace {
const QString DataEntry = QStringLiteral("data");
const QString YamlEntry = QStringLiteral("data.yaml");

Failure unreadable(const QString &message)
{
    return Failure{FailureCode::Unreadable, message};
}
} // namespace

Outcome<PropertyList> PackageDictionary::fromYamlText(const QByteArray &text,
                                                      const PropertyListLimits &limits)
{
    QString why;
    auto parsed = PropertyList::fromYaml(text, limits, &why);
    if (!parsed)
        return unreadable(why);
    // A YAML list or scalar parses without error but is refused here, so callers of fromYamlText
    // always get a dictionary.
    if (!parsed->isDictionary())
        return unreadable(QStringLiteral("the text holds no dictionary"));
    return std::move(*parsed);
}

Outcome<PackageDictionary::Contents> PackageDictionary::read(const PackageFolder &package, WorkBudget *budget)
{
    // Without a budget the readers' default limits apply.
    const PropertyListLimits limits = budget ? budget->propertyListLimits() : PropertyListLimits();
    Contents contents;
    contents.fromYaml = package.contains(YamlEntry);
    const QString &entry = contents.fromYaml ? YamlEntry : DataEntry;
    // YAML is chosen only when it is listed, so this fails only for a package with neither entry,
    // which is why the message names "data".
    if (!package.contains(entry))
        return unreadable(
            QStringLiteral("The document package has no “data” file: it is damaged or not a drawing."));
    const auto data = package.read(entry, limits.maxInputSize, budget);
    // A failed read leaves the dictionary empty, and its message becomes the tail of the
    // Unreadable sentence below.
    QString why = data.message();
    std::optional<PropertyList> dictionary;
    if (data && contents.fromYaml) {
        auto parsed = fromYamlText(*data, limits);
        if (parsed)
            dictionary = std::move(*parsed);
        else
            why = parsed.message();
    } else if (data) {
        KeyedUnarchiver unarchiver(*data, limits);
        unarchiver.setBudget(budget);
        Outcome<PropertyList> root = unarchiver.decodeRoot();
        if (root)
            dictionary = std::move(*root);
        else
            why = root.message();
        // Checked before the dictionary test, so a decode cut off by the budget is reported as
        // Refused with the budget's reason rather than as a damaged file.
        if (budget && budget->exhausted())
            return Failure{FailureCode::Refused,
                           QStringLiteral("The document cannot be read: %1.").arg(budget->failure())};
        if (dictionary && !dictionary->isDictionary())
            return unreadable(QStringLiteral("The document's “data” file holds no drawing."));
    }
    if (!dictionary)
        return unreadable(contents.fromYaml
                              ? QStringLiteral("The document's “data.yaml” cannot be read: %1").arg(why)
                              : QStringLiteral("The document's “data” file cannot be read: %1").arg(why));
    if (!dictionary->value(QStringLiteral("Layers")).isArray())
        return unreadable(QStringLiteral("The document's “%1” holds no list of layers.").arg(entry));
    contents.dictionary = std::move(*dictionary);
    return contents;
}

} // namespace scrivane
