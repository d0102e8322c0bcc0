#pragma once

#include "platform/Outcome.h"
#include "platform/PathBase.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace scrivane {

class TDDocument;

// Reads a DXF drawing (the text form of the CAD exchange format) into a
// document: every LINE and ARC of the ENTITIES section becomes a stroked
// path on the layer named after the entity's layer, made when the document
// has none of that name.  DXF lengths are millimetres and become points;
// DXF's y axis points up, the drawing's down, so the drawing is turned
// upright with its top edge at y = 0.
//
// What was left out (kinds of entities, entities out of range) and a unit
// the drawing names other than millimetres are told to the person in the
// document's window.
//
// The file comes from strangers: a file without an ENTITIES section, whose
// lines are not pairs of a group code and a value, or that ends in a code
// without its value, is refused with a message, as is one with more lines
// and arcs or layers than its Limits; an entity with a number that is not
// finite or lies beyond MaximumCoordinate is skipped.  Text that is not
// UTF-8 is read as Windows-1252; a UTF-8 byte-order mark is passed over.
// Other entities and sections are skipped.
class TDDXFImport {
public:
    // Millimetres; ten kilometres holds any plan drawn in them.
    static constexpr double MaximumCoordinate = 1.0e7;
    // Larger files are refused before they are read.
    static constexpr qint64 MaximumFileSize = qint64(256) << 20;

    // What a drawing may hold: each line or arc becomes a graphic, each
    // layer name a layer, and both take memory and time in every part of
    // the program (a line about 3 KB, a layer about 17 KB: the budget is
    // some 1.5 GB, where 2,000,000 lines took more than 6 GB).
    struct Limits {
        int entities = 500'000;
        int layers = 4096;
    };

    struct Entity {
        QString layer;
        // In points, y growing downwards.
        PathBase path;
        // The stroke width in points; 0 draws the thinnest line.
        float width = 0;
    };

    // What reading a drawing found beside the entities it took.
    struct Findings {
        // Entities of the kinds the reader does not take: kind and count,
        // the most frequent first.
        std::vector<std::pair<QString, qint64>> leftOut;
        // Entities skipped for numbers out of range.
        qint64 unusable = 0;
        // The unit the header's $INSUNITS names, when it names one.
        std::optional<int> units;
    };

    // The entities of the drawing, in file order, or why the data is no
    // DXF drawing (Unreadable) or holds more than `limits` (Refused).
    static Outcome<std::vector<Entity>> readEntities(const QByteArray &data);
    // With what was found beside the entities in `findings`.
    static Outcome<std::vector<Entity>> readEntities(const QByteArray &data, const Limits &limits,
                                                     Findings *findings = nullptr);
    // What the person is told of the findings after the drawing opened:
    // the kinds left out and how many, and a unit other than millimetres
    // that the drawing names; empty when there is nothing to tell.
    static QString notice(const Findings &findings);
    // Reads the drawing into the document; the document is untouched when
    // this fails.  Nothing is registered for undo.
    static Outcome<void> importData(const QByteArray &data, TDDocument &document);
    static Outcome<void> importData(const QByteArray &data, TDDocument &document, const Limits &limits);
    // The same from a file: a path that is no file is NotFound, one too
    // large Refused, one that cannot be read Unreadable.
    static Outcome<void> importFile(const QString &path, TDDocument &document);
};

} // namespace scrivane
