#pragma once

#include "platform/ArchivedDictionary.h"

#include <array>
#include <functional>
#include <memory>

namespace scrivane {

class Archivable;
class KeyedUnarchiver;
class TDDictionaryReader;
class TDGraphic;

// Reads the stored form of a graphic into it: the dictionary its
// storeValues wrote, however that is held (a dictionary value, or read in
// place from a keyed archive), and the keyed archive's object that holds
// it.  Handed the graphic being read; values of the wrong kind are skipped
// with a warning, absent keys keep the defaults.
class TDGraphicArchive {
public:
    explicit TDGraphicArchive(TDGraphic &graphic) : m_graphic(graphic) {}

    // TDGraphic::initWithValues() with `readShape` reading the values a
    // subclass's path is made from before the path is made (once).
    using ShapeReader = void (*)(TDGraphic &, const TDDictionaryReader &);
    void readStoredValues(const TDDictionaryReader &values, ShapeReader readShape);

    // What a graphic class's decode function does: reads the stored
    // dictionary of the object being decoded in place (typed, see
    // ArchivedDictionary) into `graphic` (through `read`, else its
    // initWithValues) and answers it; nothing, with a warning, when the
    // archive holds something else.  `shapeKeys`: the keys the class reads
    // besides a graphic's, which are then found at once.
    using StoredReader = std::function<void(TDGraphic &, const TDDictionaryReader &)>;
    static std::shared_ptr<Archivable> decodeStored(KeyedUnarchiver &unarchiver, const char *owner,
                                                    std::shared_ptr<TDGraphic> graphic,
                                                    const StoredReader &read = StoredReader(),
                                                    const ArchivedDictionary::Keys *shapeKeys = nullptr);
    // The keys every graphic reads.
    static const ArchivedDictionary::Keys &storedKeys();

private:
    // The graphic's own styles (new ones, of a graphic being read) by the
    // slots of storedKeys(), offered to the stored styles to be read into
    // instead of being read and copied (readStoredValues() takes them).
    std::array<Archivable *, 3> ownStylesToReadInto() const;
    // A style read into as offered that readStoredValues() did not take
    // (its reader did not get to it) is replaced by a new one, as if
    // nothing had been read.
    void dropStylesReadButNotTaken();

    TDGraphic &m_graphic;
};

} // namespace scrivane
