/*
 * Splits a decoded content stream into operands and operators, reading a string_view with a single
 * position cursor. next skips space and comments, then either reads a bare word or hands a
 * delimiter to readOperand. A bare word that is a number, boolean or null becomes an operand, and
 * any other word becomes an operator. readOperand recurses through readContainer for arrays and
 * dictionaries, counting depth as it goes. Setting m_damage and moving the cursor to the end stops
 * all further reading. Right after an ID operator, the caller calls readInlineImage before next so
 * that the binary data is not lexed as tokens.
 */
#include "document/TDPdfContentLexer.h"

#include <charconv>
#include <cmath>

namespace scrivane {

namespace {

bool isSpace(unsigned char c)
{
    // The NUL byte counts as white space, as PDF defines it.
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(unsigned char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

bool isRegular(unsigned char c)
{
    return !isSpace(c) && !isDelimiter(c);
}

int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A PDF number: a sign, digits with at most one point, at least one digit.
bool isNumber(std::string_view word, bool &integer)
{
    size_t i = 0;
    if (i < word.size() && (word[i] == '+' || word[i] == '-'))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < word.size(); ++i) {
        const char c = word[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    integer = !point;
    return digits;
}

} // namespace

// --- Operands --------------------------------------------------------------------------------------

std::optional<double> TDPdfContentLexer::Operand::number() const
{
    // Booleans share the value field but are not numbers here, and a number that overflowed to
    // infinity is refused.
    if (kind != Kind::Number || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::vector<double>> TDPdfContentLexer::Operand::numbers(size_t maximum) const
{
    // Any item that is not a finite number, or more items than maximum, refuses the whole array
    // rather than returning part of it.
    if (kind != Kind::Array || items.size() > maximum)
        return std::nullopt;
    std::vector<double> result;
    result.reserve(items.size());
    for (const Operand &item : items) {
        const auto v = item.number();
        if (!v)
            return std::nullopt;
        result.push_back(*v);
    }
    return result;
}

QPDFObjectHandle TDPdfContentLexer::Operand::object() const
{
    switch (kind) {
    case Kind::Null:
        return QPDFObjectHandle::newNull();
    case Kind::Number:
        // Whole numbers well within the range of long long become qpdf integers; fractions and
        // larger values become reals written with six decimals.
        if (integer && std::fabs(value) < 9e15)
            return QPDFObjectHandle::newInteger((long long)value);
        return QPDFObjectHandle::newReal(value, 6, true);
    case Kind::Boolean:
        return QPDFObjectHandle::newBool(value != 0);
    case Kind::Name:
        return QPDFObjectHandle::newName("/" + bytes);
    case Kind::String:
        return QPDFObjectHandle::newString(bytes);
    case Kind::InlineImage:
        return QPDFObjectHandle::newInlineImage(bytes);
    case Kind::Array: {
        std::vector<QPDFObjectHandle> list;
        list.reserve(items.size());
        for (const Operand &item : items)
            list.push_back(item.object());
        return QPDFObjectHandle::newArray(list);
    }
    case Kind::Dictionary: {
        QPDFObjectHandle dictionary = QPDFObjectHandle::newDictionary();
        // Items are taken in pairs: a pair whose key is not a name is dropped, and an odd last
        // item is ignored.
        for (size_t i = 0; i + 1 < items.size(); i += 2)
            if (items[i].isName())
                dictionary.replaceKey("/" + items[i].bytes, items[i + 1].object());
        return dictionary;
    }
    }
    return QPDFObjectHandle::newNull();
}

// --- Tokens ----------------------------------------------------------------------------------------

void TDPdfContentLexer::skipSpaceAndComments()
{
    while (!atEnd()) {
        const unsigned char c = static_cast<unsigned char>(m_data[m_position]);
        if (isSpace(c)) {
            ++m_position;
        } else if (c == '%') {
            // A comment stops before its end-of-line byte, which the next pass of the loop
            // consumes as space.
            while (!atEnd() && m_data[m_position] != '\n' && m_data[m_position] != '\r')
                ++m_position;
        } else {
            return;
        }
    }
}

std::string_view TDPdfContentLexer::readWord()
{
    const size_t start = m_position;
    while (!atEnd() && isRegular(static_cast<unsigned char>(m_data[m_position])))
        ++m_position;
    return m_data.substr(start, m_position - start);
}

void TDPdfContentLexer::wordToOperand(std::string_view word, Operand &operand)
{
    bool integer = false;
    if (isNumber(word, integer)) {
        operand.kind = Operand::Kind::Number;
        operand.integer = integer;
        // from_chars rejects a leading '+', so the sign is dropped here; a '-' is kept.
        if (word.front() == '+')
            word.remove_prefix(1);
        double v = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), v);
        // Out of range gives an infinity with the word's sign, which number() later refuses; any
        // other failure, or a partial parse, gives 0.
        if (error == std::errc::result_out_of_range)
            v = word.front() == '-' ? -HUGE_VAL : HUGE_VAL;
        else if (error != std::errc() || end != word.data() + word.size())
            v = 0;
        operand.value = v;
    } else if (word == "true" || word == "false") {
        operand.kind = Operand::Kind::Boolean;
        operand.value = word == "true" ? 1 : 0;
    } else {
        // Anything else becomes a null operand, including "null" and, inside a container, words
        // that would be operators at the top level.
        operand.kind = Operand::Kind::Null;
    }
}

TDPdfContentLexer::Token TDPdfContentLexer::next(Operand &operand, std::string_view &op)
{
    skipSpaceAndComments();
    if (atEnd())
        return Token::End;
    const char c = m_data[m_position];
    if (isRegular(static_cast<unsigned char>(c))) {
        const std::string_view word = readWord();
        bool integer = false;
        // Words other than numbers, true, false and null are operators; a number word is checked
        // again inside wordToOperand.
        if (isNumber(word, integer) || word == "true" || word == "false" || word == "null") {
            operand = Operand();
            wordToOperand(word, operand);
            return Token::Operand;
        }
        op = word;
        return Token::Operator;
    }
    // Braces are returned as one-byte operators, not as operands.
    if (c == '{' || c == '}') {
        op = m_data.substr(m_position++, 1);
        return Token::Operator;
    }
    // readOperand starts on a non-regular byte other than a brace. For a stray ')', ']' or '>' it
    // reads nothing and returns false, and that byte is then skipped, so next always advances and
    // yields the default null operand.
    operand = Operand();
    const bool read = readOperand(operand, 0);
    // Nesting past MaximumDepth ends the whole stream at once.
    if (!m_damage.isEmpty())
        return Token::End;
    // A stray closing delimiter: a null, as qpdf reads a bad token.
    if (!read)
        ++m_position;
    return Token::Operand;
}

bool TDPdfContentLexer::readOperand(Operand &operand, int depth)
{
    const char c = m_data[m_position];
    switch (c) {
    case '/':
        ++m_position;
        operand.kind = Operand::Kind::Name;
        readName(operand.bytes);
        return true;
    case '(':
        ++m_position;
        operand.kind = Operand::Kind::String;
        readLiteralString(operand.bytes);
        return true;
    case '[':
        ++m_position;
        operand.kind = Operand::Kind::Array;
        readContainer(operand, ']', depth + 1);
        return true;
    case '<':
        // "<<" opens a dictionary, and a single '<' opens a hex string.
        if (m_position + 1 < m_data.size() && m_data[m_position + 1] == '<') {
            m_position += 2;
            operand.kind = Operand::Kind::Dictionary;
            readContainer(operand, '>', depth + 1);
            return true;
        }
        ++m_position;
        readHexString(operand);
        return true;
    default:
        if (isRegular(static_cast<unsigned char>(c))) {
            wordToOperand(readWord(), operand);
            return true;
        }
        return false;
    }
}

void TDPdfContentLexer::readName(std::string &out)
{
    while (!atEnd()) {
        const unsigned char c = static_cast<unsigned char>(m_data[m_position]);
        if (!isRegular(c))
            return;
        // '#' is a hex escape only when two hex digits follow it; otherwise '#' is kept as a plain
        // byte. For example, /A#20B reads as "A B".
        if (c == '#' && m_position + 2 < m_data.size() && hexValue(m_data[m_position + 1]) >= 0 &&
            hexValue(m_data[m_position + 2]) >= 0) {
            out += char(hexValue(m_data[m_position + 1]) * 16 + hexValue(m_data[m_position + 2]));
            m_position += 3;
            continue;
        }
        out += char(c);
        ++m_position;
    }
}

void TDPdfContentLexer::readLiteralString(std::string &out)
{
    // Balanced parentheses inside the string raise and lower the count, and the string ends when
    // the count returns to 0 or the data ends.
    int open = 1;
    while (!atEnd()) {
        const char c = m_data[m_position++];
        if (c == '(') {
            ++open;
        } else if (c == ')') {
            if (--open == 0)
                return;
        } else if (c == '\r') {
            // An unescaped end of line is read as a line feed.
            if (!atEnd() && m_data[m_position] == '\n')
                ++m_position;
            out += '\n';
            continue;
        } else if (c == '\\') {
            if (atEnd())
                return;
            const char e = m_data[m_position++];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case '\r':
                // A backslash ends a line that continues the string.
                if (!atEnd() && m_data[m_position] == '\n')
                    ++m_position;
                break;
            case '\n':
                break;
            default:
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    // At most three octal digits are read: \101 gives 'A', "\0a" gives a zero byte
                    // followed by 'a', and \777 is masked to 255.
                    for (int digits = 1; digits < 3 && !atEnd() && m_data[m_position] >= '0' &&
                                         m_data[m_position] <= '7';
                         ++digits)
                        value = value * 8 + (m_data[m_position++] - '0');
                    out += char(value & 0xff);
                } else {
                    // \( \) \\ and unknown escapes: the character itself.
                    out += e;
                }
                break;
            }
            continue;
        }
        out += c;
    }
}

void TDPdfContentLexer::readHexString(Operand &operand)
{
    operand.kind = Operand::Kind::String;
    // high holds a pending first digit of a pair, or -1 when none is pending.
    int high = -1;
    while (!atEnd()) {
        const unsigned char c = static_cast<unsigned char>(m_data[m_position++]);
        if (c == '>') {
            // An odd final digit is taken as the high half of a byte: <ABC> gives the bytes AB and
            // C0.
            if (high >= 0)
                operand.bytes += char(high * 16);
            return;
        }
        if (isSpace(c))
            continue;
        const int v = hexValue(c);
        if (v < 0) {
            // Not a hex string after all: a null, up to its end.
            operand.kind = Operand::Kind::Null;
            operand.bytes.clear();
            while (!atEnd() && m_data[m_position] != '>')
                ++m_position;
            if (!atEnd())
                ++m_position;
            return;
        }
        if (high < 0) {
            high = v;
        } else {
            operand.bytes += char(high * 16 + v);
            high = -1;
        }
    }
}

void TDPdfContentLexer::readContainer(Operand &operand, char close, int depth)
{
    // The outermost container is depth 1. One level past MaximumDepth gives up the whole stream:
    // the cursor moves to the end and the operand is reset.
    if (depth > MaximumDepth) {
        m_damage = QStringLiteral("arrays or dictionaries nested more than %1 deep").arg(MaximumDepth);
        m_position = m_data.size();
        operand = Operand();
        return;
    }
    Operand item;
    for (;;) {
        skipSpaceAndComments();
        // A container left open at the end of the data keeps the items already read.
        if (atEnd())
            return;
        const char c = m_data[m_position];
        if (c == close) {
            ++m_position;
            // A dictionary ends with two.
            if (close == '>' && !atEnd() && m_data[m_position] == '>')
                ++m_position;
            return;
        }
        item = Operand();
        if (!readOperand(item, depth)) {
            // A stray delimiter or a brace: skipped, a null in its place.
            ++m_position;
        }
        if (!m_damage.isEmpty())
            return;
        // Items past MaximumItems are still read, so that the cursor passes over them, but they
        // are not kept.
        if (operand.items.size() < MaximumItems)
            operand.items.push_back(std::move(item));
    }
}

bool TDPdfContentLexer::readInlineImage(std::string &data)
{
    // The byte after ID that ended it belongs to neither.
    const size_t start = std::min(m_position + 1, m_data.size());
    // The data ends at an EI that stands alone: after a space, before a
    // space, a delimiter or the end, and followed by what looks like
    // content (binary data may hold "EI" by chance).
    const auto followedByText = [this](size_t at) {
        const size_t end = std::min(at + 32, m_data.size());
        for (size_t i = at; i < end; ++i) {
            const unsigned char c = static_cast<unsigned char>(m_data[i]);
            if (c > 126 || (c < 32 && !isSpace(c)))
                return false;
        }
        return true;
    };
    std::optional<size_t> firstAlone;
    // A candidate EI must not follow a non-space byte, except at the very start, and must not
    // precede a regular byte. The first such EI is kept as a fallback, and the first one whose
    // next 32 bytes are printable or space is the one taken.
    for (size_t at = start; at + 1 < m_data.size(); ++at) {
        if (m_data[at] != 'E' || m_data[at + 1] != 'I')
            continue;
        if (at > start && !isSpace(static_cast<unsigned char>(m_data[at - 1])))
            continue;
        if (at + 2 < m_data.size() && isRegular(static_cast<unsigned char>(m_data[at + 2])))
            continue;
        if (!firstAlone)
            firstAlone = at;
        if (followedByText(at + 2)) {
            firstAlone = at;
            break;
        }
    }
    // With no candidate, the rest of the stream is consumed and next then returns End.
    if (!firstAlone) {
        m_position = m_data.size();
        return false;
    }
    data.assign(m_data.substr(start, *firstAlone - start));
    // The data keeps any space before EI, and the cursor is left on the 'E' so that next returns
    // EI as an operator.
    m_position = *firstAlone;
    return true;
}

} // namespace scrivane
