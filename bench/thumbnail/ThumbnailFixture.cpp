// Writes the drawing that scripts/thumbnail-race hands to scrivane-thumbnailer
// and to rsvg-convert: 20 rectangles with colour fills and lines, as a
// package and as the same drawing's SVG, so that both programs draw the
// same thing.  The drawing is fixed (seeded), so runs on any machine
// compare the same work.

#include "document/TDDocument.h"
#include "document/TDSvgExport.h"
#include "model/TDFillStyle.h"
#include "model/TDLayer.h"
#include "model/TDModelArchiving.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <random>

using namespace scrivane;

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s FOLDER\nWrites drawing.scrivane and drawing.svg into FOLDER.\n", argv[0]);
        return 2;
    }
    const QDir folder(QFile::decodeName(argv[1]));
    TDModelArchiving::registerClasses();
    TDDocument document;
    std::mt19937 random(20);
    std::uniform_real_distribution<float> pos(0, 500), side(10, 90), unit(0, 1);
    for (int i = 0; i < 20; ++i) {
        auto graphic = std::make_shared<TDRectangle>();
        graphic->setTransformation(
            TDGraphic::transformForBounds(Rect(pos(random), pos(random), side(random), side(random))));
        graphic->fillStyle()->setStyle(TDFillColor);
        graphic->fillStyle()->setColor(Color::calibratedRGB(unit(random), unit(random), unit(random)));
        graphic->strokeStyle()->setStyle(TDStrokeLine);
        graphic->strokeStyle()->setStrokeWidth(1 + 4 * unit(random));
        document.layers()[0]->addGraphicVeryQuietly(graphic);
    }
    if (!document.saveDocumentTo(folder.filePath(QStringLiteral("drawing.scrivane")), TDDocument::ScrivaneType)) {
        std::fprintf(stderr, "cannot save the package: %s\n", qPrintable(document.lastError()));
        return 1;
    }
    // The thumbnail frames the graphics, so the SVG does too.
    TDSvgExport exporter;
    const QByteArray data =
        exporter.build(document.graphics(), TDDocument::drawingBoundsForGraphics(document.graphics()), false);
    QFile svg(folder.filePath(QStringLiteral("drawing.svg")));
    if (data.isEmpty() || !svg.open(QIODevice::WriteOnly) || svg.write(data) != data.size()) {
        std::fprintf(stderr, "cannot write the SVG\n");
        return 1;
    }
    return 0;
}
