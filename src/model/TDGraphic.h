#pragma once

#include "model/TDCanvasTypes.h"
#include "model/TDFilter.h"
#include "model/TDGraphicCompositing.h"
#include "model/TDGraphicEffects.h"
#include "model/TDModelTypes.h"
#include "platform/AffineTransform.h"
#include "platform/Archivable.h"
#include "platform/ArchivedDictionary.h"
#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/Identified.h"
#include "platform/PropertyList.h"
#include "platform/XmlElement.h"
#include "platform/effects/EffectValue.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

typedef union _cairo_path_data_t cairo_path_data_t;

namespace scrivane {

class GraphicsContext;
struct PreparedFillAndLine;
class KeyedUnarchiver;
class PathBase;
class StoredValues;
class TDBezierPath;
class TDDictionaryReader;
class TDDocumentInterface;
class TDDrawProtocol;
class TDFillStyle;
class TDGraphicViewInterface;
class TDNodeEditing;
class TDStrokeStyle;
class TDSvgContext;
class TDUndoManager;
struct TDEvent;

// The base of every graphic in a document: identity and name, the back
// references to the document and the parent group, visibility and lock,
// fill and stroke, the four transformations (shape, fill, stroke, text)
// with their manipulation, the cached path in document coordinates, the
// bounds, hit tests, drawing and the dictionary form.  The shadow, blend
// mode and opacity (TDGraphicCompositing) and the effect list with the
// pipeline that draws it (TDGraphicEffects) are objects the graphic owns.
//
// Graphics are held by std::shared_ptr (create them with std::make_shared):
// undo registrations and child lists keep them through it.  A graphic made
// any other way works, but registers no undo.
//
// Every edit is bracketed by willChange/didChange; the outermost didChange
// repaints the area the graphic covered before and after, and posts
// "TDGraphicDidChange" with the graphic as object.  Undoable setters
// register their inverse with the document's undo manager under the
// setter's name ("setAlphaValue", ...).  Without a document, canvas or undo
// manager, what would be asked of them is not asked.
class TDGraphic : public Archivable, public Identified, public std::enable_shared_from_this<TDGraphic> {
public:
    // The notification posted by the outermost didChange.
    static const QString didChangeNotification; // "TDGraphicDidChange"

    TDGraphic();
    ~TDGraphic() override;
    TDGraphic(const TDGraphic &) = delete;
    TDGraphic &operator=(const TDGraphic &) = delete;

    // --- Identity and placement -------------------------------------------------
    const QString &name() const { return m_name; }
    // Undoable ("Set name"); reloads the layers panel.
    void setName(const QString &name);
    // Process-wide serial number, never stored, never reused within a run.
    int IDint() const { return m_ID; }
    PropertyList IDobj() const { return PropertyList(m_ID); }

    TDDocumentInterface *document() const { return m_document; }
    // On entry into a document: gives the fill the document's package, a
    // graphic still named "?" its numbered name, and tells the stroke that
    // the geometry changed.  Nothing when the document is the current one.
    virtual void setDocument(TDDocumentInterface *document);
    // The parent group (not owned); null outside a group.
    std::shared_ptr<TDGroup> layer() const { return m_layer.lock(); }
    void setLayer(const std::shared_ptr<TDGroup> &group) { m_layer = group; }
    // The document's undo manager, or null.
    TDUndoManager *undoManager() const;
    // The document's canvas, or null.
    TDGraphicViewInterface *graphicView() const;

    void create(bool creating) { m_creating = creating; }
    bool creating() const { return m_creating; }

    bool visible() const { return m_visible; }
    virtual void setVisible(bool visible);
    // The flag alone: no undo, no repaint (the layers panel uses it).
    void setVisibleQuiet(bool visible) { m_visible = visible; }
    bool locked() const { return m_locked; }
    virtual void setLocked(bool locked);
    // The flag alone.
    void setLockedQuiet(bool locked) { m_locked = locked; }

    const std::shared_ptr<TDFillStyle> &fillStyle() const { return m_fillStyle; }
    const std::shared_ptr<TDStrokeStyle> &strokeStyle() const { return m_strokeStyle; }

    // --- Style transfer (each inside one change bracket) ------------------------------
    void copyFillFrom(const TDGraphic &other);
    void copyStrokeFrom(const TDGraphic &other);
    void copyStyleFrom(const TDGraphic &other);
    // Shares the other graphic's fill and stroke objects and effect list
    // instead of copying them (brush distortion).  (The shadow, blend mode
    // and opacity: compositing().copyFrom; the effects: effects().copyFrom.)
    void setStyleFrom(const TDGraphic &other);

    // --- Shadow, blend mode, opacity (TDGraphicCompositing) ------------------------------
    TDGraphicCompositing &compositing() { return m_compositing; }
    const TDGraphicCompositing &compositing() const { return m_compositing; }

    // --- Effects (TDGraphicEffects: the list and the pipeline that draws it) -------------------
    TDGraphicEffects &effects() { return m_effects; }
    const TDGraphicEffects &effects() const { return m_effects; }
    virtual bool containsImage() const;

    // Groups clip by their last child; a plain graphic never clips.
    virtual bool clip() const { return false; }
    virtual void setClip(bool) {}

    // --- Geometry -------------------------------------------------------------------------
    // The bounds of the cached path (document points).  Plain store.
    const Rect &bounds() const { return m_bounds; }
    void setBounds(const Rect &bounds)
    {
        m_bounds = bounds;
        noteBoundsChange();
    }
    virtual Rect editingBounds() const;
    virtual Rect drawingBounds() const;
    virtual Rect drawingBoundsWithoutEffects() const;
    // Replaces the computed drawing bounds while set (not owned).
    void overrideDrawingBounds(const Rect *bounds)
    {
        m_overriddenDrawingBounds = bounds;
        noteBoundsChange();
    }
    // The area a change of this graphic can repaint, seen from the top of
    // its parent chain.
    virtual Rect updateBounds() const;

    // The subclass's own path, before the shape transformation; none in the
    // base, so a bare graphic has no path and keeps the bounds it is given.
    virtual std::shared_ptr<TDBezierPath> bezierPath() const { return nullptr; }
    // The path in document coordinates, built on first use.
    virtual std::shared_ptr<TDBezierPath> cachedBezierPath();
    void setCachedBezierPath(std::shared_ptr<TDBezierPath> path)
    {
        m_cachedBezierPath = std::move(path);
        ++m_pathVersion;
        noteBoundsChange();
    }
    bool hasCachedBezierPath() const { return m_cachedBezierPath != nullptr; }
    void recalculatePath();
    // The path that clips when this graphic is a group's clip graphic.
    virtual std::shared_ptr<TDBezierPath> clipPath();

    // --- Hit tests -----------------------------------------------------------------------------
    virtual bool hitTest(Point point);
    virtual bool hitTestRect(const Rect &rect);

    // --- Node editing ------------------------------------------------------------------------------
    // The graphic's nodes and handles for the edit tool (TDNodeEditing);
    // null for a graphic without.
    virtual TDNodeEditing *nodeEditing() { return nullptr; }
    // The nodes (never controls) whose handles the rectangle touches; none
    // in the base.
    virtual QList<int> nodesUnderRect(const Rect &, TDGraphicViewInterface *) { return {}; }
    // Opens the text editor over a graphic with a text fill (see
    // TDGraphicTextEditing); any other graphic only announces a change.
    virtual void startEditingWithEvent(const TDEvent *event, TDGraphicViewInterface *view);

    // --- Change protocol ---------------------------------------------------------------------------
    virtual void willChange();
    virtual void didChange();
    // Asks the document to repaint this graphic.
    void invalidate();
    // Tells the styles and the parent group that the geometry changed.
    void didChangeGeometry();
    // Tells the canvas's spatial index (TDGraphicIndex) that the area this
    // graphic can paint or be hit in may have changed.  Every store of
    // something that area depends on calls it; it costs next to nothing
    // without a canvas.
    void noteBoundsChange() const;
    // While one lives (on this thread), the notes of its graphic to the
    // index are held back: an edit that stores its path, bounds and
    // transformations one after another inside one change, with nothing
    // reading the index in between, ends the hold before its didChange,
    // which notes once, instead of looking the graphic up at every store.
    class HeldBoundsNotes {
    public:
        explicit HeldBoundsNotes(const TDGraphic &graphic);
        ~HeldBoundsNotes();
        HeldBoundsNotes(const HeldBoundsNotes &) = delete;
        HeldBoundsNotes &operator=(const HeldBoundsNotes &) = delete;

    private:
        const TDGraphic *m_previous;
    };
    int changeCount() const { return m_changeCount; }

    // --- Transformations and manipulation ----------------------------------------------------------
    const AffineTransform &transformation() const { return m_transformation; }
    const AffineTransform &originalTransformation() const { return originals().transformation; }
    const AffineTransform &fillTransformation() const { return m_fillTransformation; }
    const AffineTransform &strokeTransformation() const { return m_strokeTransformation; }
    const AffineTransform &textTransformation() const { return m_textTransformation; }
    // Registers the old transformation (skippable) unless manipulating or
    // creating, also when unchanged; then recalculates the path unless
    // creating.
    void setTransformation(const AffineTransform &transform);
    void setFillTransformation(const AffineTransform &transform);
    void setStrokeTransformation(const AffineTransform &transform);
    void setTextTransformation(const AffineTransform &transform);
    // Stores the shape transformation, nothing else (reading a dictionary).
    void setInitialTransformation(const AffineTransform &transform) { m_transformation = transform; }
    void resetStrokeTransform();
    // The fill (and text) follow the shape again.
    void resetFillTransform();
    // Maps the unit square onto the rectangle.
    static AffineTransform transformForBounds(const Rect &rect);

    virtual void startManipulation();
    virtual void stopManipulation();
    virtual void cancelManipulation();
    bool manipulating() const { return m_manipulating; }
    void setManipulating(bool manipulating) { m_manipulating = manipulating; }
    // Valid between startManipulation and its end: each current
    // transformation becomes its original followed by `transform`.  The
    // spelling "transfromFill" of the parameters' names is historic.
    virtual void transformWithTransformation(const AffineTransform &transform, bool transfromFill,
                                             bool transformStroke, bool transformShape);
    void transformWithTransformation(const AffineTransform &transform, bool transfromFill,
                                     bool transformStroke)
    {
        transformWithTransformation(transform, transfromFill, transformStroke, true);
    }
    void transformWithTransformation(const AffineTransform &transform, bool transfromFill)
    {
        transformWithTransformation(transform, transfromFill, true, true);
    }
    void transformWithTransformation(const AffineTransform &transform)
    {
        transformWithTransformation(transform, true, true, true);
    }
    // Moves the graphic by (dx, dy) as a manipulation by that translation
    // would (the same transformations, registrations, path and bounds, to
    // the last bit), in one change and without the manipulation's round
    // trip through its original transformations.  False, with nothing
    // done, for a graphic whose move is more than its transformations
    // followed by the translation (a group, a path that takes the move into
    // its points, a subclass) or that is being manipulated or created: the
    // caller then manipulates it.
    bool moveBy(float dx, float dy);
    // Modes 0 left, 1 right, 2 top (smallest y), 3 bottom, 4 horizontal
    // centre, 5 vertical centre; one undo step.
    void align(int mode, const TDGraphic &reference);

    // Interactive creation by dragging.  Starts a knob tracker on the canvas;
    // `completion` receives whether the graphic is to be added (a click
    // without a drag adds nothing, except in the KeepClick mode).  A text
    // box hands over to text creation (TDGraphicTextEditing).
    using CreationCompletion = std::function<void(bool created)>;
    virtual void createWithEvent(const TDEvent &event, TDGraphicViewInterface *view, CreationMode mode,
                                 CreationCompletion completion);

    // --- Text (TDGraphicTextEditing: the text box, its creation and its editing) ------------------
    // Whether the text of the fill is being edited in place.
    bool editingText() const { return m_textEditing; }
    // Ends in-place editing (TDGraphicTextEditing::endEditing).
    void endEditing();
    // The graphic leaves its document: its editing ends.
    void removeFromDocument() { endEditing(); }

    // --- Conversions ---------------------------------------------------------------------------
    // Each replaces this graphic in its parent and answers the new graphic
    // (null, with nothing changed, when there is nothing to convert or the
    // conversion cannot be made; `error` then says why).
    virtual TDGraphicPtr convertToBezier();
    // A path graphic holding the area the stroke covers (see the path
    // graphic's own conversion).
    virtual TDGraphicPtr convertToOutline(QString *error = nullptr);
    virtual TDGraphicPtr reverse();
    // A rectangle filled with an image of this graphic drawn alone, one
    // pixel per point, over the whole points that hold its drawing; it
    // keeps the shadow, blend mode and opacity, not the effects.  Needs a
    // document that renders.
    virtual TDGraphicPtr convertToBitmap(QString *error = nullptr);
    // The area the stroke covers as a path in document coordinates: the
    // cached path stroked with the stroke's width, join and cap, every
    // subpath together so that where they overlap nothing cancels out, and
    // its arrowheads as they are drawn; for a brush, its mapped shapes.
    // Nothing, with the reason, for a stroke without width, text along the
    // path, or a path the engine refuses.
    std::optional<TDBezierPath> strokeOutlinePath(QString *error = nullptr);

    // --- Drawing -----------------------------------------------------------------------------------
    // Paints the graphic into `context` for `view` (which may be null).
    virtual void drawInView(TDDrawProtocol *view, GraphicsContext &context);
    // What drawInView paints for a view that does not show outlines, when
    // that is a fill of plain colour and a solid line along the path and
    // nothing else (no shadow, blend mode, effects, arrowheads or dash), for
    // a canvas that keeps it between redraws: the fill and line as
    // GraphicsContext::prepareFillAndLine gives them (the path's elements
    // appended to `pathData`), the area outside which drawInView paints
    // nothing, and the opacity it lays over them as one transparency layer
    // of `layerBounds`.  Nothing, and nothing appended, for any other
    // graphic, which draws itself.  Every change to what this answers goes
    // through didChange, as every edit does.
    struct PlainPaint {
        Rect drawingBounds;
        Rect layerBounds;
        float alpha = 1;
    };
    std::optional<PlainPaint> preparePlainPaint(PreparedFillAndLine &paint,
                                                std::vector<cairo_path_data_t> &pathData);
    // The selection mark: the path as a hairline, green for the canvas's
    // first selected graphic, blue for the others.
    virtual void drawSelectionInView(TDGraphicViewInterface *view, GraphicsContext &context);
    // Editing decorations (handles); none in the base.
    virtual void drawEditingInView(TDDrawProtocol *view, GraphicsContext &context);
    void initDrawing();

    // --- SVG (written by TDGraphicSvgWriter) -----------------------------------------------------------
    // The graphic's element tree in an SVG export, in document coordinates:
    // its fill and stroke (one element when one carries both, else a
    // group), with opacity, blend mode, shadow and a lone blur as SVG
    // attributes and filters; other effects make the graphic a picture.  A
    // hidden graphic is written with display="none".  Shared definitions and
    // image files are registered with `context`.
    virtual XmlElement svg(TDSvgContext &context);
    // The outline as one shape element: "path" of the cached path here;
    // rectangles and ovals answer "rect" and "ellipse" where those draw the
    // same.
    virtual XmlElement svgShape();

    // --- Dictionary form and archive ---------------------------------------------------------------
    // The stored dictionary: the values storeValues hands over.
    PropertyList toYAML() const;
    // The stored values one by one (the archive writes them without the
    // dictionary being made); subclasses add their keys to the base's.
    virtual void storeValues(StoredValues &values) const;
    // Reads a stored dictionary into a fresh graphic.  Values of the wrong
    // kind are skipped with a warning; absent keys keep the defaults.
    virtual void initWithDictionary(const PropertyList &dictionary);
    // The same from stored values however they are held (a dictionary
    // value, or a dictionary read in place from an archive); subclasses
    // extend this one.
    virtual void initWithValues(const TDDictionaryReader &values);
    // A new graphic of this class from a dictionary.
    static std::shared_ptr<TDGraphic> objectWithYAML(const PropertyList &dictionary);
    // The keyed archive holds the dictionary as one unkeyed value.
    QString archiveClassName() const override { return QStringLiteral("TDGraphic"); }
    QStringList archiveClassHierarchy() const override;
    void encode(KeyedArchiver &archiver) const override;
    // Its name and styles, which storeValues reads.
    void prefetchParts() const override;
    static std::shared_ptr<Archivable> decode(KeyedUnarchiver &unarchiver);
    // Reading a stored graphic: TDGraphicArchive.

    // The kind shown in names and undo titles ("Rect", "Group", ...).
    virtual QString defaultNameFormat() const;

protected:
    // The collaborators edit on the graphic's behalf: their undo goes
    // through its registrations.
    friend class TDGraphicArchive;
    friend class TDGraphicCompositing;
    friend class TDGraphicEffects;
    friend class TDGraphicTextEditing;

    // Registers an inverse with the undo manager, if any.  `undo` runs on
    // this graphic when it still exists.
    enum class Registration { Ordinary, Skippable };
    template <class Undo> void registerUndo(Registration kind, const QString &operation, Undo &&undo)
    {
        // Without an undo manager (a graphic being read, or one of no
        // document) nothing would be kept: the closure is not even made.
        // One closure holds both the graphic's weak pointer and the undo, so
        // that a registration costs one allocation, not two.
        if (undoManager())
            registerUndoAction(kind, operation,
                               [weak = weak_from_this(), undo = std::forward<Undo>(undo)]() mutable {
                                   if (const auto graphic = weak.lock())
                                       undo(*graphic);
                               });
    }
    void registerUndoAction(Registration kind, const QString &operation, std::function<void()> action);
    void setUndoActionName(const QString &key);

    // Stores the document reference and nothing else.
    void setDocumentReference(TDDocumentInterface *document) { m_document = document; }

    template <class T> std::shared_ptr<T> self() { return std::static_pointer_cast<T>(shared_from_this()); }

    // Fields shared with the subclasses.
    Rect m_bounds{0, 0, 1, 1};
    Rect m_changeRect;
    int m_changeCount = 0;
    bool m_manipulating = false;
    bool m_creating = false;
    bool m_textEditing = false;
    bool m_wasUnscaled = false;
    std::shared_ptr<TDBezierPath> m_cachedBezierPath;

private:
    // Tracks the creation drag of the bottom-right corner from `event`;
    // `done` learns whether it completed and whether it moved.
    void trackCreation(const TDEvent &event, TDGraphicViewInterface *view,
                       std::function<void(bool completed, bool moved)> done);
    // Where the fill and stroke can paint, for the graphic's transparency layer.
    Rect layerBounds();
    // Whether the fill is a plain colour and the line a solid one without
    // arrowheads, which paintPlain draws as one fill and line.
    bool drawsPlainPaint(bool outline) const;
    void paintPlain(TDBezierPath &path, bool outline, GraphicsContext &context);
    QString m_name = QStringLiteral("?");
    int m_ID;
    TDDocumentInterface *m_document = nullptr;
    std::weak_ptr<TDGroup> m_layer;
    bool m_locked = false;
    bool m_visible = true;

    AffineTransform m_transformation;
    AffineTransform m_fillTransformation;
    AffineTransform m_strokeTransformation;
    AffineTransform m_textTransformation;
    // What a manipulation started from, made by the first one: most
    // graphics of an opened drawing are never dragged.
    struct Originals {
        Rect bounds;
        AffineTransform transformation;
        AffineTransform fillTransformation;
        AffineTransform strokeTransformation;
        AffineTransform textTransformation;
        float strokeWidth = 1;
        // The path the last step of the manipulation made, while nothing
        // made another since: its version and the shape it was made for.
        std::optional<std::pair<std::uint32_t, AffineTransform>> stepPath;
    };
    std::unique_ptr<Originals> m_originals;
    // Grows with every path made or set, so that one can be told from the
    // next without comparing them.
    std::uint32_t m_pathVersion = 0;
    const Originals &originals() const;

    std::shared_ptr<TDFillStyle> m_fillStyle;
    std::shared_ptr<TDStrokeStyle> m_strokeStyle;

    TDGraphicCompositing m_compositing{*this};
    TDGraphicEffects m_effects{*this};

    const Rect *m_overriddenDrawingBounds = nullptr;
};

} // namespace scrivane
