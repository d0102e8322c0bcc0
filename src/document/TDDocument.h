#pragma once

#include "document/TDDocumentBase.h"
#include "document/TDDocumentGrid.h"
#include "document/TDDocumentMessages.h"
#include "document/TDDocumentPage.h"
#include "document/TDLinkedEditing.h"
#include "document/TDPrintInfo.h"
#include "model/TDCustomBrush.h"
#include "model/TDDocumentInterface.h"
#include "model/TDImageStore.h"
#include "model/TDModelTypes.h"
#include "model/TDUndoManager.h"
#include "platform/Color.h"
#include "platform/Identified.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace scrivane {

class Link;
class Pasteboard;
class TDLayer;
class TDPackageFileSystem;
class TDPackageWrapper;
class WorkBudget;

// A drawing document: an ordered array of layers (bottom first) with one
// current layer or isolated group, the grid, page and print settings, the
// info dictionary and the window state kept per user; the lists of graphics
// the canvas and panels ask for; the change count gated by the undo
// manager's document-changing flag.  It is also a drawing target for
// images rendered without a view (its zoom is the scale being rendered).
//
// Topics live in their own files: the image store's operations
// (TDDocument+Images.cpp), linked editing (TDDocument+Link.cpp) and the
// package on disk (TDDocument+Package.cpp).  The grid (grid()), the page
// (page()), the window's hints and notices (messages()) and the link of
// linked editing (linkedEditing()) are objects the document owns.
class TDDocument : public TDDocumentBase, public TDDocumentInterface {
public:
    // Document types.
    static const QString ScrivaneType;   // "Scrivane Document"
    static const QString VerdaneType;    // "Verdane Document" (older)
    static const QString TypeIdentifier; // "com.quelmont.scrivane.scrivane"
    static const QString UntitledType;   // must be saved under a new name
    static const QString DxfType;        // "dxf"
    // The stored version ("DrawDocumentVersion").
    static constexpr int Version = 1;

    TDDocument();
    ~TDDocument() override;

    bool exists() const { return true; }
    // Names this document for as long as the process runs (scripting's
    // object paths).
    ObjectId objectId() const { return m_identity; }
    // Whether a save must ask for a package name first: the document was
    // never saved as a package of its own (untitled, or read from a DXF
    // drawing, which a save must not write over).
    bool needsSaveName() const;
    // The identity under which the image store records this document.
    TDImageStore::DocumentRef imageStoreRef() const { return static_cast<const TDDocumentInterface *>(this); }

    // --- Canvas, undo ----------------------------------------------------------
    TDGraphicViewInterface *graphicView() const override { return m_graphicView; }
    // The canvas of the document window (not owned; null clears it).
    void setGraphicView(TDGraphicViewInterface *view) { m_graphicView = view; }
    TDUndoManager *undoManager() const override { return m_undoManager.get(); }
    int graphicNumber() override { return m_graphicNumber++; }
    // The counter's next value, without counting.
    int peekGraphicNumber() const { return m_graphicNumber; }

    // --- Layers ------------------------------------------------------------------
    const std::vector<std::shared_ptr<TDLayer>> &layers() const { return m_layers; }
    // The layers, as graphics.
    TDGraphicArray graphics() const override;
    // Takes the layers; each joins the document; the first becomes current
    // (no side effects).  An empty array leaves the document with one new
    // layer, since a document always has one.
    void setLayers(const std::vector<std::shared_ptr<TDLayer>> &layers);
    std::shared_ptr<TDLayer> layerNamed(const QString &name) const;
    // Replaces the layer array in one change (the layers panel's add,
    // remove and reorder, which register their own undo): the layers join
    // the document, those that leave lose it; the current layer stays when
    // it is still inside the document, else the topmost layer becomes
    // current.  An empty array, or one with a layer twice, is refused
    // (false): a document always has a layer, and a layer one place.
    bool replaceLayers(const std::vector<std::shared_ptr<TDLayer>> &layers);
    TDGroup *currentLayer() const override { return m_currentLayer; }
    // Stores it, invalidates the layers panel, tells the canvas whether it
    // is in isolation (the group has a parent) and redraws the canvas.
    void setCurrentLayer(TDGroup *group) override;
    // Out-of-range indexes are ignored.
    void setCurrentLayerIndex(int index);
    int indexOfLayer(const TDGroup *group) const;
    bool removeFromGraphics(TDGraphic *graphic) override;

    // --- Lists of graphics ----------------------------------------------------------
    // Where the editable graphics come from: the children of these
    // containers, in this order, that are editable.  Searches that need not
    // see every graphic start here instead of from the whole list.
    struct EditableScope {
        std::vector<TDGroup *> containers;
        // The current layer and the groups holding it: never editable.
        std::vector<const TDGraphic *> excluded;
        bool editable(const TDGraphic &graphic) const;
    };
    EditableScope editableScope() const;
    // The same into `scope`, whose storage is kept: a search at every
    // pointer move asks for it.
    void editableScope(EditableScope &scope) const;
    // The children of the current layer, then those of the other layers
    // (unless in isolation) that are unlocked and visible, bottom first.
    // A locked or hidden current layer gives none of its own.
    TDGraphicArray editableGraphics() const;
    // Whether the current layer (or isolated group) takes part in editing:
    // it and every group holding it are unlocked and visible.  Nothing is
    // picked from a layer that is not, nor added to it by a person.
    bool currentLayerIsEditable() const;
    TDGraphicArray visibleGraphics() const;
    TDGraphicArray semiVisibleGraphics() const;
    TDGraphicArray sortedSelectedGraphics() const;

    // --- Editing (undo and repaint by the groups) ------------------------------------
    void addGraphic(const TDGraphicPtr &graphic);
    void addGraphic(const TDGraphicPtr &graphic, const TDGraphic *existing);
    void removeGraphic(TDGraphic *graphic);
    void replaceGraphic(TDGraphic *old, const TDGraphicPtr &replacement);
    void invalidateGraphic(TDGraphic *graphic) override;
    void invalidateRect(const Rect &rect) override;

    // --- Grid, page and print ------------------------------------------------------------
    // Changes to the page and grid settings go through TDPageSetup.
    const TDDocumentGrid &grid() const { return m_grid; }
    const TDDocumentPage &page() const { return m_page; }
    bool shouldShowRulers() const { return m_shouldShowRulers; }
    // The page and grid settings, as the layout and grid panes edit them
    // (TDPageSetup::pageSettings).
    struct PageSettings {
        bool sizeInPages = true;
        int pagesWide = 1;
        int pagesHigh = 1;
        Size customSize;
        TDPrintInfo printInfo;
        float gridSpacing = 1;
        int numberOfSubGrids = 1;
        bool drawsGrid = false;
        bool drawsGridInFront = false;
        bool snapToGrid = false;
        bool gridPixelAligned = false;
        Color gridColor;
        friend bool operator==(const PageSettings &, const PageSettings &) = default;
    };
    Rect paperBounds() const override;

    // --- Status line and notices -----------------------------------------------------------
    // The hints and notices for the document's window (TDDocumentMessages).
    TDDocumentMessages &messages() { return m_messages; }
    // Shows the hint through messages().
    void setStatusText(const QString &text) override;

    // --- Change tracking and info -------------------------------------------------------------
    // Passed on only while the undo manager's document-changing flag is set.
    void updateChangeCount(ChangeKind kind) override;
    const PropertyList &infoDictionary() const { return m_infoDictionary; }
    // Sets "title", "author", "keywords", "keyColor" or
    // "colorizationMethod", registering the old value for undo.
    void setInfoValue(const QString &key, const PropertyList &value);
    // Key paths "infoDictionary.<key>" (undo of setInfoValue).
    void setDocumentValue(const PropertyList &value, const QString &keyPath);
    const PropertyList &userPreferences() const { return m_userPreferences; }
    void setUserPreferences(const PropertyList &preferences);
    const std::vector<float> &horizontalMarkers() const { return m_hMarkers; }
    const std::vector<float> &verticalMarkers() const { return m_vMarkers; }
    // The load replaced objects it could not build (effects).
    bool docHasWarnedAboutCI() const { return m_docHasWarnedAboutCI; }

    // --- Drawing target ----------------------------------------------------------------------
    Tool drawMode() const override { return m_mode; }
    void setDrawMode(Tool mode) { m_mode = mode; }
    bool graphicIsEditing(const TDGraphic *) const override { return false; }
    bool graphicIsSelected(const TDGraphic *) const override { return false; }
    // Graphics drawn with the document as their target draw at zoom 1;
    // imageForGraphics hands them its scale through a target of its own.
    float zoom() const override { return 1; }
    bool outlineView() const override { return false; }
    bool cmykPreview() const override { return false; }
    bool renderingToPDF() const override { return false; }
    TDDocumentInterface *document() const override { return const_cast<TDDocument *>(this); }
    // The application's panels, handed in by whoever opens the document
    // (not owned; null: none).
    void setServices(const TDApplicationServices *services) { m_services = services; }
    const TDApplicationServices &services() const override;

    // --- Images (TDDocument+Images.cpp) ---------------------------------------------------------
    static void releaseDocumentImages(const TDDocument *document);
    QString addImage(const QByteArray &data, const QString &name, const QString &extension);
    QString addImage(const QByteArray &data, const QString &extension);
    void addImage(const QString &key);

    // Pictures of graphics without a view are TDGraphicsRendering's; the
    // pasteboard's forms of them TDGraphicsPasteboard's; exports
    // TDDocumentExport's; brushes drawn as documents TDDocumentBrushes'.
    QImage imageOfGraphics(const TDGraphicArray &graphics, float scale, const Rect &area) override;

    // --- Linked editing (TDDocument+Link.cpp) -------------------------------------------------
    // A document that edits an item another program embeds: its current
    // layer takes the graphics of the link's data (read as untrusted
    // input), and it starts clean.  The link names the document as its
    // represented object.
    static std::unique_ptr<TDDocument> withLink(const std::shared_ptr<Link> &link);
    // The link, sent back to and closed through (TDLinkedEditing).
    TDLinkedEditing &linkedEditing() { return m_linkedEditing; }
    // "Graphics from <source> (<program>)" while editing a linked item.
    QString displayName() const override;

    // --- Package (TDDocument+Package.cpp) -------------------------------------------------------
    PropertyList drawDocumentDictionaryForGraphics(const TDGraphicArray &graphics) const;
    std::optional<QByteArray> drawDocumentDataForGraphics(const TDGraphicArray &graphics) const;
    std::optional<QByteArray> dataRepresentationOfType(const QString &type) const;
    // The dictionary of a legacy "data.yaml"; fails when it is not YAML
    // holding a dictionary.
    static Outcome<PropertyList> drawDocumentFromData(const QByteArray &data);
    // The graphics of a legacy document's "GraphicsList".
    static TDGraphicArray graphicsFromDrawDocument(const QByteArray &data);
    // The image keys in use, each once, in the order met.
    QStringList getAllImages() const;
    // Writes the package (see docs/file-format.md); `originalFile` is the
    // package a plain save replaces.  The previous package stays at `path`,
    // whole, whenever this fails.
    Outcome<void> writeToFile(const QString &path, const QString &type, const QString &originalFile,
                              SaveOperation operation) override;
    // Reads a package.  Nothing of the document changes unless it
    // succeeds.
    Outcome<void> loadFileWrapperRepresentation(const TDPackageWrapper &wrapper, const QString &type);
    const TDFileWrapper *fileWrapper() const override;
    // The 128 × 128 icon image: the document picture with the drawing's
    // thumbnail on it.
    QImage thumbnailIcon() const;
    // A save puts the thumbnail icon into the package as the picture file
    // managers show for it (TDFolderIcon), then, once the package stands at
    // its path, hands path and icon to the icon writer when the application
    // installed one (autosaved copies excepted).
    using IconWriter = std::function<void(const QString &packagePath, const QImage &icon)>;
    static void setIconWriter(IconWriter writer);

    // The file operations this document's saves, exports and opening go
    // through (not owned; null: the machine's).  Tests hand in one that
    // fails.  Setting them waits for the removals of previous copies still
    // using the ones set before.
    void setFileSystem(TDPackageFileSystem *fileSystem);
    TDPackageFileSystem &fileSystem() const;
    // A save removes the copy its package replaced after it reports
    // success, on a thread of its own.  Waits until every such removal has
    // ended.  A later save of the document or to the same path, opening an
    // emptied path, the document's destruction and the program's exit wait
    // for the removals that concern them.
    static void finishRemovingPreviousCopies();

    // What reading a package may cost (bytes, values, image pixels); a load
    // that would pass it is refused with the budget's reason.  Programs that
    // read packages unasked set one; without one only the readers' usual
    // limits apply.
    void setWorkBudget(std::shared_ptr<WorkBudget> budget);
    // Puts back the package a save left in a hidden sibling of an empty
    // `path` when it was interrupted (see the save); true when one was put
    // back.  Opening a missing path does this.
    static bool restoreInterruptedSave(const QString &path, TDPackageFileSystem &fs);

protected:
    Outcome<void> readFromPath(const QString &path, const QString &type) override;
    QString savedFileType() const override;
    bool changedSinceAutosaveMark() const override;
    void autosaveMarkReached() override;

private:
    friend class TDPageSetup;
    struct LoadedState;
    // The package's picture with its file, made together on the thread
    // that draws it.
    struct PackagePicture {
        QImage image;
        QByteArray png; // empty when it could not be encoded (see `error`)
        QString error;
    };
    static PackagePicture packagePicture(const TDGraphicArray &all, const Rect &bounds);
    // `graphics` is how many the drawing holds, in groups and layers too;
    // `images` are the keys of the store's images in use (getAllImages);
    // `picture` answers the package's picture when the save comes to write
    // it, and `pictureAtHand` whether it would answer without drawing it or
    // waiting for another thread to.
    // False with the reason in `why`, which is also logged.
    bool writePackage(const QString &path, const QString &originalFile, bool keepHiddenEntries,
                      size_t graphics, const QStringList &images,
                      const std::function<const PackagePicture &()> &picture,
                      const std::function<bool()> &pictureAtHand, QString *why);
    // The icon of thumbnailIcon for `all`, whose drawing bounds are `bounds`.
    static QImage iconOfGraphics(const TDGraphicArray &all, const Rect &bounds);
    // Answers the previous copy left to remove.
    static Outcome<QString> moveIntoPlaceWithBackup(TDPackageFileSystem &fs, const QString &temporary,
                                                    const QString &target);
    // Removes a previous copy of the package at `target` (see
    // finishRemovingPreviousCopies).
    void removePreviousCopy(const QString &target, const QString &copy);
    // Waits for the removals started by this document or of copies of the
    // package at `target`.
    void finishRemovingPreviousCopies(const QString &target) const;
    Outcome<LoadedState> readPackage(const TDPackageWrapper &wrapper);
    Outcome<void> readImages(const TDPackageWrapper &wrapper, LoadedState &state);
    void applyLoadedState(LoadedState &state, const TDPackageWrapper &wrapper);
    void observeUndoManager();
    void redisplay() const;

    ObjectId m_identity = Identified::next();
    std::unique_ptr<TDUndoManager> m_undoManager;
    TDGraphicViewInterface *m_graphicView = nullptr;
    int m_graphicNumber = 1;
    Tool m_mode = Tool::Select;
    std::vector<std::shared_ptr<TDLayer>> m_layers;
    TDGroup *m_currentLayer = nullptr;
    std::unique_ptr<TDPackageWrapper> m_fileWrapper;
    std::shared_ptr<WorkBudget> m_workBudget;
    TDPackageFileSystem *m_fileSystem = nullptr;
    const TDApplicationServices *m_services = nullptr;
    TDLinkedEditing m_linkedEditing{*this};
    bool m_docHasWarnedAboutCI = false;
    // The undo manager's change serial when the document was last
    // autosaved, saved or read.
    quint64 m_autosavedSerial = 0;

    TDDocumentGrid m_grid;
    TDDocumentPage m_page;
    bool m_shouldShowRulers = false;

    PropertyList m_userPreferences{PropertyList::Dictionary()};
    std::vector<float> m_hMarkers;
    std::vector<float> m_vMarkers;
    PropertyList m_infoDictionary{PropertyList::Dictionary()};
    TDDocumentMessages m_messages;
    std::vector<NotificationCenter::Token> m_observers;
};

} // namespace scrivane
