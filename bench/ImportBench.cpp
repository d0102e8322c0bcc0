// Importing drawings of other programs.
//
// BM_PdfImport turns one PDF page of 100,000 path operators (filled and
// stroked paths of lines and curves, colours changing) into editable
// graphics.  BM_PdfParsePage runs the Parse PDF command on a picture of a
// page in a document, on two pages: /0 a page of text (a paper's page as
// cairo writes it: lines of embedded font subsets with their maps to
// characters), /1 the page of paths.  Their peer in the same run,
// BM_PopplerRecordingPeer (same arguments), has poppler read the same page
// and draw it into a cairo recording surface: parsing and the vector
// operations the page holds, fonts included, no pixels.  The goal: the
// import no slower than poppler's reading (BM_PdfImport beside
// BM_PopplerRecordingPeer/1).
//
// BM_DxfOpen reads a DXF drawing of 100,000 LINE and ARC entities on ten
// layers into a new document.

#include "BenchSupport.h"
#include "PdfFixtures.h"

#include "document/TDDXFImport.h"
#include "document/TDDocument.h"
#include "document/TDPdfImporter.h"
#include "model/TDFillStyle.h"
#include "model/TDGraphic.h"
#include "model/TDLayer.h"
#include "model/TDRectangle.h"
#include "model/TDUndoManager.h"

#include <cairo.h>
#include <poppler.h>

#include <benchmark/benchmark.h>

#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>

using namespace scrivane;

namespace {

long pathOperators()
{
    return bench::size(100000, 500);
}

// Paths of five operators each: a move, a line, a curve, a close and a
// fill or a stroke; a new colour every tenth path.
const QByteArray &pageWithPaths()
{
    static const QByteArray pdf = [] {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> x(0, 612);
        std::uniform_real_distribution<double> y(0, 792);
        std::uniform_real_distribution<double> unit(0, 1);
        std::ostringstream content;
        content.precision(5);
        const long paths = pathOperators() / 5;
        for (long i = 0; i < paths; ++i) {
            if (i % 10 == 0)
                content << unit(random) << ' ' << unit(random) << ' ' << unit(random) << (i % 20 == 0 ? " rg\n" : " RG\n");
            const double px = x(random);
            const double py = y(random);
            content << px << ' ' << py << " m " << px + 20 << ' ' << py + 5 << " l " << px + 30 << ' ' << py + 30
                    << ' ' << px + 10 << ' ' << py + 40 << ' ' << px << ' ' << py + 20 << " c h "
                    << (i % 2 == 0 ? "f\n" : "S\n");
        }
        return pdftest::onePage(content.str(), {}, "[0 0 612 792]");
    }();
    return pdf;
}

void BM_PdfImport(benchmark::State &state)
{
    const QByteArray &pdf = pageWithPaths();
    const AffineTransform placement = TDGraphic::transformForBounds(Rect(0, 0, 612, 792));
    size_t graphics = 0;
    for (auto _ : state) {
        const auto imported = TDPdfImporter::graphicsForFirstPage(pdf, placement);
        if (!imported) {
            state.SkipWithError("the page could not be imported");
            return;
        }
        graphics = imported->size();
        benchmark::DoNotOptimize(imported->data());
    }
    state.counters["operators"] = double(pathOperators());
    state.counters["graphics"] = double(graphics);
}
BENCHMARK(BM_PdfImport)->Unit(benchmark::kMillisecond);

// Lines of a paper's page: a serif text face, words in italics, a bold
// heading, set by cairo, which writes subsets of the fonts with their
// widths and maps to characters and shows each line as one array.
const QByteArray &pageOfText()
{
    static const QByteArray pdf = [] {
        const int lines = int(bench::size(58, 6));
        return pdftest::cairoPdf(612, 792, [lines](cairo_t *cr) {
            static const char *const words[] = {
                "the",      "drawing", "of",      "a",       "page",     "holds",  "text",   "in",
                "lines",    "whose",   "glyphs",  "stand",   "where",    "its",    "widths", "put",
                "them,",    "with",    "figures", "1984",    "and",      "marks;", "every",  "word",
                "follows",  "another", "until",   "the",     "margin",   "ends",   "it.",    "Sentences",
                "continue", "through", "columns", "(quoted", "phrases)", "as",     "papers", "do."};
            std::mt19937 random(3);
            cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
            cairo_set_font_size(cr, 16);
            cairo_move_to(cr, 72, 60);
            cairo_show_text(cr, "On the placing of glyphs");
            for (int line = 0; line < lines; ++line) {
                cairo_move_to(cr, 72, 90 + line * 12);
                std::string text;
                while (text.size() < 88)
                    text += std::string(words[random() % std::size(words)]) + " ";
                const size_t italic = text.find(' ', 30);
                cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
                cairo_set_font_size(cr, 9.5);
                cairo_show_text(cr, text.substr(0, italic).c_str());
                cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_NORMAL);
                const size_t back = text.find(' ', italic + 12);
                cairo_show_text(cr, text.substr(italic, back - italic).c_str());
                cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
                cairo_show_text(cr, text.substr(back).c_str());
            }
        });
    }();
    return pdf;
}

const QByteArray &pageOf(benchmark::State &state)
{
    return state.range(0) == 0 ? pageOfText() : pageWithPaths();
}

void pageArguments(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ArgName("page")->Arg(0)->Arg(1);
}

void BM_PdfParsePage(benchmark::State &state)
{
    bench::ensureApplication();
    const QByteArray &pdf = pageOf(state);
    size_t graphics = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<TDDocument>();
        document->undoManager()->setGroupsByEvent(false);
        const auto picture = std::make_shared<TDRectangle>();
        document->addGraphic(picture);
        picture->fillStyle()->setStyle(TDFillStyle::ImageFill);
        picture->fillStyle()->setImageKey(document->addImage(pdf, QStringLiteral("pdf")));
        const AffineTransform placed = TDGraphic::transformForBounds(Rect(0, 0, 612, 792));
        picture->setTransformation(placed);
        picture->setFillTransformation(placed);
        state.ResumeTiming();
        if (!TDPdfImporter::replaceWithPage(*document, *picture)) {
            state.SkipWithError("the page could not be parsed");
            return;
        }
        state.PauseTiming();
        graphics = document->currentLayer()->graphics().size();
        document.reset();
        state.ResumeTiming();
    }
    state.counters["graphics"] = double(graphics);
}
BENCHMARK(BM_PdfParsePage)->Apply(pageArguments)->Unit(benchmark::kMillisecond);

// poppler reading the page and drawing it as vector operations, the work
// the importer does: no pixels are made.
void BM_PopplerRecordingPeer(benchmark::State &state)
{
    const QByteArray &pdf = pageOf(state);
    for (auto _ : state) {
        GBytes *bytes = g_bytes_new_static(pdf.constData(), size_t(pdf.size()));
        PopplerDocument *document = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
        PopplerPage *page = document ? poppler_document_get_page(document, 0) : nullptr;
        if (!page) {
            state.SkipWithError("poppler could not read the page");
            return;
        }
        const cairo_rectangle_t extents{0, 0, 612, 792};
        cairo_surface_t *surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
        cairo_t *cr = cairo_create(surface);
        poppler_page_render(page, cr);
        cairo_destroy(cr);
        benchmark::DoNotOptimize(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        g_object_unref(page);
        g_object_unref(document);
        g_bytes_unref(bytes);
    }
}
BENCHMARK(BM_PopplerRecordingPeer)->Apply(pageArguments)->Unit(benchmark::kMillisecond);

const QByteArray &drawingOfEntities()
{
    static const QByteArray dxf = [] {
        std::mt19937 random(11);
        std::uniform_real_distribution<double> coordinate(0, 2000);
        std::uniform_real_distribution<double> angle(0, 360);
        std::ostringstream text;
        text.precision(8);
        text << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
        const long entities = bench::size(100000, 500);
        for (long i = 0; i < entities; ++i) {
            const char *kind = i % 4 == 3 ? "ARC" : "LINE";
            text << "0\n" << kind << "\n5\n" << std::hex << i + 256 << std::dec << "\n330\n1F\n100\nAcDbEntity\n8\nlayer "
                 << i % 10 << "\n";
            if (i % 4 == 3) {
                text << "100\nAcDbCircle\n10\n" << coordinate(random) << "\n20\n" << coordinate(random)
                     << "\n30\n0.0\n40\n" << coordinate(random) / 20 << "\n100\nAcDbArc\n50\n" << angle(random)
                     << "\n51\n" << angle(random) << "\n";
            } else {
                text << "100\nAcDbLine\n10\n" << coordinate(random) << "\n20\n" << coordinate(random)
                     << "\n30\n0.0\n11\n" << coordinate(random) << "\n21\n" << coordinate(random) << "\n31\n0.0\n";
            }
        }
        text << "0\nENDSEC\n0\nEOF\n";
        return QByteArray::fromStdString(text.str());
    }();
    return dxf;
}

void BM_DxfOpen(benchmark::State &state)
{
    const QByteArray &dxf = drawingOfEntities();
    for (auto _ : state) {
        TDDocument document;
        if (!TDDXFImport::importData(dxf, document)) {
            state.SkipWithError("the drawing could not be read");
            return;
        }
        benchmark::DoNotOptimize(document.layers().data());
    }
    state.counters["entities"] = double(bench::size(100000, 500));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * dxf.size());
}
BENCHMARK(BM_DxfOpen)->Unit(benchmark::kMillisecond);

} // namespace
