#pragma once

#include "model/TDPressureCurve.h"
#include "platform/Geometry.h"

#include <array>
#include <memory>
#include <vector>

namespace scrivane {

class TDStrokeStyle;

// The pressure curve of a stroke style, owned by that style: whether the
// stroke's width follows it, its points and the table the width is read
// from.  Its edits are the style's (undo keyed by the style, change
// brackets of its graphic, the mapped strokes made again).
class TDStrokePressure {
public:
    explicit TDStrokePressure(TDStrokeStyle &style) : m_owner(style) {}
    ~TDStrokePressure();
    TDStrokePressure(const TDStrokePressure &) = delete;
    TDStrokePressure &operator=(const TDStrokePressure &) = delete;

    // The points of the pressure curve (TDPressureCurve), sorted.
    const std::vector<Point> &pressureArray() const
    {
        return m_flatPressure ? TDPressureCurve::flatPoints() : m_pressurePoints;
    }
    // Replaces the points (undoable, skippable) and rebuilds the table.
    void setPressureArray(const std::vector<Point> &points);
    // Replaces the points alone: no undo, no repaint, no rebuild (the
    // pressure editor, while it drags).
    void setPressureArrayQuiet(const std::vector<Point> &points);
    // The points of a recorded curve, sorted and without the ones the
    // curve does not need (TDPressureCurve::removeRedundantPoints).
    void setSimplifyPressureArray(std::vector<Point> points);
    bool usesPressure() const { return m_usesPressure; }
    void setUsesPressure(bool on);
    // Sorts the points and rebuilds the table; the mapped strokes follow.
    void updatePressureCache();
    // The width factor at an overall fraction: 1 while pressure is off.
    float pressureAt(float position) const { return m_usesPressure ? myPressureAt(position) : 1.0f; }
    // The curve whether pressure is on or not; 1 before the table exists.
    float myPressureAt(float position) const;
    // The slope of the table; 0 while pressure is off or outside [0, 1].
    float pressureGradientAt(float position) const;

private:
    friend class TDStrokeStyle;
    // Built when first read: nearly every stroke keeps the flat curve and
    // never asks for it, and files set the points of every stroke they hold.
    const std::array<float, TDPressureCurve::TableSize> *pressureTable() const;

    TDStrokeStyle &m_owner;
    // Nearly every stroke keeps the flat curve: it reads the shared points
    // (m_flatPressure) until other points are set, and allocates none.
    std::vector<Point> m_pressurePoints;
    // Out of line: most strokes never read their pressure, and the table
    // is larger than the rest of the style together.
    mutable std::unique_ptr<std::array<float, TDPressureCurve::TableSize>> m_pressureTable;
    mutable bool m_pressureTableStale = false;
    bool m_usesPressure = false;
    bool m_flatPressure = true;
};

} // namespace scrivane
