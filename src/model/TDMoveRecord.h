#pragma once

#include "platform/AffineTransform.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace scrivane {

class TDGraphic;
class TDUndoManager;

// The undo of graphics moved together, as one registration.  While one is
// open (on this thread), the inverses graphics register for their shape,
// fill, stroke and text transformations are kept here as values instead of
// becoming one closure each; when the outermost record ends, one
// registration restores them all, with one change per graphic.  Its undo
// opens a record of its own, so that the redo is one registration too.
//
// Moving ten thousand graphics then records ten thousand entries of one
// vector rather than twenty or thirty thousand closures, and undoing it
// frees one vector.  Restoring goes in reverse order of recording, so that
// when a graphic gave several values of one transformation, the oldest is
// what stays, as separate registrations replayed in reverse would leave.
// Graphics gone by the time of the undo are skipped.
class TDMoveRecord {
public:
    enum class Part : std::uint8_t { Shape, Fill, Stroke, Text };

    // `expected`: how many graphics are about to register, for room made
    // at once instead of growing through the whole move.
    explicit TDMoveRecord(std::size_t expected = 0);
    ~TDMoveRecord();
    TDMoveRecord(const TDMoveRecord &) = delete;
    TDMoveRecord &operator=(const TDMoveRecord &) = delete;

    // Keeps the value `graphic` had for `part` before a change, in the
    // outermost open record; false when no record is open or the graphic
    // belongs to another undo manager than the record's (the caller then
    // registers as usual).
    static bool take(TDGraphic &graphic, Part part, const AffineTransform &former);

private:
    struct Entry {
        std::weak_ptr<TDGraphic> graphic;
        // Only for telling consecutive registrations of one graphic apart.
        const TDGraphic *address = nullptr;
        std::uint8_t parts = 0;
        AffineTransform former[4];
    };

    bool keep(TDGraphic &graphic, Part part, const AffineTransform &former);
    static void restore(const std::vector<Entry> &entries);

    std::vector<Entry> m_entries;
    TDUndoManager *m_manager = nullptr;
};

} // namespace scrivane
