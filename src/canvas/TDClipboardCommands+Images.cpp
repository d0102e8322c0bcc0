/*
 * Turns image bytes into a graphic on the current layer, and imports files. A file path becomes a
 * URL, and the URL's bytes reach makeNewImageFromData. That method falls back to
 * imageDataFromPasteboard when the given bytes are missing or of no known kind.
 * imageDataFromPasteboard tries the raw image types first, then a dropped file. The graphic is a
 * rectangle filled with the image, or a link-back graphic when the pasteboard carries link data.
 * An SVG reader installed once per process turns SVG files into graphics. The callers here and in
 * paste open the undo step these edits join.
 */
#include "canvas/TDClipboardCommands.h"

#include "canvas/TDCommandStep.h"
#include "canvas/TDCommandTarget.h"

#include "document/TDDocument.h"
#include "document/TDGlobalImageStore.h"
#include "model/TDFillStyle.h"
#include "model/TDGroup.h"
#include "model/TDLinkBackGraphic.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "platform/LinkService.h"
#include "platform/Pasteboard.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cmath>
#include <functional>

namespace scrivane {

namespace {

// A function-local static, so it exists before first use. It stays empty until setSVGImporter
// installs one, and while it is empty SVG data adds nothing.
TDClipboardCommands::SVGImporter &installedSVGImporter()
{
    static TDClipboardCommands::SVGImporter importer;
    return importer;
}

// Reads the whole file. An unreadable file is logged and gives nullopt, while an empty file gives
// an empty array.
std::optional<QByteArray> contentsOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Cannot read %s: %s", qPrintable(path), qPrintable(file.errorString()));
        return std::nullopt;
    }
    return file.readAll();
}

// Only files on this machine are read: fetching from the network would
// hold the program up until the server answers.
std::optional<QByteArray> contentsOfURL(const QUrl &url)
{
    // Any URL that is not a local file gives nullopt, just as an unreadable file does.
    if (!url.isLocalFile())
        return std::nullopt;
    return contentsOfFile(url.toLocalFile());
}

// Empty data is never an image. Vector kinds are known by their sniffed extension, since QImage
// does not decode them; every other kind must fully decode.
bool isImageData(const QByteArray &data)
{
    if (data.isEmpty())
        return false;
    // PDF and EPS pictures are placed too: their first page is the picture.
    return TDGlobalImageStore::isVectorExtension(TDGlobalImageStore::sniffExtension(data)) ||
           !QImage::fromData(data).isNull();
}

} // namespace

// The importer is shared by every canvas of the process.
const TDClipboardCommands::SVGImporter &TDClipboardCommands::svgImporter()
{
    return installedSVGImporter();
}

// Replaces the importer for every canvas; an empty function turns SVG import and paste off again.
void TDClipboardCommands::setSVGImporter(SVGImporter importer)
{
    installedSVGImporter() = std::move(importer);
}

// --- Images ---------------------------------------------------------------------------------------------

QStringList TDClipboardCommands::imagePasteboardTypes()
{
    // Computed once per process. Keeps TIFF, PNG, JPEG, GIF and BMP in that order, and drops those
    // whose MIME type the installed Qt image plugins cannot read.
    static const QStringList types = [] {
        const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
        QStringList result;
        for (const QString &type : {Pasteboard::TIFFType, Pasteboard::PNGType, Pasteboard::JPEGType,
                                    Pasteboard::GIFType, Pasteboard::BMPType})
            if (readable.contains(type.toLatin1()))
                result.append(type);
        return result;
    }();
    return types;
}

QStringList TDClipboardCommands::imageFileTypes()
{
    // Lower-cased raster formats Qt reads, with the vector extensions appended once each.
    // Membership here decides whether an extension already names an image kind.
    static const QStringList types = [] {
        QStringList result;
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            result.append(QString::fromLatin1(format).toLower());
        for (const QString &vector : {QStringLiteral("pdf"), QStringLiteral("ai"), QStringLiteral("eps"),
                                      QStringLiteral("epsf"), QStringLiteral("ps")})
            if (!result.contains(vector))
                result.append(vector);
        return result;
    }();
    return types;
}

QString TDClipboardCommands::extensionForPasteboardType(const QString &type)
{
    static const QHash<QString, QString> extensions{
        {Pasteboard::PostScriptType, QStringLiteral("ps")}, {Pasteboard::TIFFType, QStringLiteral("tif")},
        {Pasteboard::PDFType, QStringLiteral("pdf")},       {Pasteboard::PNGType, QStringLiteral("png")},
        {Pasteboard::JPEGType, QStringLiteral("jpg")},      {Pasteboard::GIFType, QStringLiteral("gif")},
        {Pasteboard::BMPType, QStringLiteral("bmp")},
    };
    // An unknown type gives an empty string, and an empty string is never in imageFileTypes.
    return extensions.value(type);
}

std::optional<QByteArray> TDClipboardCommands::fileDataFromPasteboard(Pasteboard &pasteboard,
                                                                      QString *extension)
{
    // Only a URI list counts. Local file names win over other URLs, and only the first entry is
    // read. The extension is the suffix, possibly empty, and is written even when reading fails.
    if (!pasteboard.hasType(Pasteboard::URIListType))
        return std::nullopt;
    const QStringList files = pasteboard.fileNames();
    if (!files.isEmpty()) {
        if (extension)
            *extension = QFileInfo(files.first()).suffix();
        return contentsOfFile(files.first());
    }
    const QList<QUrl> urls = pasteboard.urls();
    if (urls.isEmpty())
        return std::nullopt;
    if (extension)
        *extension = QFileInfo(urls.first().path()).suffix();
    return contentsOfURL(urls.first());
}

std::optional<QByteArray> TDClipboardCommands::imageDataFromPasteboard(Pasteboard *pasteboard,
                                                                       QString *extension)
{
    // A null pasteboard gives nothing. A raw image type with an empty payload falls through to the
    // file route, whose bytes must pass isImageData; `extension` is written only when data is
    // returned.
    if (!pasteboard)
        return std::nullopt;
    const QString type = pasteboard->availableTypeFromArray(imagePasteboardTypes());
    if (!type.isEmpty()) {
        const std::optional<QByteArray> data = pasteboard->dataForType(type);
        if (data && !data->isEmpty()) {
            if (extension)
                *extension = extensionForPasteboardType(type);
            return data;
        }
    }
    QString fileExtension;
    const std::optional<QByteArray> data = fileDataFromPasteboard(*pasteboard, &fileExtension);
    if (!data || !isImageData(*data))
        return std::nullopt;
    if (extension)
        *extension = fileExtension;
    return data;
}

bool TDClipboardCommands::makeNewImageFromContentsOfFile(const QString &path, Pasteboard *pasteboard,
                                                         Point point, ImageAnchor anchor)
{
    // Needs no file check here: an unreadable path leaves the bytes empty, and the pasteboard is
    // tried instead.
    return makeNewImageFromContentsOfURL(QUrl::fromLocalFile(path), pasteboard, point, anchor);
}

bool TDClipboardCommands::makeNewImageFromContentsOfURL(const QUrl &url, Pasteboard *pasteboard, Point point,
                                                        ImageAnchor anchor)
{
    std::optional<QByteArray> data;
    QString extension;
    // An invalid or non-local URL leaves `data` empty, so the image can come only from the
    // pasteboard.
    if (url.isValid()) {
        data = contentsOfURL(url);
        extension = QFileInfo(url.path()).suffix();
    }
    return makeNewImageFromData(data, extension, pasteboard, point, anchor);
}

std::optional<PropertyList> TDClipboardCommands::linkDataFromPasteboard(Pasteboard &pasteboard)
{
    if (!pasteboard.hasType(Pasteboard::LinkType))
        return std::nullopt;
    const auto bytes = pasteboard.dataForType(Pasteboard::LinkType);
    // An oversized payload is refused before it is parsed.
    if (!bytes || bytes->size() > LinkService::MaximumMessageSize)
        return std::nullopt;
    // Another program's data: read within the limits of untrusted input.
    PropertyListLimits limits;
    limits.maxInputSize = LinkService::MaximumMessageSize;
    // Caps how deeply the parsed lists and dictionaries may nest.
    limits.maxDepth = 64;
    auto data = PropertyList::fromData(*bytes, limits);
    // Accepted only as a dictionary that names a server.
    if (!data || !data->isDictionary() || LinkService::serverName(*data).isEmpty())
        return std::nullopt;
    return data;
}

// Gives false without adding a graphic when no image can be found, there is no current layer, or
// the picture has no usable size.
bool TDClipboardCommands::makeNewImageFromData(const std::optional<QByteArray> &data,
                                               const QString &extension, Pasteboard *pasteboard, Point point,
                                               ImageAnchor anchor)
{
    std::optional<QByteArray> bytes = data;
    // Lower-cased so that a suffix like "PNG" matches the lower-case type list.
    QString ext = extension.toLower();
    // A file without the extension of its kind is known by its contents:
    // otherwise every such file of a drop would become the pasteboard's
    // first image.
    if (bytes && !imageFileTypes().contains(ext) && isImageData(*bytes))
        ext = TDGlobalImageStore::sniffExtension(*bytes);
    // A suffixless file holding PNG bytes arrives with ext "". The ext is not in the list but the
    // bytes are an image, so ext becomes the sniffed one and the bytes are kept. Bytes still of no
    // known kind are replaced by the pasteboard's image, along with its extension.
    if (!bytes || !imageFileTypes().contains(ext))
        bytes = imageDataFromPasteboard(pasteboard, &ext);
    if (!bytes)
        return false;
    // The data must really be an image: a graphic without one shows nothing
    // and cannot be sized.
    TDDocument *document = m_target.tdDocument();
    TDGroup *layer = document ? document->currentLayer() : nullptr;
    if (!layer)
        return false;
    Size size;
    // The vector picture is stored in the document first, so its page size can be read from the
    // global store; a zero or negative side refuses it.
    if (TDGlobalImageStore::isVectorExtension(ext)) {
        // A PDF or EPS picture has the size of its first page.
        const TDGlobalImageStore::Entry *entry =
            TDGlobalImageStore::instance().entry(document->addImage(*bytes, ext));
        if (!entry || !(entry->size.width > 0 && entry->size.height > 0))
            return false;
        size = entry->size;
    } else {
        // Raster data is decoded only to learn its pixel size; the original bytes, not the decoded
        // image, become the fill.
        const QImage image = QImage::fromData(*bytes);
        if (image.isNull())
            return false;
        size = Size(float(image.width()), float(image.height()));
    }

    // An item another program can edit again keeps its link data.
    TDGraphicPtr graphic;
    // Link data is read only when a pasteboard is given, so importFiles, which passes none, always
    // makes plain rectangles.
    if (const auto linkData = pasteboard ? linkDataFromPasteboard(*pasteboard) : std::nullopt)
        graphic = TDLinkBackGraphic::withLinkData(*linkData);
    else
        graphic = std::make_shared<TDRectangle>();
    // Joins the document before it is styled: an image fill and no stroke.
    document->addGraphic(graphic);
    graphic->fillStyle()->setStyle(TDFillImage);
    graphic->fillStyle()->setImageData(*bytes, ext);
    graphic->strokeStyle()->setStyle(TDStrokeNone);
    // A centre anchor with point (100, 100) and size 41×30 gives corner (trunc(79.5), trunc(85)) =
    // (79, 85). A corner anchor puts the top-left on the point.
    const Point corner = anchor == ImageAnchor::Centre ? Point(std::trunc(point.x - size.width / 2),
                                                               std::trunc(point.y - size.height / 2))
                                                       : point;
    // The same transform is used for the shape and the fill, so the image lies exactly over the
    // rectangle's bounds.
    const AffineTransform placed = TDGraphic::transformForBounds(Rect(corner, size));
    graphic->setTransformation(placed);
    graphic->setFillTransformation(placed);
    // The new graphic becomes the only selection and is scrolled into view.
    m_target.clearSelection();
    m_target.selectGraphic(graphic);
    m_target.showRect(graphic->drawingBounds());
    return true;
}

// --- Import ------------------------------------------------------------------------------------------

QStringList TDClipboardCommands::importFileTypes()
{
    // Image kinds plus SVG, which goes through the installed importer.
    QStringList types = imageFileTypes();
    types << QStringLiteral("svg");
    return types;
}

// Gives the number of files that added something: 0 with no document or when the current layer
// refuses graphics. Every file lands in one undo step.
int TDClipboardCommands::importFiles(const QStringList &paths)
{
    TDDocument *document = m_target.tdDocument();
    if (!document || m_target.refuseNewGraphics())
        return 0;
    TDCommandStep step(document->undoManager());
    int added = 0;
    // Each file, whether it added anything or not, moves the offset by 25 points on both axes, so
    // the third file lands at (50, 50).
    Point offset(0, 0);
    for (const QString &path : paths) {
        if (QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) != 0) {
            if (makeNewImageFromContentsOfFile(path, nullptr, offset))
                ++added;
        } else if (svgImporter()) {
            // Without an SVG reader an SVG file adds nothing.
            const std::optional<QByteArray> data = contentsOfURL(QUrl::fromLocalFile(path));
            const TDGraphicArray graphics = data ? svgImporter()(*data) : TDGraphicArray();
            TDGroup *layer = document->currentLayer();
            if (!graphics.empty() && layer) {
                for (const TDGraphicPtr &graphic : graphics) {
                    // The move is bracketed by start/stopManipulation, as every transform of a
                    // graphic here is.
                    graphic->startManipulation();
                    graphic->transformWithTransformation(
                        AffineTransform::makeTranslation(offset.x, offset.y));
                    graphic->stopManipulation();
                }
                // All graphics of one SVG file join the layer together and count as one file.
                layer->addGraphics(graphics);
                ++added;
            }
        }
        offset = Point(offset.x + 25, offset.y + 25);
    }
    // The step gets its name only when at least one file added something.
    if (added > 0)
        step.name(QStringLiteral("Import"));
    return added;
}

} // namespace scrivane
