/*
 * Keeps the CMYK proof preview flag. The view repaints only when the flag actually flips, or on
 * updateProof while the preview is on.
 */
#include "canvas/TDGraphicView.h"

#include <QAction>

namespace scrivane {

void TDGraphicView::cmykPreview(QAction *sender)
{
    setCmykPreview(!m_cmykPreview);
    if (sender) {
        // The menu action is made checkable so its tick follows the flag.
        sender->setCheckable(true);
        sender->setChecked(m_cmykPreview);
    }
}

void TDGraphicView::setCmykPreview(bool on)
{
    if (on == m_cmykPreview)
        return;
    m_cmykPreview = on;
    setNeedsDisplay();
}

void TDGraphicView::updateProof()
{
    if (m_cmykPreview)
        setNeedsDisplay();
}

} // namespace scrivane
