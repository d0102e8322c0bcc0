#pragma once

#include "platform/Prefetch.h"
#include "platform/PropertyList.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace scrivane {

class KeyedArchiver;

// An object that a keyed archive can hold.  It names its class (the name is
// stored in the archive and chooses the decoder when the archive is read,
// see KeyedUnarchiver::registerClass) and writes its values into the
// archiver.
class Archivable {
public:
    virtual ~Archivable() = default;

    // The class name stored in the archive, for example "TDRectangle".
    virtual QString archiveClassName() const = 0;
    // The class and the classes it derives from, most specific first; stored
    // once per class as its description.  The default is the class alone.
    virtual QStringList archiveClassHierarchy() const { return {archiveClassName()}; }
    // Writes the object's values with the archiver's encode functions.
    virtual void encode(KeyedArchiver &archiver) const = 0;
    // Value objects (colours, points, transformations) compare by value;
    // other objects are equal only to themselves.
    virtual bool isEqualTo(const Archivable &other) const { return this == &other; }
    // Whether objects of the class that write equal values may be written
    // as one archived object that each place refers to.  Only for classes
    // whose readers copy what they read of such an object, so that no two
    // owners end up sharing one object they may change.
    virtual bool archivedOncePerValue() const { return false; }
    // Asks the cache for what encode() reads besides the object itself (the
    // objects it holds, its texts).  A writer of a long list asks it of an
    // object a few places ahead of the one it writes, so that those fetches
    // overlap instead of stalling encode() one after another.  A hint: it
    // changes nothing, and the default does nothing.
    virtual void prefetchParts() const {}
};

// Asks the cache for the `size` bytes of `object` and for its counts, which
// an object made by std::make_shared keeps just before it: a writer takes a
// reference to each object it archives.
[[gnu::always_inline]] inline void prefetchArchivable(const void *object, size_t size)
{
    prefetchBytes(static_cast<const char *>(object) - sizeof(long), size + sizeof(long));
}

// A value of an object whose archive holds numbers alone (colours,
// transformations), as its encode() writes it: under a key that lives as
// long as the program, an integer or a real.  A writer may store such an
// object from its list of numbers without running encode().
struct ArchivedNumber {
    const QString *key = nullptr;
    bool isInteger = false;
    qint64 integer = 0;
    float real = 0;
};

// One stored value of an archived object as it stands in the archive: a
// value written in place, a reference to another archived value, or an
// array of references.  Placeholders keep these so that an object of a
// class nobody can build is written back exactly as it was read.
struct ArchivedEntry {
    enum class Form : quint8 { Inline, Reference, ReferenceArray };
    QString key;
    PropertyList value;
    Form form = Form::Reference;

    friend bool operator==(const ArchivedEntry &, const ArchivedEntry &) = default;
};

} // namespace scrivane
