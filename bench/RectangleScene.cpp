/*
 * Draws reproducible scattered rectangles and lays them into a two-layer document. The positions
 * run from -300 to 1500, so some rectangles start off the page's origin side. The rectangles are
 * split by index parity between the layers. Each layer receives its whole array in one
 * setGraphicsWithDoc call. After that the undo history is cleared and switched to grouping by
 * event.
 */
#include "RectangleScene.h"

#include "document/TDDocument.h"
#include "model/TDFillStyle.h"
#include "model/TDLayer.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "model/TDUndoManager.h"

#include <random>

namespace scrivane::bench {

std::vector<Rect> scatteredRects(long count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> pos(-300, 1500), side(5, 80);
    std::vector<Rect> rects;
    // One reservation for all count rectangles, since the size is known up front.
    rects.reserve(size_t(count));
    for (long i = 0; i < count; ++i)
        rects.emplace_back(pos(random), pos(random), side(random), side(random));
    return rects;
}

std::unique_ptr<TDDocument> twoLayerRectangleDocument(const std::vector<Rect> &rects)
{
    auto document = std::make_unique<TDDocument>();
    auto second = TDLayer::layerWithName(QStringLiteral("Layer 2"), document.get());
    document->setLayers({document->layers()[0], second});
    // Adding graphics one at a time is measured elsewhere.
    TDGraphicArray layers[2];
    for (size_t i = 0; i < rects.size(); ++i) {
        auto graphic = std::make_shared<TDRectangle>();
        graphic->setTransformation(TDGraphic::transformForBounds(rects[i]));
        graphic->fillStyle()->setStyle(TDFillColor);
        graphic->strokeStyle()->setStyle(TDStrokeLine);
        graphic->strokeStyle()->setStrokeWidth(2);
        // Even indices go to the first layer and odd ones to the second; e.g. rects 0, 2, 4 share
        // one layer.
        layers[i % 2].push_back(graphic);
    }
    document->layers()[0]->setGraphicsWithDoc(layers[0]);
    second->setGraphicsWithDoc(layers[1]);
    // The undo history is emptied only after both layers hold their graphics, so the finished
    // scene is the starting state.
    document->undoManager()->removeAllActions();
    document->undoManager()->setGroupsByEvent(true);
    return document;
}

} // namespace scrivane::bench
