#pragma once

#include <QString>

#include <string_view>

namespace scrivane {

// The 8-bit text encodings that files from other programs still use: each
// byte becomes one character.  And text from outside made well-formed.
class TextEncodings {
public:
    // Windows-1252; the five bytes it leaves undefined keep their Latin-1
    // meaning.
    static QString fromWindows1252(std::string_view bytes);
    // The character of one byte in each.
    static char16_t windows1252(unsigned char byte);
    static char16_t macRoman(unsigned char byte);
    // Text from outside made well-formed before it enters a drawing: a lone
    // surrogate becomes U+FFFD, the replacement character.
    static QString wellFormed(QString text);
};

} // namespace scrivane
