/*
 * Writes each keyed number through the archiver in span order, as an integer or a float according
 * to its isInteger flag.
 */
#include "ArchivedNumberValue.h"

#include "platform/KeyedArchiver.h"

namespace scrivane {

void encodeArchivedNumbers(KeyedArchiver &archiver, std::span<const ArchivedNumber> numbers)
{
    for (const ArchivedNumber &number : numbers) {
        if (number.isInteger)
            archiver.encodeInteger(number.integer, *number.key);
        else
            archiver.encodeFloat(number.real, *number.key);
    }
}

} // namespace scrivane
