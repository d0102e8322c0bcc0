#include "model/TDGraphicCompositing.h"

#include "model/TDGraphic.h"

#include <cmath>

namespace scrivane {

namespace {
// Float settings coming from sliders: a step smaller than this is no change.
bool floatUnchanged(float a, float b)
{
    const float d = a - b;
    return d * d < 0.00001f;
}
} // namespace

void TDGraphicCompositing::setHasShadow(bool on)
{
    if (on == m_hasShadow)
        return;
    const bool old = m_hasShadow;
    m_graphic.registerUndo(TDGraphic::Registration::Skippable, QStringLiteral("setHasShadow"),
                           [old](TDGraphic &g) { g.compositing().setHasShadow(old); });
    m_hasShadow = on;
    m_graphic.didChange();
}

void TDGraphicCompositing::setShadowRadius(float radius)
{
    if (!std::isfinite(radius) || floatUnchanged(radius, m_shadowRadius))
        return;
    const float old = m_shadowRadius;
    m_graphic.registerUndo(TDGraphic::Registration::Skippable, QStringLiteral("setShadowRadius"),
                           [old](TDGraphic &g) { g.compositing().setShadowRadius(old); });
    m_shadowRadius = radius;
    m_graphic.didChange();
}

void TDGraphicCompositing::setShadowDistance(float distance)
{
    if (!std::isfinite(distance) || floatUnchanged(distance, m_shadowOffset))
        return;
    const float old = m_shadowOffset;
    m_graphic.registerUndo(TDGraphic::Registration::Skippable, QStringLiteral("setShadowDistance"),
                           [old](TDGraphic &g) { g.compositing().setShadowDistance(old); });
    m_shadowOffset = distance;
    m_graphic.didChange();
}

void TDGraphicCompositing::setShadowAngle(float angle)
{
    if (!std::isfinite(angle) || floatUnchanged(angle, m_shadowAngle))
        return;
    const float old = m_shadowAngle;
    m_graphic.registerUndo(TDGraphic::Registration::Skippable, QStringLiteral("setShadowAngle"),
                           [old](TDGraphic &g) { g.compositing().setShadowAngle(old); });
    m_shadowAngle = angle;
    m_graphic.didChange();
}

void TDGraphicCompositing::setShadowColor(const Color &color)
{
    if (color == m_shadowColor)
        return;
    const Color old = m_shadowColor;
    m_graphic.registerUndo(TDGraphic::Registration::Skippable, QStringLiteral("setShadowColor"),
                           [old](TDGraphic &g) { g.compositing().setShadowColor(old); });
    m_shadowColor = color;
    m_graphic.didChange();
}

void TDGraphicCompositing::setBlendMode(int mode)
{
    if (mode == m_blendMode)
        return;
    const int old = m_blendMode;
    m_graphic.registerUndo(TDGraphic::Registration::Skippable, QStringLiteral("setBlendMode"),
                           [old](TDGraphic &g) { g.compositing().setBlendMode(old); });
    m_blendMode = mode;
    m_graphic.didChange();
}

void TDGraphicCompositing::setAlphaValue(float alpha)
{
    if (std::isnan(alpha) || alpha == m_alphaValue)
        return;
    const float old = m_alphaValue;
    m_graphic.registerUndo(TDGraphic::Registration::Skippable, QStringLiteral("setAlphaValue"),
                           [old](TDGraphic &g) { g.compositing().setAlphaValue(old); });
    m_alphaValue = alpha;
    m_graphic.didChange();
}

void TDGraphicCompositing::copyFrom(const TDGraphicCompositing &other)
{
    m_graphic.willChange();
    setHasShadow(other.hasShadow());
    setShadowRadius(other.shadowRadius());
    setShadowDistance(other.shadowOffset());
    setShadowAngle(other.shadowAngle());
    setShadowColor(other.shadowColor());
    setBlendMode(other.blendMode());
    setAlphaValue(other.alphaValue());
    m_graphic.didChange();
}

} // namespace scrivane
