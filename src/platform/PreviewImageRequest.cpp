/*
 * Renders a preview into an ARGB32 cairo image surface and returns the result as a QImage or as
 * PNG bytes. The base PreviewRequest gets a table of three callbacks. createContext sizes and
 * makes the one surface and returns a cairo context in points. flushContext marks the drawing
 * finished, but only for a context on that surface. reportFailure keeps a message. image() and
 * pngData() stay empty until a flush has happened, and pngData encodes through writePng.
 */
#include "PreviewImageRequest.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace scrivane {

namespace {
// libpng's write callback: each chunk of encoded bytes is appended to the QByteArray that
// png_set_write_fn registered as the io pointer.
void appendToByteArray(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

// libpng's error function must not return: the longjmp lands in the setjmp in writePng, which
// destroys both structs and returns false.
[[noreturn]] void stopWriting(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Warnings are dropped and do not stop the write.
void ignoreWarning(png_structp, png_const_charp) {}

// cairo's own PNG writer tries every row filter at zlib's default level:
// for a thumbnail, whose process lives a few milliseconds, that is a
// tenth of its time.  Flat colours and straight edges compress about as
// well with the Sub filter at the fastest level, and with a small window
// and hash table: zlib's usual ones are a quarter of a megabyte, whose
// first use costs such a process more than what they would save.  Opaque
// images are written without alpha, as cairo does; the others
// unpremultiplied.
bool writePng(cairo_surface_t *surface, QByteArray *out)
{
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char *pixels = cairo_image_surface_get_data(surface);
    if (!pixels || width <= 0 || height <= 0)
        return false;
    // The scan stops at the first pixel whose top byte, the alpha of cairo's native-endian ARGB32,
    // is below 0xff.
    bool opaque = true;
    for (int y = 0; y < height && opaque; ++y) {
        const auto *row = reinterpret_cast<const uint32_t *>(pixels + size_t(y) * size_t(stride));
        opaque = std::all_of(row, row + width, [](uint32_t p) { return (p >> 24) == 0xff; });
    }
    const int channels = opaque ? 3 : 4;
    // One output row, width × 3 or width × 4 bytes, reused for every row.
    std::vector<png_byte> line(size_t(width) * size_t(channels));

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &stopWriting, &ignoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // Nothing with a destructor is made between here and the last libpng
    // call: an error jumps back over it.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, &appendToByteArray, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 1);
    png_set_compression_window_bits(png, 12);
    png_set_compression_mem_level(png, 2);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const uint32_t *>(pixels + size_t(y) * size_t(stride));
        png_byte *to = line.data();
        for (int x = 0; x < width; ++x, to += channels) {
            const uint32_t p = row[x];
            const uint32_t alpha = p >> 24;
            const uint32_t rgb[3] = {(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff};
            for (int c = 0; c < 3; ++c)
                to[c] = png_byte(alpha == 0xff ? rgb[c] : alpha == 0 ? 0 : (rgb[c] * 255 + alpha / 2) / alpha);
            if (!opaque)
                to[3] = png_byte(alpha);
        }
        png_write_row(png, line.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

// One table shared by every request; each callback casts the base pointer back to this class.
const PreviewRequestFunctions PreviewImageRequest::s_functions{&PreviewImageRequest::createContext,
                                                               &PreviewImageRequest::flushContext,
                                                               &PreviewImageRequest::reportFailure};

// maxSide is kept in [0, LargestSide]; zero or a negative value means no side was asked for.
PreviewImageRequest::PreviewImageRequest(Mode mode, int maxSide)
    : PreviewRequest{&s_functions}, m_mode(mode), m_maxSide(maxSide <= 0 ? 0 : std::min(maxSide, int(LargestSide)))
{
}

PreviewImageRequest::~PreviewImageRequest()
{
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

cairo_t *PreviewImageRequest::createContext(PreviewRequest *base, double width, double height, int isBitmap)
{
    auto *self = static_cast<PreviewImageRequest *>(base);
    self->m_requestedSize = Size(float(width), float(height));
    self->m_requestedBitmap = isBitmap != 0;
    // The asked size is recorded even when refused; a request makes one surface only, so a second
    // call returns null instead of replacing it.
    if (self->m_surface || !std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0))
        return nullptr;

    const double longer = std::max(width, height);
    double scale = 1;
    // Thumbnail mode without maxSide fits the longer side to LargestSide; e.g. maxSide 256 and a
    // 612 × 792 point page give scale 256 / 792 ≈ 0.323, a 198 × 256 surface.
    if (self->m_mode == Mode::Thumbnail || self->m_maxSide > 0)
        scale = (self->m_maxSide > 0 ? self->m_maxSide : LargestSide) / longer;
    if (longer * scale > LargestSide)
        scale = LargestSide / longer;
    if (!std::isfinite(scale) || !(scale > 0))
        return nullptr;
    const auto pixels = [scale](double points) {
        // Each side rounds to the nearest pixel and is kept between 1 and LargestSide, so a thin
        // sliver still gets a surface.
        return int(std::clamp(std::lround(points * scale), 1L, long(LargestSide)));
    };
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels(width), pixels(height));
    // On failure cairo returns a surface in an error state, not null, and it still has to be
    // destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    self->m_surface = surface;
    self->m_scale = scale;
    // Points, y up from the bottom-left corner.
    cairo_t *cr = cairo_create(surface);
    // Scaling comes first, so the translation by the page height and the mirror that follow are
    // measured in points.
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, 0, height);
    cairo_scale(cr, 1, -1);
    return cr;
}

void PreviewImageRequest::flushContext(PreviewRequest *base, cairo_t *context)
{
    auto *self = static_cast<PreviewImageRequest *>(base);
    // A context drawing on any other surface does not mark this request finished.
    if (!context || !self->m_surface || cairo_get_target(context) != self->m_surface)
        return;
    // Pending drawing is written to the pixel memory that image() and pngData() read directly.
    cairo_surface_flush(self->m_surface);
    self->m_flushed = true;
}

void PreviewImageRequest::reportFailure(PreviewRequest *base, const char *message)
{
    auto *self = static_cast<PreviewImageRequest *>(base);
    self->m_failure = message ? QString::fromUtf8(message) : QString();
}

QImage PreviewImageRequest::image() const
{
    if (!m_flushed)
        return QImage();
    // The view wraps cairo's memory without copying, and copy() gives an image that outlives the
    // surface.
    const QImage view(cairo_image_surface_get_data(m_surface), cairo_image_surface_get_width(m_surface),
                      cairo_image_surface_get_height(m_surface), cairo_image_surface_get_stride(m_surface),
                      QImage::Format_ARGB32_Premultiplied);
    return view.copy();
}

QByteArray PreviewImageRequest::pngData() const
{
    QByteArray png;
    // A failed encode may already have appended bytes, so they are cleared and the caller gets an
    // empty array.
    if (m_flushed && !writePng(m_surface, &png))
        png.clear();
    return png;
}

} // namespace scrivane
