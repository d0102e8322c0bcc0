#pragma once

// Private to the PDF importer (TDPdfImporter), as the page scanner is.

#include "document/TDPdfPageScanner.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scrivane {

// The text objects of one page as its page scanner meets them: the text
// state operators, the glyphs shown gathered into text boxes, and the clip
// by text a text object may end with.  Made and owned by the page scanner,
// whose graphics state (the text matrices, the font, the paint) and layers
// it works on.
//
// Text becomes text boxes that show their characters where the PDF puts
// its glyphs: glyphs that follow one another along one baseline, in one
// direction and one kind of paint, join one box.  Words shown one by one
// join the line they stand on, a gap wider than a space becomes one, and
// each character carries the letter spacing that puts the next one where
// the PDF places it.
class TDPdfTextScanner {
public:
    using Matrix = TDPdfPageScanner::Matrix;
    using Operand = TDPdfPageScanner::Operand;
    using Operands = TDPdfPageScanner::Operands;

    explicit TDPdfTextScanner(TDPdfPageScanner &scanner) : m_scanner(scanner) {}

    void opBeginText(Operands &o);
    void opLeading(Operands &o);
    void opMoveText(Operands &o);
    void opMoveTextLeading(Operands &o);
    void opNextLine(Operands &o);
    void opTextMatrix(Operands &o);
    void opFont(Operands &o);
    void opShowText(Operands &o);
    void opNextLineShowText(Operands &o);
    void opSpacingShowText(Operands &o);
    void opShowTextArray(Operands &o);
    void opEndText(Operands &o);
    void opCharSpacing(Operands &o);
    void opWordSpacing(Operands &o);
    void opHorizontalScale(Operands &o);
    void opRise(Operands &o);
    void opRenderMode(Operands &o);

    // Makes the box of the visible text gathered so far and adds it to its
    // layer: what comes after it lies above it.
    void flushPendingText();

private:
    using State = TDPdfPageScanner::State;
    using Node = TDPdfPageScanner::Node;

    // Text being gathered into one text box.
    struct PendingText {
        enum class Paint { Fill, Stroke, FillAndStroke, Clip };
        struct Character {
            QChar c;
            TDPdfFont::Face face;
            double size = 0;
            Color color;
            // Letter spacing after it, and the baseline's offset (up), in
            // box units.
            double kern = 0;
            double rise = 0;
        };
        bool active = false;
        Paint paint = Paint::Fill;
        // Box units (x along the baseline from the first glyph, y up) to
        // page space; the first glyph's size in box units.
        Matrix frame;
        Matrix inverse;
        double size = 0;
        std::vector<Character> characters;
        // Where the next glyph would stand, and the furthest point reached.
        double cursor = 0;
        double extent = 0;
        // The state the box is painted with (stroke modes, blend).
        std::optional<State> style;
        Node *layer = nullptr;
    };
    enum class TextTarget { Visible, Clip };

    void moveLine(double tx, double ty);
    void showText(const std::string &codes);
    // Moves the text matrix along the line by `tx` (text space units).
    void advanceText(double tx);
    // Adds one glyph, drawn at `origin` (page space) by the glyph matrix
    // `glyph` (glyph space, one em, to page space), advancing to `next`.
    void addGlyph(TextTarget target, PendingText::Paint paint, const TDPdfFont &font,
                  const TDPdfFont::Glyph &g, const Matrix &glyph, Point origin, Point risen, Point next);
    // Makes the box of pending text: added to its layer, or kept for the
    // clip the text object ends with.
    void flushText(TextTarget target);
    // The text box of pending text, placed; none when it shows nothing.
    TDGraphicPtr textBox(const PendingText &text);
    // A clip by the glyphs gathered in the text object (render modes 4 to 7).
    void clipByText();
    State &state() { return m_scanner.state(); }

    TDPdfPageScanner &m_scanner;
    PendingText m_text;
    PendingText m_clipText;
    // Boxes of text that clips, waiting for the end of their text object.
    TDGraphicArray m_clipBoxes;
    // The page's fonts, each read once.
    std::map<QPDFObjGen, std::shared_ptr<const TDPdfFont>> m_fonts;
};

} // namespace scrivane
