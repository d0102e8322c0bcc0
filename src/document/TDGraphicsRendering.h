#pragma once

#include "model/TDModelTypes.h"
#include "platform/Geometry.h"

#include <QByteArray>
#include <QImage>

namespace scrivane {

// Pictures of graphics drawn without a view: bitmaps at a scale, and PDF
// and EPS of their drawing bounds.  Each graphic draws with its document
// as the target (at the scale being rendered), so what a copy, an export
// or a thumbnail shows matches the canvas at that zoom.
class TDGraphicsRendering {
public:
    // The union of the graphics' drawing bounds; empty for none.
    static Rect drawingBoundsForGraphics(const TDGraphicArray &graphics);
    // An image of trunc(scale × width) by trunc(scale × height) pixels of
    // the graphics inside `bounds`, whose origin is truncated to whole
    // points; white or transparent underneath.  Null for empty bounds.
    static QImage imageForGraphics(const TDGraphicArray &graphics, float scale, bool opaque,
                                   const Rect &bounds);
    static QImage imageForGraphics(const TDGraphicArray &graphics, float scale, bool opaque);
    static QImage imageForGraphics(const TDGraphicArray &graphics);
    static QByteArray TIFFRepresentationForGraphics(const TDGraphicArray &graphics);
    static QByteArray PNGRepresentationForGraphics(const TDGraphicArray &graphics);
    static QByteArray JPEGRepresentationForGraphics(const TDGraphicArray &graphics);
    static QByteArray BMPRepresentationForGraphics(const TDGraphicArray &graphics);
    static QByteArray PDFRepresentationForGraphics(const TDGraphicArray &graphics, bool opaque,
                                                   const Rect &bounds);
    static QByteArray PDFRepresentationForGraphics(const TDGraphicArray &graphics);
    static QByteArray EPSRepresentationForGraphics(const TDGraphicArray &graphics, bool opaque,
                                                   const Rect &bounds);
    static QByteArray EPSRepresentationForGraphics(const TDGraphicArray &graphics);
};

// The image of graphics for callers outside the document library (brush
// and arrow previews, the canvas's drag image):
// TDGraphicsRendering::imageForGraphics.
QImage renderGraphicsToImage(const TDGraphicArray &graphics, float scale, bool opaque, const Rect &bounds);

} // namespace scrivane
