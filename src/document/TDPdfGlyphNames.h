#pragma once

#include <QString>

#include <string_view>

namespace scrivane {

// The characters of a PDF font's codes where the font does not say them in
// a ToUnicode map: glyph names (of an encoding's Differences) to text, and
// the codes of the encodings fonts are built with (the standard Latin one
// and the Symbol font's) to text.  The Windows and Mac OS encodings are
// TextEncodings'.
class TDPdfGlyphNames {
public:
    // The text a glyph name stands for: a name of the Latin, Greek,
    // mathematical and ligature glyphs fonts use, or "uniXXXX…" /
    // "uXXXX[XX]"; a suffix after a full stop is passed over and names
    // joined by "_" are read one by one ("f_f_i" is "ffi").  Empty when
    // the name says no character.
    static QString textOf(std::string_view name);
    // The character of a code in the standard Latin encoding (0: none).
    static char16_t standardEncoding(unsigned char code);
    // The character of a code of the Symbol font (0: none).
    static char16_t symbolEncoding(unsigned char code);
};

} // namespace scrivane
