#pragma once

#include "model/TDCustomBrush.h"
#include "platform/Outcome.h"

#include <QString>

namespace scrivane {

// Custom brushes are drawings: the brush library asks this reader for the
// drawing, paper and colour rules of a document file.
class TDDocumentBrushes {
public:
    // The drawing, paper and colour rules of the document at `path` for a
    // custom brush; the document stays alive with the brush.
    static Outcome<TDBrushDocument> readBrushDocument(const QString &path);
    // Makes documents the brush library's reader (once; every new document
    // does it, so that any process that reads documents has brushes).
    static void registerBrushDocumentReader();
};

} // namespace scrivane
