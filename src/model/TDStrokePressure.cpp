/*
 * Keeps a stroke style's pressure curve: its points, whether pressure is on, and a lookup table
 * built lazily from the points. The undoable setters bracket each edit with the owning style's
 * willChange and didChange and register undo on that style. They then mark the table stale and
 * call the style's changedGeometry, so cached strokes are rebuilt and pressureTable rebuilds the
 * table on its next read. The quiet setter only swaps the points, so updatePressureCache must
 * follow it before the table and the strokes reflect the new curve.
 */
#include "model/TDStrokePressure.h"

#include "model/TDStrokeStyle.h"

namespace scrivane {

TDStrokePressure::~TDStrokePressure() = default;

void TDStrokePressure::setPressureArray(const std::vector<Point> &points)
{
    m_owner.willChange();
    // The old points are a value of their own: later edits of the curve do
    // not reach what undo gives back.
    m_owner.registerUndo(true, QStringLiteral("setPressureArray"),
                         [old = pressureArray()](TDStrokeStyle &s) { s.pressure().setPressureArray(old); });
    // The shared flat points (handed over by a copy or a read) stay shared.
    setPressureArrayQuiet(points);
    updatePressureCache();
    m_owner.didChange();
}

void TDStrokePressure::setPressureArrayQuiet(const std::vector<Point> &points)
{
    // This compares identity, not equality: only the very vector returned by flatPoints() counts
    // as flat, and an equal copy of those points is stored as points of its own.
    m_flatPressure = &points == &TDPressureCurve::flatPoints();
    if (m_flatPressure)
        m_pressurePoints.clear();
    else
        m_pressurePoints = points;
}

void TDStrokePressure::setSimplifyPressureArray(std::vector<Point> points)
{
    TDPressureCurve::sortPoints(points);
    TDPressureCurve::removeRedundantPoints(points);
    setPressureArray(points);
}

void TDStrokePressure::setUsesPressure(bool on)
{
    if (on == m_usesPressure)
        return;
    m_owner.willChange();
    m_owner.registerUndo(true, QStringLiteral("setUsesPressure"),
                         [old = m_usesPressure](TDStrokeStyle &s) { s.pressure().setUsesPressure(old); });
    m_usesPressure = on;
    // Turning pressure on marks the table stale, so it is built from the current points on first
    // read; turning it off leaves the table as it is.
    if (on)
        m_pressureTableStale = true;
    m_owner.changedGeometry();
    m_owner.didChange();
}

void TDStrokePressure::updatePressureCache()
{
    // Sorting here keeps pressureArray sorted after a quiet edit, which does not sort; in the flat
    // case the vector is empty.
    TDPressureCurve::sortPoints(m_pressurePoints);
    m_pressureTableStale = true;
    m_owner.changedGeometry();
}

const std::array<float, TDPressureCurve::TableSize> *TDStrokePressure::pressureTable() const
{
    if (m_pressureTableStale) {
        std::vector<Point> points = pressureArray();
        // The array is allocated on the first rebuild and overwritten on every later one.
        if (!m_pressureTable)
            m_pressureTable = std::make_unique<std::array<float, TDPressureCurve::TableSize>>();
        *m_pressureTable = TDPressureCurve::table(points);
        m_pressureTableStale = false;
    }
    return m_pressureTable.get();
}

float TDStrokePressure::myPressureAt(float position) const
{
    const auto *table = pressureTable();
    // The table stays null until something has marked it stale, and a null table reads as the flat
    // factor 1.
    return table ? TDPressureCurve::read(*table, position) : 1.0f;
}

float TDStrokePressure::pressureGradientAt(float position) const
{
    // Unlike myPressureAt, this never builds the table while pressure is off.
    const auto *table = m_usesPressure ? pressureTable() : nullptr;
    return table ? TDPressureCurve::slope(*table, position) : 0.0f;
}

} // namespace scrivane
