#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPDFObjectHandle;

namespace scrivane {

// What the page importer knows of a PDF font: its PostScript name (without
// the six-letter prefix of a subset), how many bytes make one character
// code, the width the PDF gives each code, and the text each code stands
// for: through the font's ToUnicode map where it has one, else through its
// encoding and the glyph names of its Differences (the standard Latin, Mac
// OS Roman, Windows, or Symbol encoding underneath).
//
// The font that draws the text is an installed one: fontconfig's match
// for the PDF's family name with its style words (Bold, Italic, Oblique,
// "-Regu", "-Medi", "-Ital", ...) taken as weight and slant, as other PDF
// readers find fonts; a name fontconfig does not know is drawn in the
// family its descriptor's flags point to (fixed pitch, serif or sans).
class TDPdfFont {
public:
    // A ToUnicode map holds at most this many codes.
    static constexpr int MaximumMappedCodes = 1 << 17;

    enum class Encoding { Standard, Latin1, MacRoman, WinAnsi, Symbol };
    // Character code → text.
    using UnicodeMap = std::map<uint32_t, QString>;

    // An installed font: the family fontconfig chose, and the weight (in
    // QFont's numbers) and slant the PDF's name or descriptor asks for.
    struct Face {
        QString family;
        int weight = QFont::Normal;
        bool italic = false;
        bool operator==(const Face &) const = default;
    };

    // One code of a shown string.
    struct Glyph {
        uint32_t code = 0;
        // What it stands for; empty when the font does not say.
        QString text;
        // Its advance in text space at a font size of 1, as the PDF gives
        // it (or as the installed font measures its text where the PDF
        // gives none).
        double width = 0;
        // A single byte 32: word spacing applies to it.
        bool wordSpace = false;
        // The text as the installed face shows it (a ligature the face has
        // no glyph for as its letters), and its advance there in ems.
        QString shown;
        double shownAdvance = 0;
    };

    TDPdfFont() = default;
    // The font a font dictionary describes (a missing or malformed entry
    // leaves its default).
    static TDPdfFont fromDictionary(QPDFObjectHandle font);

    const QString &baseFont() const { return m_baseFont; }
    Encoding encoding() const { return m_encoding; }
    // Type 3 fonts draw their glyphs with content streams of their own.
    bool isType3() const { return m_type3; }
    // The installed font the text is drawn in.
    const Face &face() const { return m_face; }

    // The codes of a shown string, with their text and widths.
    std::vector<Glyph> glyphs(const std::string &codes) const;
    // The text of a shown string of codes.
    QString text(const std::string &codes) const;

    // The mappings of a ToUnicode CMap's bfchar and bfrange blocks; what
    // cannot be read is left out.
    static UnicodeMap readUnicodeMap(const QByteArray &cmap);
    // "ABCDEF+Name" → "Name"; other names as they are.
    static QString withoutSubsetPrefix(const QString &name);

    // What a font descriptor says of the font's look.
    struct Hints {
        bool fixedPitch = false;
        bool serif = false;
        bool italic = false;
        bool bold = false;
        // The descriptor's FontFamily, when it has one.
        QString family;
    };
    // The installed font for a PDF font name (subset prefix removed): the
    // font of exactly that PostScript name, else fontconfig's match for
    // the family part with the style words as weight and slant, else the
    // family the hints point to.
    static Face faceFor(const QString &postScriptName, const Hints &hints);
    static Face faceFor(const QString &postScriptName) { return faceFor(postScriptName, Hints()); }
    // The installed font for a PostScript name, at `size` points.
    static QFont systemFont(const QString &postScriptName, double size);
    // The advance of `text` in the face, in ems, as the text layout
    // measures it (unhinted, fallback fonts included).
    static double advanceInEms(const Face &face, const QString &text);
    // Whether two characters set one after the other in the face advance
    // as each does alone (no kerning between them, no ligature): the text
    // layout may then shape them together without moving either.
    static bool shapesApart(const Face &face, QChar first, QChar second);
    // Whether the face itself (no fallback) has a glyph for `c`.
    static bool faceHasCharacter(const Face &face, char32_t c);

private:
    // The glyph of a code, worked out when the code is first shown: pages
    // show the same few codes of a font thousands of times.
    const Glyph &glyphOfCode(uint32_t code) const;
    QString textOfCode(uint32_t code) const;
    std::optional<double> widthOfCode(uint32_t code) const;

    QString m_baseFont;
    int m_codeLength = 1;
    bool m_type3 = false;
    Encoding m_encoding = Encoding::Standard;
    // The Differences of a simple font's encoding, by code.
    std::map<uint32_t, QString> m_differences;
    UnicodeMap m_unicodeMap;
    // Simple fonts: Widths from FirstChar, in thousandths of the font size
    // (Type 3: in glyph space, scaled by m_widthScale).
    uint32_t m_firstChar = 0;
    std::vector<double> m_widths;
    double m_missingWidth = 0;
    // Composite fonts: W's widths by CID, and DW.
    std::map<uint32_t, double> m_cidWidths;
    double m_defaultWidth = 1000;
    // Text space per width unit: 1/1000, or a Type 3 font's matrix.
    double m_widthScale = 0.001;
    Face m_face;
    // Glyphs worked out: one-byte codes by code, wider ones by map.
    mutable std::vector<std::optional<Glyph>> m_byteGlyphs;
    mutable std::map<uint32_t, Glyph> m_wideGlyphs;
};

} // namespace scrivane
