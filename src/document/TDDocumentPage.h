#pragma once

#include "document/TDPrintInfo.h"
#include "platform/Geometry.h"

namespace scrivane {

// A document's page settings as the canvas lays the drawing out and
// printing reads them: the printer's paper and margins, and the drawing's
// size, in pages of that paper or as a custom size.  The document owns it
// and answers it by page(); changes go through TDPageSetup, which clamps
// what it takes and has the canvas laid out again.
class TDDocumentPage {
public:
    const TDPrintInfo &printInfo() const { return m_printInfo; }
    bool sizeInPages() const { return m_sizeInPages; }
    // Custom paper size in points.
    Size customSize() const { return m_customSize; }
    int pagesWide() const { return m_pagesWide; }
    int pagesHigh() const { return m_pagesHigh; }
    // One page: the paper within its margins, at the origin.
    Rect pageBounds() const;
    Size documentSize() const { return pageBounds().size; }
    // The drawing: pagesWide by pagesHigh pages, or the custom size.
    Rect paperBounds() const;

private:
    friend class TDDocument;
    friend class TDPageSetup;
    TDPrintInfo m_printInfo;
    int m_pagesWide = 1;
    int m_pagesHigh = 1;
    bool m_sizeInPages = true;
    Size m_customSize;
};

} // namespace scrivane
