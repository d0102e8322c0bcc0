/*
 * Draws and edits a stroke's pressure curve as a graph of the width factor (0 at the bottom, 1 on
 * the dashed middle line, 2 at the top) against the position along the stroke (0 at the left, 1 at
 * the right). setGraphic chooses the graphic whose curve is drawn, and a group counts as no
 * graphic. Edits go to targets(): the injected callback when there is one, else the canvas
 * selection of the graphic's document, else the graphic alone. A press picks up a point or adds
 * one, opens an undo group and writes the working array to each target. Each move then runs
 * dragTo, and a release, a change of graphic or the destructor runs endEdit, which closes the
 * group.
 */
#include "app/TDPressureView.h"

#include "model/TDDocumentInterface.h"
#include "model/TDGraphic.h"
#include "model/TDGraphicViewInterface.h"
#include "model/TDGroup.h"
#include "model/TDPressureCurve.h"
#include "model/TDStrokeStyle.h"
#include "model/TDUndoManager.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace scrivane {

namespace {
// These set graphRect's inset: 2 view units on the left, top and bottom, and 20 on the right.
constexpr double Margin = 2;
constexpr double RightMargin = 20;
// Within this distance (view units) a press takes the point under it.
constexpr double PickDistance = 6;
// Dragged farther than this off the graph, a point is removed.
constexpr double RemoveDistance = 20;

// True only for a non-null graphic that is not a TDGroup; these are the only graphics whose stroke
// style's pressure is read or written here.
bool hasStroke(const TDGraphicPtr &graphic)
{
    return graphic && !std::dynamic_pointer_cast<TDGroup>(graphic);
}
} // namespace

TDPressureView::TDPressureView(QWidget *parent) : QWidget(parent)
{
    // A fixed vertical policy together with a minimum height from sizeHint holds the graph at the
    // hint's height, whatever layout the view is placed in.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(sizeHint().height());
    setToolTip(tr("Drag the width along the stroke; click to add a point, drag one off the graph to remove it"));
}

TDPressureView::~TDPressureView()
{
    // Closes any undo group that a drag left open, so the undo manager is not left grouping when
    // the view goes away in the middle of a drag.
    endEdit();
}

void TDPressureView::setGraphic(const TDGraphicPtr &graphic)
{
    // A different graphic ends a drag and its undo group first; passing the same graphic again
    // keeps a drag going.
    if (graphic != m_graphic)
        endEdit();
    // A null graphic or a group leaves the view without a graphic: the graph is veiled and presses
    // are ignored.
    m_graphic = hasStroke(graphic) ? graphic : nullptr;
    if (m_toggle) {
        // Blocks the check box's signals while its state follows the graphic, so the sync is not
        // taken for a change the person made.
        const QSignalBlocker quiet(m_toggle);
        m_toggle->setChecked(m_graphic && m_graphic->strokeStyle()->pressure().usesPressure());
    }
    update();
}

void TDPressureView::setToggleCheck(QCheckBox *check)
{
    m_toggle = check;
    if (m_toggle)
        connect(m_toggle, &QCheckBox::clicked, this, [this](bool on) { toggle(on); });
    // Calling setGraphic with the current graphic syncs the new check box without ending an edit
    // in progress.
    setGraphic(m_graphic);
}

TDGraphicArray TDPressureView::targets() const
{
    // When a targets callback is set, it takes precedence over the selection lookup.
    if (m_targets)
        return m_targets();
    if (!m_graphic)
        return {};
    // The canvas's selection of the graphic's document, else the graphic.
    if (TDDocumentInterface *document = m_graphic->document())
        if (TDGraphicViewInterface *canvas = document->graphicView()) {
            TDGraphicArray selection = canvas->selectedGraphics();
            if (!selection.empty())
                return selection;
        }
    // With no document, no canvas or an empty selection, only the shown graphic is edited.
    return {m_graphic};
}

void TDPressureView::toggle(bool on)
{
    // Turning pressure on or off applies to each stroked target; groups in the selection are
    // skipped.
    for (const TDGraphicPtr &g : targets())
        if (hasStroke(g))
            g->strokeStyle()->pressure().setUsesPressure(on);
    if (m_toggle) {
        const QSignalBlocker quiet(m_toggle);
        m_toggle->setChecked(on);
    }
    update();
}

void TDPressureView::reset()
{
    // The shown graphic's undo manager groups the reset of every target, so a single undo gives
    // back all of their curves.
    TDUndoManager *undo = m_graphic ? m_graphic->undoManager() : nullptr;
    if (undo)
        undo->beginUndoGrouping();
    for (const TDGraphicPtr &g : targets())
        if (hasStroke(g))
            g->strokeStyle()->pressure().setPressureArray(TDPressureCurve::defaultPoints());
    if (undo) {
        undo->setActionName(StringTable::lookup(QStringLiteral("UndoStrings"), QStringLiteral("Reset Pressure")));
        undo->endUndoGrouping();
    }
    update();
}

// --- Geometry ----------------------------------------------------------------------------------

QRectF TDPressureView::graphRect() const
{
    // Example: a 200 × 60 view gives a graph at (2, 2) that is 178 wide and 56 high.
    return QRectF(Margin, Margin, width() - Margin - RightMargin, height() - 2 * Margin);
}

bool TDPressureView::usable() const
{
    const QRectF graph = graphRect();
    // Below one unit in either direction the mapping would divide by a near-zero size, so nothing
    // is drawn and presses are ignored.
    return graph.width() >= 1 && graph.height() >= 1;
}

Point TDPressureView::curvePoint(QPointF position) const
{
    const QRectF graph = graphRect();
    // The view's y grows downwards, the factor upwards.
    const double u = (position.x() - graph.left()) / graph.width();
    // v is counted in half heights up from the bottom. Example: with a bottom of 58 and a height
    // of 56, a press at y 30 gives (58 − 30) / 28 = 1, the plain width.
    const double v = (graph.bottom() - position.y()) / (graph.height() / 2);
    // Clamping maps a press outside the graph to the nearest edge value, so a curve point never
    // leaves 0..1 by 0..2.
    return Point(float(std::clamp(u, 0.0, 1.0)), float(std::clamp(v, 0.0, 2.0)));
}

QPointF TDPressureView::viewPoint(Point curve) const
{
    const QRectF graph = graphRect();
    // The inverse of curvePoint for points inside its range; paint and the hit test both place
    // points through it.
    return QPointF(graph.left() + curve.x * graph.width(), graph.bottom() - curve.y * graph.height() / 2);
}

// --- Editing -----------------------------------------------------------------------------------

void TDPressureView::mousePressEvent(QMouseEvent *event)
{
    // Only a left press on a shown graphic with room starts an edit. Otherwise m_working stays
    // empty and mouseMoveEvent ignores the drag.
    if (event->button() != Qt::LeftButton || !m_graphic || !usable())
        return;
    const Point press = curvePoint(event->position());
    std::vector<Point> working = m_graphic->strokeStyle()->pressure().pressureArray();
    const QRectF graph = graphRect();
    std::optional<size_t> nearest;
    // Squared distances are compared in view units: each curve difference is scaled back by the
    // graph's width or half height, so picking works the same on a wide graph as on a short one.
    // Only points closer than PickDistance count, and the nearest of them wins.
    double best = PickDistance * PickDistance;
    for (size_t i = 0; i < working.size(); ++i) {
        const double dx = (working[i].x - press.x) * graph.width();
        const double dy = (working[i].y - press.y) * graph.height() / 2;
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = i;
        }
    }
    // A point under the press is picked up unchanged; otherwise the press itself becomes a new
    // point.
    if (nearest) {
        m_dragged = working[*nearest];
    } else {
        m_dragged = press;
        working.push_back(press);
    }
    // The press, every drag and the release are one undo step, which gives
    // back each stroke's curve (and use of pressure) of before the press.
    m_undo = m_graphic->undoManager();
    // The group stays open until endEdit, which runs on release, on a change of graphic or in the
    // destructor.
    if (m_undo)
        m_undo->beginUndoGrouping();
    // Each stroke gets a copy of its own.
    for (const TDGraphicPtr &g : targets())
        if (hasStroke(g))
            g->strokeStyle()->pressure().setPressureArray(working);
    m_working = std::move(working);
    // The press counts as the first drag, so a new point is placed and the strokes are refreshed
    // at once.
    dragTo(event->position());
}

void TDPressureView::mouseMoveEvent(QMouseEvent *event)
{
    // A drag that began elsewhere (or on a graph without room) edits nothing.
    if (!m_working || !(event->buttons() & Qt::LeftButton))
        return;
    dragTo(event->position());
}

void TDPressureView::dragTo(QPointF position)
{
    // Only reached while an edit is open: mousePressEvent sets m_working before its call, and
    // mouseMoveEvent checks it.
    std::vector<Point> &working = *m_working;
    // Dragging turns pressure on for every target and checks the box, because a curve edit is only
    // visible with pressure in use.
    toggle(true);
    if (m_dragged) {
        // The held point is found by value and taken out before its new place goes in; if two
        // points are equal, the first one found is removed.
        const auto found = std::find(working.begin(), working.end(), *m_dragged);
        if (found != working.end())
            working.erase(found);
        m_dragged.reset();
    }
    const QRectF reach = graphRect().adjusted(-RemoveDistance, -RemoveDistance, RemoveDistance, RemoveDistance);
    // Outside the graph grown by RemoveDistance on each side, the point is not put back, which
    // removes it. The exception is when one point or none would remain; then the point stays,
    // clamped to the edge.
    if (reach.contains(position) || working.size() <= 1) {
        const Point point = curvePoint(position);
        // While the point is off the graph m_dragged stays empty; dragging back within reach adds
        // the point again under the pointer.
        m_dragged = point;
        // A point equal to one already in the array is not added twice; m_dragged then names the
        // existing one.
        if (std::find(working.begin(), working.end(), point) == working.end())
            working.push_back(point);
    }
    for (const TDGraphicPtr &g : targets()) {
        if (!hasStroke(g))
            continue;
        g->willChange();
        // Each move writes the array with the quiet setter and refreshes the pressure cache,
        // bracketed by willChange and didChange so the graphic redraws with the new curve.
        g->strokeStyle()->pressure().setPressureArrayQuiet(working);
        g->strokeStyle()->pressure().updatePressureCache();
        g->didChange();
    }
    update();
}

void TDPressureView::mouseReleaseEvent(QMouseEvent *)
{
    endEdit();
    update();
}

void TDPressureView::endEdit()
{
    m_dragged.reset();
    m_working.reset();
    if (m_undo)
        std::exchange(m_undo, nullptr)->endUndoGrouping();
}

// --- Drawing -----------------------------------------------------------------------------------

void TDPressureView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The whole widget is cleared to the window colour first, so an unusable graph still shows a
    // plain background.
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (!usable())
        return;
    const QRectF graph = graphRect();
    p.fillRect(graph, Qt::white);

    // The plain width, dashed across the middle.
    const double middle = std::floor(graph.top() + graph.height() / 2) + 0.5;
    QPen dashed(Qt::black, 1);
    dashed.setDashPattern({4, 4});
    p.setPen(dashed);
    p.drawLine(QPointF(graph.left(), middle), QPointF(graph.right(), middle));

    // The area under the curve.
    p.setRenderHint(QPainter::Antialiasing);
    const TDStrokeStyle *stroke = m_graphic ? m_graphic->strokeStyle().get() : nullptr;
    // The area runs from (0, 0) along TableSize samples of the curve, each clamped to 0..2, then
    // down to (1, 0) and closed. With no stroke, a flat factor of 0.5 is drawn instead.
    QPainterPath area(viewPoint(Point(0, 0)));
    if (stroke) {
        for (int i = 0; i < TDPressureCurve::TableSize; ++i) {
            const float x = float(i) / (TDPressureCurve::TableSize - 1);
            area.lineTo(viewPoint(Point(x, std::clamp(stroke->pressure().myPressureAt(x), 0.0f, 2.0f))));
        }
    } else {
        area.lineTo(viewPoint(Point(0, 0.5f)));
        area.lineTo(viewPoint(Point(1, 0.5f)));
    }
    area.lineTo(viewPoint(Point(1, 0)));
    area.closeSubpath();
    p.fillPath(area, QColor(0, 0, 0, 77));
    p.setRenderHint(QPainter::Antialiasing, false);

    const QColor frame(128, 128, 128);
    p.setPen(frame);
    p.setBrush(Qt::NoBrush);
    // Shrinking by one keeps the frame's right and bottom edges inside the graph rather than one
    // pixel past it.
    p.drawRect(graph.adjusted(0, 0, -1, -1));
    QColor marks = Qt::red;
    // With pressure off, or with no graphic, a white veil goes over the graph, the frame is drawn
    // again on top and the marks turn pale.
    if (!stroke || !stroke->pressure().usesPressure()) {
        // Pressure off: the graph is veiled and its points pale.
        p.fillRect(graph, QColor(255, 255, 255, 179));
        p.drawRect(graph.adjusted(0, 0, -1, -1));
        marks = QColor(255, 179, 179);
    }
    if (!stroke)
        return;
    p.setPen(marks);
    for (const Point &point : stroke->pressure().pressureArray()) {
        const QPointF at = viewPoint(point);
        // Each point gets a 4 × 4 square centred on it; the held point's square is filled so it
        // stands out.
        const QRect square(int(at.x()) - 2, int(at.y()) - 2, 4, 4);
        if (m_dragged && point == *m_dragged)
            p.fillRect(square, marks);
        p.drawRect(square);
    }
}

} // namespace scrivane
