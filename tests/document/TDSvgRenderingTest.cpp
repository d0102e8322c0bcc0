// The rendering oracle of the SVG export: each drawing below is exported as
// SVG and drawn by rsvg-convert, and compared pixel by pixel with the
// program's own PNG export of the same page at the same size.

#include "DocumentTestSupport.h"
#include "OutcomeAssertions.h"
#include "SvgTestSupport.h"

#include "document/TDDocument.h"
#include "document/TDDocumentExport.h"
#include "document/TDPageSetup.h"
#include "model/TDArrowhead.h"
#include "model/TDBezierGraphic.h"
#include "model/TDBrush.h"
#include "model/TDFillStyle.h"
#include "model/TDFilter.h"
#include "model/TDGradient.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "model/TDStrokeStyle.h"
#include "platform/effects/EffectFilter.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace scrivane;
using namespace scrivane::doctest;
using namespace scrivane::svgtest;

namespace {

// The page size in points; exported as PNG at 72 dpi it gives 240 × 160 pixels, the size at which
// rsvg is asked to draw the SVG.
constexpr int PageWidth = 240;
constexpr int PageHeight = 160;

// One parameter of the suite: `name` names the test and its files, and `draw` fills a fresh
// document with graphics.
struct Drawing {
    const char *name;
    std::function<void(TDDocument &)> draw;
    // The shares of pixels that may differ by more than 64 and by more than
    // 12: glyphs are all edges, and the two renderers' rasterisers
    // antialias them each their own way.
    double large = 0.002, small = 0.03;
    // Lets googletest print a parameter by its name instead of its bytes.
    friend void PrintTo(const Drawing &d, std::ostream *out) { *out << d.name; }
};

void add(TDDocument &document, const TDGraphicPtr &graphic)
{
    document.addGraphic(graphic);
}

// Makes the graphic's stroke a plain line of the given colour and width.
void line(TDGraphic &graphic, const Color &color, float width)
{
    graphic.strokeStyle()->setStyle(TDStrokeLine);
    graphic.strokeStyle()->setColor(color);
    graphic.strokeStyle()->setStrokeWidth(width);
}

// Finds a brush's position in the shared brush list by its key. A missing key records a test
// failure and falls back to 0, so the drawing still completes.
int brushIndex(const char *key)
{
    const std::vector<TDBrush> &list = TDBrush::brushes();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].key() == QLatin1String(key))
            return int(i);
    ADD_FAILURE() << "no brush " << key;
    return 0;
}

// The search starts at position 1. An empty or unknown key returns 0 without any failure, which
// the empty start key below relies on.
int arrowIndex(const char *key)
{
    const std::vector<TDArrowhead> &list = TDArrowhead::arrows();
    for (size_t i = 1; i < list.size(); ++i)
        if (list[i].key() == QLatin1String(key))
            return int(i);
    return 0;
}

// Stops are added in the order listed, each colour at its position from 0 to 1.
std::shared_ptr<TDGradient> gradient(std::initializer_list<std::pair<float, Color>> stops)
{
    auto g = std::make_shared<TDGradient>();
    for (const auto &[position, color] : stops)
        g->addColor(color, position);
    return g;
}

// Each entry is drawn, exported both ways and compared by the parameterised test below.
const Drawing Drawings[] = {
    {"EveryShape",
     [](TDDocument &d) {
         auto r = rectangle(Rect(10, 10, 50, 30), Color::red());
         line(*r, Color::black(), 3);
         add(d, r);
         auto rounded = rectangle(Rect(70, 10, 60, 40), Color::calibratedRGB(0, 0.6f, 0.2f));
         rounded->setRoundness(0.3f);
         add(d, rounded);
         add(d, oval(Rect(140, 10, 80, 40), Color::blue()));
         // The pie runs from 300 to 45 degrees and is joined, so it is closed through the centre
         // rather than left as an open arc.
         auto pie = oval(Rect(10, 60, 60, 60), Color::calibratedRGB(0.9f, 0.7f, 0.1f));
         pie->setAngleB(45);
         pie->setAngleA(300);
         pie->setJoined(true);
         add(d, pie);
         // Unfilled, so only the stroke of the open arc is drawn.
         auto arc = oval(Rect(80, 60, 60, 60), Color::white());
         arc->fillStyle()->setStyle(TDFillNone);
         arc->setAngleB(200);
         line(*arc, Color::calibratedRGB(0.5f, 0, 0.5f), 4);
         add(d, arc);
         PathBase path;
         path.moveTo(Point(150, 70));
         path.curveTo(Point(230, 70), Point(170, 150), Point(230, 150));
         path.lineTo(Point(150, 140));
         path.close();
         // A second closed subpath lies inside the first, so the exporter must reproduce how the
         // program fills one subpath within another.
         path.moveTo(Point(175, 95));
         path.lineTo(Point(205, 95));
         path.lineTo(Point(190, 120));
         path.close();
         auto bezier = TDBezierGraphic::graphicWithBezierPath(path);
         bezier->fillStyle()->setStyle(TDFillColor);
         bezier->fillStyle()->setColor(Color::calibratedRGB(0.2f, 0.4f, 0.8f, 0.7f));
         line(*bezier, Color::black(), 1);
         add(d, bezier);
     }},
    {"MirroredAndRotated",
     [](TDDocument &d) {
         auto mirrored = rectangle(Rect(10, 10, 70, 50), Color::red());
         // The matrix maps the unit square's (0, 0) to (80, 60) and (1, 1) to (10, 10): the same
         // 70 × 50 rectangle, flipped on both axes, so its rounded corners and stroke must survive
         // a negative scale.
         mirrored->setTransformation(AffineTransform(-70, 0, 0, -50, 80, 60));
         mirrored->setRoundness(0.2f);
         line(*mirrored, Color::black(), 2);
         add(d, mirrored);
         auto rotated = rectangle(Rect(0, 0, 1, 1), Color::blue());
         // Translated, then rotated, then scaled: the unit square becomes a 60 × 30 rectangle
         // turned 25 degrees about (150, 30).
         AffineTransform t = AffineTransform::makeTranslation(150, 30);
         t.rotateByDegrees(25);
         t.scale(60, 30);
         rotated->setTransformation(t);
         add(d, rotated);
         auto skewed = oval(Rect(0, 0, 1, 1), Color::calibratedRGB(0, 0.7f, 0.3f));
         // A shear before the scale turns the unit oval into a slanted 90 × 50 ellipse.
         AffineTransform s = AffineTransform::makeTranslation(60, 90);
         s.shearXBy(0.5f);
         s.scale(90, 50);
         skewed->setTransformation(s);
         line(*skewed, Color::black(), 1.5f);
         add(d, skewed);
     }},
    {"Gradients",
     [](TDDocument &d) {
         auto linear = rectangle(Rect(10, 10, 100, 60), Color::white());
         linear->fillStyle()->setStyle(TDFillGradient);
         // The middle stop is half transparent, so the export must carry per-stop alpha.
         linear->fillStyle()->setGradient(
             gradient({{0, Color::red()}, {0.5f, Color::calibratedRGB(1, 1, 0, 0.5f)}, {1, Color::blue()}}));
         add(d, linear);
         auto radial = oval(Rect(120, 10, 100, 100), Color::white());
         radial->fillStyle()->setStyle(TDFillGradient);
         radial->fillStyle()->setGradient(gradient({{0, Color::white()}, {1, Color::calibratedRGB(0, 0.4f, 0)}}));
         radial->fillStyle()->setGradientStyle(TDFillStyle::Radial);
         radial->fillStyle()->setGradientFromPoint(Point(0.3f, 0.3f), Point(0.9f, 0.5f));
         add(d, radial);
         auto turned = rectangle(Rect(10, 80, 100, 60), Color::white());
         turned->fillStyle()->setStyle(TDFillGradient);
         turned->fillStyle()->setGradient(gradient({{0, Color::black()}, {1, Color::yellow()}}));
         // The fill's own transformation starts from the shape's bounds and is then turned 40
         // degrees, so the gradient runs at an angle inside an upright rectangle.
         AffineTransform fill = TDGraphic::transformForBounds(Rect(10, 80, 100, 60));
         fill.rotateByDegrees(40);
         turned->setFillTransformation(fill);
         add(d, turned);
     }},
    {"GradientsThatEndOrRunBetweenCircles",
     [](TDDocument &d) {
         // Makes a rectangle with a yellow-to-blue gradient of the given style and ends, adds it
         // and returns it, so each case can then set its extends or focus.
         const auto gradientFill = [&d](const Rect &where, int style, Point start, Point end) {
             auto r = rectangle(where, Color::white());
             TDFillStyle &f = *r->fillStyle();
             f.setStyle(TDFillGradient);
             f.setGradient(
                 gradient({{0, Color::calibratedRGB(1, 0.8f, 0)}, {1, Color::calibratedRGB(0, 0.2f, 0.8f)}}));
             f.setGradientStyle(style);
             f.setGradientFromPoint(start, end);
             add(d, r);
             return r;
         };
         // Axial, painted only between its ends.
         gradientFill(Rect(10, 10, 100, 60), TDFillStyle::Axial, Point(0.3f, 0.5f), Point(0.7f, 0.5f))
             ->fillStyle()
             ->setGradientExtends(false, false);
         // Axial, on beyond its start only.
         gradientFill(Rect(120, 10, 100, 60), TDFillStyle::Axial, Point(0.3f, 0.2f), Point(0.7f, 0.8f))
             ->fillStyle()
             ->setGradientExtends(true, false);
         // Between two circles, going on past both.
         auto focused =
             gradientFill(Rect(10, 80, 100, 70), TDFillStyle::Radial, Point(0.6f, 0.5f), Point(0.95f, 0.5f));
         // A focus apart from the centre with a small radius makes the gradient run between two
         // circles.
         focused->fillStyle()->setGradientFocus(Point(0.35f, 0.45f), 0.05f);
         // Between two circles, stopping at the outer one.
         auto ending =
             gradientFill(Rect(120, 80, 100, 70), TDFillStyle::Radial, Point(0.5f, 0.5f), Point(0.8f, 0.5f));
         ending->fillStyle()->setGradientFocus(Point(0.4f, 0.5f), 0.0f);
         ending->fillStyle()->setGradientExtends(true, false);
     }},
    {"Strokes",
     [](TDDocument &d) {
         // Each line pairs a cap and join style with a dash pattern, the last of very short
         // half-point dashes, on a V-shaped path six points wide.
         const struct {
             float y;
             int cap, join;
             std::vector<float> dashes;
         } lines[] = {{20, 0, 0, {}}, {50, 1, 1, {3, 1}}, {80, 2, 2, {1, 2, 4, 2}}, {110, 0, 0, {0.5f, 0.5f}}};
         for (const auto &l : lines) {
             PathBase path;
             path.moveTo(Point(20, l.y));
             path.lineTo(Point(120, l.y + 15));
             path.lineTo(Point(200, l.y));
             auto g = TDBezierGraphic::graphicWithBezierPath(path);
             g->fillStyle()->setStyle(TDFillNone);
             line(*g, Color::calibratedRGB(0.1f, 0.2f, 0.6f, 0.8f), 6);
             g->strokeStyle()->setCapStyle(l.cap);
             g->strokeStyle()->setJoinStyle(l.join);
             g->strokeStyle()->dashPattern().setDashes(l.dashes);
             add(d, g);
         }
         // A stroke width of 0 on half-point coordinates, so the thinnest line both renderers draw
         // must land on the same pixels.
         auto hairline = rectangle(Rect(20.5f, 135.5f, 180, 15), Color::white());
         hairline->fillStyle()->setStyle(TDFillNone);
         line(*hairline, Color::black(), 0);
         add(d, hairline);
     }},
    {"GroupsAndClipping",
     [](TDDocument &d) {
         auto a = rectangle(Rect(10, 10, 60, 60), Color::red());
         auto b = oval(Rect(40, 40, 60, 60), Color::blue());
         // The alpha is set on the group, so the export must fade the overlapping red and blue
         // together, as the program does.
         auto faded = TDGroup::groupWithGraphics({a, b});
         faded->compositing().setAlphaValue(0.5f);
         add(d, faded);
         auto inside = rectangle(Rect(120, 10, 100, 100), Color::calibratedRGB(0, 0.6f, 0));
         line(*inside, Color::black(), 8);
         auto stripe = rectangle(Rect(110, 50, 120, 20), Color::yellow());
         auto clipper = oval(Rect(130, 20, 80, 120), Color::white());
         // A clipping group whose last member is the oval; the wide stripe and thick stroke reach
         // past it.
         auto clipped = TDGroup::groupWithGraphics({inside, stripe, clipper});
         clipped->setClip(true);
         add(d, clipped);
     }},
    {"ImageFills",
     [](TDDocument &d) {
         // An 8 × 4 picture whose hue changes along each row and whose brightness falls down each
         // column, encoded as PNG for the image fills.
         QImage picture(8, 4, QImage::Format_ARGB32);
         for (int y = 0; y < 4; ++y)
             for (int x = 0; x < 8; ++x)
                 picture.setPixelColor(x, y, QColor::fromHsv(x * 40, 255, 255 - y * 50));
         QByteArray png;
         {
             QBuffer buffer(&png);
             buffer.open(QIODevice::WriteOnly);
             picture.save(&buffer, "PNG");
         }
         auto r = rectangle(Rect(10, 10, 120, 60), Color::white());
         r->fillStyle()->setImageData(png, QStringLiteral("png"));
         r->fillStyle()->setStyle(TDFillImage);
         add(d, r);
         auto o = oval(Rect(140, 20, 90, 120), Color::white());
         o->fillStyle()->setImageData(png, QStringLiteral("png"));
         o->fillStyle()->setStyle(TDFillImage);
         // The oval's picture is drawn at 60 per cent opacity and turned 20 degrees inside a
         // stroked outline.
         o->fillStyle()->setImageAlpha(0.6f);
         AffineTransform fill = TDGraphic::transformForBounds(Rect(140, 20, 90, 120));
         fill.rotateByDegrees(20);
         o->setFillTransformation(fill);
         line(*o, Color::black(), 2);
         add(d, o);
     }},
    {"Effects",
     [](TDDocument &d) {
         // Shadow, blur, colour inversion and plain opacity, each on a graphic of its own.
         auto shadowed = rectangle(Rect(20, 20, 60, 40), Color::red());
         shadowed->compositing().setHasShadow(true);
         add(d, shadowed);
         auto blurred = oval(Rect(100, 20, 60, 60), Color::blue());
         auto blur = TDFilter::filterWithName(QStringLiteral("CIGaussianBlur"));
         blur->filter()->setValue(QStringLiteral("inputRadius"), EffectValue(3.0));
         blurred->effects().setFilterArray({blur});
         blurred->effects().setUsesFilters(true);
         add(d, blurred);
         auto inverted = rectangle(Rect(20, 90, 80, 50), Color::calibratedRGB(0.2f, 0.8f, 0.4f));
         inverted->effects().setFilterArray({TDFilter::filterWithName(QStringLiteral("CIColorInvert"))});
         inverted->effects().setUsesFilters(true);
         add(d, inverted);
         auto faded = oval(Rect(130, 90, 80, 50), Color::black());
         faded->compositing().setAlphaValue(0.4f);
         add(d, faded);
     }},
    {"BrushesAndArrows",
     [](TDDocument &d) {
         // A tapered brush with pressure along a curve, a brush whose shapes
         // have opacities of their own, and lines with arrowheads: filled
         // and open, placed rigidly and bent along a curve, on a dashed line.
         PathBase curve;
         curve.moveTo(Point(20, 30));
         curve.curveTo(Point(220, 30), Point(80, -10), Point(160, 80));
         auto tapered = TDBezierGraphic::graphicWithBezierPath(curve);
         tapered->fillStyle()->setStyle(TDFillNone);
         TDStrokeStyle &brush = *tapered->strokeStyle();
         brush.setStyle(TDStrokeBrush);
         brush.setBrush(brushIndex("Tapered"));
         brush.setColor(Color::calibratedRGB(0.6f, 0.1f, 0.1f));
         brush.setStrokeWidth(14);
         // A pressure curve with three points, so the brush's width must vary along the curve in
         // the export as it does in the program.
         brush.pressure().setPressureArray({Point(0, 0.3f), Point(0.5f, 1.5f), Point(1, 0.6f)});
         brush.pressure().setUsesPressure(true);
         add(d, tapered);
         PathBase straight;
         straight.moveTo(Point(20, 70));
         straight.lineTo(Point(110, 70));
         auto soft = TDBezierGraphic::graphicWithBezierPath(straight);
         soft->fillStyle()->setStyle(TDFillNone);
         soft->strokeStyle()->setStyle(TDStrokeBrush);
         soft->strokeStyle()->setBrush(brushIndex("Soft edge"));
         soft->strokeStyle()->setColor(Color::blue());
         soft->strokeStyle()->setStrokeWidth(16);
         add(d, soft);
         const struct {
             float y;
             const char *start, *end;
             bool morph;
             std::vector<float> dashes;
         } arrows[] = {{100, "Open arrow", "Triangle", false, {}},
                       {125, "Circle", "Stealth", true, {3, 1}},
                       {150, "", "Open circle", false, {}}};
         for (const auto &a : arrows) {
             PathBase path;
             path.moveTo(Point(20, a.y));
             path.curveTo(Point(220, a.y), Point(90, a.y - 25), Point(150, a.y + 10));
             auto g = TDBezierGraphic::graphicWithBezierPath(path);
             g->fillStyle()->setStyle(TDFillNone);
             line(*g, Color::calibratedRGB(0.1f, 0.5f, 0.2f, 0.8f), 3);
             TDStrokeStyle &stroke = *g->strokeStyle();
             stroke.setStartArrowStyle(arrowIndex(a.start));
             stroke.setEndArrowStyle(arrowIndex(a.end));
             stroke.setStartArrowSize(150);
             stroke.setMorphStartArrow(a.morph);
             stroke.setMorphEndArrow(a.morph);
             stroke.dashPattern().setDashes(a.dashes);
             add(d, g);
         }
     }},
    {"BlendMode",
     [](TDDocument &d) {
         add(d, rectangle(Rect(10, 10, 150, 100), Color::calibratedRGB(1, 0.8f, 0)));
         auto multiplied = oval(Rect(80, 40, 140, 100), Color::calibratedRGB(0, 0.5f, 1));
         multiplied->compositing().setBlendMode(1);
         add(d, multiplied);
     }},
    {"Text",
     [](TDDocument &d) {
         // Runs of other weights, sizes and colours in a box, justified
         // text turned in an oval, and text bent along a curve over its line.
         auto box = rectangle(Rect(8, 8, 110, 70), Color::white());
         // Runs differ in size, colour and weight, and the last holds an accented letter and a
         // tab.
         fillWithText(*box, {Run{QStringLiteral("Plain text and ")},
                             Run{QStringLiteral("bold red"), 12, QColor(200, 0, 0), true},
                             Run{QStringLiteral(" then large"), 16, QColor(0, 0, 160)},
                             Run{QStringLiteral(" caf\u00e9 tab\tend")}});
         add(d, box);
         auto turned = oval(Rect(125, 5, 110, 80), Color::calibratedRGB(0.9f, 0.9f, 0.6f));
         fillWithText(*turned,
                      {Run{QStringLiteral("Justified words fill every line of this oval from side to side "
                                          "and the last line stays as it is.")}},
                      Qt::AlignJustify);
         // Text background on, with the text block turned 10 degrees against the oval.
         turned->fillStyle()->setTextBackground(true);
         AffineTransform t = turned->textTransformation();
         t.rotateByDegrees(-10);
         turned->setTextTransformation(t);
         add(d, turned);
         PathBase curve;
         curve.moveTo(Point(15, 140));
         curve.curveTo(Point(230, 110), Point(80, 90), Point(150, 170));
         auto along = TDBezierGraphic::graphicWithBezierPath(curve);
         along->fillStyle()->setStyle(TDFillNone);
         // Text laid along the curve, drawn together with the curve's grey stroke.
         setTextOnPath(*along, {Run{QStringLiteral("Along a curve, ")}, Run{QStringLiteral("bent"), 12, Qt::blue, true}},
                       1.2f);
         along->strokeStyle()->text().setTextAndLine(true);
         along->strokeStyle()->setColor(Color::calibratedRGB(0.5f, 0.5f, 0.5f));
         add(d, along);
     },
     // Glyphs are filled only (no outline thickens them): their edges are
     // most of what differs, where rsvg hints them and the program does not.
     0.04, 0.11},
    {"HiddenLayer",
     [](TDDocument &d) {
         // A hidden layer holding a blue square and a hidden green shape on the visible layer:
         // only the red square should appear in either export.
         add(d, rectangle(Rect(10, 10, 50, 50), Color::red()));
         auto hidden = TDLayer::layerWithName(QStringLiteral("Hidden"), &d);
         auto layers = d.layers();
         layers.push_back(hidden);
         d.setLayers(layers);
         hidden->addGraphic(rectangle(Rect(100, 10, 100, 100), Color::blue()));
         hidden->setVisible(false);
         auto hiddenShape = rectangle(Rect(10, 80, 50, 50), Color::green());
         add(d, hiddenShape);
         hiddenShape->setVisible(false);
     }},
};

// Parameterised over the Drawings table.
class SvgRendering : public testing::TestWithParam<Drawing> {};

// The share of pixels whose premultiplied channels differ by more than
// `threshold` out of 255.
double differingShare(const QImage &a, const QImage &b, int threshold, QImage *map)
{
    // Counts a pixel as differing when its largest channel difference, alpha included, exceeds
    // `threshold`. For example, (200, 10, 10, 255) against (180, 10, 10, 255) differs by 20, so it
    // counts at 12 but not at 64. The optional map records that difference as grey.
    if (map)
        *map = QImage(a.size(), QImage::Format_ARGB32);
    long differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (d > threshold)
                ++differing;
            if (map)
                map->setPixel(x, y, qRgba(d, d, d, 255));
        }
    }
    // The share is taken over all pixels of `a`; `b` must be at least as large, since it is read
    // at a's coordinates.
    return double(differing) / double(a.width() * a.height());
}

// Edges are antialiased by two renderers: a few pixels may differ much,
// the rest hardly at all.  The images of a failure are kept for a look.
void expectAlike(const QImage &own, const QImage &rendered, const QString &name, double largeShare, double smallShare)
{
    // Checked first because differingShare reads `rendered` at every coordinate of `own`.
    ASSERT_EQ(rendered.size(), own.size());
    QImage map;
    const double large = differingShare(own, rendered, 64, &map);
    const double small = differingShare(own, rendered, 12, nullptr);
    const bool alike = large <= largeShare && small <= smallShare;
    const QString keep = QDir::temp().filePath(QStringLiteral("svg-oracle-%1").arg(name));
    // All three images are written on a mismatch, and on every run when SCRIVANE_KEEP_SVG_ORACLE
    // is set.
    if (!alike || qEnvironmentVariableIsSet("SCRIVANE_KEEP_SVG_ORACLE")) {
        own.save(keep + "-own.png");
        rendered.save(keep + "-rendered.png");
        map.save(keep + "-difference.png");
    }
    EXPECT_TRUE(alike) << "images differ (" << large * 100 << "% by more than 64, " << small * 100
                       << "% by more than 12); kept as " << keep.toStdString() << "-*.png";
}

} // namespace

TEST_P(SvgRendering, RsvgDrawsTheExportAsTheProgramDoes)
{
    const Drawing &drawing = GetParam();
    TDDocument document;
    document.undoManager()->setGroupsByEvent(false);
    TDPageSetup(document).setSizeInPages(false);
    TDPageSetup(document).setWidth(PageWidth);
    TDPageSetup(document).setHeight(PageHeight);
    drawing.draw(document);

    // Transparent, so both images have an empty background and alpha is compared along with
    // colour.
    const auto png = TDDocumentExport(document).exportData(ExportFileFormat::Png, 72, true, true);
    ASSERT_TRUE(png);
    // Premultiplied, so that a fully transparent pixel compares equal whatever colour each
    // renderer leaves under it.
    const QImage own = QImage::fromData(*png).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(own.size(), QSize(PageWidth, PageHeight));

    const QString folder = freshFolder();
    const QString path = folder + "/" + drawing.name + ".svg";
    ASSERT_TRUE(succeeded(TDDocumentExport(document).writeSVGRepresentationToFile(path, false)));
    // The export may produce a folder holding an SVG of the same name, and the file inside is the
    // one read.
    const QString svgFile = QFileInfo(path).isDir() ? path + "/" + drawing.name + ".svg" : path;
    QFile file(svgFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The SVG must be well-formed XML before any rendering is compared.
    EXPECT_TRUE(xmllintAccepts(file.readAll()));

    if (qEnvironmentVariableIsSet("SCRIVANE_KEEP_SVG_ORACLE")) {
        const QString keep = QDir::temp().filePath(QStringLiteral("svg-oracle-%1.svg").arg(drawing.name));
        QFile::remove(keep);
        QFile::copy(svgFile, keep);
    }
    const QImage rendered = renderWithRsvg(svgFile, PageWidth, PageHeight);
    // renderWithRsvg returns a null image when rsvg-convert cannot be run, and the test is
    // skipped.
    if (rendered.isNull())
        GTEST_SKIP() << "rsvg-convert is not installed";
    expectAlike(own, rendered, QStringLiteral("%1-rsvg").arg(drawing.name), drawing.large, drawing.small);
    // Inkscape, where a developer has it.
    const QImage inkscape = renderWithInkscape(svgFile, PageWidth, PageHeight);
    if (!inkscape.isNull())
        expectAlike(own, inkscape, QStringLiteral("%1-inkscape").arg(drawing.name), drawing.large, drawing.small);
}

// Each instance is named after its drawing, and Drawing's PrintTo prints the same name.
INSTANTIATE_TEST_SUITE_P(Drawings, SvgRendering, testing::ValuesIn(Drawings),
                         [](const testing::TestParamInfo<Drawing> &info) { return std::string(info.param.name); });

namespace {

// An unknown name records a failure and returns the first drawing, so the caller keeps running.
const Drawing &drawingNamed(const char *name)
{
    for (const Drawing &d : Drawings)
        if (std::string(d.name) == name)
            return d;
    ADD_FAILURE() << "no drawing " << name;
    return Drawings[0];
}

// How much ink an image holds: the darkness of its pixels over white.
double ink(const QImage &image)
{
    double total = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Premultiplied over white.
            const int a = qAlpha(p);
            const double grey = (qRed(p) + qGreen(p) + qBlue(p)) / 3.0 + (255 - a);
            total += 255 - grey;
        }
    return total;
}

// The root mean square over all four channels of every pixel; `b` must be at least the size of
// `a`.
double rootMeanSquare(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int d :
                 {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)})
                sum += double(d) * d;
        }
    return std::sqrt(sum / (4.0 * a.width() * a.height()));
}

// The PNG of a drawing as premultiplied pixels and the path of its SVG file.
struct Exported {
    QString svgFile;
    QImage own;
};

// The drawing on its page, exported as PNG at `dpi` and as SVG.
Exported exportDrawing(TDDocument &document, const Drawing &drawing, int dpi)
{
    // The same page setup as the parameterised test, so the drawings come out the same.
    document.undoManager()->setGroupsByEvent(false);
    TDPageSetup(document).setSizeInPages(false);
    TDPageSetup(document).setWidth(PageWidth);
    TDPageSetup(document).setHeight(PageHeight);
    drawing.draw(document);
    Exported e;
    // A failed PNG export leaves `own` null; the callers' size assertions then fail.
    if (const auto png = TDDocumentExport(document).exportData(ExportFileFormat::Png, dpi, true, true))
        e.own = QImage::fromData(*png).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QString path = freshFolder() + "/" + drawing.name + ".svg";
    EXPECT_TRUE(
        succeeded(TDDocumentExport(document).exportToFile(path, ExportFileFormat::Svg, dpi, true, true)));
    // As above, the SVG may sit inside a folder of the same name.
    e.svgFile = QFileInfo(path).isDir() ? path + "/" + drawing.name + ".svg" : path;
    return e;
}

} // namespace

// Each glyph run carried a one-unit outline that other renderers scale
// with the drawing: enlarged, the text came out bolder than the program
// draws it.
TEST(SvgRenderingText, TextEnlargedIsNoBolderThanTheProgramDrawsIt)
{
    TDDocument document;
    // At 216 dpi, three pixels a point, the 240 × 160 page gives 720 × 480.
    const Exported e = exportDrawing(document, drawingNamed("Text"), 3 * 72);
    ASSERT_EQ(e.own.size(), QSize(3 * PageWidth, 3 * PageHeight));
    const QImage rendered = renderWithRsvg(e.svgFile, 3 * PageWidth, 3 * PageHeight);
    if (rendered.isNull())
        GTEST_SKIP() << "rsvg-convert is not installed";
    // Bolder glyphs hold more ink, so a ratio above 1 means the SVG's text is drawn heavier than
    // the program's; 5 per cent either way is allowed.
    const double ratio = ink(rendered) / ink(e.own);
    EXPECT_NEAR(ratio, 1, 0.05) << "the SVG's text holds " << ratio << " times the ink of the program's";
    // Pixel by pixel, no more apart than two antialiasing rasterisers are.
    EXPECT_LT(rootMeanSquare(rendered, e.own), 12);
    // Looser shares than the drawing's own, since enlarged glyph edges span more pixels.
    expectAlike(e.own, rendered, QStringLiteral("Text-enlarged-rsvg"), 0.02, 0.05);
}

// A graphic with a raster effect was written as a picture of one pixel a
// point, soft as soon as the SVG is viewed larger.
TEST(SvgRenderingEffects, RasterEffectIsWrittenAtTheExportsResolution)
{
    struct Case {
        const char *name;
        int dpi;
        // Picture pixels per point.
        double scale;
    };
    // At 72 dpi the picture must still have 2 pixels a point; at 288 dpi it follows the export
    // with 4.
    const Case cases[] = {
        {"twice the effect resolution at least", 72, 2},
        {"the export's resolution when higher", 4 * 72, 4},
    };
    for (const Case &c : cases) {
        TDDocument document;
        // Fine lines whose colours an effect inverts: a picture of one
        // pixel a point blurs them when it is enlarged.
        const Drawing zigzag{"PictureEffect", [](TDDocument &d) {
                                 PathBase path;
                                 path.moveTo(Point(20, 20));
                                 // 39 segments, 5 points apart, alternating between y 120 and y
                                 // 20: thin one-point lines that blur as soon as the picture is
                                 // coarse.
                                 for (int i = 1; i < 40; ++i)
                                     path.lineTo(Point(20 + 5 * i, i % 2 ? 120 : 20));
                                 auto g = TDBezierGraphic::graphicWithBezierPath(path);
                                 g->fillStyle()->setStyle(TDFillNone);
                                 line(*g, Color::calibratedRGB(0, 0.2f, 0.9f), 1);
                                 g->effects().setFilterArray(
                                     {TDFilter::filterWithName(QStringLiteral("CIColorInvert"))});
                                 g->effects().setUsesFilters(true);
                                 add(d, g);
                             }};
        const Exported e = exportDrawing(document, zigzag, c.dpi);
        const QFileInfo svg(e.svgFile);
        // The effect's picture is written as a separate PNG beside the SVG file.
        const QImage picture(svg.dir().filePath(QStringLiteral("image1.png")));
        ASSERT_FALSE(picture.isNull()) << c.name;
        QFile file(e.svgFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Reads the width of the first <image> element in SVG units. The picture's pixel width
        // divided by it gives pixels per point: at 288 dpi a picture drawn 200 units wide must be
        // about 800 pixels wide.
        const QRegularExpression width(QStringLiteral("<image[^>]* width=\"([0-9.]+)\""));
        const QRegularExpressionMatch match = width.match(text);
        ASSERT_TRUE(match.hasMatch()) << c.name;
        EXPECT_NEAR(picture.width() / match.captured(1).toDouble(), c.scale, 0.05) << c.name;
        // Drawn enlarged, it stays as sharp as the program's own export.
        const QImage rendered = renderWithRsvg(e.svgFile, e.own.width(), e.own.height());
        if (rendered.isNull())
            GTEST_SKIP() << "rsvg-convert is not installed";
        EXPECT_LT(rootMeanSquare(rendered, e.own), 10) << c.name;
    }
}

// Without a size of its own the root was taken for as many pixels as the
// page has points.
TEST(SvgRenderingPage, PageIsSizedInPoints)
{
    TDDocument document;
    const Exported e = exportDrawing(document, drawingNamed("EveryShape"), 72);
    // Rendered at the size the SVG states for itself, with no size requested.
    const QImage rendered = renderWithRsvgAtItsSize(e.svgFile);
    if (rendered.isNull())
        GTEST_SKIP() << "rsvg-convert is not installed";
    // 96 pixels per inch: 4/3 of a pixel a point.
    EXPECT_NEAR(rendered.width(), PageWidth * 4.0 / 3.0, 1);
    EXPECT_NEAR(rendered.height(), PageHeight * 4.0 / 3.0, 1);
}
