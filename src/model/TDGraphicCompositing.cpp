/*
 * Setters for a graphic's shadow, blend mode and opacity. Each one returns early on an unchanged
 * or unusable value. Otherwise store() registers an undo that calls the same setter with the old
 * value, writes the field and announces the graphic's change. copyFrom() runs every setter inside
 * one willChange()/didChange() bracket of the graphic.
 */
#include "model/TDGraphicCompositing.h"

#include "model/TDGraphic.h"

#include <cmath>

namespace scrivane {

namespace {
// Float settings coming from sliders: a step smaller than this is no change.
bool floatUnchanged(float a, float b)
{
    const float d = a - b;
    // The squared difference is compared, so the threshold is |d| < about 0.0032. For example,
    // radius 3.0 against 3.002 gives d² = 0.000004, which counts as unchanged.
    return d * d < 0.00001f;
}
} // namespace

template <class T, class Param>
void TDGraphicCompositing::store(T &field, const T &value, const QString &operation,
                                 void (TDGraphicCompositing::*setter)(Param))
{
    const T old = field;
    // The undo holds the old value and the setter by value and runs through g.compositing().
    // Undoing therefore passes the setter's own checks and registers its own undo.
    m_graphic.registerUndo(TDGraphic::Registration::Skippable, operation,
                           [old, setter](TDGraphic &g) { (g.compositing().*setter)(old); });
    field = value;
    m_graphic.didChange();
}

void TDGraphicCompositing::setHasShadow(bool on)
{
    if (on == m_hasShadow)
        return;
    store(m_hasShadow, on, QStringLiteral("setHasShadow"), &TDGraphicCompositing::setHasShadow);
}

void TDGraphicCompositing::setShadowRadius(float radius)
{
    if (!std::isfinite(radius) || floatUnchanged(radius, m_shadowRadius))
        return;
    store(m_shadowRadius, radius, QStringLiteral("setShadowRadius"), &TDGraphicCompositing::setShadowRadius);
}

void TDGraphicCompositing::setShadowDistance(float distance)
{
    if (!std::isfinite(distance) || floatUnchanged(distance, m_shadowOffset))
        return;
    store(m_shadowOffset, distance, QStringLiteral("setShadowDistance"), &TDGraphicCompositing::setShadowDistance);
}

void TDGraphicCompositing::setShadowAngle(float angle)
{
    if (!std::isfinite(angle) || floatUnchanged(angle, m_shadowAngle))
        return;
    store(m_shadowAngle, angle, QStringLiteral("setShadowAngle"), &TDGraphicCompositing::setShadowAngle);
}

void TDGraphicCompositing::setShadowColor(const Color &color)
{
    if (color == m_shadowColor)
        return;
    store(m_shadowColor, color, QStringLiteral("setShadowColor"), &TDGraphicCompositing::setShadowColor);
}

void TDGraphicCompositing::setBlendMode(int mode)
{
    if (mode == m_blendMode)
        return;
    store(m_blendMode, mode, QStringLiteral("setBlendMode"), &TDGraphicCompositing::setBlendMode);
}

void TDGraphicCompositing::setAlphaValue(float alpha)
{
    // Only NaN is rejected and the comparison is exact, so an infinite alpha or any tiny step is
    // stored.
    if (std::isnan(alpha) || alpha == m_alphaValue)
        return;
    store(m_alphaValue, alpha, QStringLiteral("setAlphaValue"), &TDGraphicCompositing::setAlphaValue);
}

void TDGraphicCompositing::copyFrom(const TDGraphicCompositing &other)
{
    m_graphic.willChange();
    // Each setter skips a value equal to this one's, so only the values that differ register
    // undos.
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
