/*
 * Copies graphics to the pasteboard as a binary keyed archive under GraphicsType and declares
 * TIFF, PDF, PNG and, while links are answered, a link type. pasteboardProvideDataForType makes
 * those other types only when asked for, rebuilding the graphics from the archive. An ImageHold
 * registered as a user in the image store keeps copied image fills' entries for as long as the
 * pasteboard keeps the hold. graphicsWithArchivedData reads an archive back and drops graphics
 * that would appear in two places.
 */
#include "document/TDGraphicsPasteboard.h"

#include "document/TDGlobalImageStore.h"
#include "document/TDGraphicsRendering.h"
#include "document/TDImageExport.h"
#include "model/TDFillStyle.h"
#include "model/TDGroup.h"
#include "model/TDImageStore.h"
#include "model/TDModelArchiving.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/LinkService.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"

#include <QDebug>

#include <unordered_set>

namespace scrivane {

namespace {

// Holds the images of copied image fills in the store for as long as the
// pasteboard holds the copy, so that a paste finds them even after the
// documents they came from were closed.
struct ImageHold {
    // The hold's address is its identity as a user in the store; with copying forbidden, each
    // destructor releases exactly the entries that hold was added to.
    ImageHold() = default;
    ImageHold(const ImageHold &) = delete;
    ImageHold &operator=(const ImageHold &) = delete;
    ~ImageHold() { TDGlobalImageStore::instance().releaseDocumentImages(this); }
};

// Walks groups breadth-first by appending their children to work. An index is used because insert
// invalidates iterators. A group's own fill is not looked at, and keys come out once each, in the
// order first met.
QStringList imageKeysOf(const TDGraphicArray &graphics)
{
    QStringList keys;
    TDGraphicArray work = graphics;
    for (size_t i = 0; i < work.size(); ++i) {
        const TDGraphicPtr graphic = work[i];
        if (!graphic)
            continue;
        if (const auto group = std::dynamic_pointer_cast<TDGroup>(graphic)) {
            work.insert(work.end(), group->graphics().begin(), group->graphics().end());
            continue;
        }
        const auto &fill = graphic->fillStyle();
        if (fill && fill->style() == TDFillImage && !fill->imageKey().isEmpty() &&
            !keys.contains(fill->imageKey()))
            keys.append(fill->imageKey());
    }
    return keys;
}

// Every graphic inside `graphic`, itself included.
void collectTree(const TDGraphicPtr &graphic, std::vector<const TDGraphic *> &into)
{
    // Same walk as imageKeysOf, but the group itself is collected too and null children are
    // skipped.
    std::vector<TDGraphicPtr> work{graphic};
    for (size_t i = 0; i < work.size(); ++i) {
        into.push_back(work[i].get());
        if (const auto group = std::dynamic_pointer_cast<TDGroup>(work[i]))
            for (const auto &child : group->graphics())
                if (child)
                    work.push_back(child);
    }
}

} // namespace

QStringList TDGraphicsPasteboard::pasteboardTypes()
{
    // PNG is what most programs on the desktop take for pictures.  Other
    // programs can send the graphics back for editing only while this one
    // answers links.
    QStringList types{Pasteboard::GraphicsType, Pasteboard::TIFFType};
    // LinkType is offered only while the link service is connected.
    if (const LinkService *links = LinkService::shared(); links && links->isConnected())
        types << Pasteboard::LinkType;
    types << Pasteboard::PDFType << Pasteboard::PNGType;
    return types;
}

bool TDGraphicsPasteboard::copy(const TDGraphicArray &graphics, Pasteboard &pasteboard)
{
    // Null graphics are skipped; nothing left to copy returns false.
    PropertyList::Array archived;
    for (const auto &graphic : graphics)
        if (graphic)
            archived.emplace_back(graphic);
    if (archived.empty())
        return false;
    QString error;
    const auto data =
        KeyedArchiver::archivedData(PropertyList(std::move(archived)), PropertyList::Format::Binary, &error);
    if (!data) {
        qWarning().noquote() << QStringLiteral("The graphics could not be copied: %1").arg(error);
        return false;
    }
    // Only the archive is written now; the other declared types are made by
    // pasteboardProvideDataForType when a reader asks.
    pasteboard.declareTypes(pasteboardTypes(), &TDGraphicsPasteboard::pasteboardProvideDataForType);
    pasteboard.setData(*data, Pasteboard::GraphicsType);

    const QStringList keys = imageKeysOf(graphics);
    if (!keys.isEmpty()) {
        // Keys no longer in the store are skipped; nothing is held when no graphic has an image
        // fill.
        auto hold = std::make_shared<ImageHold>();
        TDGlobalImageStore &store = TDGlobalImageStore::instance();
        for (const QString &key : keys)
            if (store.entry(key))
                store.addImage(key, hold.get());
        pasteboard.keepWhileContentsLast(hold);
    }
    return true;
}

void TDGraphicsPasteboard::pasteboardProvideDataForType(Pasteboard &pasteboard, const QString &type)
{
    // Any other type is ignored, GraphicsType included, since it was written at copy time.
    const bool tiff = type == Pasteboard::TIFFType;
    const bool png = type == Pasteboard::PNGType;
    const bool pdf = type == Pasteboard::PDFType;
    const bool link = type == Pasteboard::LinkType;
    if (!tiff && !png && !pdf && !link)
        return;
    const auto archive = pasteboard.dataForType(Pasteboard::GraphicsType);
    if (!archive)
        return;
    const TDGraphicArray graphics = graphicsWithArchivedData(*archive);
    if (graphics.empty())
        return;
    if (pdf) {
        pasteboard.setData(TDGraphicsRendering::PDFRepresentationForGraphics(graphics), type);
        return;
    }
    if (link) {
        if (const auto data = linkDataForGraphics(graphics))
            pasteboard.setData(*data, type);
        return;
    }
    // Raster copies are drawn at scale 1, with an opaque background only if the user setting asks
    // for one.
    const bool opaque = UserDefaults::standard().boolean(QStringLiteral("copy opaque background"));
    const QImage image = TDGraphicsRendering::imageForGraphics(graphics, 1, opaque);
    if (image.isNull())
        return;
    pasteboard.setData(tiff ? TDImageExport::TIFFData(image) : TDImageExport::PNGData(image), type);
}

TDGraphicArray TDGraphicsPasteboard::graphicsWithArchivedData(const QByteArray &data)
{
    TDModelArchiving::registerClasses();
    const auto root = KeyedUnarchiver::unarchive(data);
    if (!root) {
        qWarning().noquote() << QStringLiteral("The pasted graphics cannot be read: %1").arg(root.message());
        return {};
    }
    if (!root->isArray())
        return {};
    // A graphic can stand in one place only: an archive that names one
    // object twice (at the top, or inside groups) keeps the first place and
    // drops what would put it in a second one.
    TDGraphicArray graphics;
    // Object addresses seen in earlier kept graphics. For example, [A, G] where group G contains A
    // keeps A and drops G, and a group containing one graphic twice is dropped by the inside set.
    std::unordered_set<const TDGraphic *> placed;
    for (const PropertyList &value : root->toArray()) {
        const auto graphic = value.objectAs<TDGraphic>();
        if (!graphic)
            continue;
        std::vector<const TDGraphic *> tree;
        collectTree(graphic, tree);
        std::unordered_set<const TDGraphic *> inside;
        bool clash = false;
        for (const TDGraphic *member : tree)
            if (placed.count(member) || !inside.insert(member).second)
                clash = true;
        if (clash)
            continue;
        // Only kept graphics reserve their objects, so a dropped one blocks nothing after it.
        placed.insert(inside.begin(), inside.end());
        graphics.push_back(graphic);
    }
    return graphics;
}

std::optional<QByteArray> TDGraphicsPasteboard::linkDataForGraphics(const TDGraphicArray &graphics)
{
    PropertyList::Array archived;
    for (const auto &graphic : graphics)
        if (graphic)
            archived.emplace_back(graphic);
    if (archived.empty())
        return std::nullopt;
    std::optional<QByteArray> archive;
    {
        // Image fills carry their images, not keys into this process's
        // store; the flag is reset however the archiving ends.
        const TDImageStore::SaveImageDataScope withImages;
        QString error;
        archive = KeyedArchiver::archivedData(PropertyList(std::move(archived)), PropertyList::Format::Binary,
                                              &error);
        if (!archive)
            qWarning().noquote()
                << QStringLiteral("The graphics could not be archived for the link: %1").arg(error);
    }
    if (!archive)
        return std::nullopt;
    // The archive is wrapped with the server name before being turned into binary data.
    return LinkService::linkDataWithServerName(LinkService::ScrivaneServerName, *archive)
        .toData(PropertyList::Format::Binary);
}

} // namespace scrivane
