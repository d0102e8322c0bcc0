#include "canvas/TDGraphicView.h"

#include "canvas/TDCanvasSplash.h"
#include "canvas/TDProofRenderer.h"

#include <QAction>

namespace scrivane {

void TDGraphicView::cmykPreview(QAction *sender)
{
    setCmykPreview(!m_cmykPreview);
    if (sender) {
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

void TDGraphicView::drawGraphicsInRect(GraphicsContext &context, const Rect &rect)
{
    m_proof->drawGraphics(context, rect);
}

void TDGraphicView::drawIsolationInRect(GraphicsContext &context, const Rect &)
{
    m_proof->drawIsolation(context);
}

void TDGraphicView::drawSplash(GraphicsContext &context)
{
    m_splash->draw(context);
}

} // namespace scrivane
