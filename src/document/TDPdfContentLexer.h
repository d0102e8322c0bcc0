#pragma once

// Private to the PDF importer: reads the operators and operands of a
// content stream that qpdf has decoded.

#include "document/TDQpdf.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivane {

// Splits a decoded content stream into operands and operators without
// making a qpdf object of each: a page of paths is millions of numbers,
// and an object per number costs more than everything else the import
// does.  Numbers come as doubles, names and strings as their bytes, arrays
// and dictionaries as lists of operands; operators as their bytes, which
// the scanner looks up as short codes.
//
// The bytes are a stranger's: every construct is bounded (nesting depth,
// items of an array, the end of the data), a malformed token is read as a
// null operand, as qpdf reads one, and the lexer never reads past the end.
class TDPdfContentLexer {
public:
    struct Operand {
        enum class Kind : std::uint8_t { Null, Number, Boolean, Name, String, Array, Dictionary, InlineImage };
        Kind kind = Kind::Null;
        // Whole numbers become integers when the operand is made an object.
        bool integer = false;
        // The number, or the boolean as 0 or 1.
        double value = 0;
        // A name without its slash, a string's bytes, an inline image's data.
        std::string bytes;
        // An array's items; a dictionary's keys and values in turn.
        std::vector<Operand> items;

        bool isName() const { return kind == Kind::Name; }
        bool isString() const { return kind == Kind::String; }
        bool isArray() const { return kind == Kind::Array; }
        // The number when it is a finite one.
        std::optional<double> number() const;
        // The name without its slash; empty when it is no name.
        std::string name() const { return isName() ? bytes : std::string(); }
        // The numbers of an array of at most `maximum` numbers.
        std::optional<std::vector<double>> numbers(size_t maximum) const;
        // The same value as a qpdf object, for what reads resources and
        // images (made on demand: few operands need one).
        QPDFObjectHandle object() const;
    };

    enum class Token { Operand, Operator, End };

    // Arrays and dictionaries nested deeper than this end the stream.
    static constexpr int MaximumDepth = 64;
    // Items of one array or dictionary beyond this are dropped.
    static constexpr size_t MaximumItems = size_t(1) << 20;

    explicit TDPdfContentLexer(std::string_view data) : m_data(data) {}

    // The next token: an operand into `operand`, or an operator whose
    // bytes are then `op` (at most a few: longer words are still read).
    Token next(Operand &operand, std::string_view &op);
    // Right after the ID operator: the inline image's data, up to the EI
    // that ends it (which then comes as the next operator).  False when no
    // EI follows.
    bool readInlineImage(std::string &data);
    // Why the stream was given up before its end; empty when it was not.
    const QString &damage() const { return m_damage; }

private:
    bool atEnd() const { return m_position >= m_data.size(); }
    void skipSpaceAndComments();
    // Reads an operand that starts at the current byte; false for a byte
    // that begins none (an operator, or a stray closing delimiter).
    bool readOperand(Operand &operand, int depth);
    void readLiteralString(std::string &out);
    void readHexString(Operand &operand);
    void readName(std::string &out);
    void readContainer(Operand &operand, char close, int depth);
    std::string_view readWord();
    static void wordToOperand(std::string_view word, Operand &operand);

    std::string_view m_data;
    size_t m_position = 0;
    QString m_damage;
};

} // namespace scrivane
