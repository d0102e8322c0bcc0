/*
 * Works out the page and drawing rectangles from the print info and the size settings.
 */
#include "document/TDDocumentPage.h"

namespace scrivane {

Rect TDDocumentPage::pageBounds() const
{
    const Size paper = m_printInfo.paperSize();
    return Rect(0, 0, paper.width - m_printInfo.leftMargin() - m_printInfo.rightMargin(),
                paper.height - m_printInfo.topMargin() - m_printInfo.bottomMargin());
}

Rect TDDocumentPage::paperBounds() const
{
    if (m_sizeInPages) {
        const Rect page = pageBounds();
        // Example: 612 × 792 paper with 72-point margins gives a 468 × 648 page; two pages wide
        // and one high make 936 × 648.
        return Rect(0, 0, page.width() * float(m_pagesWide), page.height() * float(m_pagesHigh));
    }
    return Rect(0, 0, m_customSize.width, m_customSize.height);
}

} // namespace scrivane
