#pragma once

#include "platform/Archivable.h"

#include <array>
#include <memory>
#include <optional>
#include <span>

namespace scrivane {

class KeyedUnarchiver;

// Writes the numbers with the archiver's encode functions, in their order.
void encodeArchivedNumbers(KeyedArchiver &archiver, std::span<const ArchivedNumber> numbers);

// The base of an archivable value `Derived` that holds a `Value` stored as
// at most six keyed numbers (a colour, a transformation) and never changes:
// equal ones are one archived object.  `Derived` answers className(),
// archivedNumbers(value, numbers) (what encode() writes, in its order;
// answers how many) and read(unarchiver) (what decode() reads; nothing when
// the reading failed).
template <class Derived, class Value> class ArchivedNumberValue : public Archivable {
public:
    explicit ArchivedNumberValue(const Value &value) : m_value(value) {}

    // A property-list value holding `value`, and the value one holds.
    static PropertyList value(const Value &value) { return PropertyList(std::make_shared<Derived>(value)); }
    static std::optional<Value> fromValue(const PropertyList &value)
    {
        if (const auto object = value.objectAs<Derived>())
            return object->held();
        return std::nullopt;
    }

    static std::shared_ptr<Archivable> decode(KeyedUnarchiver &unarchiver)
    {
        const std::optional<Value> value = Derived::read(unarchiver);
        return value ? std::make_shared<Derived>(*value) : nullptr;
    }

    QString archiveClassName() const override { return Derived::className(); }
    void encode(KeyedArchiver &archiver) const override
    {
        std::array<ArchivedNumber, 6> numbers;
        const size_t count = Derived::archivedNumbers(m_value, numbers);
        encodeArchivedNumbers(archiver, std::span(numbers).first(count));
    }
    bool isEqualTo(const Archivable &other) const override
    {
        const ArchivedNumberValue *same = dynamic_cast<const Derived *>(&other);
        return same && same->m_value == m_value;
    }
    bool archivedOncePerValue() const override { return true; }

protected:
    const Value &held() const { return m_value; }

private:
    Value m_value;
};

} // namespace scrivane
