// The layout and grid panes: page size, margins and grid of the inspected
// document.  Each change is one named undo step, counted as an edit: a
// page size lost at closing is work lost, and an undo after it must not
// take back an earlier edit of the drawing instead.

#include "app/TDPageInspector.h"
#include "app/TDColorWell.h"
#include "app/TDGridPane.h"
#include "app/TDInspectorPaneContext.h"
#include "app/TDLayoutPane.h"
#include "app/UnitsTransformer.h"
#include "document/TDDocument.h"
#include "document/TDPageSetup.h"
#include "document/TDPrintInfo.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <cmath>

namespace scrivane {

namespace {

// The largest paper side the document takes, in points.
constexpr double MaximumPaperSide = 100000;

// Changes one of the document's page and grid settings.
std::function<void(TDDocument &)> changing(const std::function<void(TDDocument::PageSettings &)> &change)
{
    // Reads all of the document's page settings, lets the caller alter one field, and writes the
    // whole set back, so every other field keeps the value it had when the change runs.
    return [change](TDDocument &document) {
        TDDocument::PageSettings settings = TDPageSetup(document).pageSettings();
        change(settings);
        TDPageSetup(document).changePageSettings(settings);
    };
}

// "2 pages", "1 page", and the same in the person's language.
bool endsInPages(const QString &text)
{
    // Compares the English words and their translations, ignoring case and surrounding spaces,
    // e.g. "2 Pages" and "1 page" are true and "12 pt" is false.
    const QString t = text.trimmed();
    for (const QString &word : {QStringLiteral("pages"), QStringLiteral("page"), TDInspectorController::tr("pages"),
                                TDInspectorController::tr("page")})
        if (t.endsWith(word, Qt::CaseInsensitive))
            return true;
    return false;
}

QString pagesText(int pages)
{
    // Fewer than two takes the singular, so 1 gives "1 page", 0 gives "0 page" and 3 gives "3
    // pages".
    return QStringLiteral("%1 %2").arg(pages).arg(pages < 2 ? TDInspectorController::tr("page")
                                                             : TDInspectorController::tr("pages"));
}

} // namespace

TDPageInspector::TDPageInspector(TDInspectorPaneContext &context, TDLayoutPane &layout, TDGridPane &grid)
    : m_context(context), m_layout(layout), m_grid(grid)
{
}

void TDPageInspector::connectPanes()
{
    TDLayoutPane &l = m_layout;
    // Text fields go through onText with handlers that return whether the text was taken.
    m_context.onText(l.documentWidth, [this](const QString &t) { return documentWidth(t); });
    m_context.onText(l.documentHeight, [this](const QString &t) { return documentHeight(t); });
    m_context.on(l.documentSizeInPages, &QCheckBox::clicked, [this](bool on) { documentSizeInPages(on); });
    m_context.onText(l.documentMarginLeft,
                     [this](const QString &t) { return documentMargin(Edge::Left, t); });
    m_context.onText(l.documentMarginRight,
                     [this](const QString &t) { return documentMargin(Edge::Right, t); });
    m_context.onText(l.documentMarginTop, [this](const QString &t) { return documentMargin(Edge::Top, t); });
    m_context.onText(l.documentMarginBottom,
                     [this](const QString &t) { return documentMargin(Edge::Bottom, t); });

    TDGridPane &g = m_grid;
    m_context.on(g.documentGridColor, &TDColorWell::colorChanged,
                 [this](const Color &c) { documentGridColor(c); });
    m_context.on(g.documentGridDraw, &QCheckBox::clicked, [this](bool on) { documentGridDraw(on); });
    m_context.on(g.documentGridFront, &QCheckBox::clicked, [this](bool on) { documentGridFront(on); });
    m_context.on(g.documentGridSnap, &QCheckBox::clicked, [this](bool on) { documentGridSnap(on); });
    m_context.on(g.documentGridAlign, &QCheckBox::clicked, [this](bool on) { documentGridAlign(on); });
    m_context.onText(g.documentGridSize, [this](const QString &t) { return documentGridSize(t); });
    // The spin box and the slider both set the step count, and documentGridSteps then shows the
    // stored value in both.
    m_context.on(g.documentGridSteps, &QSpinBox::valueChanged, [this](int v) { documentGridSteps(v); });
    m_context.on(g.documentGridStepsSlider, &QSlider::valueChanged, [this](int v) { documentGridSteps(v); });
    m_context.connectGesture(g.documentGridStepsSlider);
}

void TDPageInspector::updatePanes()
{
    TDDocument *document = m_context.inspectingDocument();
    TDLayoutPane &l = m_layout;
    TDGridPane &g = m_grid;
    // Without an inspected document every control is disabled and keeps whatever it showed last.
    const std::initializer_list<QWidget *> controls{
        l.documentWidth,      l.documentHeight,      l.documentMarginLeft,      l.documentMarginRight,
        l.documentMarginTop,  l.documentMarginBottom, g.documentGridColor,      g.documentGridDraw,
        g.documentGridFront,  g.documentGridSize,    g.documentGridSnap,        g.documentGridAlign,
        g.documentGridSteps,  g.documentGridStepsSlider};
    for (QWidget *control : controls)
        control->setEnabled(document != nullptr);
    l.documentSizeInPages->setEnabled(document != nullptr);
    if (!document)
        return;
    // Width and height come first, as page counts or lengths depending on sizeInPages.
    updatePageInfo();
    // Setting the spin box and slider values would otherwise emit valueChanged and run
    // documentGridSteps, recording an undo step merely for showing the document.
    const QSignalBlocker b1(l.documentSizeInPages), b2(g.documentGridDraw), b3(g.documentGridFront),
        b4(g.documentGridSnap), b5(g.documentGridAlign), b6(g.documentGridSteps), b7(g.documentGridStepsSlider);
    l.documentSizeInPages->setChecked(document->page().sizeInPages());
    const TDPrintInfo &print = document->page().printInfo();
    // Margins and grid spacing are stored in points and shown through UnitsTransformer.
    TDInspectorPaneContext::show(l.documentMarginLeft,
                                 UnitsTransformer::transformedValue(print.leftMargin()));
    TDInspectorPaneContext::show(l.documentMarginRight,
                                 UnitsTransformer::transformedValue(print.rightMargin()));
    TDInspectorPaneContext::show(l.documentMarginTop, UnitsTransformer::transformedValue(print.topMargin()));
    TDInspectorPaneContext::show(l.documentMarginBottom,
                                 UnitsTransformer::transformedValue(print.bottomMargin()));
    TDInspectorPaneContext::show(g.documentGridSize,
                                 UnitsTransformer::transformedValue(document->grid().gridSpacing()));
    g.documentGridColor->setColor(document->grid().gridColor());
    g.documentGridDraw->setChecked(document->grid().drawsGrid());
    g.documentGridFront->setChecked(document->grid().drawsGridInFront());
    g.documentGridSnap->setChecked(document->grid().snapToGrid());
    g.documentGridAlign->setChecked(document->grid().gridPixelAligned());
    g.documentGridSteps->setValue(document->grid().numberOfSubGrids());
    g.documentGridStepsSlider->setValue(document->grid().numberOfSubGrids());
}

void TDPageInspector::updatePageInfo()
{
    TDDocument *document = m_context.inspectingDocument();
    if (!document)
        return;
    // Sized in pages, the fields show counts such as "2 pages"; otherwise they show the paper
    // bounds' width and height as lengths.
    if (document->page().sizeInPages()) {
        TDInspectorPaneContext::show(m_layout.documentWidth, pagesText(document->page().pagesWide()));
        TDInspectorPaneContext::show(m_layout.documentHeight, pagesText(document->page().pagesHigh()));
    } else {
        const Rect paper = document->paperBounds();
        TDInspectorPaneContext::show(m_layout.documentWidth,
                                     UnitsTransformer::transformedValue(paper.width()));
        TDInspectorPaneContext::show(m_layout.documentHeight,
                                     UnitsTransformer::transformedValue(paper.height()));
    }
}

// Records a step whether the box turns sizing on or off, then switches the width and height fields
// between page counts and lengths.
bool TDPageInspector::documentSizeInPages(bool on)
{
    // The check box turns it off as well as on.
    if (!withDocument(QStringLiteral("Set Page Size"),
                      changing([on](TDDocument::PageSettings &s) { s.sizeInPages = on; })))
        return false;
    updatePageInfo();
    return true;
}

bool TDPageInspector::documentDimension(Axis axis, const QString &text)
{
    TDDocument *document = m_context.inspectingDocument();
    if (!document)
        return false;
    const bool horizontal = axis == Axis::Horizontal;
    // All settings are read first, so a taken value changes only the one side of the chosen axis.
    TDDocument::PageSettings settings = TDPageSetup(*document).pageSettings();
    bool taken = false;
    if (document->page().sizeInPages()) {
        const std::optional<double> pages = UnitsTransformer::leadingNumber(text);
        // Page counts must be whole numbers from 1 to 1000: "3" gives 3 pages, while "2.5" and "0"
        // are refused.
        if (pages && *pages >= 1 && *pages <= 1000 && *pages == std::floor(*pages)) {
            (horizontal ? settings.pagesWide : settings.pagesHigh) = int(*pages);
            taken = true;
        }
    } else {
        std::optional<double> points;
        // "<n> pages" multiplies n by the page bounds, e.g. "1.5 pages" with a page width of 600
        // gives 900 points; fractions are allowed here.
        if (endsInPages(text)) {
            const Rect page = document->page().pageBounds();
            if (const std::optional<double> count = UnitsTransformer::leadingNumber(text))
                points = *count * (horizontal ? page.width() : page.height());
        } else {
            points = UnitsTransformer::lengthFromText(text);
        }
        // Lengths must be above zero and at most MaximumPaperSide points; anything else changes
        // nothing.
        if (points && *points > 0 && *points <= MaximumPaperSide) {
            (horizontal ? settings.customSize.width : settings.customSize.height) = float(*points);
            taken = true;
        }
    }
    // Only a taken value makes an undo step, but updatePageInfo runs either way, so a refused text
    // is replaced by the current size.
    if (taken)
        withDocument(QStringLiteral("Set Page Size"),
                     [&settings](TDDocument &d) { TDPageSetup(d).changePageSettings(settings); });
    updatePageInfo();
    return taken;
}

bool TDPageInspector::documentMargin(Edge edge, const QString &text)
{
    TDDocument *document = m_context.inspectingDocument();
    if (!document)
        return false;
    const std::optional<double> points = UnitsTransformer::lengthFromText(text);
    // A zero margin is allowed; a negative or unreadable one is refused.
    if (!points || *points < 0)
        return false;
    // Works on a copy of the print info, so the three other margins keep their values.
    TDPrintInfo print = document->page().printInfo();
    float left = print.leftMargin(), right = print.rightMargin(), top = print.topMargin(),
          bottom = print.bottomMargin();
    switch (edge) {
    case Edge::Left:
        left = float(*points);
        break;
    case Edge::Right:
        right = float(*points);
        break;
    case Edge::Top:
        top = float(*points);
        break;
    case Edge::Bottom:
        bottom = float(*points);
        break;
    }
    // A page needs at least one point between its margins.
    const Size paper = print.paperSize();
    // Sums are taken in double. E.g. on paper 612 wide with left 300, right 312 gives 612 > 611
    // and is refused, while right 311 is taken.
    if (double(left) + right > paper.width - 1 || double(top) + bottom > paper.height - 1)
        return false;
    print.setMargins(left, right, top, bottom);
    withDocument(QStringLiteral("Set Margins"),
                 changing([&print](TDDocument::PageSettings &s) { s.printInfo = print; }));
    updatePageInfo();
    return true;
}

// Returns true whenever there is a document, even if the change leaves the settings as they were.
bool TDPageInspector::withDocument(const QString &name, const std::function<void(TDDocument &)> &change)
{
    TDDocument *document = m_context.inspectingDocument();
    if (!document)
        return false;
    // The change runs inside a step named after the action, so one undo takes it back.
    m_context.inStep(name, [&] { change(*document); });
    return true;
}

bool TDPageInspector::documentGridColor(const Color &color)
{
    return withDocument(QStringLiteral("Set Grid Colour"),
                        changing([&color](TDDocument::PageSettings &s) { s.gridColor = color; }));
}

bool TDPageInspector::documentGridDraw(bool on)
{
    return withDocument(on ? QStringLiteral("Show Grid") : QStringLiteral("Hide Grid"),
                        changing([on](TDDocument::PageSettings &s) { s.drawsGrid = on; }));
}

bool TDPageInspector::documentGridFront(bool on)
{
    return withDocument(QStringLiteral("Set Grid In Front"),
                        changing([on](TDDocument::PageSettings &s) { s.drawsGridInFront = on; }));
}

bool TDPageInspector::documentGridSnap(bool on)
{
    return withDocument(QStringLiteral("Set Snap To Grid"),
                        changing([on](TDDocument::PageSettings &s) { s.snapToGrid = on; }));
}

bool TDPageInspector::documentGridAlign(bool on)
{
    return withDocument(QStringLiteral("Set Grid Pixel Aligned"),
                        changing([on](TDDocument::PageSettings &s) { s.gridPixelAligned = on; }));
}

bool TDPageInspector::documentGridSize(const QString &text)
{
    const std::optional<double> points = UnitsTransformer::lengthFromText(text);
    // Zero, negative, unreadable or above MaximumPaperSide: refused before any step is made.
    if (!points || *points <= 0 || *points > MaximumPaperSide)
        return false;
    return withDocument(QStringLiteral("Set Grid Spacing"),
                        changing([&points](TDDocument::PageSettings &s) { s.gridSpacing = float(*points); }));
}

bool TDPageInspector::documentGridSteps(int steps)
{
    // Read before the change; if it is null, withDocument returns false before it is used below.
    TDDocument *document = m_context.inspectingDocument();
    if (!withDocument(QStringLiteral("Set Grid Steps"),
                      changing([steps](TDDocument::PageSettings &s) { s.numberOfSubGrids = steps; })))
        return false;
    // Both controls show whatever the document now holds; the blockers keep these setValue calls
    // from coming back here through valueChanged.
    const QSignalBlocker b1(m_grid.documentGridSteps), b2(m_grid.documentGridStepsSlider);
    m_grid.documentGridSteps->setValue(document->grid().numberOfSubGrids());
    m_grid.documentGridStepsSlider->setValue(document->grid().numberOfSubGrids());
    return true;
}

} // namespace scrivane
