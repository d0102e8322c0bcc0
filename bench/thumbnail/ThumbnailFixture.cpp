// Writes the drawings that scripts/thumbnail-race hands to
// scrivane-thumbnailer and to rsvg-convert: COUNT rectangles with colour
// fills and lines (20 unless given), as a package and as the same drawing's
// SVG, so that both programs draw the same thing.  The drawing is fixed
// (seeded), so runs on any machine compare the same work; the page grows
// with the count, so that a large drawing is not one heap of rectangles.

#include "document/TDDocument.h"
#include "document/TDGraphicsRendering.h"
#include "document/TDSvgExport.h"
#include "model/TDFillStyle.h"
#include "model/TDLayer.h"
#include "model/TDModelArchiving.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

using namespace scrivane;

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const long count = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 20;
    if ((argc != 2 && argc != 3) || count < 1 || count > 1000000) {
        std::fprintf(stderr,
                     "Usage: %s FOLDER [COUNT]\nWrites drawing.scrivane and drawing.svg of COUNT rectangles "
                     "(20 unless given) into FOLDER.\n",
                     argv[0]);
        return 2;
    }
    const QDir folder(QFile::decodeName(argv[1]));
    TDModelArchiving::registerClasses();
    TDDocument document;
    std::mt19937 random(20);
    // 20 rectangles on a page of 500 points, more on a page as much larger
    // as keeps them as dense.
    const float page = 500 * std::sqrt(float(count) / 20);
    std::uniform_real_distribution<float> pos(0, page), side(10, 90), unit(0, 1);
    for (long i = 0; i < count; ++i) {
        auto graphic = std::make_shared<TDRectangle>();
        graphic->setTransformation(
            TDGraphic::transformForBounds(Rect(pos(random), pos(random), side(random), side(random))));
        graphic->fillStyle()->setStyle(TDFillColor);
        graphic->fillStyle()->setColor(Color::calibratedRGB(unit(random), unit(random), unit(random)));
        graphic->strokeStyle()->setStyle(TDStrokeLine);
        graphic->strokeStyle()->setStrokeWidth(1 + 4 * unit(random));
        document.layers()[0]->addGraphicVeryQuietly(graphic);
    }
    const auto saved =
        document.saveDocumentTo(folder.filePath(QStringLiteral("drawing.scrivane")), TDDocument::ScrivaneType);
    if (!saved) {
        std::fprintf(stderr, "cannot save the package: %s\n", qPrintable(saved.message()));
        return 1;
    }
    // The thumbnail frames the graphics, so the SVG does too.
    TDSvgExport exporter;
    const QByteArray data = exporter.build(
        document.graphics(), TDGraphicsRendering::drawingBoundsForGraphics(document.graphics()), false);
    QFile svg(folder.filePath(QStringLiteral("drawing.svg")));
    if (data.isEmpty() || !svg.open(QIODevice::WriteOnly) || svg.write(data) != data.size()) {
        std::fprintf(stderr, "cannot write the SVG\n");
        return 1;
    }
    return 0;
}
