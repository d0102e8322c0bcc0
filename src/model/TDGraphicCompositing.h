#pragma once

#include "platform/Color.h"

#include <QString>

namespace scrivane {

class TDGraphic;

// How a graphic is laid onto what lies below it, owned by that graphic: its
// drop shadow, blend mode and opacity.  Each setter is undoable (skippable,
// keyed by the setter's name, registered by the graphic) and announces the
// graphic's change; a value that does not change registers nothing.
class TDGraphicCompositing {
public:
    explicit TDGraphicCompositing(TDGraphic &graphic) : m_graphic(graphic) {}
    TDGraphicCompositing(const TDGraphicCompositing &) = delete;
    TDGraphicCompositing &operator=(const TDGraphicCompositing &) = delete;

    bool hasShadow() const { return m_hasShadow; }
    void setHasShadow(bool on);
    float shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(float radius);
    float shadowOffset() const { return m_shadowOffset; }
    float shadowDistance() const { return m_shadowOffset; }
    void setShadowDistance(float distance);
    // Radians.
    float shadowAngle() const { return m_shadowAngle; }
    void setShadowAngle(float angle);
    const Color &shadowColor() const { return m_shadowColor; }
    void setShadowColor(const Color &color);
    // Blend mode numbers 0..15 (0 normal).
    int blendMode() const { return m_blendMode; }
    void setBlendMode(int mode);
    float alphaValue() const { return m_alphaValue; }
    void setAlphaValue(float alpha);

    // Takes every value of the other graphic's, inside one change bracket
    // of this graphic.
    void copyFrom(const TDGraphicCompositing &other);

private:
    // Registers the undo that gives `field` its old value back through
    // `setter`, stores `value` and announces the graphic's change.
    template <class T, class Param>
    void store(T &field, const T &value, const QString &operation, void (TDGraphicCompositing::*setter)(Param));

    TDGraphic &m_graphic;
    bool m_hasShadow = false;
    float m_shadowRadius = 3.0f;
    float m_shadowOffset = 5.0f;
    float m_shadowAngle = 2.3561945f;
    Color m_shadowColor = Color::calibratedWhite(0, 0.33f);
    int m_blendMode = 0;
    float m_alphaValue = 1;
};

} // namespace scrivane
