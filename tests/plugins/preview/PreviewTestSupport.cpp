/*
 * Helpers shared by the preview plug-in and thumbnailer tests. They build a small drawing with one
 * red rectangle on its first layer, and optionally a second, hidden layer holding a blue
 * rectangle. They save it as a package in the test's temporary folder and compare rendered pixels
 * with a small tolerance.
 */
#include "PreviewTestSupport.h"

#include "OutcomeAssertions.h"
#include "model/TDFillStyle.h"
#include "model/TDLayer.h"
#include "model/TDModelArchiving.h"
#include "model/TDStrokeStyle.h"

#include "TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace scrivane::previewtest {

std::shared_ptr<TDRectangle> rectangle(const Rect &rect, const Color &fill)
{
    auto graphic = std::make_shared<TDRectangle>();
    graphic->setTransformation(TDGraphic::transformForBounds(rect));
    graphic->fillStyle()->setStyle(TDFillColor);
    graphic->fillStyle()->setColor(fill);
    graphic->strokeStyle()->setStyle(TDStrokeNone);
    return graphic;
}

std::unique_ptr<TDDocument> cornerDocument(bool hiddenLayer)
{
    TDModelArchiving::registerClasses();
    auto document = std::make_unique<TDDocument>();
    document->layers()[0]->addGraphicVeryQuietly(rectangle(CornerRect, Color::calibratedRGB(1, 0, 0)));
    if (!hiddenLayer)
        return document;
    auto hidden = TDLayer::layerWithName(QStringLiteral("Hidden"), document.get());
    // The new layer goes after the first, so the red rectangle stays on layer 0.
    document->setLayers({document->layers()[0], hidden});
    hidden->addGraphicVeryQuietly(rectangle(HiddenRect, Color::calibratedRGB(0, 0, 1)));
    hidden->setVisibleQuiet(false);
    return document;
}

QString save(TDDocument &document, const QString &name)
{
    const QString folder = QString::fromStdString(test::temporaryFolder());
    const QString path = QDir(folder).filePath(name);
    // A failed save is recorded but the path is still returned, so the caller goes on and fails
    // later, on the image.
    EXPECT_TRUE(succeeded(document.saveDocumentTo(path, TDDocument::ScrivaneType)));
    return path;
}

QColor pixel(const QImage &image, int x, int y)
{
    return image.convertToFormat(QImage::Format_ARGB32).pixelColor(x, y);
}

bool near(const QColor &a, const QColor &b)
{
    // Each channel, alpha included, may differ by up to 3 of 255 to absorb antialiasing and colour
    // rounding; for example (253, 2, 0, 255) counts as near Red.
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3 && std::abs(a.alpha() - b.alpha()) <= 3;
}

} // namespace scrivane::previewtest
