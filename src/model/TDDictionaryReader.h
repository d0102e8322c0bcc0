#pragma once

#include "platform/AffineTransform.h"
#include "platform/ArchivedDictionary.h"
#include "platform/ArchivedValue.h"
#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/PropertyList.h"

#include <QAnyStringView>
#include <QLatin1StringView>
#include <QString>

#include <cstddef>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <type_traits>

namespace scrivane {

// Room for the values that TDDictionaryReader::findAll() finds for a
// reader's keys.  findAll() sets every one of them, so they are not cleared
// beforehand: a graphic's reading fills several such lists of a few dozen,
// and clearing them showed in the time of an open.  (The bytes hold the
// values implicitly, as ArchivedValue is a type whose lifetime needs no
// constructor.)
template <size_t N> class FoundValues {
public:
    FoundValues() = default;
    FoundValues(const FoundValues &) = delete;
    FoundValues &operator=(const FoundValues &) = delete;

    ArchivedValue operator[](size_t k) const { return values()[k]; }
    std::span<ArchivedValue> all() { return {values(), N}; }
    std::span<const ArchivedValue> all() const { return {values(), N}; }

private:
    static_assert(std::is_trivially_copyable_v<ArchivedValue> &&
                  std::is_trivially_destructible_v<ArchivedValue>);
    ArchivedValue *values() { return std::launder(reinterpret_cast<ArchivedValue *>(m_bytes)); }
    const ArchivedValue *values() const
    {
        return std::launder(reinterpret_cast<const ArchivedValue *>(m_bytes));
    }
    alignas(ArchivedValue) std::byte m_bytes[N * sizeof(ArchivedValue)];
};

// Typed reads of stored dictionaries, which come from files and other
// programs and are not trusted: a value of the wrong kind is skipped with a
// warning that names the owner and the key, and reads as absent.  Numbers
// must be numbers (integer, real or boolean) and finite.  The values come
// from a dictionary value or straight from an archive being read; the
// reads are the same either way.
class TDDictionaryReader {
public:
    TDDictionaryReader(const PropertyList &dictionary, const char *owner)
        : m_dictionary(dictionary), m_owner(owner)
    {
    }
    // The reader keeps a reference: `stored` must outlive it.
    TDDictionaryReader(const ArchivedDictionary &stored, const char *owner);

    // The same values, with warnings in another owner's name.
    TDDictionaryReader withOwner(const char *owner) const
    {
        TDDictionaryReader reader(*this);
        reader.m_owner = owner;
        return reader;
    }

    bool isDictionary() const { return m_stored || m_dictionary.isDictionary(); }
    bool contains(const QString &key) const { return bool(find(key)); }
    // The value as stored, null when there is none.
    PropertyList value(const QString &key) const;
    std::optional<QString> string(const QString &key) const { return string(find(key), key); }
    std::optional<float> number(const QString &key) const { return number(find(key), key); }
    std::optional<float> real(const QString &key) const { return number(key); }
    std::optional<int> integer(const QString &key) const { return integer(find(key), key); }
    std::optional<bool> boolean(const QString &key) const { return boolean(find(key), key); }
    std::optional<Color> color(const QString &key) const { return color(find(key), key); }
    std::optional<AffineTransform> transform(const QString &key) const { return transform(find(key), key); }
    // A point object, or the text "{x, y}".
    std::optional<Point> point(const QString &key) const { return point(find(key), key); }
    std::optional<PropertyList> array(const QString &key) const;
    std::optional<PropertyList> dictionary(const QString &key) const;
    // An archived object or a stored dictionary: anything but a scalar.
    std::optional<PropertyList> objectOrDictionary(const QString &key) const
    {
        return objectOrDictionary(find(key), key);
    }

    // The stored values of `keys` (found[i] for keys[i], empty when there
    // is none), in one pass over the entries: for readers of many keys,
    // most of them absent.  At most 64 keys.
    void findAll(std::span<const QLatin1StringView> keys, std::span<ArchivedValue> found) const;
    // The same for keys that typed reading was given (found without a
    // search then).
    void findAll(const ArchivedDictionary::Keys &keys, std::span<ArchivedValue> found) const;
    template <size_t N> void findAll(const ArchivedDictionary::Keys &keys, FoundValues<N> &found) const
    {
        findAll(keys, found.all());
        // Set in whole, whatever the keys.
        for (size_t k = keys.size(); k < N; ++k)
            found.all()[k] = ArchivedValue();
    }
    // The typed reads above, of a value found so (`key` names it in a
    // warning).  A colour or transformation read typed reads as a value
    // holding it.
    //
    // Most keys a reader looks for are absent: that answer is inline.
    std::optional<QString> string(ArchivedValue found, QAnyStringView key) const
    {
        return found ? readString(found, key) : std::nullopt;
    }
    std::optional<float> number(ArchivedValue found, QAnyStringView key) const
    {
        return found ? readNumber(found, key) : std::nullopt;
    }
    std::optional<int> integer(ArchivedValue found, QAnyStringView key) const
    {
        // A stored integer within range, as nearly every one is, without a
        // call.
        if (const PropertyList *stored = found.stored();
            stored && stored->kind() == PropertyList::Kind::Integer) {
            const qint64 integer = stored->toInteger();
            if (integer >= std::numeric_limits<int>::min() && integer <= std::numeric_limits<int>::max())
                return int(integer);
        }
        return found ? readInteger(found, key) : std::nullopt;
    }
    std::optional<bool> boolean(ArchivedValue found, QAnyStringView key) const
    {
        return found ? readBoolean(found, key) : std::nullopt;
    }
    std::optional<Color> color(ArchivedValue found, QAnyStringView key) const
    {
        // Read typed, as nearly every one is: taken without a call.
        if (const Color *typed = found.color())
            return *typed;
        return found ? readColor(found, key) : std::nullopt;
    }
    std::optional<AffineTransform> transform(ArchivedValue found, QAnyStringView key) const
    {
        if (const AffineTransform *typed = found.transform())
            return *typed;
        return found ? readTransform(found, key) : std::nullopt;
    }
    std::optional<Point> point(ArchivedValue found, QAnyStringView key) const
    {
        return found ? readPoint(found, key) : std::nullopt;
    }
    std::optional<PropertyList> array(ArchivedValue found, QAnyStringView key) const
    {
        return found ? readArray(found, key) : std::nullopt;
    }
    std::optional<PropertyList> objectOrDictionary(ArchivedValue found, QAnyStringView key) const
    {
        return found ? readObjectOrDictionary(found, key) : std::nullopt;
    }

    // Warns that the value under `key` was skipped.
    void skip(QAnyStringView key, const char *expected) const;

    // A point value as style dictionaries store it: the text "{x, y}".
    static PropertyList pointValue(Point point);
    // The value found, unless there is none or it is null: no value is made
    // (and let go) for a key that is absent, as most are.
    static std::optional<PropertyList> present(ArchivedValue found)
    {
        if (!found)
            return std::nullopt;
        PropertyList value = found.toValue();
        if (value.isNull())
            return std::nullopt;
        return value;
    }

private:
    ArchivedValue find(const QString &key) const;
    // The typed reads of a value that was found.
    std::optional<QString> readString(ArchivedValue found, QAnyStringView key) const;
    std::optional<float> readNumber(ArchivedValue found, QAnyStringView key) const;
    std::optional<int> readInteger(ArchivedValue found, QAnyStringView key) const;
    std::optional<bool> readBoolean(ArchivedValue found, QAnyStringView key) const;
    std::optional<Color> readColor(ArchivedValue found, QAnyStringView key) const;
    std::optional<AffineTransform> readTransform(ArchivedValue found, QAnyStringView key) const;
    std::optional<Point> readPoint(ArchivedValue found, QAnyStringView key) const;
    std::optional<PropertyList> readArray(ArchivedValue found, QAnyStringView key) const;
    std::optional<PropertyList> readObjectOrDictionary(ArchivedValue found, QAnyStringView key) const;

    PropertyList m_dictionary;
    const ArchivedDictionary *m_stored = nullptr; // read in place
    const char *m_owner;
};

} // namespace scrivane
