/*
 * Tests XmlElement, a tree of elements with ordered attributes, text and children that writes
 * itself as indented or compact markup. Written output is read back with QXmlStreamReader to check
 * escaping and that characters XML 1.0 cannot hold are dropped or replaced, so what is written
 * stays well-formed.
 */
#include "platform/XmlElement.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace scrivane;

TEST(XmlElement, SettingAnAttributeAgainReplacesItWhereItStands)
{
    XmlElement e("rect");
    e.setAttribute("fill", "red");
    // The test expects the float 0.1f to be written as "0.1", not with the float's full digits.
    e.setNumber("x", 0.1f);
    // Setting fill again keeps its first slot, so the order stays fill, then x, with two
    // attributes.
    e.setAttribute("fill", "none");
    ASSERT_EQ(e.attributes().size(), 2u);
    EXPECT_EQ(e.attributes()[0], (XmlElement::Attribute{"fill", "none"}));
    EXPECT_EQ(*e.attribute("x"), "0.1");
    EXPECT_EQ(e.attribute("y"), std::nullopt);
}

TEST(XmlElement, WritesIndentedLinesAndEmptyElements)
{
    XmlElement root("svg");
    // appendChild hands back a reference to the child now held in the tree, so setText changes
    // that stored child.
    root.appendChild(XmlElement("desc")).setText("a drawing");
    XmlElement &group = root.appendChild(XmlElement("g"));
    group.appendChild(XmlElement("rect")).setAttribute("width", "2");
    std::string text;
    root.write(text);
    // Indenting is one space per depth, each element on its own line; an element with no children
    // or text closes as an empty tag.
    EXPECT_EQ(text, "<svg>\n <desc>a drawing</desc>\n <g>\n  <rect width=\"2\"/>\n </g>\n</svg>\n");
    std::string compact;
    root.writeCompact(compact);
    EXPECT_EQ(compact, "<svg><desc>a drawing</desc><g><rect width=\"2\"/></g></svg>");
}

// Indenting the children of an element that keeps its white space would
// add blanks and line ends to its text (SVG draws them).
TEST(XmlElement, KeepsTheChildrenOfAnElementThatPreservesSpaceOnItsLine)
{
    XmlElement root("svg");
    XmlElement &text = root.appendChild(XmlElement("text"));
    // With this attribute set, write puts the element's children on its own line with no indent or
    // line ends.
    text.setAttribute("xml:space", "preserve");
    text.appendChild(XmlElement("tspan")).setText("a  b");
    text.appendChild(XmlElement("tspan")).setText(" c");
    root.appendChild(XmlElement("g")).appendChild(XmlElement("rect"));
    std::string out;
    root.write(out);
    EXPECT_EQ(out, "<svg>\n <text xml:space=\"preserve\"><tspan>a  b</tspan><tspan> c</tspan></text>\n <g>\n  <rect/>\n "
                   "</g>\n</svg>\n");
}

TEST(XmlElement, WhatItWritesReadsBackAsItWasSet)
{
    // Markup characters, line ends and tabs, non-ASCII text; control
    // characters XML cannot hold are left out.
    const std::string value = "a < b & \"c\" > d\n\te\r \xc3\xa9\xe2\x80\x94";
    // The last two bytes are control characters; the expected text read back lacks them.
    const std::string text = "x < y && z > \"w\"\n\ttab \x01\x1f";
    XmlElement e("text");
    e.setAttribute("title", value);
    e.setText(text);
    std::string out;
    // The declaration comes first so the reader gets a whole document.
    XmlElement::writeDeclaration(out);
    e.write(out);

    QXmlStreamReader reader(QByteArray::fromStdString(out));
    ASSERT_TRUE(reader.readNextStartElement()) << reader.errorString().toStdString();
    EXPECT_EQ(reader.attributes().value(QStringLiteral("title")).toString().toStdString(), value);
    // Markup characters, line ends and tabs come back as set; only the two control bytes are gone.
    EXPECT_EQ(reader.readElementText().toStdString(), "x < y && z > \"w\"\n\ttab ");
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
}

// Whatever bytes a value holds, what is written is well-formed: characters
// XML 1.0 cannot hold (U+FFFE, U+FFFF) are left out, bytes that are not
// UTF-8 (a lone surrogate, a cut sequence) become U+FFFD.
TEST(XmlElement, CharactersXmlCannotHoldAreLeftOutOrReplaced)
{
    struct Case {
        const char *name;
        std::string value;
        std::string read;
    };
    const Case cases[] = {
        {"U+FFFE",
         "a\xef\xbf\xbe"
         "b",
         "ab"},
        {"U+FFFF", "a\xef\xbf\xbf", "a"},
        {"a lone surrogate",
         "a\xed\xa0\x80"
         "b",
         "a\ufffd\ufffd\ufffd"
         "b"},
        {"a stray continuation byte",
         "\x80"
         "a",
         "\ufffd"
         "a"},
        {"a sequence cut short", "a\xe2\x82", "a\ufffd\ufffd"},
        {"an overlong slash", "\xc0\xaf", "\ufffd\ufffd"},
        {"kept: U+FFFD, U+10FFFF, U+FDD0", "\xef\xbf\xbd\xf4\x8f\xbf\xbf\xef\xb7\x90",
         "\xef\xbf\xbd\xf4\x8f\xbf\xbf\xef\xb7\x90"},
    };
    // Attribute and text get the same bytes, so both escaping paths are checked against one
    // expected string.
    for (const Case &c : cases) {
        XmlElement e("text");
        e.setAttribute("title", c.value);
        e.setText(c.value);
        std::string out;
        XmlElement::writeDeclaration(out);
        e.write(out);
        QXmlStreamReader reader(QByteArray::fromStdString(out));
        // ASSERT ends the loop at the first case whose output does not parse, naming the case.
        ASSERT_TRUE(reader.readNextStartElement()) << c.name << ": " << reader.errorString().toStdString();
        EXPECT_EQ(reader.attributes().value(QStringLiteral("title")).toString().toStdString(), c.read)
            << c.name;
        EXPECT_EQ(reader.readElementText().toStdString(), c.read) << c.name;
        EXPECT_FALSE(reader.hasError()) << c.name << ": " << reader.errorString().toStdString();
    }
}
