#pragma once

#include "model/PressureSource.h"
#include "model/TDModelTypes.h"
#include "model/TDPressureCurve.h"
#include "model/TDStrokeDashes.h"
#include "model/TDStrokePressure.h"
#include "model/TDStyle.h"
#include "model/TDTextOnPath.h"
#include "platform/AffineTransform.h"
#include "platform/ArchivedValue.h"
#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/GraphicsContext.h"
#include "platform/PropertyList.h"

#include <QImage>
#include <QTextDocument>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace scrivane {

class KeyedArchiver;
class StoredValues;
class KeyedUnarchiver;
class TDBezierPath;
class TDCustomBrush;
class TDDictionaryReader;
class TDDrawProtocol;
class TDGraphic;
class TDTextLayout;
class XmlElement;

// The paint of a graphic's outline: nothing, a line (width, colour, cap,
// join, dash pattern, arrowheads), a brush bent along the path (a built-in
// brush of TDBrush, or a custom brush made of a drawing, TDCustomBrush),
// with a pressure curve that varies its width along the path, or text along
// the path (TDTextOnPath).
//
// Brush strokes and custom brushes are built in stroke space: the graphic's
// path mapped through the inverse of its stroke transformation; they draw
// with the stroke transformation concatenated.
//
// The graphic owns its stroke style; the style keeps an unowned back
// reference for the undo manager, change brackets, cached path, stroke
// transformation and manipulation state.  Without a graphic every setter
// works and nothing is registered or repainted.  Undo registrations are
// keyed by this style's identity and run only while the style lives.
class TDStrokeStyle : public TDStyleOf<TDStrokeStyle>, public PressureSource {
public:
    // Style codes.
    static constexpr TDStrokeStyleCode None = TDStrokeNone;
    static constexpr TDStrokeStyleCode Line = TDStrokeLine;
    static constexpr TDStrokeStyleCode BrushStroke = TDStrokeBrush;
    static constexpr TDStrokeStyleCode TextStroke = TDStrokeText;

    // Black, line, width 1, butt caps, miter joins, no dashes, no
    // arrowheads (sizes 100 per cent), brush 0, no graphic.
    TDStrokeStyle();
    ~TDStrokeStyle() override;
    TDStrokeStyle(const TDStrokeStyle &) = delete;
    TDStrokeStyle &operator=(const TDStrokeStyle &) = delete;

    static std::shared_ptr<TDStrokeStyle> strokeStyleForGraphic(TDGraphic *graphic);

    // --- Values ---------------------------------------------------------------
    TDStrokeStyleCode style() const { return m_style; }
    float strokeWidth() const { return m_strokeWidth; }
    int capStyle() const { return m_capStyle; }
    int joinStyle() const { return m_joinStyle; }
    int startArrowStyle() const { return m_startArrowStyle; }
    int endArrowStyle() const { return m_endArrowStyle; }
    // Per cent.
    float startArrowSize() const { return m_startArrowSize * 100; }
    float endArrowSize() const { return m_endArrowSize * 100; }
    bool morphStartArrow() const { return m_morphStartArrow; }
    bool morphEndArrow() const { return m_morphEndArrow; }
    // Whether a line is stroked along the path: a line stroke, or text along
    // the path that also draws its line.
    bool drawsLine() const;
    Point strokeHandle() const { return m_strokeHandle; }
    void setStrokeHandle(Point point) { m_strokeHandle = point; }

    // --- Setters --------------------------------------------------------------
    // Each registers its inverse (skippable) and brackets the change of the
    // graphic, returning at once when the value is the current one.  The
    // colour (setColor) brackets its change too.
    static constexpr bool ColorChangeRepaintsOldArea = true;
    void setStyle(TDStrokeStyleCode style);
    void setStyle_n(const PropertyList &number);
    // Nothing when the squared difference from the current width is below
    // 1e-5, or for a width that is not a finite number; drops the stroke
    // caches.
    void setStrokeWidth(float width);
    void setStrokeWidth_n(const PropertyList &number);
    // Plain store (while a graphic is scaled with its stroke); the dashes
    // follow the new width.
    void setStrokeWidthSilent(float width) { m_strokeWidth = width; }
    // Repaint the new area only (didChange); drop the cached bounds.
    void setCapStyle(int cap);
    void setCapStyle_n(const PropertyList &number);
    void setJoinStyle(int join);
    void setJoinStyle_n(const PropertyList &number);
    void setStartArrowStyle(int index);
    void setStartArrowStyle_n(const PropertyList &number);
    void setEndArrowStyle(int index);
    void setEndArrowStyle_n(const PropertyList &number);
    // Per cent.
    void setStartArrowSize(float percent);
    void setStartArrowSize_n(const PropertyList &number);
    void setEndArrowSize(float percent);
    void setEndArrowSize_n(const PropertyList &number);
    void setMorphStartArrow(bool morph);
    void setMorphStartArrow_n(const PropertyList &number);
    void setMorphEndArrow(bool morph);
    void setMorphEndArrow_n(const PropertyList &number);

    // --- Text along the path (TDTextOnPath) -------------------------------------
    TDTextOnPath &text() { return m_text; }
    const TDTextOnPath &text() const { return m_text; }

    // --- Dashes (TDStrokeDashes) -------------------------------------------------
    TDStrokeDashes &dashPattern() { return m_dashPattern; }
    const TDStrokeDashes &dashPattern() const { return m_dashPattern; }

    // Copies every setting of `other` inside one undo group named
    // "Change stroke" and one change bracket of the graphic.
    void copyStyleFrom(const TDStrokeStyle &other);
    // For a style read into a graphic's own (new, detached) style instead
    // of being read and copied: makes it what copyStyleFrom() of it gives a
    // new style, where a setter keeps the new style's value for an equal
    // one or one within its step.  False, with nothing changed, for what
    // only copyStyleFrom() itself reproduces (brushes, pressure, text).
    bool settleAsCopied();

    // --- Geometry ---------------------------------------------------------------
    // The path that is stroked and measured: the graphic's cached path with
    // its arrowheads (not shortened) for a line, the mapped strokes of a
    // brush, the bent paths of a custom brush (both in stroke space); null
    // without a graphic or path.
    std::shared_ptr<TDBezierPath> strokeMapped();
    // The area the stroke covers, cached until the geometry changes; while
    // the graphic is manipulated or created it is computed anew each time.
    Rect strokeBounds();
    Rect strokeBoundsUncached();
    // strokeBounds united with the control points of the path.
    Rect strokeBoundsEditing();
    // Whether the stroke passes within width / 2 + 1 of the point; for a
    // brush, whether one of its shapes along the path holds the point.
    // Outline view: whether the point lies on the outline of a shape the
    // brush paints (a line `width` wide), in document points.
    bool brushOutlineIntersectsPoint(Point point, float width);
    bool intersectsPoint(Point point);
    // Drops the cached stroked path, mapped brush strokes and bounds; the
    // paths of a custom brush are bent again before they are next drawn or
    // measured.
    void changedGeometry();
    // The graphic is about to make its path again in the storage of
    // `path`: where the line is measured along that very path, the alias
    // and the bounds measured from it go (the new geometry's change drops
    // them anyway), so that the path is the graphic's alone.
    void letGoOfPath(const TDBezierPath &path);

    // --- Drawing ----------------------------------------------------------------
    // Strokes the graphic's cached path (view may be null: no outline).  In
    // outline view every style but brushes is a black one-pixel line (the
    // colour darkened for a visible stroke).  The context's state is as it
    // was afterwards.
    void drawInGraphic(TDGraphic &graphic, TDDrawProtocol *view, GraphicsContext &context);
    // The line attributes a line stroke draws with.
    LineStyle lineStyle(bool outline) const;
    // The colour and line attributes drawInGraphic strokes `path` with.
    std::pair<Color, LineStyle> lineForPath(const TDBezierPath &path, bool outline) const;
    // A plain line: drawInGraphic would stroke the path once and draw
    // nothing else (no arrowheads, no text, no brush).
    bool drawsPlainLine() const { return m_style == Line && m_startArrowStyle < 1 && m_endArrowStyle < 1; }

    // --- Arrowheads (TDStrokeStyle+Arrows.cpp) ------------------------------------------
    // The arrowhead `index` of the list (TDArrowhead) placed at the start or
    // end of `path` at `size` (a fraction, 1 for 100 per cent) of this
    // stroke's width: bent along the path when `morph`, else turned to the
    // direction of its end.  `cut` receives the overall fraction of the path
    // at which the line is to end.  Nothing (and `cut` left alone) for index
    // 0, an index beyond the list, an entry that cannot be placed, or a path
    // too short for the arrowhead (a path without length included).
    std::optional<TDBezierPath> arrow(int index, float size, const TDBezierPath &path, bool atEnd, bool morph,
                                      float *cut) const;
    // Draws it with the context's stroke colour and replaces `path` by the
    // path shortened to the cut, when the cut lies inside it.
    void drawArrow(int index, float size, std::shared_ptr<TDBezierPath> &path, bool atEnd, bool morph,
                   TDDrawProtocol *view, GraphicsContext &context) const;

    // --- Brushes (TDStrokeStyle+Brush.cpp) -------------------------------------------------------
    // The built-in brush in use (an index into TDBrush::brushes()); -1 while
    // a custom brush is chosen.  An index outside the list draws nothing.
    int brush() const { return m_brush; }
    // Choose a built-in brush; undo gives back the whole previous choice.
    void setBrush(int brush);
    void setBrush_n(const PropertyList &number);
    // Choose a custom brush (the brush's document is read now); undo gives
    // back the whole previous choice.  Nothing for a brush that cannot be
    // drawn.
    void setBrushDict(const std::shared_ptr<TDCustomBrush> &brush);
    // Choose the custom brush of that name in the process's brush library.
    // A name not found on this machine is kept (and written back) and draws
    // nothing.
    void setBrushName(const QString &name);
    const std::shared_ptr<TDCustomBrush> &customBrush() const { return m_customBrush; }
    // The custom brush's name, also when it was not found.
    const QString &customBrushName() const { return m_customBrushName; }
    // The graphics of the custom brush bent along the stroke (TDDistortion,
    // or groups of them), current with the geometry.
    const TDGraphicArray &brushGraphics();
    // The shapes of the built-in brush laid along every subpath, shapes
    // outermost, in stroke space; cached until the geometry changes.
    const std::vector<TDBezierPath> &allStrokesMapped();
    // A custom brush graphic's path (in the brush document) bent along every
    // subpath of the stroke: the brush's paper is the unit box.
    TDBezierPath distort(const TDBezierPath &path);

    // --- Pressure (TDStrokePressure) ---------------------------------------------------------------
    TDStrokePressure &pressure() { return m_pressure; }
    const TDStrokePressure &pressure() const { return m_pressure; }
    // The width factor at an overall fraction: 1 while pressure is off.
    float pressureAt(float position) const override { return m_pressure.pressureAt(position); }

    // --- SVG (TDStrokeStyle+Svg.cpp) ----------------------------------------------------
    // The stroke's paint attributes: "stroke" = "none" for no stroke; for a
    // line (or the line of text along the path) colour, opacity, width
    // (a hairline stays one pixel wide at any scale), cap, join and dashes;
    // nothing for brushes.
    void addToSVGElement(XmlElement &element) const;

    // --- Dictionary and archive -----------------------------------------------------
    PropertyList toYAML() const;
    // The values of that dictionary, handed over one by one (the archive
    // writes them without the dictionary being made).
    void storeValues(StoredValues &values) const;
    // Asks the cache for what an archive reads of a style of plain colour
    // or line (see Archivable::prefetchParts): its class, its counts and
    // the values storeValues hands over.
    void prefetchStoredValues() const
    {
        prefetchArchivable(this, sizeof(void *));
        __builtin_prefetch(&m_color);
        __builtin_prefetch(&m_morphEndArrow);
    }
    void initWithDictionary(const PropertyList &dictionary);
    // The same from stored values however they are held.
    void initWithValues(const TDDictionaryReader &values);

    static QString className() { return QStringLiteral("TDStrokeStyle"); }
    // Reads into the destination the unarchiver offers when it is a stroke
    // style (detached from its graphic while read), else into a new one.
    static std::shared_ptr<Archivable> decode(KeyedUnarchiver &unarchiver);
    static void registerArchiveClass();

private:
    // Which brush is chosen, as undo gives it back.
    struct BrushChoice {
        int index = 0;
        std::shared_ptr<TDCustomBrush> custom;
        QString customName;
    };
    Rect computeStrokeBounds();
    bool graphicIsChanging() const;
    bool hasCustomBrushGraphics() const { return m_brush < 0 && !m_brushGraphics.empty(); }
    // The graphic's subpaths in stroke space, cached with the mapped strokes.
    std::vector<TDBezierPath> &strokeSubpaths();
    // The union of what a brush stroke paints, in stroke space.
    std::shared_ptr<TDBezierPath> brushPath();
    void drawBrush(TDGraphic &graphic, TDDrawProtocol *view, GraphicsContext &context);
    bool brushContainsPoint(Point point);
    void setBrushChoice(const BrushChoice &choice);
    BrushChoice brushChoice() const { return {m_brush, m_customBrush, m_customBrushName}; }
    void makeBrushGraphics();

    TDStrokeStyleCode m_style = Line;
    float m_strokeWidth = 1;
    int m_joinStyle = 0;
    int m_capStyle = 0;
    int m_brush = 0;
    Point m_strokeHandle;
    int m_startArrowStyle = 0;
    int m_endArrowStyle = 0;
    float m_startArrowSize = 1;
    float m_endArrowSize = 1;
    bool m_morphStartArrow = false;
    bool m_morphEndArrow = false;
    std::shared_ptr<TDBezierPath> m_strokeMapped;
    std::optional<Rect> m_cachedStrokeBounds;

    // Brushes.
    std::shared_ptr<TDCustomBrush> m_customBrush;
    QString m_customBrushName;
    TDGraphicArray m_brushGraphics;
    bool m_brushGraphicsStale = true;
    // Built by brush strokes only.
    std::unique_ptr<std::vector<TDBezierPath>> m_subpaths;
    std::unique_ptr<std::vector<TDBezierPath>> m_mappedStrokes;

    // Dashes.
    friend class TDStrokeDashes;
    TDStrokeDashes m_dashPattern{*this};

    // Pressure.
    friend class TDStrokePressure;
    TDStrokePressure m_pressure{*this};

    // Text along the path.
    friend class TDTextOnPath;
    // The text's stored values, found beforehand (null when absent).
    void readText(const TDDictionaryReader &values, ArchivedValue text, ArchivedValue baseline,
                  ArchivedValue textAndLine);
    TDTextOnPath m_text{*this};
};

} // namespace scrivane
