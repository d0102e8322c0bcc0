#pragma once

#include "model/TDModelTypes.h"
#include "platform/Geometry.h"
#include "platform/PropertyList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace scrivane {

class Pasteboard;
class TDCommandTarget;
class TDPathCommands;

// The clipboard commands of a canvas: delete, copy, cut, paste and
// duplicate, what a drop pastes, images placed from data or files, and the
// Import command.  Pastes and duplicates made one after another cascade:
// each lands further along than the one before, until the selection
// changes in another way.
class TDClipboardCommands {
public:
    // Deleting in the edit tool deletes nodes, which the path commands do.
    TDClipboardCommands(TDCommandTarget &target, TDPathCommands &paths) : m_target(target), m_paths(paths) {}

    // Where a drag is over the canvas: the pointer and the dragged image's
    // corner, in document points.
    struct DragInfo {
        Point location;
        Point imageLocation;
    };
    enum DragOperation { DragOperationNone = 0, DragOperationCopy = 1, DragOperationGeneric = 4 };

    // Removes the selected graphics as one step named "Delete" (in the edit
    // tool, the selected nodes as "Delete Nodes").
    void deleteSelection();
    // The ordered selection onto the pasteboard; false when nothing is
    // selected.
    bool copyDataToPasteBoard(Pasteboard &pasteboard);
    void copy();
    void cut();
    // The general pasteboard; in place, graphics land where they were
    // copied from.
    void paste(bool inPlace = false);
    // A copy of the selection, offset (unless in place) by 20 points, or by
    // the offset of a move made right after the first duplicate.
    void duplicate(bool inPlace = false);
    // Graphics, an SVG drawing, a colour (onto the graphic under the
    // pointer), files, a URL or image data, in that order of preference.
    // `dragInfo` is the drop's, or null for a paste.
    void paste(Pasteboard &pasteboard, const DragInfo *dragInfo, bool inPlace, bool duplicating);
    DragOperation dragOperationForDraggingInfo(Pasteboard &pasteboard, const DragInfo &info) const;
    // The drop: the drag's pasteboard pasted at the drop point.
    void concludeDragOperation(Pasteboard &pasteboard, const DragInfo &info);

    // The paste cascade: how many pastes of the same pasteboard came one
    // after another, and the offset of the next duplicate.
    int pasteCascadeNumber() const { return m_pasteCascadeNumber; }
    float pasteDx() const { return m_pasteDx; }
    float pasteDy() const { return m_pasteDy; }
    // The selection changed otherwise than by a paste: the next paste
    // starts a cascade of its own.
    void restartPasteCascade() { m_pasteCascadeNumber = 0; }
    // The selection was dragged by (dx, dy): right after the first
    // duplicate this sets the offset of the next ones, otherwise the
    // cascade starts again.
    void selectionMoved(float dx, float dy);

    // --- Images and files (TDClipboardCommands+Images.cpp) ------------------------------------------
    // The contents of the first file or URL the pasteboard names, and its
    // extension.
    static std::optional<QByteArray> fileDataFromPasteboard(Pasteboard &pasteboard, QString *extension);
    // Image data from the pasteboard: of an image type, else of a file or
    // URL holding an image.
    static std::optional<QByteArray> imageDataFromPasteboard(Pasteboard *pasteboard, QString *extension);
    // The link data of an item another program offers for editing again;
    // nothing when there is none or it cannot be read.
    static std::optional<PropertyList> linkDataFromPasteboard(Pasteboard &pasteboard);
    // An image-filled rectangle of the image's size with its corner at the
    // point (or its centre, on whole points), selected and in view; false
    // when there is no image.
    enum class ImageAnchor { Corner, Centre };
    bool makeNewImageFromContentsOfFile(const QString &path, Pasteboard *pasteboard, Point point,
                                        ImageAnchor anchor = ImageAnchor::Corner);
    bool makeNewImageFromContentsOfURL(const QUrl &url, Pasteboard *pasteboard, Point point,
                                       ImageAnchor anchor = ImageAnchor::Corner);
    bool makeNewImageFromData(const std::optional<QByteArray> &data, const QString &extension,
                              Pasteboard *pasteboard, Point point, ImageAnchor anchor = ImageAnchor::Corner);
    // The image types taken from pasteboards, in order of preference, and
    // the file extensions of images that can be placed.
    static QStringList imagePasteboardTypes();
    static QStringList imageFileTypes();
    // The extension of image data of a pasteboard type; empty for others.
    static QString extensionForPasteboardType(const QString &type);
    // Reads an SVG drawing into graphics; none is installed until the SVG
    // importer exists, and SVG then pastes nothing.
    using SVGImporter = std::function<TDGraphicArray(const QByteArray &data)>;
    static void setSVGImporter(SVGImporter importer);
    static const SVGImporter &svgImporter();
    // The Import command: the extensions it offers (the images the canvas
    // places, PDF and EPS pictures, SVG drawings), and the files it places
    // in the current layer, each 25 points further right and down than the
    // last, as one undo step named "Import" when anything was added.
    // Answers how many files added something.
    static QStringList importFileTypes();
    int importFiles(const QStringList &paths);

private:
    // Pasted or duplicated graphics (and what groups hold) that would
    // share a name with a graphic of the document take new names as they
    // join it; with `always`, every one does.
    void takeNewNames(const TDGraphicArray &graphics, bool always) const;
    // Where a paste or drop centres what it brings: the pointer while it is
    // in the visible area, else the visible area's centre.
    Point pasteCentre(const DragInfo *dragInfo) const;

    TDCommandTarget &m_target;
    TDPathCommands &m_paths;
    int m_pasteCascadeNumber = 0;
    float m_pasteDx = 0;
    float m_pasteDy = 0;
    // The pasteboard of the last copy or paste: its change count, and
    // whether it was one made for a duplicate.
    int m_pasteboardChangeCount = 0;
    bool m_pasteboardWasUnique = false;
};

} // namespace scrivane
