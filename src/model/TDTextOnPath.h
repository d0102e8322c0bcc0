#pragma once

#include "platform/AffineTransform.h"
#include "platform/Geometry.h"
#include "platform/PropertyList.h"

#include <QString>
#include <QTextDocument>

#include <memory>
#include <optional>
#include <vector>

namespace scrivane {

class GraphicsContext;
class TDBezierPath;
class TDDrawProtocol;
class TDGraphic;
class TDStrokeStyle;
class TDTextLayout;

// The text a stroke style sets along its graphic's path, owned by that
// style: its edits are the style's (undo keyed by the style, change
// brackets of its graphic).
//
// The text is laid out once as one long line and its glyphs are set one
// by one along the path, in stroke space: each glyph's middle on its
// baseline goes to the point of the path as far along as it is along the
// line (times the stroke width, which scales the text), turned to the
// path's direction and moved by the baseline offset along the path's left
// normal (-G.y, G.x).  A glyph whose end would pass the path's end is not
// drawn, nor anything after it; a path of no length draws no text, and a
// glyph where the path has no direction is left out.
class TDTextOnPath {
public:
    explicit TDTextOnPath(TDStrokeStyle &style);
    ~TDTextOnPath();
    TDTextOnPath(const TDTextOnPath &) = delete;
    TDTextOnPath &operator=(const TDTextOnPath &) = delete;

    // Builds the text model (empty text, baseline 0); sent when the style
    // first becomes text along the path.
    void initText();
    bool hasText() const { return m_textStorage != nullptr; }
    QTextDocument *textStorage() const { return m_textStorage.get(); }
    float baseline() const { return m_baseline; }
    bool textAndLine() const { return m_textAndLine; }
    // Skippable undo of the old text; builds the text model when missing.
    void setText(const QTextDocument &text);
    void setText(const QString &plainText);
    // The same without an undo registration: the text while it is typed,
    // before the typing becomes one undo step.
    void replaceText(const QTextDocument &text);
    void setBaseline(float baseline);
    void setBaseline_n(const PropertyList &number) { setBaseline(number.toFloat()); }
    void setTextAndLine(bool on);
    void setTextAndLine_n(const PropertyList &number) { setTextAndLine(number.toBool()); }
    // The union of the placed glyph boxes in document coordinates, from the
    // layout (the zero rectangle for an empty text).
    Rect textRect();
    // The placed glyphs' outlines in document coordinates, where drawing
    // puts them (non-zero winding).
    TDBezierPath convertTextToBezier();
    // Draws the placed glyphs (their outlines in outline view).
    void drawText(TDGraphic &graphic, TDDrawProtocol *view, GraphicsContext &context);
    // The one-line layout, done first when the text changed.
    const TDTextLayout &textLayout();
    // A glyph's place on the laid out line: from x on, `advance` wide, on
    // the baseline at y (text space).
    struct TextBox {
        float x = 0;
        float advance = 0;
        float baseline = 0;
    };
    // The maps from text space to stroke space that set each box on the
    // path as drawing sets glyphs, in order; nothing for a box that is not
    // drawn.
    std::vector<std::optional<AffineTransform>> mapsOnPath(TDGraphic &graphic,
                                                           const std::vector<TextBox> &boxes);

    // Stored text this system cannot read, written back as it was until the
    // text is replaced (null: none).
    const PropertyList &keptText() const { return m_keptText; }
    void keepText(const PropertyList &stored);
    // Takes the text of `other` (copyStyleFrom).
    void copyFrom(const TDTextOnPath &other);

private:
    struct PlacedGlyph;
    std::vector<PlacedGlyph> placeGlyphs(TDGraphic &graphic);
    void textDidChange();

    TDStrokeStyle &m_owner;
    std::unique_ptr<QTextDocument> m_textStorage;
    std::unique_ptr<TDTextLayout> m_textLayout;
    bool m_textLayoutValid = false;
    bool m_settingText = false;
    float m_baseline = 0;
    bool m_textAndLine = false;
    PropertyList m_keptText;
};

} // namespace scrivane
