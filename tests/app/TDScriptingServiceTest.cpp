// Scripting through a real session bus: a second connection of the test
// process plays the script, as gdbus or any language's binding would.

#include "app/TDScriptingService.h"
#include "document/TDDocument.h"
#include "document/TDDocumentScripting.h"
#include "document/TDGraphicsRendering.h"
#include "model/TDFillStyle.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "model/TDRectangle.h"
#include "model/TDUndoManager.h"

#include "BusCall.h"
#include "TestEnvironment.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace scrivane;

namespace {

// The standard D-Bus interface that carries Get and Set for every object's properties.
const QString Properties = QStringLiteral("org.freedesktop.DBus.Properties");

// Two separately named connections of this same process. The server connection hosts the service
// and the client connection makes the calls, so every request really crosses the bus.
struct ScriptingFixture : ::testing::Test {
    QDBusConnection server = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "scripting-server");
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "scripting-client");
    TDDocument document;
    std::unique_ptr<TDScriptingService> service;
    TDGraphicPtr first;
    TDGraphicPtr second;

    // Registering QList<double> lets colour values be marshalled as an array of doubles. The
    // service's callback always lists this one document. One rectangle and one oval go onto the
    // current layer, and the history is cleared so the tests see only their own steps.
    void SetUp() override
    {
        if (!server.isConnected() || !client.isConnected())
            GTEST_SKIP() << "no session bus (run the tests inside dbus-run-session)";
        qDBusRegisterMetaType<QList<double>>();
        service =
            std::make_unique<TDScriptingService>([this] { return std::vector<TDDocument *>{&document}; });
        ASSERT_TRUE(service->registerOn(server));
        first = TDDocumentScripting::makeGraphic(TDDocumentScripting::List::Rectangles);
        second = TDDocumentScripting::makeGraphic(TDDocumentScripting::List::Ovals);
        document.currentLayer()->addGraphic(first);
        document.currentLayer()->addGraphic(second);
        document.undoManager()->removeAllActions();
        // The additions opened the group of an input event: it closes, so
        // that each call is a step of its own.
        document.undoManager()->eventHandled();
        document.undoManager()->setGroupsByEvent(false);
    }
    // Qt reuses a named connection until it is disconnected, so both names are dropped here. That
    // way the next test connects afresh. The service is destroyed first, while the server
    // connection still exists.
    void TearDown() override
    {
        service.reset();
        QDBusConnection::disconnectFromBus("scripting-server");
        QDBusConnection::disconnectFromBus("scripting-client");
    }

    QDBusMessage call(const QString &path, const QString &interface, const QString &member,
                      const QList<QVariant> &arguments = {})
    {
        // Addressed to the server connection's unique bus name, so the service needs no well-known
        // name.
        QDBusMessage message = QDBusMessage::createMethodCall(server.baseService(), path, interface, member);
        message.setArguments(arguments);
        // The event loop runs while the reply is awaited: the server
        // answers from this very thread.
        return testsupport::callAndWait(client, message);
    }
    QVariant get(const QString &path, const QString &interface, const QString &name)
    {
        // Get answers with the value wrapped in a D-Bus variant, which is unwrapped here. A failed
        // call is reported but still returns an empty value.
        const QDBusMessage reply = call(path, Properties, "Get", {interface, name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    QDBusMessage set(const QString &path, const QString &interface, const QString &name,
                     const QVariant &value)
    {
        // Set expects its value as a D-Bus variant, so plain values are wrapped here.
        return call(path, Properties, "Set", {interface, name, QVariant::fromValue(QDBusVariant(value))});
    }
    QString path(const TDGraphicPtr &graphic) const
    {
        return TDScriptingService::graphicPath(document, *graphic);
    }
    QString documentPath() const { return TDScriptingService::documentPath(document); }
};

// Turns a reply's first argument, a list of object paths, into plain strings that can be compared.
QStringList pathsOf(const QDBusMessage &reply)
{
    QStringList paths;
    for (const QDBusObjectPath &path : qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(0)))
        paths.append(path.path());
    return paths;
}

// qdbus_cast also handles the case where the value is still a QDBusArgument and has not been
// demarshalled.
QList<double> numbers(const QVariant &value)
{
    return qdbus_cast<QList<double>>(value);
}

} // namespace

// Elements returns paths in layer order, and a named list such as "ovals" returns only its own
// kind. The introspection data must declare FillColor with type "ad", an array of doubles.
TEST_F(ScriptingFixture, ListsDocumentsAndTheGraphicsOfTheirLayers)
{
    const QDBusMessage documents =
        call(TDScriptingService::RootPath, TDScriptingService::ApplicationInterface, "Documents");
    ASSERT_EQ(documents.type(), QDBusMessage::ReplyMessage) << documents.errorMessage().toStdString();
    EXPECT_EQ(pathsOf(documents), QStringList{documentPath()});

    const QDBusMessage graphics =
        call(documentPath(), TDScriptingService::DocumentInterface, "Elements", {"graphics"});
    EXPECT_EQ(pathsOf(graphics), (QStringList{path(first), path(second)}));
    const QDBusMessage ovals =
        call(documentPath(), TDScriptingService::DocumentInterface, "Elements", {"ovals"});
    EXPECT_EQ(pathsOf(ovals), QStringList{path(second)});
    EXPECT_EQ(get(path(second), TDScriptingService::GraphicInterface, "Kind").toString(), "ovals");

    // What a binding generator reads.
    const QDBusMessage xml = call(path(first), "org.freedesktop.DBus.Introspectable", "Introspect");
    EXPECT_TRUE(xml.arguments().value(0).toString().contains("<property name=\"FillColor\" type=\"ad\""));
}

TEST_F(ScriptingFixture, ReadsAndSetsTheFillColourAsOneUndoStep)
{
    // Components read back scaled to 0..65535, with alpha last: red 1 becomes {65535, 0, 0,
    // 65535}. Setting three numbers works too, and alpha then reads back as 65535. One undo brings
    // the red back.
    first->fillStyle()->setColor(Color::calibratedRGB(1, 0, 0));
    EXPECT_EQ(numbers(get(path(first), TDScriptingService::GraphicInterface, "FillColor")),
              (QList<double>{65535, 0, 0, 65535}));
    const QDBusMessage reply = set(path(first), TDScriptingService::GraphicInterface, "FillColor",
                                   QVariant::fromValue(QList<double>{0, 0, 65535}));
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(numbers(get(path(first), TDScriptingService::GraphicInterface, "FillColor")),
              (QList<double>{0, 0, 65535, 65535}));
    document.undoManager()->undo();
    EXPECT_EQ(first->fillStyle()->color().toCalibratedRGB().redComponent(), 1);
}

TEST_F(ScriptingFixture, TranslatesAGraphic)
{
    // From its start at the origin, the rectangle moves by (15, -5) in a step named "Transform".
    // Undo returns it to bounds (0, 0, 100, 100).
    const QDBusMessage reply =
        call(path(first), TDScriptingService::GraphicInterface, "Translate", {15.0, -5.0});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(get(path(first), TDScriptingService::GraphicInterface, "XPosition").toDouble(), 15);
    EXPECT_EQ(get(path(first), TDScriptingService::GraphicInterface, "YPosition").toDouble(), -5);
    EXPECT_EQ(document.undoManager()->undoActionName(), "Transform");
    document.undoManager()->undo();
    EXPECT_EQ(first->bounds(), Rect(0, 0, 100, 100));
}

TEST_F(ScriptingFixture, InsertsAndRemovesARectangle)
{
    // Only x, width and fill type are given, so y and height keep their defaults and the bounds
    // become (40, 0, 20, 100). Index 1 in "rectangles" comes after the one existing rectangle,
    // which puts the new graphic second in the layer, before the oval.
    QVariantMap properties{{"XPosition", 40.0}, {"Width", 20.0}, {"FillType", "fSol"}};
    const QDBusMessage inserted =
        call(documentPath(), TDScriptingService::DocumentInterface, "Insert", {"rectangles", 1, properties});
    ASSERT_EQ(inserted.type(), QDBusMessage::ReplyMessage) << inserted.errorMessage().toStdString();
    const QString newPath = inserted.arguments().value(0).value<QDBusObjectPath>().path();
    const auto &graphics = document.currentLayer()->graphics();
    ASSERT_EQ(graphics.size(), 3u);
    EXPECT_EQ(newPath, path(graphics[1]));
    EXPECT_EQ(graphics[1]->bounds(), Rect(40, 0, 20, 100));
    EXPECT_EQ(get(newPath, TDScriptingService::GraphicInterface, "FillType").toString(), "fSol");

    // Removing index 1 of "rectangles" takes out the inserted graphic again and leaves the layer
    // as it was before the insert.
    const QDBusMessage removed =
        call(documentPath(), TDScriptingService::DocumentInterface, "Remove", {"rectangles", 1});
    ASSERT_EQ(removed.type(), QDBusMessage::ReplyMessage) << removed.errorMessage().toStdString();
    EXPECT_EQ(document.currentLayer()->graphics(), (TDGraphicArray{first, second}));
    // The removed graphic's object is gone with it.
    EXPECT_EQ(call(newPath, Properties, "Get", {TDScriptingService::GraphicInterface, "Width"}).errorName(),
              "org.freedesktop.DBus.Error.UnknownObject");
}

TEST_F(ScriptingFixture, BadRequestsAreErrorRepliesAndChangeNothing)
{
    // Every bad request must come back as an error reply with the expected error name and a
    // non-empty message. The layer's graphics and the first graphic's bounds must stay as they
    // were.
    const QString graphic = TDScriptingService::GraphicInterface;
    const QString doc = TDScriptingService::DocumentInterface;
    struct Case {
        const char *name;
        QString path;
        QString interface;
        QString member;
        QList<QVariant> arguments;
        QString error;
    };
    const QString noSuch = TDScriptingService::NoSuchElementError;
    const QString invalid = "org.freedesktop.DBus.Error.InvalidArgs";
    const QVariantMap none;
    // Index traces: "graphics" holds two elements, so 2 is past the end. "paths" is empty, so
    // inserting at 1 is past the end and replacing at 0 has nothing to replace. The last two cases
    // have the wrong number or types of arguments, and the bus reports those as UnknownMethod.
    const std::vector<Case> cases = {
        {"remove past the end", documentPath(), doc, "Remove", {"graphics", 2}, noSuch},
        {"remove below 0", documentPath(), doc, "Remove", {"ovals", -1}, noSuch},
        {"insert past the end", documentPath(), doc, "Insert", {"paths", 1, none}, noSuch},
        {"replace in an empty list", documentPath(), doc, "Replace", {"paths", 0, none}, noSuch},
        {"unknown list", documentPath(), doc, "Elements", {"layers"}, invalid},
        {"unknown property on insert",
         documentPath(),
         doc,
         "Insert",
         {"graphics", 0, QVariantMap{{"Colour", 1.0}}},
         "org.freedesktop.DBus.Error.UnknownProperty"},
        {"bad value on insert",
         documentPath(),
         doc,
         "Insert",
         {"graphics", 0, QVariantMap{{"Width", "wide"}}},
         invalid},
        {"unknown graphic",
         documentPath() + "/graphics/1",
         Properties,
         "Get",
         {graphic, "Width"},
         "org.freedesktop.DBus.Error.UnknownObject"},
        {"unknown document",
         TDScriptingService::RootPath + "/documents/x",
         doc,
         "Elements",
         {"graphics"},
         "org.freedesktop.DBus.Error.UnknownObject"},
        {"unknown property",
         path(first),
         Properties,
         "Get",
         {graphic, "Colour"},
         "org.freedesktop.DBus.Error.UnknownProperty"},
        {"read-only property",
         path(first),
         Properties,
         "Set",
         {graphic, "Kind", QVariant::fromValue(QDBusVariant("ovals"))},
         "org.freedesktop.DBus.Error.PropertyReadOnly"},
        {"text for a number",
         path(first),
         Properties,
         "Set",
         {graphic, "Width", QVariant::fromValue(QDBusVariant("wide"))},
         invalid},
        {"colour of two numbers",
         path(first),
         Properties,
         "Set",
         {graphic, "FillColor", QVariant::fromValue(QDBusVariant(QVariant::fromValue(QList<double>{1, 2})))},
         invalid},
        {"scale by 0", path(first), graphic, "Scale", {0.0, 1.0}, invalid},
        {"translate with one number",
         path(first),
         graphic,
         "Translate",
         {1.0},
         "org.freedesktop.DBus.Error.UnknownMethod"},
        {"translate with texts",
         path(first),
         graphic,
         "Translate",
         {"1", "2"},
         "org.freedesktop.DBus.Error.UnknownMethod"},
    };
    // Snapshots taken once, before all the cases, so any case that changed something shows up in
    // the checks that follow it.
    const TDGraphicArray before = document.currentLayer()->graphics();
    const Rect bounds = first->bounds();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QDBusMessage reply = call(c.path, c.interface, c.member, c.arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), c.error) << reply.errorMessage().toStdString();
        EXPECT_FALSE(reply.errorMessage().isEmpty());
        EXPECT_EQ(document.currentLayer()->graphics(), before);
        EXPECT_EQ(first->bounds(), bounds);
    }
}

// Graphics are found by identity through a table kept between calls: a
// change of the document between two calls must never leave a graphic that
// left it reachable, nor hide one that came in.
TEST_F(ScriptingFixture, FindsGraphicsByIdentityAfterEveryKindOfChange)
{
    // The cases run in order, and each one starts from the document the previous one left behind.
    const QString graphic = TDScriptingService::GraphicInterface;
    const QString unknown = "org.freedesktop.DBus.Error.UnknownObject";
    const auto third = TDDocumentScripting::makeGraphic(TDDocumentScripting::List::Rectangles);
    struct Case {
        const char *name;
        std::function<void()> change;
        std::function<QString()> path;
        bool found;
    };
    // Declared outside the table so that later cases can use the group an earlier case built.
    std::shared_ptr<TDGroup> group;
    // Trace: the oval removed and then restored by undo; a new rectangle added; that rectangle
    // moved into a group, where it can still be found; then taken out of the group, after which it
    // cannot; the group itself found; the whole layer replaced, which loses the first graphic; and
    // finally a layer's own path, which is never a graphic.
    const std::vector<Case> cases = {
        {"a graphic removed", [&] { document.currentLayer()->removeGraphic(second.get()); },
         [&] { return path(second); }, false},
        {"its removal undone", [&] { document.undoManager()->undo(); }, [&] { return path(second); }, true},
        {"a graphic added", [&] { document.currentLayer()->addGraphic(third); }, [&] { return path(third); },
         true},
        {"a graphic moved into a group",
         [&] {
             document.currentLayer()->removeGraphic(third.get());
             group = TDGroup::groupWithGraphics({third});
             document.currentLayer()->addGraphic(group);
         },
         [&] { return path(third); }, true},
        {"a graphic removed from its group", [&] { group->removeGraphic(third.get()); },
         [&] { return path(third); }, false},
        {"the group itself", [] {}, [&] { return path(group); }, true},
        {"the layer replaced",
         [&] { document.setLayers({TDLayer::layerWithName(QStringLiteral("Other"), &document)}); },
         [&] { return path(first); }, false},
        {"a layer, which is no graphic of the lists", [] {},
         [&] { return TDScriptingService::graphicPath(document, *document.layers().front()); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The call before the change fills the table.
        call(path(first), Properties, "Get", {graphic, "Kind"});
        c.change();
        // The lookup is made after the change, so a stale entry in the table would show up as the
        // wrong result.
        const QDBusMessage reply = call(c.path(), Properties, "Get", {graphic, "Kind"});
        if (c.found) {
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        } else {
            EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
            EXPECT_EQ(reply.errorName(), unknown);
        }
    }
}

TEST_F(ScriptingFixture, InsertsATextBoxAndStylesItsText)
{
    const QString graphic = TDScriptingService::GraphicInterface;
    // A text box defined only by its size, fill type, text and text size. The font is not given,
    // and the test expects it to read back as DejaVu Sans.
    const QVariantMap properties{{"Width", 200.0}, {"Height", 80.0}, {"FillType", "fTex"},
                                 {"FillText", "Hello\nthere"}, {"FillTextSize", 24.0}};
    const QDBusMessage inserted =
        call(documentPath(), TDScriptingService::DocumentInterface, "Insert", {"rectangles", 0, properties});
    ASSERT_EQ(inserted.type(), QDBusMessage::ReplyMessage) << inserted.errorMessage().toStdString();
    const QString box = inserted.arguments().value(0).value<QDBusObjectPath>().path();
    EXPECT_EQ(get(box, graphic, "FillText").toString(), "Hello\nthere");
    EXPECT_EQ(get(box, graphic, "FillTextSize").toDouble(), 24);
    EXPECT_EQ(get(box, graphic, "FillTextFont").toString(), "DejaVu Sans");

    // The text colour uses the same 0..65535 scaling as the fill colour, with alpha appended when
    // only three numbers are sent.
    ASSERT_EQ(set(box, graphic, "FillTextColor", QVariant::fromValue(QList<double>{0, 0, 65535})).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(numbers(get(box, graphic, "FillTextColor")), (QList<double>{0, 0, 65535, 65535}));
    // A hyphenation value of 3 reads back as 1, and undoing that set returns it to 0.
    ASSERT_EQ(set(box, graphic, "FillTextHyphenation", 3.0).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(get(box, graphic, "FillTextHyphenation").toDouble(), 1);
    document.undoManager()->undo();
    EXPECT_EQ(get(box, graphic, "FillTextHyphenation").toDouble(), 0);

    // Values of the wrong kind are refused and change nothing.
    EXPECT_EQ(set(box, graphic, "FillText", 12.0).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(set(box, graphic, "FillTextFont", "").errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(get(box, graphic, "FillText").toString(), "Hello\nthere");
}

// A graphic inserted with a position and a size is made there, as a
// drawing tool makes it: its fill spans it and its text is not stretched.
TEST_F(ScriptingFixture, InsertedGraphicsAreMadeAtTheirSizeWithTheirFillOverThem)
{
    // A 40 by 30 solid blue picture is written to the test folder. The block scope frees the image
    // once it is saved.
    const QString jpeg =
        QDir(QString::fromStdString(test::temporaryFolder())).filePath(QStringLiteral("blue.jpg"));
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(0, 0, 255));
        ASSERT_TRUE(image.save(jpeg, "JPEG"));
    }
    const QString graphicInterface = TDScriptingService::GraphicInterface;
    struct Row {
        const char *name;
        const char *list;
        QVariantMap properties;
        Rect bounds;
    };
    // Each row gives a list, the properties to set and the bounds expected. Any side left out
    // defaults to a 100 by 100 box at the origin.
    const Row rows[] = {
        {"the text box of the documentation",
         "rectangles",
         {{"Width", 200.0},
          {"Height", 80.0},
          {"FillType", "fTex"},
          {"FillText", "Hello"},
          {"FillTextSize", 24.0}},
         Rect(0, 0, 200, 80)},
        {"a picture",
         "rectangles",
         {{"FillType", "fIma"}, {"FillImageLocation", jpeg}},
         Rect(0, 0, 100, 100)},
        {"a picture placed and sized",
         "rectangles",
         {{"XPosition", 30.0},
          {"YPosition", 20.0},
          {"Width", 160.0},
          {"Height", 120.0},
          {"FillType", "fIma"},
          {"FillImageLocation", jpeg}},
         Rect(30, 20, 160, 120)},
        {"a gradient in an oval",
         "ovals",
         {{"XPosition", 10.0}, {"Width", 300.0}, {"FillType", "fGra"}},
         Rect(10, 0, 300, 100)},
        {"a path",
         "paths",
         {{"YPosition", 50.0}, {"Height", 10.0}, {"FillType", "fSol"}},
         Rect(0, 50, 100, 10)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QVariantMap properties;
        // Each value is wrapped as a D-Bus variant, the way a binding sends a dictionary of
        // variants. The earlier insert sent plain values instead.
        for (auto it = row.properties.begin(); it != row.properties.end(); ++it)
            properties.insert(it.key(), QVariant::fromValue(QDBusVariant(it.value())));
        const QDBusMessage inserted = call(documentPath(), TDScriptingService::DocumentInterface, "Insert",
                                           {QString::fromLatin1(row.list), 0, properties});
        ASSERT_EQ(inserted.type(), QDBusMessage::ReplyMessage) << inserted.errorMessage().toStdString();
        // Every row inserts at index 0, and the test reads the new graphic as the first one on the
        // first layer.
        const TDGraphicPtr graphic = document.layers().front()->graphics().front();
        EXPECT_EQ(graphic->bounds(), row.bounds);
        EXPECT_TRUE(graphic->textTransformation().isIdentity()) << "the text keeps its proportions";
        const AffineTransform box = TDGraphic::transformForBounds(row.bounds);
        if (graphic->fillStyle()->style() == TDFillImage) {
            // The picture fills the graphic, keeping its proportions: 4 by
            // 3 from the top left corner.
            const QImage drawn = TDGraphicsRendering::imageForGraphics({graphic}, 1, true, row.bounds);
            const QColor middle = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
            EXPECT_LT(middle.red(), 40) << middle.name().toStdString();
            EXPECT_GT(middle.blue(), 200) << middle.name().toStdString();
        } else {
            // For any fill other than a picture, the fill must span exactly the graphic's box.
            EXPECT_EQ(graphic->fillTransformation(), box);
        }
        if (graphic->fillStyle()->style() == TDFillGradient) {
            // In the 300-wide oval, the gradient's start and end must lie more than 100 apart, so
            // the gradient is not left at a default size.
            const QList<double> start = numbers(get(path(graphic), graphicInterface, "GradientStart"));
            const QList<double> end = numbers(get(path(graphic), graphicInterface, "GradientEnd"));
            ASSERT_EQ(start.size(), 2);
            ASSERT_EQ(end.size(), 2);
            EXPECT_GT(std::hypot(end[0] - start[0], end[1] - start[1]), 100) << "the gradient spans the oval";
        }
    }
}
