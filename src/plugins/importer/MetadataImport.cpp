/*
 * Turns a drawing package into searchable text. The model's class names are first mapped so that
 * the unarchiver decodes their objects as EncodedDictionary placeholders. The package is then read
 * within a WorkBudget, and a Gatherer walks the resulting tree. For each object it takes the fill
 * and stroke texts, then recurses into "Graphics" or "Layers". Archived texts are decoded with
 * plainTextOfArchivedText and cached by their bytes. A running length and a full flag, shared
 * across the whole recursion, cap the joined text.
 */
#include "MetadataImport.h"

#include "platform/EncodedDictionary.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/PackageDictionary.h"
#include "platform/PackageFolder.h"
#include "platform/WorkBudget.h"

#include <QHash>

namespace scrivane {

namespace {

// A value of a model object: from its dictionary, or from the dictionary
// its placeholder keeps.  Null for anything else.
PropertyList valueOf(const PropertyList &object, const QString &key)
{
    // Anything other than a dictionary or a placeholder, such as an array or a string, yields
    // null, so lookups on stray values simply find nothing.
    if (object.isDictionary())
        return object.value(key);
    if (const auto placeholder = object.objectAs<EncodedDictionary>())
        return placeholder->objectForKey(key);
    return PropertyList();
}

// One Gatherer serves one walk: its cache, its length and its full flag are shared by every level
// of the recursion.
class Gatherer {
public:
    // The object's own texts are taken even at the depth limit; only its children are skipped, so
    // objects at depth MaxNesting contribute text but nothing below them does.
    std::optional<QString> contents(const PropertyList &d, int depth)
    {
        std::optional<QString> r;
        addPiece(r, textUnder(valueOf(d, QStringLiteral("Fill")), QStringLiteral("FillTextKey")));
        addPiece(r, textUnder(valueOf(d, QStringLiteral("Stroke")), QStringLiteral("text")));
        PropertyList children = valueOf(d, QStringLiteral("Graphics"));
        // "Layers" is tried only when "Graphics" is absent; a "Graphics" value that is not an
        // array ends the walk here.
        if (children.isNull())
            children = valueOf(d, QStringLiteral("Layers"));
        if (!children.isArray() || depth >= MetadataImport::MaxNesting)
            return r;
        for (const PropertyList &child : children.toArray()) {
            // Once the cap is hit, no further siblings are visited.
            if (m_full)
                break;
            addPiece(r, contents(child, depth + 1));
        }
        return r;
    }

private:
    // Only Data values are decoded. A failed decode is cached as nullopt too, so repeated bad data
    // is not unarchived again.
    std::optional<QString> textUnder(const PropertyList &style, const QString &key)
    {
        const PropertyList data = valueOf(style, key);
        if (data.kind() != PropertyList::Kind::Data)
            return std::nullopt;
        // Styles are often shared: each text is decoded once.
        const QByteArray bytes = data.toData();
        const auto known = m_decoded.constFind(bytes);
        if (known != m_decoded.constEnd())
            return *known;
        auto text = MetadataImport::plainTextOfArchivedText(bytes);
        m_decoded.insert(bytes, text);
        return text;
    }

    // Each piece is charged its size plus one for the newline when r already holds text; with r =
    // "ab" and piece "cde", 4 is added and r becomes "ab\ncde".
    void addPiece(std::optional<QString> &r, const std::optional<QString> &piece)
    {
        if (!piece || m_full)
            return;
        const qsizetype added = piece->size() + (r ? 1 : 0);
        // The check comes before appending, so the cap is never passed; after that, every later
        // piece is dropped, however short.
        if (m_length + added > MetadataImport::MaxTextLength) {
            m_full = true;
            return;
        }
        m_length += added;
        if (r) {
            r->append(QLatin1Char('\n'));
            r->append(*piece);
        } else {
            r = *piece;
        }
    }

    QHash<QByteArray, std::optional<QString>> m_decoded;
    qsizetype m_length = 0;
    bool m_full = false;
};

} // namespace

void MetadataImport::decodeModelClassesAsDictionaries()
{
    static const char *const names[] = {"TDLayer",         "TDGroup",     "TDGraphic",     "TDBezierGraphic",
                                        "TDBezierPath",    "TDRectangle", "TDOval",        "TDFillStyle",
                                        "TDStrokeStyle",   "TDFilter",    "TDGradient",    "TDGradientMarker",
                                        "TDLinkBackGraphic"};
    // getMetadataForFile runs this before reading, so the package's archive decodes these classes
    // as placeholders instead of needing the model's code.
    for (const char *name : names)
        KeyedUnarchiver::setGlobalClass(&EncodedDictionary::decode, QLatin1String(name));
}

Outcome<std::optional<QString>> MetadataImport::getMetadataForFile(const QString &path)
{
    decodeModelClassesAsDictionaries();
    // The package is read as the thumbnailer reads it: the same entries,
    // the same checks of their kind and size, the same refusals.
    const auto package = PackageFolder::open(path);
    if (!package)
        return package.failure();
    // A budget with default limits, passed to the reader so that it can refuse packages that cost
    // too much.
    WorkBudget budget;
    const auto contents = PackageDictionary::read(*package, &budget);
    if (!contents)
        return contents.failure();
    // The read's root dictionary is the top model object, and the walk starts from it at depth 0.
    return GetContentsFromGraphics(contents->dictionary);
}

std::optional<QString> MetadataImport::GetContentsFromGraphics(const PropertyList &d)
{
    // A fresh Gatherer per call, so the decode cache and the length cap apply to one document
    // only.
    return Gatherer().contents(d, 0);
}

// A string root is returned as it is. For a placeholder, the first entry keyed "NSString" holding
// a string wins; every other root gives nothing.
std::optional<QString> MetadataImport::plainTextOfArchivedText(const QByteArray &data)
{
    const auto root = KeyedUnarchiver::unarchive(data);
    if (!root)
        return std::nullopt;
    if (root->isString())
        return root->toString();
    // An attributed string keeps its characters under "NSString".
    if (const auto placeholder = root->objectAs<EncodedDictionary>()) {
        for (const ArchivedEntry &entry : placeholder->entries()) {
            if (entry.key == QLatin1String("NSString") && entry.value.isString())
                return entry.value.toString();
        }
    }
    return std::nullopt;
}

} // namespace scrivane
