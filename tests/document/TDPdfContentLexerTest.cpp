// The reading of content streams into operands and operators: PDF's
// token syntax, and bytes that break it.

#include "document/TDPdfContentLexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace scrivane;

namespace {

using Operand = TDPdfContentLexer::Operand;
using Kind = Operand::Kind;

// A readable account of an operand: 1.5, /Name, (bytes), [a b], <<k v>>,
// true, null, ID-data; operators as themselves.
std::string describe(const Operand &o)
{
    switch (o.kind) {
    case Kind::Null:
        return "null";
    case Kind::Boolean:
        return o.value != 0 ? "true" : "false";
    case Kind::Number: {
        // std::to_string prints six decimals, e.g. 3.5 as "3.500000"; trimming zeros gives "3.5",
        // and dropping a bare trailing dot turns "4.000000" into "4". The i or r prefix shows
        // whether the lexer marked the number integer, so "4." appears as r4.
        std::string text = std::to_string(o.value);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
        return (o.integer ? "i" : "r") + text;
    }
    case Kind::Name:
        return "/" + o.bytes;
    case Kind::String:
        return "(" + o.bytes + ")";
    case Kind::InlineImage:
        return "data:" + o.bytes;
    case Kind::Array:
    // Items are printed flat and space-separated; for a dictionary, keys and values alternate in
    // items, so <</S (x)>> lists /S then (x).
    case Kind::Dictionary: {
        std::string text = o.kind == Kind::Array ? "[" : "<<";
        for (size_t i = 0; i < o.items.size(); ++i)
            text += (i ? " " : "") + describe(o.items[i]);
        return text + (o.kind == Kind::Array ? "]" : ">>");
    }
    }
    // Reached only for a kind outside the cases above.
    return "?";
}

// Lexes until End, joining tokens with spaces; after an ID operator it reads the inline image data
// itself, and appends DAMAGED whenever the lexer reports damage.
std::string tokens(const std::string &content)
{
    TDPdfContentLexer lexer(content);
    std::string out;
    Operand operand;
    std::string_view op;
    for (;;) {
        const auto token = lexer.next(operand, op);
        if (token == TDPdfContentLexer::Token::End)
            break;
        if (!out.empty())
            out += ' ';
        if (token == TDPdfContentLexer::Token::Operand) {
            out += describe(operand);
            continue;
        }
        out += std::string(op);
        // readInlineImage is called straight after ID so the binary bytes are consumed as data
        // rather than lexed; a failure prints no-data.
        if (op == "ID") {
            std::string data;
            out += lexer.readInlineImage(data) ? " data:" + data : " no-data";
        }
    }
    if (!lexer.damage().isEmpty())
        out += out.empty() ? "DAMAGED" : " DAMAGED";
    return out;
}

TEST(TDPdfContentLexer, ReadsOperandsAndOperators)
{
    struct Case {
        const char *name;
        std::string content;
        std::string expected;
    };
    // Examples: "1.2.3" and "1e5" are not numbers, so they print as operators; "<… 6>" pads the
    // odd digit to 0x60, a backtick; \101 is octal for A; in the first inline image, the \x45I
    // right after \x02 is not a lone EI and stays part of the data; 100 open brackets give only
    // DAMAGED.
    const std::vector<Case> cases{
        {"numbers", "1 -2 +3.5 .25 -.5 4. 0 0 m", "i1 i-2 r3.5 r0.25 r-0.5 r4 i0 i0 m"},
        {"words that are no numbers are operators", "1.2.3 1e5 -- f*", "1.2.3 1e5 -- f*"},
        {"tokens without spaces", "0 0 m/F1 12 Tf[(a)-5(b)]TJ", "i0 i0 m /F1 i12 Tf [(a) i-5 (b)] TJ"},
        {"names with escapes", "/A#20B /#41 /C#4 x", "/A B /A /C#4 x"},
        {"literal strings", "(a(b)c\\)\\n\\101\\1\\\nd\\q) Tj", "(a(b)c)\nA\x01" "dq) Tj"},
        {"a line end in a string is a line feed", "(a\r\nb\rc) Tj", "(a\nb\nc) Tj"},
        {"hex strings, odd length padded", "<48 65 6c6C 6> Tj", "(Hell`) Tj"},
        {"a hex string with a foreign byte is a null", "<4x> 1 g", "null i1 g"},
        {"nested arrays and dictionaries", "/P <</K [1 [true false] null] /S (x)>> BDC",
         "/P <</K [i1 [true false] null] /S (x)>> BDC"},
        {"comments", "1 % 2 3 m\r4 g", "i1 i4 g"},
        {"stray closing delimiters are nulls", ") ] > 1 g", "null null null i1 g"},
        {"braces are operators", "{ 1 }", "{ i1 }"},
        {"unterminated string ends the stream", "(abc", "(abc)"},
        {"unterminated array ends the stream", "[1 2", "[i1 i2]"},
        {"inline image data up to a lone EI", "BI /W 1 ID \x01\x02\x45I EI Q",
         "BI /W i1 ID data:\x01\x02\x45I  EI Q"},
        {"an EI amid binary data is skipped", "ID abc EI \xff\xfe EI 1 g", "ID data:abc EI \xff\xfe  EI i1 g"},
        {"inline image without an end", "ID abc", "ID no-data"},
        {"too deeply nested", std::string(100, '[') + "1 g", "DAMAGED"},
    };
    // The case name is streamed into each failure message to identify which input failed.
    for (const Case &c : cases)
        EXPECT_EQ(tokens(c.content), c.expected) << c.name;
}

// A few operands as the importer's resource and image readers take them.
TEST(TDPdfContentLexer, OperandsBecomeQpdfObjects)
{
    // Operand::object converts a parsed operand into a QPDFObjectHandle: /W stays an integer, 0.5
    // reads back as a number, and getName keeps the leading slash.
    TDPdfContentLexer lexer("<< /W 2 /D [1 0.5] /IM true /CS /G >>");
    Operand operand;
    std::string_view op;
    ASSERT_EQ(lexer.next(operand, op), TDPdfContentLexer::Token::Operand);
    QPDFObjectHandle dictionary = operand.object();
    ASSERT_TRUE(dictionary.isDictionary());
    EXPECT_TRUE(dictionary.getKey("/W").isInteger());
    EXPECT_EQ(dictionary.getKey("/W").getIntValue(), 2);
    EXPECT_DOUBLE_EQ(dictionary.getKey("/D").getArrayItem(1).getNumericValue(), 0.5);
    EXPECT_TRUE(dictionary.getKey("/IM").getBoolValue());
    EXPECT_EQ(dictionary.getKey("/CS").getName(), "/G");
}

} // namespace
