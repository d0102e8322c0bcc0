/*
 * Applies changes to a document's grid and page settings by writing the document's fields
 * directly. Grid setters then redraw, and page and print setters have the graphic view recalculate
 * its size. Snap and pixel alignment only set their flags. changePageSettings snapshots the
 * current settings, calls just the setters whose values differ, and registers an undo step that
 * reapplies the snapshot when the result differs.
 */
#include "document/TDPageSetup.h"

#include "model/TDGraphicViewInterface.h"

#include <algorithm>
#include <cmath>

namespace scrivane {

// --- Grid ------------------------------------------------------------------------------------

void TDPageSetup::setDrawsGrid(bool on)
{
    m_document.m_grid.m_drawsGrid = on;
    m_document.redisplay();
}

void TDPageSetup::setNumberOfSubGrids(int count)
{
    m_document.m_grid.m_numberOfSubGrids = std::max(1, count);
    m_document.redisplay();
}

void TDPageSetup::setDrawsGridInFront(bool on)
{
    m_document.m_grid.m_drawsGridInFront = on;
    m_document.redisplay();
}

void TDPageSetup::setGridColor(const Color &color)
{
    m_document.m_grid.m_gridColor = color;
    m_document.redisplay();
}

void TDPageSetup::setGridSpacing(float spacing)
{
    m_document.m_grid.m_gridSpacing = std::isfinite(spacing) ? std::max(1.0f, spacing) : 1.0f;
    m_document.redisplay();
}

void TDPageSetup::setGridSnap(bool on)
{
    m_document.m_grid.m_snapToGrid = on;
}

void TDPageSetup::setGridPixelAligned(bool on)
{
    m_document.m_grid.m_gridPixelAligned = on;
}

// --- Page and print ------------------------------------------------------------------------------

void TDPageSetup::setPrintInfo(const TDPrintInfo &info)
{
    m_document.m_page.m_printInfo = info;
    updateLayout();
}

void TDPageSetup::setSizeInPages(bool on)
{
    m_document.m_page.m_sizeInPages = on;
    updateLayout();
}

void TDPageSetup::setWidth(float width)
{
    // A non-finite width keeps the old width but still lays out again; 0 becomes 1, and 250000
    // becomes 100000.
    if (std::isfinite(width))
        m_document.m_page.m_customSize.width = std::clamp(width, 1.0f, 100000.0f);
    updateLayout();
}

void TDPageSetup::setHeight(float height)
{
    if (std::isfinite(height))
        m_document.m_page.m_customSize.height = std::clamp(height, 1.0f, 100000.0f);
    updateLayout();
}

void TDPageSetup::setPagesWide(int pages)
{
    m_document.m_page.m_pagesWide = std::max(1, pages);
    updateLayout();
}

void TDPageSetup::setPagesHigh(int pages)
{
    m_document.m_page.m_pagesHigh = std::max(1, pages);
    updateLayout();
}

TDDocument::PageSettings TDPageSetup::pageSettings() const
{
    return TDDocument::PageSettings{m_document.m_page.m_sizeInPages,      m_document.m_page.m_pagesWide,
                                    m_document.m_page.m_pagesHigh,        m_document.m_page.m_customSize,
                                    m_document.m_page.m_printInfo,        m_document.m_grid.m_gridSpacing,
                                    m_document.m_grid.m_numberOfSubGrids, m_document.m_grid.m_drawsGrid,
                                    m_document.m_grid.m_drawsGridInFront, m_document.m_grid.m_snapToGrid,
                                    m_document.m_grid.m_gridPixelAligned, m_document.m_grid.m_gridColor};
}

void TDPageSetup::changePageSettings(const TDDocument::PageSettings &settings)
{
    // Taken before any setter runs, so it holds what undo must restore and what the final
    // comparison measures against.
    const TDDocument::PageSettings old = pageSettings();
    // Unchanged fields are skipped, sparing a layout or redraw each.
    if (settings.printInfo != old.printInfo)
        setPrintInfo(settings.printInfo);
    if (settings.sizeInPages != old.sizeInPages)
        setSizeInPages(settings.sizeInPages);
    if (settings.pagesWide != old.pagesWide)
        setPagesWide(settings.pagesWide);
    if (settings.pagesHigh != old.pagesHigh)
        setPagesHigh(settings.pagesHigh);
    if (settings.customSize.width != old.customSize.width)
        setWidth(settings.customSize.width);
    if (settings.customSize.height != old.customSize.height)
        setHeight(settings.customSize.height);
    if (settings.gridSpacing != old.gridSpacing)
        setGridSpacing(settings.gridSpacing);
    if (settings.numberOfSubGrids != old.numberOfSubGrids)
        setNumberOfSubGrids(settings.numberOfSubGrids);
    if (settings.drawsGrid != old.drawsGrid)
        setDrawsGrid(settings.drawsGrid);
    if (settings.drawsGridInFront != old.drawsGridInFront)
        setDrawsGridInFront(settings.drawsGridInFront);
    // Set unconditionally, since these setters neither redraw nor lay out.
    setGridSnap(settings.snapToGrid);
    setGridPixelAligned(settings.gridPixelAligned);
    if (settings.gridColor != old.gridColor)
        setGridColor(settings.gridColor);
    // Compared after the setters clamp: asking for 0 pages wide when the document already has 1
    // yields equal settings, and no undo step is registered.
    if (pageSettings() == old)
        return;
    // The undo action builds a fresh TDPageSetup and goes back through changePageSettings with the
    // old set, so undoing registers the settings it replaces in turn. The document is captured by
    // pointer and must outlive this entry.
    m_document.m_undoManager->prepareWithSkippableInvocationTarget(
        m_document.m_identity, QStringLiteral("changePageSettings"),
        [document = &m_document, old] { TDPageSetup(*document).changePageSettings(old); });
}

void TDPageSetup::updateLayout()
{
    // Without a graphic view, the settings are only stored.
    if (TDGraphicViewInterface *view = m_document.graphicView()) {
        view->calculateSize();
        view->setNeedsDisplay();
    }
}

} // namespace scrivane
