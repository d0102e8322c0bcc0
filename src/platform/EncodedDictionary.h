#pragma once

#include "platform/Archivable.h"

#include <memory>
#include <vector>

namespace scrivane {

class KeyedUnarchiver;

// The read-only stand-in for an archived object whose class cannot be
// built here: a class nobody registered, or one mapped to this class on
// purpose (KeyedUnarchiver::setGlobalClass with `decode`), as a reader that
// only needs the stored dictionaries does for every model class.  It keeps
// the stored values; `object` is the one unkeyed value (the dictionary a
// model object stores), and writing the placeholder into an archive stores
// the same class and values again.
class EncodedDictionary : public Archivable {
public:
    static std::shared_ptr<Archivable> decode(KeyedUnarchiver &unarchiver);
    // The same placeholder for a reader that takes what it needs from the
    // stored values itself and writes the rest back (a stored text's
    // attributed string, fonts and paragraph styles): nothing is missing,
    // so the lost flag below stays as it is and nobody is warned.
    static std::shared_ptr<Archivable> decodeKept(KeyedUnarchiver &unarchiver);

    // The first unkeyed value ("$0"), null when there is none.
    PropertyList object() const;
    // The value under `key` in that dictionary; null when absent.
    PropertyList objectForKey(const QString &key) const;
    QString description() const;
    const std::vector<ArchivedEntry> &entries() const { return m_entries; }

    QString archiveClassName() const override { return m_className; }
    QStringList archiveClassHierarchy() const override { return m_hierarchy; }
    void encode(KeyedArchiver &archiver) const override;

    // Process-wide: set when a placeholder is read, so that a document can
    // tell that it was loaded without some of its objects (a new document
    // clears it; the document controller tells the person once per load).
    static bool filtersLost();
    static void setFiltersLost(bool lost);

private:
    static std::shared_ptr<EncodedDictionary> decodeValues(KeyedUnarchiver &unarchiver);

    QString m_className;
    QStringList m_hierarchy;
    std::vector<ArchivedEntry> m_entries;
};

} // namespace scrivane
