/*
 * Compares the Numbers helpers with the C library: formatG and formatFixed must match snprintf in
 * the C locale for a spread of doubles and their float roundings, and the parsers must read back
 * what the formatters write. parseDouble and parseInt accept one whole number, with blanks allowed
 * around it. leadingDouble and leadingInt read only a prefix and fall back to zero or a clamped
 * value. scanDouble must give the double std::from_chars gives, and two tests switch the process
 * and Qt locales to decimal commas to show both output and input keep a point.
 */
#include "platform/Numbers.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

using namespace scrivane;

namespace {

// The buffer holds the longest text asked for: DBL_MAX under %.2f is 309 integer digits plus ".00"
// and the terminator, well under 512.
std::string printfText(const char *format, double value)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Doubles spread over many magnitudes, with the float values the geometry
// actually holds among them.
std::vector<double> sampleValues()
{
    std::vector<double> values = {0.0,     -0.0,    1.0,         -1.0,     0.5,       0.1,        0.1f,
                                  1e-5,    0.0001,  0.00012345,  123456.0, 1234567.0, 999999.5,   999999.4,
                                  100000., 1e6,     1e-300,      1e300,    -2.5e-7,   3.14159265, 2.3561945f,
                                  28.35,   28.35f,  72.0 / 2.54, 1e15,     1e16,      DBL_MAX,    DBL_MIN,
                                  FLT_MAX, FLT_MIN, 0.3,         0.3f,     1.0 / 3.0, 2.0f / 3.0f};
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    for (int i = 0; i < 2000; ++i) {
        // Drawn in turn: the operands of * in the order each compiler chooses.
        const double m = mantissa(random);
        // Absolute values run below 10^13, since the mantissa stays under 10 in size and the
        // exponent reaches 12, and go down to about 10^-12.
        const double v = m * std::pow(10.0, exponent(random));
        values.push_back(v);
        values.push_back(static_cast<float>(v));
    }
    return values;
}

} // namespace

TEST(Numbers, FormatsExactlyAsPrintfInTheCLocale)
{
    for (double v : sampleValues()) {
        // Seventeen significant digits tell any two doubles apart, so a failure names the exact
        // input.
        SCOPED_TRACE(printfText("%.17g", v));
        EXPECT_EQ(Numbers::formatG(v).toStdString(), printfText("%g", v));
        EXPECT_EQ(Numbers::formatFixed(v, 2).toStdString(), printfText("%0.2f", v));
        EXPECT_EQ(Numbers::formatFixed(v, 1).toStdString(), printfText("%.1f", v));
        EXPECT_EQ(Numbers::formatG(v, 17).toStdString(), printfText("%.17g", v));
    }
    EXPECT_EQ(Numbers::formatG(INFINITY).toStdString(), printfText("%g", INFINITY));
    EXPECT_EQ(Numbers::formatG(-INFINITY).toStdString(), printfText("%g", -INFINITY));
    EXPECT_EQ(Numbers::formatInt(0), QStringLiteral("0"));
    EXPECT_EQ(Numbers::formatInt(-42), QStringLiteral("-42"));
    EXPECT_EQ(Numbers::formatInt(INT64_MIN), QStringLiteral("-9223372036854775808"));
}

TEST(Numbers, TypicalTextsOfTheDrawing)
{
    EXPECT_EQ(Numbers::formatG(1e-5), QStringLiteral("1e-05"));
    EXPECT_EQ(Numbers::formatG(1234567), QStringLiteral("1.23457e+06"));
    EXPECT_EQ(Numbers::formatG(0.1f), QStringLiteral("0.1"));
    // Negative zero keeps its sign here, unlike formatShortest, which writes "0" for it.
    EXPECT_EQ(Numbers::formatG(-0.0), QStringLiteral("-0"));
    EXPECT_EQ(Numbers::formatFixed(0.125, 2), QStringLiteral("0.12")); // round half to even, as printf
    // -0.004 rounds to zero at two places but keeps its minus sign, as printf does.
    EXPECT_EQ(Numbers::formatFixed(-0.004, 2), QStringLiteral("-0.00"));
}

TEST(Numbers, ShortestTextReadsBackAsTheSameFloat)
{
    EXPECT_EQ(Numbers::formatShortest(0.1f), QStringLiteral("0.1"));
    EXPECT_EQ(Numbers::formatShortest(-0.0f), QStringLiteral("0"));
    EXPECT_EQ(Numbers::formatShortest(1e-5f), QStringLiteral("1e-05"));
    EXPECT_EQ(Numbers::formatShortest(100.0f), QStringLiteral("100"));
    for (double v : sampleValues()) {
        const float f = static_cast<float>(v);
        // Doubles beyond float range, such as 1e300 or DBL_MAX, become infinity as floats and have
        // no finite text to check.
        if (!std::isfinite(f))
            continue;
        const auto back = Numbers::parseDouble(Numbers::formatShortest(f));
        ASSERT_TRUE(back.has_value());
        // Compared as float: the shortest text need only round back to the same float, not to the
        // double it was widened from, so 0.1f may be written as "0.1".
        EXPECT_EQ(static_cast<float>(*back), f) << printfText("%.9g", f);
    }
}

TEST(Numbers, ParsingReadsBackWhatFormattingWrites)
{
    for (double v : sampleValues()) {
        SCOPED_TRACE(printfText("%.17g", v));
        // Seventeen significant digits are enough for every double, so this text must read back
        // bit for bit.
        const auto exact = Numbers::parseDouble(Numbers::formatG(v, 17));
        ASSERT_TRUE(exact.has_value());
        EXPECT_EQ(*exact, v);
        const auto six = Numbers::parseDouble(Numbers::formatG(v));
        ASSERT_TRUE(six.has_value());
        // Six digits lose precision, so the reference is what strtod makes of printf's own %g
        // text, not v itself.
        EXPECT_EQ(*six, std::strtod(printfText("%g", v).c_str(), nullptr));
        const auto fixed = Numbers::parseDouble(Numbers::formatFixed(v, 2));
        ASSERT_TRUE(fixed.has_value());
        EXPECT_EQ(*fixed, std::strtod(printfText("%.2f", v).c_str(), nullptr));
    }
}

TEST(Numbers, ParseDoubleAcceptsOnlyOneWholeFiniteNumber)
{
    struct Case {
        const char *text;
        std::optional<double> expected;
    };
    // Underflow is accepted and gives zero ("1e-400"). Overflow, infinities, NaN, hexadecimal,
    // commas, a second sign, a lone point or sign, a dangling exponent and trailing text are
    // refused, while blanks on both sides and "5." or ".5" are accepted.
    const Case cases[] = {
        {"1e-05", 1e-5}, {"-3.5", -3.5},   {"+2", 2.0},     {".5", 0.5},     {"5.", 5.0}, {" 7\t", 7.0},
        {"1E+06", 1e6},  {"-0", -0.0},     {"00012", 12.0}, {"1e-400", 0.0}, {"", {}},    {"  ", {}},
        {"1,5", {}},     {"abc", {}},      {"1e5x", {}},    {"inf", {}},     {"nan", {}}, {"-infinity", {}},
        {"1e400", {}},   {"--1", {}},      {"0x10", {}},    {"1 2", {}},     {".", {}},   {"-", {}},
        {"1e", {}},      {"5.e3", 5000.0}, {"1e+", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Numbers::parseDouble(std::string_view(c.text)), c.expected);
        EXPECT_EQ(Numbers::parseDouble(QString::fromLatin1(c.text)), c.expected);
    }
    EXPECT_FALSE(Numbers::parseDouble(QStringLiteral("1\u00b75")).has_value());
    // The underflow keeps its sign: -1e-400 reads as negative zero, which equals 0 and so needs
    // signbit to tell apart.
    EXPECT_TRUE(std::signbit(*Numbers::parseDouble(std::string_view("-1e-400"))));
}

// Short numbers take a shortcut past from_chars; each must come out as the
// very double from_chars makes of it, at the edges of the shortcut too
// (2^53, 10^22, sixteen and more digits, zeros that do not count).
TEST(Numbers, ScanningGivesTheDoubleFromCharsGives)
{
    std::vector<std::string> texts = {"9007199254740992",     "9007199254740993",   "9007199254740991.5",
                                      "0.9007199254740993",   "1e22",               "1e23",
                                      "123456789012345678e4", "1.7976931348623157e308",
                                      "0.0000000000000000000000012345", "4.9e-324",  "2.2250738585072011e-308",
                                      "000000000000000000000000001.5",  "0.1",       "0.30000000000000004",
                                      "8.589973e9",           "1e-22",              "3e-23",
                                      "12345678901234567890123", "-0.0",            "5e-1"};
    std::mt19937 random(27);
    std::uniform_int_distribution<int> length(1, 20), digit(0, 9), exponent(-30, 30), coin(0, 3);
    for (int n = 0; n < 50000; ++n) {
        std::string text;
        const int integer = length(random) - 1, fraction = coin(random) ? length(random) - 1 : 0;
        for (int k = 0; k < integer; ++k)
            text += char('0' + digit(random));
        // A text with no integer digits always gets a point and at least one digit after it, so
        // ".7" can occur but never an empty text or a lone point; an integer of 3 digits and
        // fraction 0 gives three digits and no point.
        if (fraction > 0 || integer == 0) {
            text += '.';
            for (int k = 0; k < std::max(fraction, 1); ++k)
                text += char('0' + digit(random));
        }
        if (coin(random) == 0)
            text += "e" + std::to_string(exponent(random));
        texts.push_back(text);
    }
    for (const std::string &text : texts) {
        SCOPED_TRACE(text);
        // from_chars gets the text without its leading minus, and the sign is applied by negation
        // below, so "-0.0" is expected as negative zero.
        const std::string_view unsigned_ = std::string_view(text).substr(text.front() == '-' ? 1 : 0);
        double expected = 0;
        const auto result = std::from_chars(unsigned_.data(), unsigned_.data() + unsigned_.size(), expected);
        // Any text from_chars refuses is skipped rather than counted against scanDouble.
        if (result.ec != std::errc())
            continue;
        const auto scan = Numbers::scanDouble(text);
        ASSERT_TRUE(scan);
        EXPECT_EQ(scan->length, text.size());
        if (text.front() == '-')
            expected = -expected;
        // The sign is checked first because 0.0 and -0.0 compare equal.
        ASSERT_EQ(std::signbit(scan->value), std::signbit(expected));
        ASSERT_EQ(scan->value, expected);
    }
}

TEST(Numbers, LeadingValuesReadThePrefixAndIgnoreTheRest)
{
    EXPECT_EQ(Numbers::leadingDouble(std::string_view("12.5pt")), 12.5);
    EXPECT_EQ(Numbers::leadingDouble(std::string_view("0.5)")), 0.5);
    EXPECT_EQ(Numbers::leadingDouble(QStringLiteral("  -2e3,4")), -2000.0);
    EXPECT_EQ(Numbers::leadingDouble(std::string_view("1e")), 1.0);
    EXPECT_EQ(Numbers::leadingDouble(std::string_view("abc")), 0.0);
    EXPECT_EQ(Numbers::leadingDouble(std::string_view("e5")), 0.0);
    // An overflowing value gives 0, the same as no number at all.
    EXPECT_EQ(Numbers::leadingDouble(std::string_view("1e999")), 0.0);
    EXPECT_EQ(Numbers::leadingDouble(std::string_view("")), 0.0);

    EXPECT_EQ(Numbers::leadingInt(std::string_view("3.7")), 3);
    EXPECT_EQ(Numbers::leadingInt(QStringLiteral(" -12abc")), -12);
    EXPECT_EQ(Numbers::leadingInt(std::string_view("+8")), 8);
    // Values beyond int clamp to INT_MAX or INT_MIN rather than wrapping.
    EXPECT_EQ(Numbers::leadingInt(std::string_view("99999999999999999999")), INT_MAX);
    EXPECT_EQ(Numbers::leadingInt(std::string_view("-99999999999999999999")), INT_MIN);
    EXPECT_EQ(Numbers::leadingInt(std::string_view("x1")), 0);
}

TEST(Numbers, ParseIntAcceptsOnlyOneWholeInteger)
{
    EXPECT_EQ(Numbers::parseInt(std::string_view("42")), 42);
    EXPECT_EQ(Numbers::parseInt(std::string_view(" -7 ")), -7);
    EXPECT_EQ(Numbers::parseInt(QStringLiteral("+3")), 3);
    // The most negative int64 is read exactly; leadingInt, by contrast, clamps to int.
    EXPECT_EQ(Numbers::parseInt(std::string_view("-9223372036854775808")), INT64_MIN);
    for (const char *bad : {"", "4.2", "++3", "+-3", "3x", "99999999999999999999", "0x1"})
        EXPECT_FALSE(Numbers::parseInt(std::string_view(bad)).has_value()) << bad;
}

TEST(Numbers, IgnoreTheProcessLocale)
{
    // Copied into a string, because the text setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    const char *candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE",
                                "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"};
    const char *active = nullptr;
    for (const char *name : candidates) {
        if (std::setlocale(LC_NUMERIC, name)) {
            active = name;
            break;
        }
    }
    if (!active)
        GTEST_SKIP() << "no locale with a decimal comma is installed (tried de_DE, fr_FR, nl_NL)";
    // Confirms the locale really writes a decimal comma; otherwise the checks below would prove
    // nothing.
    EXPECT_EQ(printfText("%g", 0.5), "0,5") << "the locale " << active << " should write a decimal comma";
    EXPECT_EQ(Numbers::formatG(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(Numbers::formatFixed(1234.5, 2), QStringLiteral("1234.50"));
    EXPECT_EQ(Numbers::parseDouble(std::string_view("0.5")), 0.5);
    EXPECT_FALSE(Numbers::parseDouble(std::string_view("0,5")).has_value());
    EXPECT_EQ(Numbers::leadingDouble(std::string_view("2.25cm")), 2.25);
    // EXPECT failures above do not return early, so once the locale has been switched this restore
    // always runs.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Numbers, IgnoreQtsDefaultLocale)
{
    // A default-constructed QLocale is a copy of the current default, kept here so it can be put
    // back afterwards.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Numbers::formatG(1234.5), QStringLiteral("1234.5"));
    EXPECT_EQ(Numbers::formatFixed(0.25, 2), QStringLiteral("0.25"));
    EXPECT_EQ(Numbers::parseDouble(QStringLiteral("1234.5")), 1234.5);
    QLocale::setDefault(saved);
}
