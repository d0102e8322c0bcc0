/*
 * Turns a document file into what a custom brush needs and installs that reader in the brush
 * library. readBrushDocument reads the file into a fresh shared TDDocument and copies its paper
 * bounds and graphics. It takes colorizationMethod and keyColor from the document's info
 * dictionary. The document is stored as the brush's owner so the graphics stay alive with the
 * brush.
 */
#include "document/TDDocumentBrushes.h"

#include "document/TDDocument.h"
#include "model/TDBrushLibrary.h"
#include "platform/ArchivedColor.h"
#include "platform/KeyedUnarchiver.h"

namespace scrivane {

Outcome<TDBrushDocument> TDDocumentBrushes::readBrushDocument(const QString &path)
{
    // The document lives as long as a brush uses its graphics.
    auto document = std::make_shared<TDDocument>();
    if (auto read = document->readFromFile(path, TDDocument::ScrivaneType); !read)
        return read.failure();
    TDBrushDocument brush;
    brush.paperBounds = document->paperBounds();
    brush.graphics = document->graphics();
    const PropertyList &info = document->infoDictionary();
    const PropertyList method = info.value(QStringLiteral("colorizationMethod"));
    // A missing or non-numeric method falls back to 0.
    brush.colorizationMethod = method.isNumber() ? int(method.toInteger()) : 0;
    const PropertyList keyColor = info.value(QStringLiteral("keyColor"));
    // The key colour is either archived bytes, unarchived first, or a plain object; if unarchiving
    // fails or neither form is present, the brush keeps its default key colour.
    if (keyColor.kind() == PropertyList::Kind::Data && !keyColor.toData().isEmpty()) {
        if (const auto value = KeyedUnarchiver::unarchive(keyColor.toData()))
            brush.keyColor = ArchivedColor::fromValue(*value);
    } else if (keyColor.isObject()) {
        brush.keyColor = ArchivedColor::fromValue(keyColor);
    }
    brush.owner = std::move(document);
    return brush;
}

void TDDocumentBrushes::registerBrushDocumentReader()
{
    // The function-local static runs the lambda on the first call only, so later registrations do
    // nothing.
    static const bool registered = [] {
        TDBrushLibrary::setDocumentReader(&TDDocumentBrushes::readBrushDocument);
        return true;
    }();
    (void)registered;
}

} // namespace scrivane
