// The transform pane: typed moves, sizes, rotations and skews of the
// selection (or of the selected nodes in the edit tool) about the point
// the picker names.

#include "app/TDInspectorController.h"
#include "app/TDInspectorPaneContext.h"
#include "app/TDTransformCentreView.h"
#include "app/TDTransformPane.h"
#include "app/UnitsTransformer.h"
#include "canvas/TDCommandStep.h"
#include "canvas/TDGraphicView.h"
#include "document/TDDocument.h"
#include "model/TDBezierGraphic.h"

#include <QCheckBox>
#include <QChar>
#include <QLineEdit>
#include <QLocale>

#include <cmath>
#include <numbers>
#include <typeinfo>

namespace scrivane {

namespace {

// A skew this close to a right angle has no finite shear worth drawing.
constexpr double MaximumSkewDegrees = 89.9;
// Typed scale factors smaller than this (in size) would collapse the
// selection beyond undoing by another typed factor.
constexpr double MinimumScaleFactor = 1e-4;

// Shown in the rotate and skew fields after each update. The fields take an amount to add, so they
// read as zero degrees and not as a current angle.
const QString DegreeText = QStringLiteral("0") + QChar(0x00B0);

AffineTransform about(Point at, const AffineTransform &middle)
{
    // A translation to at, then middle, then a translation back by -at: the usual way to apply
    // middle about the point at instead of about the origin. Each typed scale, rotation and skew
    // goes through it.
    AffineTransform t = AffineTransform::makeTranslation(at.x, at.y);
    t.prepend(middle);
    t.translate(-at.x, -at.y);
    return t;
}

bool inEditTool(const TDGraphicView *view)
{
    // A null view counts as not being in the edit tool.
    return view && view->drawMode() == Tool::Edit;
}

// Degrees typed with or without the degree sign.
std::optional<double> degreesFromText(const QString &text)
{
    // Trims, drops every degree sign, then reads the leading number, so "45°" and " 45 " both give
    // 45; non-finite values give nullopt.
    QString t = text.trimmed();
    t.remove(QChar(0x00B0));
    const std::optional<double> value = UnitsTransformer::leadingNumber(t);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

} // namespace

void TDInspectorController::connectTransformPane()
{
    TDTransformPane &p = *m_transformPane;
    m_panes->onText(p.transformXField,
                    [this](const QString &t) { return transformPosition(Axis::Horizontal, t); });
    m_panes->onText(p.transformYField,
                    [this](const QString &t) { return transformPosition(Axis::Vertical, t); });
    m_panes->onText(p.transformWidthField,
                    [this](const QString &t) { return transformDimension(Axis::Horizontal, t); });
    m_panes->onText(p.transformHeightField,
                    [this](const QString &t) { return transformDimension(Axis::Vertical, t); });
    m_panes->onText(p.transformRotateField, [this](const QString &t) { return transformRotate(t); });
    m_panes->onText(p.transformSkewField, [this](const QString &t) { return transformSkew(t); });
    // Picking another origin point changes the X and Y shown, so the fields are refilled for the
    // current selection.
    connect(p.transformOriginView, &TDTransformCentreView::modesChanged, this, [this] {
        if (m_view)
            updateTransform(m_view->selection());
    });
}

Rect TDInspectorController::boundsForTransform() const
{
    if (!m_view)
        return Rect();
    // Outside the edit tool, the bounds are those of the whole selection from the selection
    // controller.
    if (!inEditTool(m_view))
        return m_view->selectionController().boundsFor(m_view->selection(), false);
    // In the edit tool only selected nodes count: the union of their bounds across path graphics,
    // starting from an empty Rect. Graphics that aren't TDBezierGraphic, or have no selected
    // nodes, add nothing.
    Rect bounds;
    for (const TDGraphicPtr &graphic : m_view->selection()) {
        const QList<int> nodes = m_view->selectedNodesForGraphic(graphic.get());
        if (auto *path = dynamic_cast<const TDBezierGraphic *>(graphic.get()); path && !nodes.isEmpty())
            bounds = MyUnionRect(bounds, path->boundsForNodes(nodes));
    }
    return bounds;
}

void TDInspectorController::updateTransform(const TDGraphicArray &graphics)
{
    TDTransformPane &p = *m_transformPane;
    const std::initializer_list<QLineEdit *> fields{p.transformXField,     p.transformYField,
                                                    p.transformWidthField, p.transformHeightField,
                                                    p.transformRotateField, p.transformSkewField};
    // Outside the edit tool a non-empty selection is enough; in it, at least one graphic must have
    // selected nodes.
    bool nodesSelected = !inEditTool(m_view);
    if (!nodesSelected)
        for (const TDGraphicPtr &graphic : graphics)
            nodesSelected = nodesSelected || !m_view->selectedNodesForGraphic(graphic.get()).isEmpty();
    // Every field is disabled when there is no view, the selection is empty, or no nodes are
    // selected in the edit tool.
    if (!m_view || graphics.empty() || !nodesSelected) {
        for (QLineEdit *field : fields)
            field->setEnabled(false);
        return;
    }
    for (QLineEdit *field : fields)
        field->setEnabled(true);
    const Rect bounds = boundsForTransform();
    // A zero width or height can't be scaled by a typed length, which divides by it, so only that
    // field is disabled.
    p.transformWidthField->setEnabled(bounds.width() != 0);
    p.transformHeightField->setEnabled(bounds.height() != 0);
    // X and Y show the picked origin point of the bounds, not always a corner.
    const Point origin = p.transformOriginView->originFromBounds(bounds);
    TDInspectorPaneContext::show(p.transformXField, UnitsTransformer::transformedValue(origin.x));
    TDInspectorPaneContext::show(p.transformYField, UnitsTransformer::transformedValue(origin.y));
    TDInspectorPaneContext::show(p.transformWidthField, UnitsTransformer::transformedValue(bounds.width()));
    TDInspectorPaneContext::show(p.transformHeightField, UnitsTransformer::transformedValue(bounds.height()));
    // Rotation and skew are typed as relative amounts.
    TDInspectorPaneContext::show(p.transformRotateField, DegreeText);
    TDInspectorPaneContext::show(p.transformSkewField, DegreeText);
}

void TDInspectorController::transformGraphics(const AffineTransform &transform)
{
    // Returns before any undo step is opened, so a typed zero move or a 0° rotation records
    // nothing.
    if (transform.isIdentity() || !m_view)
        return;
    TDGraphicView &view = *m_view;
    const TDGraphicArray graphics = view.selection();
    if (graphics.empty())
        return;
    // Bounds before the change, kept for the redraw below.
    const Rect before = view.selectionController().boundsFor(graphics, true);
    const bool fill = m_transformPane->transformFill->isChecked();
    const bool stroke = m_transformPane->transformStroke->isChecked();
    const bool shape = m_transformPane->transformShape->isChecked();
    // One step holds every graphic's change; its name is set once the change is done.
    TDCommandStep step(m_panes->undoManager());
    // Every graphic's change is bracketed by startManipulation and stopManipulation.
    for (const TDGraphicPtr &graphic : graphics)
        graphic->startManipulation();
    if (!inEditTool(&view)) {
        // The fill, stroke and shape checkboxes are passed to each graphic with the transform.
        for (const TDGraphicPtr &graphic : graphics)
            graphic->transformWithTransformation(transform, fill, stroke, shape);
    } else {
        // Only plain path graphics have nodes to move.
        for (const TDGraphicPtr &graphic : graphics) {
            const TDGraphic &object = *graphic;
            // typeid matches the exact class, so subclasses of TDBezierGraphic are left alone
            // here, unlike the dynamic_cast in boundsForTransform.
            if (typeid(object) == typeid(TDBezierGraphic))
                static_cast<TDBezierGraphic &>(*graphic).transformNodes(
                    view.selectedNodesForGraphic(graphic.get()), transform);
        }
    }
    for (const TDGraphicPtr &graphic : graphics)
        graphic->stopManipulation();
    const Rect after = view.selectionController().boundsFor(graphics, true);
    // The union of the bounds before and after is redrawn, so both the old area and the new one
    // refresh.
    view.setNeedsDisplayInRect(MyUnionRect(before, after));
    view.calculateSize();
    step.name(QStringLiteral("Transform"));
    scheduleRefresh();
}

bool TDInspectorController::transformPosition(Axis axis, const QString &text)
{
    if (!m_view)
        return false;
    const Rect bounds = boundsForTransform();
    const Point origin = m_transformPane->transformOriginView->originFromBounds(bounds);
    const bool horizontal = axis == Axis::Horizontal;
    const float start = horizontal ? bounds.minX() : bounds.minY();
    std::optional<double> target;
    // A trailing % takes that percent of the bounds' minimum edge as the target; otherwise the
    // text is a length. With minX 200, "50%" targets 100.
    if (text.trimmed().endsWith(QLatin1Char('%'))) {
        if (const std::optional<double> percent = UnitsTransformer::leadingNumber(text))
            target = double(start) * *percent / 100;
    } else {
        target = UnitsTransformer::lengthFromText(text);
    }
    if (!target)
        return false;
    // The move is the target less the origin's current coordinate, so the picked origin lands on
    // the typed value: an origin x of 250 and a target of 100 give a move of -150.
    const double by = *target - (horizontal ? origin.x : origin.y);
    if (!std::isfinite(by))
        return false;
    transformGraphics(horizontal ? AffineTransform::makeTranslation(float(by), 0)
                                 : AffineTransform::makeTranslation(0, float(by)));
    return true;
}

bool TDInspectorController::transformDimension(Axis axis, const QString &text)
{
    if (!m_view)
        return false;
    const Rect bounds = boundsForTransform();
    const bool horizontal = axis == Axis::Horizontal;
    const double extent = horizontal ? bounds.width() : bounds.height();
    std::optional<double> factor;
    if (text.trimmed().endsWith(QLatin1Char('%'))) {
        if (const std::optional<double> percent = UnitsTransformer::leadingNumber(text))
            factor = *percent / 100;
    } else if (extent != 0) {
        // A length divided by the current extent gives the factor: a width of 80 and "120" give
        // 1.5. A length typed for a zero extent leaves no factor and is rejected; a percent needs
        // no extent.
        if (const std::optional<double> length = UnitsTransformer::lengthFromText(text))
            factor = *length / extent;
    }
    // A factor of 0 would flatten the selection for good; a negative one
    // flips it.
    if (!factor || !std::isfinite(*factor) || std::abs(*factor) < MinimumScaleFactor)
        return false;
    const float f = float(*factor);
    // When checked, only the typed axis scales; otherwise both axes take the same factor about the
    // picked origin.
    const bool oneSide = m_transformPane->transformScaleLock->isChecked();
    const AffineTransform scale = oneSide ? (horizontal ? AffineTransform::makeScale(f, 1)
                                                        : AffineTransform::makeScale(1, f))
                                          : AffineTransform::makeScale(f, f);
    transformGraphics(about(m_transformPane->transformOriginView->originFromBounds(bounds), scale));
    return true;
}

bool TDInspectorController::transformRotate(const QString &text)
{
    // A typed "30" or "30°" becomes a rotation of -30 in document space about the picked origin.
    const std::optional<double> degrees = degreesFromText(text);
    if (!m_view || !degrees)
        return false;
    const Point origin = m_transformPane->transformOriginView->originFromBounds(boundsForTransform());
    // The document's y grows downwards: a turn counter-clockwise as seen is
    // a negative angle in its space.
    transformGraphics(about(origin, AffineTransform::makeRotationByDegrees(float(-*degrees))));
    return true;
}

bool TDInspectorController::transformSkew(const QString &text)
{
    const std::optional<double> degrees = degreesFromText(text);
    // Skews of 89.9° or more in either direction are refused.
    if (!m_view || !degrees || std::abs(*degrees) >= MaximumSkewDegrees)
        return false;
    AffineTransform shear;
    // The tangent of the angle is the shear factor: 45° gives 1 and -30° about -0.577.
    shear.shearXBy(float(std::tan(*degrees * std::numbers::pi / 180)));
    const Point origin = m_transformPane->transformOriginView->originFromBounds(boundsForTransform());
    transformGraphics(about(origin, shear));
    return true;
}

} // namespace scrivane
