#pragma once

#include "model/TDModelTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace scrivane {

class Pasteboard;

// Graphics on the pasteboard: a copy writes their archive at once and
// declares pictures of them (TIFF, PDF, PNG, and the link data other
// programs embed) that are made only when a reader asks; a paste reads the
// archive back outside any document.
class TDGraphicsPasteboard {
public:
    // The types a copy declares, in order: the graphics' archive, written at
    // once, then TIFF, PDF and PNG pictures of them, made when asked.
    static QStringList pasteboardTypes();
    // False (and nothing declared) for no graphics.  The pasteboard keeps
    // the images of image fills in the image store while it holds them.
    static bool copy(const TDGraphicArray &graphics, Pasteboard &pasteboard);
    // The owner's answer for a type declared by copy: the picture of the
    // graphics archived on the same pasteboard.
    static void pasteboardProvideDataForType(Pasteboard &pasteboard, const QString &type);
    // The graphics of an archive written by copy, outside any document.
    // Anything else (not an archive, no array, no graphics, a graphic met
    // twice) gives no graphics or only those that can be placed once.
    static TDGraphicArray graphicsWithArchivedData(const QByteArray &data);
    // The link data of graphics for other programs: the server name
    // "quarve" and the graphics archived with their images.
    static std::optional<QByteArray> linkDataForGraphics(const TDGraphicArray &graphics);
};

} // namespace scrivane
