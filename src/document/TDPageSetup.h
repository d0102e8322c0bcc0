#pragma once

#include "document/TDDocument.h"

namespace scrivane {

// The changes to a document's page and grid settings: what the layout and
// grid panes, printing, scripting and a package being read set.  Each
// setter clamps what it takes and has the canvas laid out again or
// redrawn; changePageSettings puts a whole set in force as one undoable
// step.  The document itself answers the settings, which the canvas reads
// at every draw.  Works on the document it is handed, which must outlive
// it.
class TDPageSetup {
public:
    explicit TDPageSetup(TDDocument &document) : m_document(document) {}

    // --- Grid ------------------------------------------------------------------------
    void setDrawsGrid(bool on);
    // Below 1 (or not a number) becomes 1: the canvas divides by it.
    void setNumberOfSubGrids(int count);
    void setDrawsGridInFront(bool on);
    void setGridColor(const Color &color);
    // Below 1 (or not finite) becomes 1.
    void setGridSpacing(float spacing);
    void setGridSnap(bool on);
    void setGridPixelAligned(bool on);

    // --- Page and print ------------------------------------------------------------------
    void setPrintInfo(const TDPrintInfo &info);
    void setSizeInPages(bool on);
    // Custom paper size in points; values that are not positive and finite
    // are refused.
    void setWidth(float width);
    void setHeight(float height);
    void setPagesWide(int pages);
    void setPagesHigh(int pages);
    // Has the canvas take the document's new size and redraw.
    void updateLayout();

    // The page and grid settings, as the layout and grid panes edit them.
    TDDocument::PageSettings pageSettings() const;
    // Puts the settings in force through the setters above (which clamp)
    // and, when that changed anything, registers the settings of before
    // for undo: the document counts it as an edit like any of the drawing.
    // Repeats within one undo group keep the oldest settings (a slider
    // dragged is one step).  The caller names the step.
    void changePageSettings(const TDDocument::PageSettings &settings);

private:
    TDDocument &m_document;
};

} // namespace scrivane
