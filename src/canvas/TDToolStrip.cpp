/*
 * Draws the tool strip, a row of cells, and turns a left click on a cell into the selected tool.
 * Icons are drawn once into a shared sheet with a plain row and a highlighted row, from which
 * three images per cell are cut: unselected, highlighted with the lock badge, and highlighted
 * without it. changeMode hands the new tool to the document and graphic view, then updates each
 * cell's image index and the lock state before repainting and emitting modeChanged.
 */
#include "canvas/TDToolStrip.h"

#include "canvas/TDGraphicView.h"
#include "document/TDDocument.h"
#include "platform/UserDefaults.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>

namespace scrivane {

namespace {

// The select and the node-edit tools share the arrow's outline.
QPainterPath selectionArrow()
{
    QPainterPath arrow;
    arrow.moveTo(9, 5);
    arrow.lineTo(9, 21);
    arrow.lineTo(13, 17);
    arrow.lineTo(16, 23);
    arrow.lineTo(18, 22);
    arrow.lineTo(15, 16);
    arrow.lineTo(20, 16);
    arrow.closeSubpath();
    return arrow;
}

// One tool icon of 28 × 28 pixels, drawn in `ink`.
void drawToolIcon(QPainter &p, Tool tool, const QColor &ink)
{
    // Coordinates are those of the 28 × 28 cell; the save and restore keep pen, brush and font
    // changes from leaking to the caller.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink, 1.6);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (tool) {
    case Tool::Select: { // an arrow
        const QPainterPath arrow = selectionArrow();
        p.setBrush(ink);
        p.drawPath(arrow);
        break;
    }
    case Tool::Edit: { // a hollow arrow over a node
        const QPainterPath arrow = selectionArrow();
        p.drawPath(arrow);
        p.fillRect(QRectF(19, 5, 4, 4), ink);
        break;
    }
    case Tool::Paint: { // a freehand stroke
        QPainterPath stroke;
        stroke.moveTo(5, 20);
        stroke.cubicTo(9, 4, 14, 26, 18, 12);
        stroke.cubicTo(20, 6, 23, 8, 23, 10);
        p.drawPath(stroke);
        break;
    }
    case Tool::Polygon: { // a polygon
        const QPointF points[] = {{6, 20}, {10, 7}, {20, 6}, {23, 17}, {14, 22}};
        p.drawPolygon(points, 5);
        break;
    }
    case Tool::Rectangle:
        p.drawRect(QRectF(6, 8, 16, 12));
        break;
    case Tool::Oval:
        p.drawEllipse(QRectF(5, 8, 18, 12));
        break;
    case Tool::Text: { // the letter T
        QFont font = p.font();
        font.setPixelSize(18);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(0, 0, 28, 28), Qt::AlignCenter, QStringLiteral("T"));
        break;
    }
    case Tool::Zoom: // a magnifier
        p.drawEllipse(QRectF(6, 6, 11, 11));
        p.drawLine(QPointF(15.5, 15.5), QPointF(22, 22));
        break;
    case Tool::Hand: { // an open hand, simplified
        p.drawRoundedRect(QRectF(8, 12, 12, 11), 4, 4);
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(9.5 + i * 3, 13), QPointF(9.5 + i * 3, 6 + (i == 0 || i == 3 ? 2 : 0)));
        break;
    }
    case Tool::Dropper: // a dropper
        p.drawLine(QPointF(7, 21), QPointF(17, 11));
        p.drawEllipse(QRectF(16, 6, 6, 6));
        p.drawLine(QPointF(7, 21), QPointF(6, 22));
        break;
    }
    p.restore();
}

// The lock badge of a selected tool that is used once.
void drawLockBadge(QPainter &p, QPointF at)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.0));
    p.setBrush(Qt::NoBrush);
    // A shackle arc above an 8 × 5 body whose top sits 3 below `at`.
    p.drawArc(QRectF(at.x() + 1.5, at.y(), 5, 6), 0, 180 * 16);
    p.setBrush(QColor(230, 190, 60));
    p.drawRect(QRectF(at.x(), at.y() + 3, 8, 5));
    p.restore();
}

struct CellImages {
    std::array<std::array<QImage, 3>, TDToolStrip::toolCount> images;
};

const CellImages &cellImages()
{
    // Built once on first use and shared by every strip.
    static const CellImages table = [] {
        CellImages result;
        const QImage tools = TDToolStrip::toolsImage();
        const int n = TDToolStrip::toolCount;
        for (int i = 0; i < n; ++i) {
            for (int index = 0; index < 3; ++index) {
                QImage image(28, 28, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter p(&image);
                // Inner edges of the frame fall outside the image: the row
                // of cells reads as one framed strip.
                const int x = i == 0 ? 0 : -1;
                const int w = i == n - 1 ? 29 : 31;
                p.setPen(QPen(QColor(120, 120, 120), 1.0));
                p.drawRect(QRectF(x + 0.5, 0.5, w - 1, 27));
                // Image 0 is cut from the plain row of the sheet, images 1 and 2 from the
                // highlighted row 28 pixels down.
                const int row = index == 0 ? 0 : 28;
                p.drawImage(QRectF(2, 2, 24, 24), tools, QRectF(i * 28.25 + 2, row + 2, 24, 24));
                if (index == 1)
                    drawLockBadge(p, QPointF(16, 4));
                p.end();
                result.images[i][index] = image;
            }
        }
        return result;
    }();
    return table;
}

} // namespace

QImage TDToolStrip::toolsImage()
{
    static const QImage sheet = [] {
        // Icons step 28.25 pixels apart, so the width is rounded up; with ten tools it is
        // ceil(282.5) = 283. The second row repeats each icon in white on a blue square.
        QImage image(int(std::ceil(toolCount * 28.25)), 56, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        for (int i = 0; i < toolCount; ++i) {
            p.save();
            p.translate(i * 28.25, 0);
            drawToolIcon(p, toolFromTag(i), QColor(40, 40, 40));
            p.translate(0, 28);
            p.fillRect(QRectF(1, 1, 26, 26), QColor(70, 110, 190));
            drawToolIcon(p, toolFromTag(i), Qt::white);
            p.restore();
        }
        return image;
    }();
    return sheet;
}

QImage TDToolStrip::cellImage(int column, int index)
{
    // A column or index out of range gives a null image.
    if (column < 0 || column >= toolCount || index < 0 || index > 2)
        return QImage();
    return cellImages().images[column][index];
}

TDToolStrip::TDToolStrip(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::NoFocus);
    // The first cell starts shown with image 1.
    m_imageIndex[0] = 1;
}

TDToolStrip::~TDToolStrip() = default;

QSize TDToolStrip::sizeHint() const
{
    return QSize(toolCount * cellSize, cellSize);
}

QSize TDToolStrip::minimumSizeHint() const
{
    return sizeHint();
}

void TDToolStrip::setDocument(TDDocument *document)
{
    m_document = document;
}

void TDToolStrip::setGraphicView(TDGraphicView *view)
{
    m_graphicView = view;
}

void TDToolStrip::selectCell(int n)
{
    // n counts cells from 1; other values are ignored.
    if (n < 1 || n > toolCount)
        return;
    m_selected = toolFromTag(n - 1);
    changeMode();
}

void TDToolStrip::select(Tool tool)
{
    m_selected = tool;
    changeMode();
}

void TDToolStrip::changeMode()
{
    const Tool oldMode = m_mode;
    const Tool newMode = drawMode();
    m_mode = newMode;
    // The document and graphic view may be unset, and each is told only when present.
    if (m_document)
        m_document->setDrawMode(newMode);
    if (m_graphicView)
        m_graphicView->changeMode(newMode, oldMode);

    // Choosing another tool shows it with image 1 and clears the lock; it locks at once (image 2)
    // only for the select and edit tools or with the autolockTools default. Choosing the current
    // tool again keeps lock true, so a second click locks it. Example: with autolock off, a click
    // on Rectangle shows image 1, another click image 2, and further clicks leave it at 2.
    bool lock = true;
    if (oldMode != newMode) {
        m_imageIndex[tagOfTool(oldMode)] = 0;
        m_imageIndex[tagOfTool(newMode)] = 1;
        m_toggleLocked = false;
        lock = newMode == Tool::Select || newMode == Tool::Edit ||
               UserDefaults::standard().boolean(QStringLiteral("autolockTools"));
    }
    if (lock && !m_toggleLocked) {
        m_imageIndex[tagOfTool(newMode)] = 2;
        m_toggleLocked = true;
    }
    update();
    Q_EMIT modeChanged(newMode);
}

void TDToolStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Each cell shows the image its index picks.
    for (int i = 0; i < toolCount; ++i)
        p.drawImage(QPoint(i * cellSize, 0), cellImage(i, m_imageIndex[i]));
}

void TDToolStrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The column comes from integer division of the press's x by the cell width; a press past the
    // last cell is ignored.
    const int column = int(event->position().x()) / cellSize;
    if (column >= 0 && column < toolCount)
        select(toolFromTag(column));
}

} // namespace scrivane
