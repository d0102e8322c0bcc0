/*
 * Gives a stroke style a pressure curve of its own: the points, whether pressure is on, and a
 * lazily built lookup table that pressureAt and pressureGradientAt read. The undoable setters
 * bracket each edit with willChange and didChange and register undo on the style.
 * updatePressureCache sorts the points, marks the table stale and calls changedGeometry, so the
 * cached mapped strokes are dropped and built again.
 */
#include "model/TDStrokeStyle.h"

namespace scrivane {

void TDStrokeStyle::setPressureArray(const std::vector<Point> &points)
{
    willChange();
    // The old points are a value of their own: later edits of the curve do
    // not reach what undo gives back.
    registerUndo(true, QStringLiteral("setPressureArray"),
                 [old = pressureArray()](TDStrokeStyle &s) { s.setPressureArray(old); });
    // The shared flat points (handed over by a copy or a read) stay shared.
    setPressureArrayQuiet(points);
    updatePressureCache();
    didChange();
}

void TDStrokeStyle::setPressureArrayQuiet(const std::vector<Point> &points)
{
    // The curve counts as flat only when it is given the shared flatPoints vector itself; equal
    // points from anywhere else are copied in as custom points.
    m_flatPressure = &points == &TDPressureCurve::flatPoints();
    if (m_flatPressure)
        m_pressurePoints.clear();
    else
        m_pressurePoints = points;
}

void TDStrokeStyle::setSimplifyPressureArray(std::vector<Point> points)
{
    TDPressureCurve::sortPoints(points);
    TDPressureCurve::removeRedundantPoints(points);
    setPressureArray(points);
}

void TDStrokeStyle::setUsesPressure(bool on)
{
    if (on == m_usesPressure)
        return;
    willChange();
    registerUndo(true, QStringLiteral("setUsesPressure"), [old = m_usesPressure](TDStrokeStyle &s) {
        s.setUsesPressure(old);
    });
    m_usesPressure = on;
    // Turning pressure on marks the table stale. Turning it off leaves the table alone, since
    // pressureAt then returns 1 without reading it.
    if (on)
        m_pressureTableStale = true;
    changedGeometry();
    didChange();
}

void TDStrokeStyle::updatePressureCache()
{
    // Keeps the stored points sorted, also after setPressureArrayQuiet, which does not sort.
    TDPressureCurve::sortPoints(m_pressurePoints);
    m_pressureTableStale = true;
    changedGeometry();
}

const std::array<float, TDPressureCurve::TableSize> *TDStrokeStyle::pressureTable() const
{
    if (m_pressureTableStale) {
        std::vector<Point> points = pressureArray();
        // The array is allocated once and overwritten by later rebuilds.
        if (!m_pressureTable)
            m_pressureTable = std::make_unique<std::array<float, TDPressureCurve::TableSize>>();
        *m_pressureTable = TDPressureCurve::table(points);
        m_pressureTableStale = false;
    }
    return m_pressureTable.get();
}

float TDStrokeStyle::pressureAt(float position) const
{
    return m_usesPressure ? myPressureAt(position) : 1.0f;
}

float TDStrokeStyle::myPressureAt(float position) const
{
    const auto *table = pressureTable();
    // A table that was never marked stale is still null and reads as factor 1.
    return table ? TDPressureCurve::read(*table, position) : 1.0f;
}

float TDStrokeStyle::pressureGradientAt(float position) const
{
    // The table is never built just to report a slope while pressure is off.
    const auto *table = m_usesPressure ? pressureTable() : nullptr;
    return table ? TDPressureCurve::slope(*table, position) : 0.0f;
}

} // namespace scrivane
