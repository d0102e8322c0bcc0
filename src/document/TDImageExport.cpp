/*
 * Turns a QImage into PNG, BMP, GIF, JPEG or TIFF bytes. Every format entry point goes through
 * dataType. It converts to straight ARGB32 and records a resolution derived from the factor. JPEG
 * and BMP are flattened over white, and the Qt-written formats other than BMP are tagged with the
 * generic RGB colour space. The result is written by QImageWriter into a byte buffer. GIF instead
 * goes to encodeGIF, which builds its own palette and writes through giflib functions resolved on
 * first use. Any failure ends in empty data, which dataType reports with a warning.
 */
#include "document/TDImageExport.h"

#include "platform/LoadedLibrary.h"
#include "platform/Profile.h"

#include <QBuffer>
#include <QDebug>
#include <QImageWriter>
#include <QPainter>

#include <gif_lib.h>

#include <cmath>

namespace scrivane {

namespace {
// Used only in the warning text; the empty string covers a value outside the enum.
const char *typeName(TDImageExport::Type type)
{
    switch (type) {
    case TDImageExport::Type::PNG:
        return "PNG";
    case TDImageExport::Type::BMP:
        return "BMP";
    case TDImageExport::Type::GIF:
        return "GIF";
    case TDImageExport::Type::JPEG:
        return "JPEG";
    case TDImageExport::Type::TIFF:
        return "TIFF";
    }
    return "";
}

// A new RGB32 canvas filled white, with the image painted over it, so partly transparent pixels
// blend toward white.
QImage overWhite(const QImage &image)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

// The colours of a rendering are the generic RGB profile's: files that can
// say so carry it, so that other programs show them as they were drawn.
void tagWithGenericRGB(QImage &image)
{
    // A function-local static, so the profile is looked up once. It falls back to sRGB when there
    // is no profile or its colour space is not valid.
    static const QColorSpace generic = [] {
        const ProfilePtr profile = Profile::profileWithGenericRGB();
        QColorSpace space = profile ? profile->colorSpace() : QColorSpace();
        return space.isValid() ? space : QColorSpace(QColorSpace::SRgb);
    }();
    image.setColorSpace(generic);
}

// giflib, loaded the first time a GIF is written: only that export uses it.
struct Gif {
    // Each pointer takes its type from the giflib declaration, so the resolved symbols are called
    // with the header's signatures.
    decltype(&EGifOpen) open = nullptr;
    decltype(&EGifSetGifVersion) setVersion = nullptr;
    decltype(&EGifPutScreenDesc) putScreenDesc = nullptr;
    decltype(&EGifGCBToExtension) controlToExtension = nullptr;
    decltype(&EGifPutExtension) putExtension = nullptr;
    decltype(&EGifPutImageDesc) putImageDesc = nullptr;
    decltype(&EGifPutLine) putLine = nullptr;
    decltype(&EGifCloseFile) close = nullptr;
    decltype(&GifMakeMapObject) makeMap = nullptr;
    decltype(&GifFreeMapObject) freeMap = nullptr;

    // Null where the library cannot be had.
    static const Gif *shared()
    {
        // Every function must resolve; the && chain stops at the first symbol that is missing.
        return LoadedLibrary::functions<Gif>(
            SCRIVANE_GIF_LIBRARY, "GIF images cannot be written", [](LoadedLibrary &library, Gif &f) {
                return library.resolve(f.open, "EGifOpen") &&
                       library.resolve(f.setVersion, "EGifSetGifVersion") &&
                       library.resolve(f.putScreenDesc, "EGifPutScreenDesc") &&
                       library.resolve(f.controlToExtension, "EGifGCBToExtension") &&
                       library.resolve(f.putExtension, "EGifPutExtension") &&
                       library.resolve(f.putImageDesc, "EGifPutImageDesc") &&
                       library.resolve(f.putLine, "EGifPutLine") &&
                       library.resolve(f.close, "EGifCloseFile") &&
                       library.resolve(f.makeMap, "GifMakeMapObject") &&
                       library.resolve(f.freeMap, "GifFreeMapObject");
            });
    }
};

// giflib's output callback. UserData is the QByteArray given to open below. Returning the full
// length tells giflib every byte was taken.
int writeToByteArray(GifFileType *gif, const GifByteType *bytes, int length)
{
    auto *out = static_cast<QByteArray *>(gif->UserData);
    out->append(reinterpret_cast<const char *>(bytes), length);
    return length;
}
} // namespace

// Always PNG, whatever the image holds.
QByteArray TDImageExport::dataForImage(const QImage &image, QString *extension)
{
    if (image.isNull()) {
        if (extension)
            extension->clear();
        return QByteArray();
    }
    if (extension)
        *extension = QStringLiteral("png");
    return PNGData(image);
}

QByteArray TDImageExport::PNGData(const QImage &image, double factor)
{
    return dataType(image, Type::PNG, factor);
}

QByteArray TDImageExport::BMPData(const QImage &image, double factor)
{
    return dataType(image, Type::BMP, factor);
}

QByteArray TDImageExport::GIFData(const QImage &image, double factor)
{
    return dataType(image, Type::GIF, factor);
}

QByteArray TDImageExport::JPEGData(const QImage &image, double factor)
{
    return dataType(image, Type::JPEG, factor);
}

QByteArray TDImageExport::TIFFData(const QImage &image, double factor)
{
    return dataType(image, Type::TIFF, factor);
}

QByteArray TDImageExport::dataType(const QImage &image, Type type, double factor)
{
    QByteArray data;
    // A null image or a factor that is not finite and positive skips encoding, leaving empty data
    // and a warning.
    if (!image.isNull() && std::isfinite(factor) && factor > 0) {
        QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
        // Factor 1 gives 72 dpi, which is 2834.6 dots per metre, rounded to 2835. Factor 0.5 gives
        // 144 dpi, or 5669.
        const double dpi = 72.0 / factor;
        const int dotsPerMeter = int(std::lround(dpi / 0.0254));
        pixels.setDotsPerMeterX(dotsPerMeter);
        pixels.setDotsPerMeterY(dotsPerMeter);
        if (type == Type::GIF) {
            data = encodeGIF(pixels);
        } else {
            if (type == Type::JPEG || type == Type::BMP) {
                // overWhite returns a fresh image without the resolution just set, so it is set
                // again.
                pixels = overWhite(pixels);
                pixels.setDotsPerMeterX(dotsPerMeter);
                pixels.setDotsPerMeterY(dotsPerMeter);
            }
            // BMP carries no profile through Qt's writer.
            if (type != Type::BMP)
                tagWithGenericRGB(pixels);
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            const char *format = type == Type::PNG    ? "png"
                                 : type == Type::BMP  ? "bmp"
                                 : type == Type::JPEG ? "jpeg"
                                                      : "tiff";
            QImageWriter writer(&buffer, format);
            if (type == Type::JPEG)
                writer.setQuality(90);
            // A failed write may leave partial bytes; clearing them keeps empty data the only sign
            // of failure.
            if (!writer.write(pixels))
                data.clear();
        }
    }
    if (data.isEmpty())
        qWarning("couldn't generate %s data from the image", typeName(type));
    return data;
}

QByteArray TDImageExport::encodeGIF(const QImage &source)
{
    const Gif *lib = Gif::shared();
    if (source.isNull() || !lib)
        return QByteArray();
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    // GIF stores width and height in 16 bits.
    if (width > 0xffff || height > 0xffff)
        return QByteArray();

    // The opaque colours, and whether any pixel is transparent.
    bool transparent = false;
    // Each distinct opaque colour maps to the order it was first met, which becomes its palette
    // index.
    QHash<QRgb, int> colours;
    bool exact = true;
    QImage opaque(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        QRgb *out = reinterpret_cast<QRgb *>(opaque.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Pixels under half alpha count as transparent. They are written white so they add no
            // colour of their own.
            if (qAlpha(in[x]) < 128) {
                transparent = true;
                out[x] = qRgb(255, 255, 255);
                continue;
            }
            out[x] = qRgb(qRed(in[x]), qGreen(in[x]), qBlue(in[x]));
            if (exact && !colours.contains(out[x])) {
                colours.insert(out[x], int(colours.size()));
                // Collection stops at the 256th distinct colour, so an exact table holds at most
                // 255 and leaves room for the transparent entry.
                if (colours.size() > 255)
                    exact = false;
            }
        }
    }

    QList<QRgb> table;
    if (exact) {
        table.resize(colours.size());
        for (auto it = colours.cbegin(); it != colours.cend(); ++it)
            table[it.value()] = it.key();
    } else {
        // A 6 × 7 × 6 cube: 252 colours, green finest.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 7; ++g)
                for (int b = 0; b < 6; ++b)
                    table.append(qRgb(r * 255 / 5, g * 255 / 6, b * 255 / 5));
    }
    // An image with no opaque pixel has no colours; one white entry keeps the palette from being
    // empty.
    if (table.isEmpty())
        table.append(qRgb(255, 255, 255));
    const int transparentIndex = transparent ? int(table.size()) : -1;
    if (transparent)
        table.append(qRgb(255, 255, 255));
    // Quantised without the transparent entry, so no opaque pixel can map to it. Threshold
    // dithering suffices when every colour is in the table; the cube needs error diffusion.
    const QImage indexed = opaque.convertToFormat(QImage::Format_Indexed8,
                                                  table.mid(0, transparent ? table.size() - 1 : table.size()),
                                                  exact ? Qt::ThresholdDither : Qt::DiffuseDither);

    // The smallest power of two that holds the table, at least 2 entries. For example, 3 entries
    // take 2 bits and a map of 4, and 253 take 8 bits and 256. Unused slots stay zero.
    int bits = 1;
    while ((1 << bits) < table.size())
        ++bits;
    std::vector<GifColorType> palette(size_t(1) << bits);
    for (qsizetype i = 0; i < table.size(); ++i)
        palette[size_t(i)] = GifColorType{GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])),
                                          GifByteType(qBlue(table[i]))};

    QByteArray out;
    int status = 0;
    GifFileType *gif = lib->open(&out, writeToByteArray, &status);
    if (!gif)
        return QByteArray();
    bool ok = true;
    ColorMapObject *map = lib->makeMap(int(palette.size()), palette.data());
    ok = map != nullptr;
    if (ok) {
        // true selects GIF89, which the transparency extension below requires.
        lib->setVersion(gif, true);
        ok = lib->putScreenDesc(gif, width, height, bits, 0, map) == GIF_OK;
    }
    // The control block is written only when some pixel is transparent, naming the index appended
    // after the colours.
    if (ok && transparent) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.UserInputFlag = false;
        control.DelayTime = 0;
        control.TransparentColor = transparentIndex;
        GifByteType extension[4];
        const size_t length = lib->controlToExtension(&control, extension);
        ok = lib->putExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
    }
    if (ok)
        ok = lib->putImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int y = 0; ok && y < height; ++y) {
        const uchar *indexes = indexed.constScanLine(y);
        const QRgb *in = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            line[size_t(x)] =
                transparent && qAlpha(in[x]) < 128 ? GifPixelType(transparentIndex) : indexes[x];
        ok = lib->putLine(gif, line.data(), width) == GIF_OK;
    }
    if (map)
        lib->freeMap(map);
    // close runs even after an earlier failure, so the handle is always released.
    if (lib->close(gif, &status) != GIF_OK)
        ok = false;
    // Partial output is discarded rather than returned.
    return ok ? out : QByteArray();
}

} // namespace scrivane
