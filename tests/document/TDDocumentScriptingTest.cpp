// What scripts read and change of a document: the page size and the four
// lists of graphics, which run over the graphics inside the layers in
// stacking order, with insertion, removal and replacement.

#include "DocumentTestSupport.h"

#include "document/TDDocument.h"
#include "document/TDDocumentScripting.h"
#include "document/TDPageSetup.h"
#include "model/TDBezierGraphic.h"
#include "model/TDBezierPath.h"
#include "model/TDLayer.h"
#include "model/TDOval.h"
#include "model/TDRectangle.h"

#include <gtest/gtest.h>

using namespace scrivane;
using List = TDDocumentScripting::List;

namespace {
// Two layers hold the four graphics: the first has rectangle below oval, the second has path below
// top. So the Graphics list reads rectangle, oval, path, top, and each kind's list keeps that
// order.
struct Drawing {
    TDDocument document;
    std::shared_ptr<TDLayer> second = TDLayer::layerWithName("Layer 2", &document);
    TDGraphicPtr rectangle = TDDocumentScripting::makeGraphic(List::Rectangles);
    TDGraphicPtr oval = TDDocumentScripting::makeGraphic(List::Ovals);
    TDGraphicPtr path = TDDocumentScripting::makeGraphic(List::Paths);
    TDGraphicPtr top = TDDocumentScripting::makeGraphic(List::Rectangles);

    Drawing()
    {
        // Without this call the second layer would exist but not be in the document. It goes above
        // the default layer, so its graphics come later in every list.
        document.setLayers({document.layers()[0], second});
        document.layers()[0]->addGraphic(rectangle);
        document.layers()[0]->addGraphic(oval);
        second->addGraphic(path);
        second->addGraphic(top);
        // Clears the setup's undo steps, so an undo in a test reverts only the scripted change.
        document.undoManager()->removeAllActions();
    }
};
} // namespace

TEST(TDDocumentScripting, ListsRunOverTheGraphicsInsideTheLayers)
{
    Drawing d;
    TDDocumentScripting s(d.document);
    // The Graphics list runs through the layers bottom to top, and through each layer's graphics
    // bottom to top.
    EXPECT_EQ(s.elements(List::Graphics), (TDGraphicArray{d.rectangle, d.oval, d.path, d.top}));
    EXPECT_EQ(s.elements(List::Rectangles), (TDGraphicArray{d.rectangle, d.top}));
    EXPECT_EQ(s.elements(List::Ovals), (TDGraphicArray{d.oval}));
    EXPECT_EQ(s.elements(List::Paths), (TDGraphicArray{d.path}));
    // Each of the four names turns into its list and back into the same name.
    for (const char *name : {"graphics", "rectangles", "ovals", "paths"})
        EXPECT_EQ(TDDocumentScripting::listName(*TDDocumentScripting::listNamed(name)), name);
    // A name that is not one of the four lists gives an empty result.
    EXPECT_FALSE(TDDocumentScripting::listNamed("layers"));
}

TEST(TDDocumentScripting, InsertingAtZeroPutsTheGraphicAtTheBottomOfTheFirstLayer)
{
    Drawing d;
    TDDocumentScripting s(d.document);
    QString error;
    // Whatever the paths list holds: its first path is in the second layer.
    const auto first = TDDocumentScripting::makeGraphic(List::Paths);
    // Index 0 of the paths list goes to the bottom of the first layer, even though the existing
    // path lies in the second layer.
    ASSERT_TRUE(s.insert(List::Paths, first, 0, &error)) << error.toStdString();
    EXPECT_EQ(d.document.layers()[0]->graphics().front(), first);

    // Any other index: just above the list's element before it.
    const auto second = TDDocumentScripting::makeGraphic(List::Paths);
    // The paths list is now {first, d.path}, so index 2 comes after d.path. The new path lands
    // just above d.path in the second layer and below top.
    ASSERT_TRUE(s.insert(List::Paths, second, 2, &error)) << error.toStdString();
    EXPECT_EQ(d.second->graphics(), (TDGraphicArray{d.path, second, d.top}));

    // One undo step each.
    d.document.undoManager()->undo();
    // Only the second insertion is reverted; d.path and top keep their order.
    EXPECT_EQ(d.second->graphics(), (TDGraphicArray{d.path, d.top}));
}

TEST(TDDocumentScripting, RemovesAndReplacesByIndexAndRefusesBadOnes)
{
    Drawing d;
    TDDocumentScripting s(d.document);
    QString error;
    // The rectangles list is {rectangle, top}, so index 1 is top. Removing it leaves only path in
    // the second layer.
    ASSERT_TRUE(s.remove(List::Rectangles, 1, &error));
    EXPECT_EQ(d.second->graphics(), (TDGraphicArray{d.path}));
    const auto oval = TDDocumentScripting::makeGraphic(List::Ovals);
    // The replacement takes the old oval's place in the first layer, above the rectangle.
    ASSERT_TRUE(s.replace(List::Ovals, 0, oval, &error));
    EXPECT_EQ(d.document.layers()[0]->graphics(), (TDGraphicArray{d.rectangle, oval}));

    struct Case {
        const char *name;
        std::function<bool(QString *)> call;
    };
    // After the steps above, rectangles is {rectangle} and ovals holds one oval. Every index used
    // here is negative or past the end, except the last three cases, which fail on the graphic
    // itself. Index 1 would be a valid insertion point for ovals, but 2 is not.
    const Case refused[] = {
        {"remove below 0", [&](QString *e) { return s.remove(List::Graphics, -1, e); }},
        {"remove past the end", [&](QString *e) { return s.remove(List::Ovals, 1, e); }},
        {"insert past the end",
         [&](QString *e) {
             return s.insert(List::Ovals, TDDocumentScripting::makeGraphic(List::Ovals), 2, e);
         }},
        {"replace in an empty list",
         [&](QString *e) {
             return s.replace(List::Rectangles, 1, TDDocumentScripting::makeGraphic(List::Rectangles), e);
         }},
        {"insert the wrong kind",
         [&](QString *e) {
             return s.insert(List::Ovals, TDDocumentScripting::makeGraphic(List::Paths), 0, e);
         }},
        {"insert a graphic placed already",
         [&](QString *e) { return s.insert(List::Graphics, d.rectangle, 0, e); }},
        {"insert nothing", [&](QString *e) { return s.insert(List::Graphics, nullptr, 0, e); }},
    };
    // Taken once, so each refused call can be shown to leave the drawing as it was.
    const auto before = s.elements(List::Graphics);
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        // Without this, a message left by an earlier case could satisfy the check below.
        error.clear();
        EXPECT_FALSE(c.call(&error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(s.elements(List::Graphics), before);
    }
}

// The page height lies between the top and bottom margins, so setting it
// clears those two; the page width clears left and right.
TEST(TDDocumentScripting, PageSizesClearTheMarginsAcrossThem)
{
    TDDocument document;
    TDPrintInfo info;
    info.setMargins(10, 20, 30, 40);
    TDPageSetup(document).setPrintInfo(info);
    TDDocumentScripting s(document);
    QString error;
    // Only top and bottom are cleared; the left margin keeps its 10.
    ASSERT_TRUE(s.setPageHeight(500, &error));
    EXPECT_EQ(document.page().printInfo().topMargin(), 0);
    EXPECT_EQ(document.page().printInfo().bottomMargin(), 0);
    EXPECT_EQ(document.page().printInfo().leftMargin(), 10);
    EXPECT_EQ(s.pageHeight(), 500);
    ASSERT_TRUE(s.setPageWidth(300, &error));
    EXPECT_EQ(document.page().printInfo().leftMargin(), 0);
    EXPECT_EQ(document.page().printInfo().rightMargin(), 0);
    EXPECT_EQ(s.pageWidth(), 300);
    // Changing the width leaves the height as it was set.
    EXPECT_EQ(s.pageHeight(), 500);
    // Clamped like the paper size; a value that is no number is refused.
    ASSERT_TRUE(s.setPageWidth(-5, &error));
    EXPECT_EQ(s.pageWidth(), 1);
    EXPECT_FALSE(s.setPageWidth(std::nan(""), &error));
}
