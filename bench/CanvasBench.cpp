// Redrawing the canvas of a 10,000-graphic document (rectangles, ovals,
// curved paths and short texts, with colour fills and lines, one in ten
// with opacity, over two layers spread over a drawing of 1800 × 1800
// points): the whole window at zoom 1 and 0.25, and a small dirty rectangle
// of 40 × 40 pixels.  Peers in the same run: cairo itself filling and
// stroking the same shapes and showing the same texts' glyphs (laid out
// once, as the program keeps its layouts) straight into an image of the
// window's size, with no model in between, culled by a test of every
// shape's bounds (BM_CanvasRedrawCairoPeer) or, for the small rectangle, by
// an R-tree of the same bounds (BM_CanvasRedrawRTreePeer).  The program
// also draws the paper's shadow and the grey outside the paper, which the
// peers draw too.
//
// The same document at 1920 × 1080 through a CMYK soft proof against the
// same redraw without it, and the pointer echoed on the rulers.
//
// A drawing of 600 rectangles filled with eight photographs (PNG files of
// 256 × 256 pixels) redrawn whole at zoom 1 and 0.25: the image store keeps
// each image decoded, so a redraw only paints pixels.  Peers in the same
// run: cairo clipping to the same rectangles and painting the same decoded
// images, and the same again decoding each image every time it is painted
// (what a redraw would cost without the decoded images kept).
//
// The same images repeated with effects (a blur and a colour adjustment on
// each graphic, on 120 of them) redrawn whole: the program as it is, whose
// image store keeps each picture decoded and whose graphics keep what
// their effects made until they change, against the same drawing with
// that cache off (every graphic's effect output dropped before each
// redraw, as a drawing that changed everywhere would be).

#include "BenchSupport.h"
#include "BoundsRTree.h"

#include "canvas/ScalingScrollView.h"
#include "canvas/TDGraphicView.h"
#include "canvas/TDProofRenderer.h"
#include "canvas/TDRulerView.h"
#include "document/TDDocument.h"
#include "model/TDAttributedText.h"
#include "model/TDBezierGraphic.h"
#include "model/TDFillStyle.h"
#include "model/TDFilter.h"
#include "model/TDLayer.h"
#include "model/TDOval.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "platform/Profile.h"
#include "platform/UserDefaults.h"
#include "platform/effects/EffectFilter.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>

using namespace scrivane;

namespace {

// What each graphic is; one in two a rectangle, then ovals, curved paths
// and short texts.
enum class Kind { Rectangle, Oval, Path, Text };

struct Shape {
    Rect rect;
    Color fill;
    Color line;
    float width;
    float alpha;
    Kind kind = Kind::Rectangle;
    PathBase path; // a path's outline, in document coordinates
    QString text;
};

constexpr float TextSize = 9;
const char *const TextFamily = "DejaVu Sans";

Kind kindOf(long i)
{
    switch (i % 20) {
    case 1:
    case 5:
    case 9:
    case 13:
        return Kind::Oval;
    case 3:
    case 7:
    case 11:
    case 15:
        return Kind::Path;
    case 17:
        return Kind::Text;
    default:
        return Kind::Rectangle;
    }
}

PathBase curvedPath(const Rect &box)
{
    PathBase path;
    path.moveTo(Point(box.minX(), box.maxY()));
    path.curveTo(Point(box.maxX(), box.maxY()), Point(box.minX() + box.width() / 3, box.minY()),
                 Point(box.maxX() - box.width() / 3, box.minY()));
    path.lineTo(Point(box.midX(), box.midY()));
    path.close();
    return path;
}

std::vector<Shape> makeShapes(long count)
{
    std::mt19937 random(23);
    std::uniform_real_distribution<float> pos(-300, 1500), side(5, 80), unit(0, 1);
    std::vector<Shape> shapes;
    for (long i = 0; i < count; ++i) {
        Shape s{Rect(pos(random), pos(random), side(random), side(random)),
                Color::calibratedRGB(unit(random), unit(random), unit(random)),
                Color::calibratedRGB(unit(random), unit(random), unit(random)),
                1 + 2 * unit(random),
                i % 10 == 0 ? 0.5f : 1.0f,
                kindOf(i),
                PathBase(),
                QString()};
        if (s.kind == Kind::Path)
            s.path = curvedPath(s.rect);
        if (s.kind == Kind::Text) {
            // A one-line label in a box wide enough for it.
            s.rect = Rect(s.rect.minX(), s.rect.minY(), 90, 14);
            s.text = QStringLiteral("Label %1").arg(i);
            s.width = 0;
        }
        shapes.push_back(std::move(s));
    }
    return shapes;
}

TDGraphicPtr makeGraphic(const Shape &s)
{
    TDGraphicPtr graphic;
    switch (s.kind) {
    case Kind::Oval:
        graphic = std::make_shared<TDOval>();
        break;
    case Kind::Path:
        graphic = TDBezierGraphic::graphicWithBezierPath(s.path);
        break;
    default:
        graphic = std::make_shared<TDRectangle>();
        break;
    }
    if (s.kind != Kind::Path)
        graphic->setTransformation(TDGraphic::transformForBounds(s.rect));
    graphic->compositing().setAlphaValue(s.alpha);
    if (s.kind == Kind::Text) {
        graphic->strokeStyle()->setStyle(TDStrokeNone);
        graphic->fillStyle()->setStyle(TDFillText);
        graphic->fillStyle()->setLineFragmentPadding(0);
        QTextDocument text;
        TDAttributedText::prepare(text);
        QTextCharFormat format = TDAttributedText::defaultCharFormat();
        format.setFontFamilies({QString::fromLatin1(TextFamily)});
        format.setFontPointSize(TextSize);
        format.setForeground(
            QColor::fromRgbF(s.fill.redComponent(), s.fill.greenComponent(), s.fill.blueComponent()));
        QTextCursor(&text).insertText(s.text, format);
        graphic->fillStyle()->setContents(text);
        return graphic;
    }
    graphic->fillStyle()->setStyle(TDFillColor);
    graphic->fillStyle()->setColor(s.fill);
    graphic->strokeStyle()->setStyle(TDStrokeLine);
    graphic->strokeStyle()->setColor(s.line);
    graphic->strokeStyle()->setStrokeWidth(s.width);
    return graphic;
}

std::unique_ptr<TDDocument> makeDocument(const std::vector<Shape> &shapes)
{
    auto document = std::make_unique<TDDocument>();
    auto second = TDLayer::layerWithName(QStringLiteral("Layer 2"), document.get());
    document->setLayers({document->layers()[0], second});
    // Each layer takes its graphics in one go: adding them one at a time
    // would measure the document's making instead of the redraws.
    TDGraphicArray layers[2];
    for (size_t i = 0; i < shapes.size(); ++i)
        layers[i % 2].push_back(makeGraphic(shapes[i]));
    document->layers()[0]->setGraphicsWithDoc(layers[0]);
    second->setGraphicsWithDoc(layers[1]);
    document->undoManager()->removeAllActions();
    return document;
}

// A canvas in its scroll view, sized as a document window's.
// What the cairo peers paint on: a white page of the window's area, at the
// view's origin and zoom, flushed and handed to the optimiser at the end.
struct PeerPage {
    PeerPage(const QRect &area, const QPointF &origin, double zoom)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area.width(), area.height())),
          cr(cairo_create(surface))
    {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_translate(cr, origin.x() - area.x(), origin.y() - area.y());
        cairo_scale(cr, zoom, zoom);
    }
    ~PeerPage()
    {
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    PeerPage(const PeerPage &) = delete;
    PeerPage &operator=(const PeerPage &) = delete;
    cairo_surface_t *surface;
    cairo_t *cr;
};

struct Window {
    explicit Window(long count, QSize size = QSize(1200, 900))
        : Window(makeShapes(count), size)
    {
    }
    Window(std::vector<Shape> made, QSize size, std::unique_ptr<TDDocument> drawing = nullptr)
        : shapes(std::move(made)), document(drawing ? std::move(drawing) : makeDocument(shapes))
    {
        bench::ensureApplication();
        // The canvas sizes itself around the drawing, as the application's
        // registered defaults have it.
        UserDefaults::standard().registerDefaults({{QStringLiteral("auto center"), true}});
        scroll = std::make_unique<ScalingScrollView>();
        scroll->resize(size);
        scroll->show();
        view = new TDGraphicView;
        scroll->setDocumentView(view);
        view->setDocument(document.get());
        view->calculateSize();
        QApplication::processEvents();
    }
    // The part of the canvas the window shows, in canvas pixels.
    QRect shown() const
    {
        const QSize content = scroll->contentSize();
        return QRect(QPoint(scroll->horizontalScrollBar()->value(), scroll->verticalScrollBar()->value()),
                     content)
            .intersected(view->rect());
    }

    std::vector<Shape> shapes;
    std::unique_ptr<TDDocument> document;
    std::unique_ptr<ScalingScrollView> scroll;
    TDGraphicView *view = nullptr;
};

enum Case { FullAtZoom1, FullAtZoomQuarter, SmallDirtyRect };

void BM_CanvasRedraw(benchmark::State &state)
{
    const long count = bench::size(10000, 300);
    Window window(count);
    const auto which = Case(state.range(0));
    window.scroll->setScaleFactor(which == FullAtZoomQuarter ? 0.25f : 1.0f, true);
    window.view->scrollRectToVisible(Rect(300, 300, 1, 1));
    QRect area = window.shown();
    if (which == SmallDirtyRect)
        area = QRect(area.center(), QSize(40, 40));
    for (auto _ : state) {
        QImage image = window.view->renderImage(area);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["graphics"] = double(count);
    state.counters["pixels"] = double(area.width()) * area.height();
    state.SetLabel(which == FullAtZoom1 ? "full window, zoom 1"
                   : which == FullAtZoomQuarter ? "full window, zoom 0.25"
                                                 : "40 x 40 dirty rectangle, zoom 1");
}
BENCHMARK(BM_CanvasRedraw)->Arg(FullAtZoom1)->Arg(FullAtZoomQuarter)->Arg(SmallDirtyRect)->Unit(benchmark::kMillisecond);

// What the cairo peers draw besides the shapes, made once: each text's
// glyphs laid out by cairo in the same font and size (the program keeps
// its layouts too), the piece of the paper's shadow, and the drawing order
// (the first layer's graphics, then the second's).
struct CairoScene {
    explicit CairoScene(const std::vector<Shape> &shapes)
    {
        face = cairo_toy_font_face_create(TextFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_matrix_t size, identity;
        cairo_matrix_init_scale(&size, TextSize, TextSize);
        cairo_matrix_init_identity(&identity);
        cairo_font_options_t *options = cairo_font_options_create();
        cairo_scaled_font_t *font = cairo_scaled_font_create(face, &size, &identity, options);
        cairo_font_options_destroy(options);
        cairo_font_extents_t extents;
        cairo_scaled_font_extents(font, &extents);
        glyphs.resize(shapes.size());
        for (size_t i = 0; i < shapes.size(); ++i) {
            const Shape &s = shapes[i];
            if (s.kind != Kind::Text)
                continue;
            cairo_glyph_t *laid = nullptr;
            int count = 0;
            const QByteArray utf8 = s.text.toUtf8();
            if (cairo_scaled_font_text_to_glyphs(font, s.rect.minX(), s.rect.minY() + extents.ascent,
                                                 utf8.constData(), int(utf8.size()), &laid, &count, nullptr,
                                                 nullptr, nullptr) == CAIRO_STATUS_SUCCESS)
                glyphs[i].assign(laid, laid + count);
            cairo_glyph_free(laid);
        }
        cairo_scaled_font_destroy(font);
        shadow = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
        unsigned char *pixels = cairo_image_surface_get_data(shadow);
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                reinterpret_cast<uint32_t *>(pixels + row * cairo_image_surface_get_stride(shadow))[col] =
                    uint32_t(std::lround(76 * std::exp(-col / 3.0))) << 24;
        cairo_surface_mark_dirty(shadow);
        for (int layer = 0; layer < 2; ++layer)
            for (size_t i = size_t(layer); i < shapes.size(); i += 2)
                order.push_back(i);
    }
    ~CairoScene()
    {
        cairo_font_face_destroy(face);
        cairo_surface_destroy(shadow);
    }
    CairoScene(const CairoScene &) = delete;
    CairoScene &operator=(const CairoScene &) = delete;

    cairo_font_face_t *face = nullptr;
    cairo_surface_t *shadow = nullptr;
    std::vector<std::vector<cairo_glyph_t>> glyphs;
    std::vector<size_t> order;
};

// Where a shape can paint: its box, grown by its line.
Rect outerOf(const Shape &s)
{
    return s.kind == Kind::Path ? s.path.bounds().insetBy(-s.width, -s.width)
                                : s.rect.insetBy(-s.width, -s.width);
}

void paintShape(cairo_t *cr, const Shape &s, const CairoScene &scene, size_t index)
{
    switch (s.kind) {
    case Kind::Rectangle:
        cairo_rectangle(cr, s.rect.minX(), s.rect.minY(), s.rect.width(), s.rect.height());
        break;
    case Kind::Oval:
        cairo_save(cr);
        cairo_translate(cr, s.rect.midX(), s.rect.midY());
        cairo_scale(cr, s.rect.width() / 2, s.rect.height() / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_close_path(cr);
        cairo_restore(cr);
        break;
    case Kind::Path:
        s.path.addToCairo(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        break;
    case Kind::Text: {
        const std::vector<cairo_glyph_t> &laid = scene.glyphs[index];
        cairo_set_font_face(cr, scene.face);
        cairo_set_font_size(cr, TextSize);
        cairo_set_source_rgba(cr, s.fill.redComponent(), s.fill.greenComponent(), s.fill.blueComponent(),
                              s.alpha);
        cairo_show_glyphs(cr, laid.data(), int(laid.size()));
        return;
    }
    }
    cairo_set_source_rgba(cr, s.fill.redComponent(), s.fill.greenComponent(), s.fill.blueComponent(),
                          s.alpha);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, s.line.redComponent(), s.line.greenComponent(), s.line.blueComponent(),
                          s.alpha);
    cairo_set_line_width(cr, s.width);
    cairo_stroke(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// The paper's shadow along its right and bottom edges and the grey over
// everything outside the paper, as the canvas draws them.
void paintPaper(cairo_t *cr, const CairoScene &scene, const Rect &paper, const Rect &dirty, double zoom)
{
    const double s = 1 / zoom;
    const auto strip = [&](double x, double y, double w, double h, bool across) {
        cairo_save(cr);
        cairo_rectangle(cr, x, y, w, h);
        cairo_clip(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, across ? w / 8 : s, across ? s : h / 8);
        cairo_set_source_surface(cr, scene.shadow, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint(cr);
        cairo_restore(cr);
    };
    strip(paper.maxX(), paper.minY() + 4 * s, 8 * s, paper.height() - 4 * s, false);
    strip(paper.minX() - 8 * s, paper.minY() + 4 * s, 8 * s, paper.height() - 4 * s, false);
    strip(paper.minX(), paper.maxY(), paper.width(), 8 * s, true);
    const Rect outer = dirty.insetBy(-1, -1);
    cairo_save(cr);
    cairo_rectangle(cr, outer.minX(), outer.minY(), outer.width(), outer.height());
    cairo_rectangle(cr, paper.minX(), paper.minY(), paper.width(), paper.height());
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source_rgba(cr, 0.5, 0.5, 0.5, 0.4);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The peer: the same shapes straight through cairo, each culled by a test
// of its bounds, into an image of the same area.
void BM_CanvasRedrawCairoPeer(benchmark::State &state)
{
    const long count = bench::size(10000, 300);
    Window window(count);
    const CairoScene scene(window.shapes);
    const auto which = Case(state.range(0));
    const double zoom = which == FullAtZoomQuarter ? 0.25 : 1.0;
    window.scroll->setScaleFactor(float(zoom), true);
    window.view->scrollRectToVisible(Rect(300, 300, 1, 1));
    QRect area = window.shown();
    if (which == SmallDirtyRect)
        area = QRect(area.center(), QSize(40, 40));
    const Rect dirty = window.view->documentRectFromWidget(QRectF(area));
    const Rect paper = window.document->paperBounds();
    const QPointF origin = window.view->widgetPointFromDocument(Point(0, 0));
    for (auto _ : state) {
        const PeerPage page(area, origin, zoom);
        for (const size_t i : scene.order) {
            const Shape &s = window.shapes[i];
            if (outerOf(s).intersects(dirty))
                paintShape(page.cr, s, scene, i);
        }
        paintPaper(page.cr, scene, paper, dirty, zoom);
    }
    state.counters["graphics"] = double(count);
}
BENCHMARK(BM_CanvasRedrawCairoPeer)
    ->Arg(FullAtZoom1)
    ->Arg(FullAtZoomQuarter)
    ->Arg(SmallDirtyRect)
    ->Unit(benchmark::kMillisecond);

// The peer of the small rectangle: the same cairo drawing of only the
// shapes that an R-tree of the same bounds (Boost.Geometry's) finds there.
void BM_CanvasRedrawRTreePeer(benchmark::State &state)
{
    const long count = bench::size(10000, 300);
    Window window(count);
    const CairoScene scene(window.shapes);
    std::vector<Rect> outers;
    std::vector<size_t> rank(window.shapes.size());
    for (size_t k = 0; k < scene.order.size(); ++k) {
        outers.push_back(outerOf(window.shapes[scene.order[k]]));
        rank[k] = scene.order[k];
    }
    const bench::BoundsRTree tree(outers);
    window.view->scrollRectToVisible(Rect(300, 300, 1, 1));
    const QRect shown = window.shown();
    const QRect area(shown.center(), QSize(40, 40));
    const Rect dirty = window.view->documentRectFromWidget(QRectF(area));
    const Rect paper = window.document->paperBounds();
    const QPointF origin = window.view->widgetPointFromDocument(Point(0, 0));
    std::vector<size_t> found;
    for (auto _ : state) {
        const PeerPage page(area, origin, 1.0);
        tree.query(dirty, found);
        std::sort(found.begin(), found.end());
        for (const size_t k : found)
            paintShape(page.cr, window.shapes[rank[k]], scene, rank[k]);
        paintPaper(page.cr, scene, paper, dirty, 1.0);
    }
    state.counters["graphics"] = double(count);
    state.SetLabel("40 x 40 dirty rectangle, zoom 1");
}
BENCHMARK(BM_CanvasRedrawRTreePeer)->Unit(benchmark::kMillisecond);

// The arrow key moving every graphic of the same window's drawing, and the
// paint it causes as the event loop delivers it (goal: at most 1.5 times
// BM_CanvasRedraw/0, the redraw of the whole window).
void BM_MoveSelectionFrame(benchmark::State &state)
{
    const long count = bench::size(state.range(0), 300);
    Window window(count);
    window.view->scrollRectToVisible(Rect(300, 300, 1, 1));
    TDUndoManager *undo = window.document->undoManager();
    undo->setGroupsByEvent(true);
    window.view->selectionController().selectAll();
    undo->eventHandled();
    QApplication::processEvents();
    undo->removeAllActions();
    int n = 0;
    for (auto _ : state) {
        const Qt::Key key = n++ % 2 ? Qt::Key_Left : Qt::Key_Right;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(window.view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(window.view, &release);
        QApplication::processEvents();
        state.PauseTiming();
        undo->removeAllActions();
        state.ResumeTiming();
    }
    state.counters["graphics"] = double(count);
    state.counters["selected"] = double(window.view->selection().size());
}
BENCHMARK(BM_MoveSelectionFrame)->Arg(10000)->Unit(benchmark::kMillisecond);

// Arg 0: the plain redraw; 1: the same through a CMYK proof (goal: at
// most 1.5 times the plain one).
void BM_SoftProofRedraw(benchmark::State &state)
{
    const QString cmyk = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
    const ProfilePtr profile = Profile::profileWithPath(cmyk);
    if (!profile || !profile->canProof()) {
        state.SkipWithError("no CMYK profile installed");
        return;
    }
    const long count = bench::size(10000, 300);
    Window window(count, QSize(1920 + 20, 1080 + 20));
    TDProofRenderer::setProfileSource([profile] { return profile; });
    window.view->setCmykPreview(state.range(0) == 1);
    window.view->scrollRectToVisible(Rect(300, 300, 1, 1));
    const QRect area = window.shown();
    for (auto _ : state) {
        QImage image = window.view->renderImage(area);
        benchmark::DoNotOptimize(image.constBits());
    }
    TDProofRenderer::setProfileSource({});
    state.counters["pixels"] = double(area.width()) * area.height();
    state.SetLabel(state.range(0) == 1 ? "CMYK proof" : "no proof");
}
BENCHMARK(BM_SoftProofRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One pointer move over the canvas with the rulers shown: the echo lines
// move and both rulers are painted again (goal: under 2 ms).
void BM_RulerEcho(benchmark::State &state)
{
    const long count = bench::size(10000, 300);
    Window window(count);
    window.view->rulers().setRulersVisible(true);
    QApplication::processEvents();
    TDRulerView *rulers[] = {window.scroll->horizontalRulerView(), window.scroll->verticalRulerView()};
    QImage paint(rulers[0]->size().expandedTo(rulers[1]->size()), QImage::Format_ARGB32_Premultiplied);
    const QPoint start = window.shown().center();
    int step = 0;
    for (auto _ : state) {
        const QPointF at(start.x() + (step % 200), start.y() + (step % 150));
        ++step;
        QMouseEvent move(QEvent::MouseMove, at, window.view->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(window.view, &move);
        for (TDRulerView *ruler : rulers)
            ruler->render(&paint);
    }
    state.counters["graphics"] = double(count);
}
BENCHMARK(BM_RulerEcho)->Unit(benchmark::kMicrosecond);

// --- Image fills ---------------------------------------------------------------------

// PNG data of a photograph-like picture: smooth colour with noise, so that
// it neither compresses to nothing nor decodes trivially.
QByteArray photograph(int seed)
{
    std::mt19937 random{unsigned(seed)};
    std::uniform_int_distribution<int> noise(-24, 24);
    QImage image(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y,
                           qRgb(std::clamp(x + seed * 29 + noise(random), 0, 255),
                                std::clamp(y + noise(random), 0, 255),
                                std::clamp(255 - (x + y) / 2 + noise(random), 0, 255)));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

constexpr int ImageCount = 8;

struct ImageFills {
    ImageFills()
    {
        for (int i = 0; i < ImageCount; ++i)
            files.push_back(photograph(i));
        std::mt19937 random(31);
        std::uniform_real_distribution<float> pos(-100, 1500), side(40, 160);
        const long count = bench::size(600, 40);
        for (long i = 0; i < count; ++i)
            shapes.push_back({Rect(pos(random), pos(random), side(random), side(random)), Color::black(),
                              Color::black(), 0, 1, Kind::Rectangle, PathBase(), QString()});
    }
    std::unique_ptr<TDDocument> document() const
    {
        auto made = std::make_unique<TDDocument>();
        TDGraphicArray graphics;
        for (const Shape &s : shapes) {
            auto graphic = std::make_shared<TDRectangle>();
            graphic->setTransformation(TDGraphic::transformForBounds(s.rect));
            graphic->setFillTransformation(TDGraphic::transformForBounds(s.rect));
            graphic->strokeStyle()->setStyle(TDStrokeNone);
            graphics.push_back(graphic);
        }
        made->layers()[0]->setGraphicsWithDoc(graphics);
        // The images go in once the graphics belong to the document, which
        // is then recorded as their user in the store.
        for (size_t i = 0; i < graphics.size(); ++i) {
            graphics[i]->fillStyle()->setStyle(TDFillImage);
            graphics[i]->fillStyle()->setImageData(files[i % ImageCount], QStringLiteral("png"));
        }
        made->undoManager()->removeAllActions();
        return made;
    }
    std::vector<QByteArray> files;
    std::vector<Shape> shapes;
};

// Arg: 0 zoom 1, 1 zoom 0.25 (the whole window each time).
void BM_CanvasRedrawImageFills(benchmark::State &state)
{
    const ImageFills fills;
    Window window(fills.shapes, QSize(1200, 900), fills.document());
    window.scroll->setScaleFactor(state.range(0) == 1 ? 0.25f : 1.0f, true);
    window.view->scrollRectToVisible(Rect(300, 300, 1, 1));
    const QRect area = window.shown();
    for (auto _ : state) {
        QImage image = window.view->renderImage(area);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["graphics"] = double(fills.shapes.size());
    state.SetLabel(state.range(0) == 1 ? "zoom 0.25" : "zoom 1");
}
BENCHMARK(BM_CanvasRedrawImageFills)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The peers: each rectangle clipped and painted with its image stretched
// over it, through cairo alone; arg 2 decodes the image for every paint.
void redrawImageFillsWithCairo(benchmark::State &state, bool decodeEachTime)
{
    const ImageFills fills;
    Window window(fills.shapes, QSize(1200, 900), fills.document());
    const double zoom = state.range(0) == 1 ? 0.25 : 1.0;
    window.scroll->setScaleFactor(float(zoom), true);
    window.view->scrollRectToVisible(Rect(300, 300, 1, 1));
    const QRect area = window.shown();
    const Rect dirty = window.view->documentRectFromWidget(QRectF(area));
    const QPointF origin = window.view->widgetPointFromDocument(Point(0, 0));
    const auto decode = [](const QByteArray &file) {
        return QImage::fromData(file).convertToFormat(QImage::Format_RGB32);
    };
    std::vector<QImage> decoded;
    for (const QByteArray &file : fills.files)
        decoded.push_back(decode(file));
    for (auto _ : state) {
        const PeerPage page(area, origin, zoom);
        cairo_t *cr = page.cr;
        for (size_t i = 0; i < fills.shapes.size(); ++i) {
            const Rect &r = fills.shapes[i].rect;
            if (!r.intersects(dirty))
                continue;
            const QImage picture = decodeEachTime ? decode(fills.files[i % ImageCount]) : decoded[i % ImageCount];
            cairo_surface_t *pixels = cairo_image_surface_create_for_data(
                const_cast<uchar *>(picture.constBits()), CAIRO_FORMAT_RGB24, picture.width(), picture.height(),
                int(picture.bytesPerLine()));
            cairo_save(cr);
            cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
            cairo_clip(cr);
            cairo_translate(cr, r.minX(), r.minY());
            cairo_scale(cr, r.width() / picture.width(), r.height() / picture.height());
            cairo_set_source_surface(cr, pixels, 0, 0);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_surface_destroy(pixels);
        }
    }
    state.counters["graphics"] = double(fills.shapes.size());
    state.SetLabel(state.range(0) == 1 ? "zoom 0.25" : "zoom 1");
}

void BM_CanvasRedrawImageFillsCairoPeer(benchmark::State &state)
{
    redrawImageFillsWithCairo(state, false);
}
BENCHMARK(BM_CanvasRedrawImageFillsCairoPeer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arg: 0 the effects' output kept between redraws, 1 dropped before each.
void BM_CanvasRedrawCachedImages(benchmark::State &state)
{
    ImageFills fills;
    fills.shapes.resize(size_t(std::min<long>(long(fills.shapes.size()), bench::size(120, 12))));
    auto drawing = fills.document();
    TDGraphicArray graphics = drawing->layers()[0]->graphics();
    for (const TDGraphicPtr &graphic : graphics) {
        auto blur = TDFilter::filterWithName(QStringLiteral("CIGaussianBlur"));
        blur->filter()->setValue(QStringLiteral("inputRadius"), 4.0);
        auto controls = TDFilter::filterWithName(QStringLiteral("CIColorControls"));
        controls->filter()->setValue(QStringLiteral("inputSaturation"), 1.4);
        graphic->effects().setFilterArray({blur, controls});
        graphic->effects().setUsesFilters(true);
    }
    drawing->undoManager()->removeAllActions();
    Window window(fills.shapes, QSize(1200, 900), std::move(drawing));
    window.view->scrollRectToVisible(Rect(300, 300, 1, 1));
    const QRect area = window.shown();
    const bool cacheOff = state.range(0) == 1;
    benchmark::DoNotOptimize(window.view->renderImage(area).constBits());
    for (auto _ : state) {
        if (cacheOff) {
            state.PauseTiming();
            for (const TDGraphicPtr &graphic : graphics)
                graphic->effects().deleteFilterBuffer();
            state.ResumeTiming();
        }
        QImage image = window.view->renderImage(area);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["graphics"] = double(graphics.size());
    state.SetLabel(cacheOff ? "cache off" : "cache on");
}
BENCHMARK(BM_CanvasRedrawCachedImages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CanvasRedrawImageFillsDecodingPeer(benchmark::State &state)
{
    redrawImageFillsWithCairo(state, true);
}
BENCHMARK(BM_CanvasRedrawImageFillsDecodingPeer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
