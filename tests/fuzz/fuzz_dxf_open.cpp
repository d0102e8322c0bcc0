// Feeds arbitrary bytes to the DXF reader as a drawing to open.  A refused
// file gives a reason and leaves the document as it was; an opened one has
// its graphics at finite places on named layers, within the budget.  The
// budget is made small, so that small seeds pass it as large drawings pass
// the real one.

#include "document/TDDXFImport.h"
#include "document/TDDocument.h"
#include "model/TDLayer.h"
#include "model/TDUndoManager.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace scrivane;

namespace {
void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_dxf_open: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TDDocument document;
    const auto before = document.layers();
    TDDXFImport::Limits limits;
    limits.entities = 1000;
    limits.layers = 50;
    const auto opened = TDDXFImport::importData(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), document, limits);
    check(!TDUndoManager::createsGraphics(), "the import left undo registrations dropped");
    check(!document.undoManager()->canUndo(), "the import left an undo step");
    if (!opened) {
        check(!opened.message().isEmpty(), "a refused drawing gave no reason");
        check(document.layers() == before, "a refused drawing changed the document");
        return 0;
    }
    check(!document.layers().empty() && document.currentLayer(), "the drawing has no current layer");
    check(document.layers().size() <= size_t(limits.layers) + 1, "more layers than the budget");
    size_t graphics = 0;
    for (const auto &layer : document.layers())
        graphics += layer->graphics().size();
    check(graphics <= size_t(limits.entities), "more graphics than the budget");
    for (const auto &layer : document.layers()) {
        for (const auto &graphic : layer->graphics()) {
            const Rect b = graphic->bounds();
            check(std::isfinite(b.minX()) && std::isfinite(b.minY()) && std::isfinite(b.width()) && std::isfinite(b.height()),
                  "a graphic lies at no finite place");
        }
    }
    return 0;
}
