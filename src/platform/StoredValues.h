#pragma once

#include "platform/AffineTransform.h"
#include "platform/Color.h"
#include "platform/PropertyList.h"

#include <QString>

#include <memory>

namespace scrivane {

// Where an object hands over its stored values one by one: into a
// dictionary (StoredDictionary: text documents, copies, comparisons) or
// straight into an archive (KeyedArchiver::encodeStoredValues), which
// writes what the dictionary would hold without building it.  Colours and
// transformations are stored as their archived objects (ArchivedColor,
// ArchivedTransform).  A key handed over twice keeps its last value.
class StoredValues {
public:
    virtual ~StoredValues() = default;
    virtual void put(const QString &key, const PropertyList &value) = 0;
    // Numbers and archived objects without a PropertyList made for each:
    // a dictionary holds them as put() would, an archive writes them as it
    // writes such a value (a null object is a null value).
    virtual void putInteger(const QString &key, qint64 value) { put(key, PropertyList(value)); }
    virtual void putReal(const QString &key, double value) { put(key, PropertyList(value)); }
    virtual void putBoolean(const QString &key, bool value) { put(key, PropertyList(value)); }
    virtual void putString(const QString &key, const QString &value) { put(key, PropertyList(value)); }
    virtual void putObject(const QString &key, const std::shared_ptr<Archivable> &object)
    {
        put(key, PropertyList(object));
    }
    // An object that the one handing over its values holds, and keeps, as
    // it is, while they are written (its own style).  An archive that keeps
    // the one handing over until it is done refers to it without taking a
    // reference (nor making one of the base class) of its own; a
    // dictionary holds it as putObject() would.
    template <class Object> void putHeldObject(const QString &key, const std::shared_ptr<Object> &object)
    {
        if (m_holderKept)
            putHeld(key, object.get());
        else
            putObject(key, object);
    }
    // The same for a text that the one handing over its values holds, and
    // keeps as it is, while they are written (its name): such an archive
    // refers to its characters without a reference of its own, whose count
    // (mostly not in the cache) would be raised here and lowered when the
    // archive is done.
    void putHeldString(const QString &key, const QString &value)
    {
        if (m_holderKept)
            putHeldText(key, value);
        else
            putString(key, value);
    }
    virtual void putColor(const QString &key, const Color &color) = 0;
    virtual void putTransform(const QString &key, const AffineTransform &transform) = 0;
    // A value that readers take when the key is absent (`isDefault`): a
    // dictionary holds it like any other value, an archive leaves it out.
    // Told apart here, without a call: most values handed over so are
    // defaults (a plain line's arrowheads, joins and dashes).
    void putUnlessDefault(const QString &key, const PropertyList &value, bool isDefault)
    {
        if (!isDefault || !m_leavesDefaultsOut)
            put(key, value);
    }
    // The same for a number or a switch, without a PropertyList made for
    // a value that an archive leaves out.
    void putIntegerUnlessDefault(const QString &key, qint64 value, bool isDefault)
    {
        if (!isDefault || !m_leavesDefaultsOut)
            putInteger(key, value);
    }
    void putRealUnlessDefault(const QString &key, double value, bool isDefault)
    {
        if (!isDefault || !m_leavesDefaultsOut)
            putReal(key, value);
    }
    void putBooleanUnlessDefault(const QString &key, bool value, bool isDefault)
    {
        if (!isDefault || !m_leavesDefaultsOut)
            putBoolean(key, value);
    }

protected:
    // An archive's values leave out what readers take when it is absent;
    // one whose `holderKept` takes held objects through putHeld().
    explicit StoredValues(bool leavesDefaultsOut = false, bool holderKept = false)
        : m_leavesDefaultsOut(leavesDefaultsOut), m_holderKept(holderKept)
    {
    }
    virtual void putHeld(const QString &, const Archivable *) {}
    virtual void putHeldText(const QString &, const QString &) {}

private:
    const bool m_leavesDefaultsOut;
    const bool m_holderKept;
};

// The values as a dictionary.
class StoredDictionary final : public StoredValues {
public:
    void put(const QString &key, const PropertyList &value) override;
    void putColor(const QString &key, const Color &color) override;
    void putTransform(const QString &key, const AffineTransform &transform) override;

    PropertyList take() { return std::move(m_dictionary); }

private:
    PropertyList m_dictionary{PropertyList::Dictionary()};
};

} // namespace scrivane
