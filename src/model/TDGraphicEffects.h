#pragma once

#include "model/TDFilter.h"
#include "platform/Geometry.h"
#include "platform/effects/EffectValue.h"

#include <QByteArray>

#include <functional>
#include <memory>

namespace scrivane {

class GraphicsContext;
class TDDrawProtocol;
class TDGraphic;

// The effect list of a graphic, owned by that graphic, and the pipeline
// that draws it: the chain over the graphic's own image, the effect buffer
// that image comes from, the road that runs the chain on an image fill's own
// pixels, and the area the effects cover.  Its edits are the graphic's
// (undo registered by the graphic, inside the graphic's change brackets);
// what the chain is run over is what the graphic paints without effects.
class TDGraphicEffects {
public:
    explicit TDGraphicEffects(TDGraphic &graphic);
    ~TDGraphicEffects();
    TDGraphicEffects(const TDGraphicEffects &) = delete;
    TDGraphicEffects &operator=(const TDGraphicEffects &) = delete;

    // --- The list ------------------------------------------------------------------------------
    // The effect chain, first applied first.
    const TDFilterArray &filterArray() const { return m_filterArray; }
    // Plain store (the effects themselves, not copies): no undo, no change
    // bracket.
    void setFilterArray(const TDFilterArray &filters);
    // A number that changes whenever the effect list is replaced, never
    // taken twice in the process: panels that show the list tell by it that
    // theirs is stale (an address could be that of a new list).
    quint64 filterArrayGeneration() const { return m_filterArrayGeneration; }
    // Undoable ("Set filter data"): stores a copy of each effect, rescaled
    // to this graphic's filter resolution.
    void setFilterArrayUndoable(const TDFilterArray &filters);
    // The same from the keyed archive of an effect list.
    void setFilterArrayUndoableDecode(const QByteArray &archivedFilters);
    bool usesFilters() const { return m_usesFilters; }
    void setUsesFilters(bool on);
    // Effect buffer pixels per document point (1 by default).
    int filterResolution() const { return m_filterResolution; }
    // Undoable; the effects' inputs follow the new resolution.
    void setFilterResolution(int resolution);
    // Effects draw: the list is not empty and switched on.
    bool useFiltersDrawing() const { return m_usesFilters && !m_filterArray.empty(); }
    // Copies of the other graphic's effects, its switch and resolution,
    // inside one change bracket of this graphic.
    void copyFrom(const TDGraphicEffects &other);
    // The other graphic's switch and resolution, and its effect objects
    // themselves (brush distortion shares them).
    void shareFrom(const TDGraphicEffects &other);

    // --- The area effects cover --------------------------------------------------------------
    // Whether an enabled effect depends on where the graphic lies (one with
    // a position or rectangle input), so that a child moving inside a group
    // with such effects changes the group's drawing as a whole.
    bool boundsAffectsDrawing() const;
    // The area (document coordinates) the effect output of `rect` covers;
    // `rect` is in effect buffer pixels: filterResolution pixels per point
    // from the origin of drawingBoundsWithoutEffects.  Empty while effects
    // do not draw or when the output is unbounded; never beyond the paper.
    Rect calculateFilterExtentForRect(const Rect &rect);
    // Stores the extent of the whole buffer as filterExtent.
    void calculateFilterExtent();
    const Rect &filterExtent() const { return m_filterExtent; }
    // Forgets the extent (a draw that leaves the effects out).
    void clearFilterExtent() { m_filterExtent = Rect(); }

    // --- The pipeline (TDGraphicEffects+Pipeline.cpp) --------------------------------------------
    // What the graphic paints without effects (its fill and stroke, a
    // group's children), drawn in document coordinates into `context` for
    // `view`.  Into the effect buffer, `view` is the target that the draw
    // is for, answering the buffer's pixels per point as its zoom.
    using FilterPaint = std::function<void(TDDrawProtocol *view, GraphicsContext &context)>;
    // The effect buffer never holds more pixels than this: larger areas are
    // rendered at a lower resolution.
    static constexpr qint64 kMaxFilterBufferPixels = qint64(1) << 22;
    // Runs the chain over `input` (the graphic's own image): enabled effects
    // in order, generators composited over what came before, composite
    // effects over it with the graphic's own image, a lone vector-composite
    // effect told to answer its effect alone, a trailing source-over left
    // out.  Sets needsVectorComposite.
    ImageRef filterResult(const ImageRef &input);
    // Set by the last evaluation of the chain: the fill and stroke are to be
    // painted again, sharply, over the effect.
    bool needsVectorComposite() const { return m_needsVectorComposite; }
    // Whether the effects can run on the image fill's own pixels: an image
    // fill of a bitmap, no stroke, and only effects that do not depend on
    // the shape of pixels.
    bool canOptimiseImageFilters() const;
    // Lays the buffer out over drawingBoundsWithoutEffects at the filter
    // resolution; leaving the image road drops its cached image.
    void createFilterBuffer();
    // Releases the buffer and every cached image.
    void deleteFilterBuffer();
    // Starts an effect draw for `view`: `paint` is drawn into the buffer
    // where the chain needs it, which endFiltersInView decides.
    void startFilters(TDDrawProtocol *view, FilterPaint paint);
    // Runs the chain and paints its output into `context`, within the paper
    // and the part of the buffer that can be seen; then lets go of every
    // image the effects held.
    void endFiltersInView(TDDrawProtocol *view, GraphicsContext &context);
    // The image road: the chain over the fill image's pixels, painted into
    // the fill's place inside the path.
    void filterImageInView(TDDrawProtocol *view, GraphicsContext &context);

private:
    // Reading a stored graphic sets the switch and resolution as stored.
    friend class TDGraphicArchive;

    static quint64 nextFilterArrayGeneration();
    // The effect buffer and the image road's cached image.
    struct FilterBuffer;
    FilterBuffer &filterBuffer();
    // Drops the images the chain's filters hold after an evaluation.
    void clearChainInputs();

    TDGraphic &m_graphic;
    TDFilterArray m_filterArray;
    quint64 m_filterArrayGeneration = nextFilterArrayGeneration();
    Rect m_filterExtent;
    bool m_usesFilters = false;
    int m_filterResolution = 1;
    bool m_needsVectorComposite = false;
    std::shared_ptr<FilterBuffer> m_filterBuffer;
};

} // namespace scrivane
