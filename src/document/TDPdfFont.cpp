/*
 * Reads a PDF font dictionary into a TDPdfFont that turns the byte codes of shown strings into
 * text and advances. fromDictionary gathers the code length, widths, encoding, Differences, an
 * embedded Type 1 program's own encoding and a ToUnicode CMap. It then picks an installed face
 * through fontconfig from the base font name and the descriptor's flags. textOfCode and
 * widthOfCode answer for one code, and glyphOfCode caches their results per font. Faces and their
 * measurements are cached in function-local statics for the life of the program.
 */
#include "document/TDPdfFont.h"

#include "document/TDPdfGlyphNames.h"
#include "document/TDPdfObjects.h"
#include "model/TDAttributedText.h"
#include "model/TDTextLayout.h"
#include "platform/TextEncodings.h"

#include "document/TDQpdf.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QRawFont>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace scrivane {

namespace {

// The ToUnicode data a font may carry; CMaps are small.
constexpr size_t MaximumCMapBytes = 4 << 20;
// Type 1 programs are a few hundred kilobytes at most.
constexpr size_t MaximumFontProgramBytes = 4 << 20;
// One bfrange maps at most this many codes.
constexpr uint32_t MaximumRange = 1 << 16;

// The tokens of a CMap: hexadecimal strings, brackets, and words (keywords,
// numbers and names); comments, literal strings and dictionaries' angle
// brackets are passed over.
class CMapTokenizer {
public:
    enum class Kind { End, Hex, OpenArray, CloseArray, Word };
    struct Token {
        Kind kind = Kind::End;
        std::string_view text;
    };

    explicit CMapTokenizer(std::string_view data) : m_data(data) {}

    // Each call returns one token, or End; a token's text views into the CMap bytes, so it is
    // valid only while those bytes live.
    Token next()
    {
        for (;;) {
            skipSpace();
            if (m_pos >= m_data.size())
                return {};
            const char c = m_data[m_pos];
            if (c == '%') {
                while (m_pos < m_data.size() && m_data[m_pos] != '\n' && m_data[m_pos] != '\r')
                    ++m_pos;
                continue;
            }
            if (c == '(') {
                skipString();
                continue;
            }
            if (c == '<') {
                // "<<" opens a dictionary and is skipped; its closing '>' characters are skipped
                // one at a time further down.
                if (m_pos + 1 < m_data.size() && m_data[m_pos + 1] == '<') {
                    m_pos += 2;
                    continue;
                }
                const size_t start = ++m_pos;
                // A hex token runs to the next '>' or to the end of the data, and its text
                // excludes both brackets.
                while (m_pos < m_data.size() && m_data[m_pos] != '>')
                    ++m_pos;
                const std::string_view hex = m_data.substr(start, m_pos - start);
                if (m_pos < m_data.size())
                    ++m_pos;
                return {Kind::Hex, hex};
            }
            if (c == '>') {
                ++m_pos;
                continue;
            }
            if (c == '[' || c == ']') {
                ++m_pos;
                return {c == '[' ? Kind::OpenArray : Kind::CloseArray, m_data.substr(m_pos - 1, 1)};
            }
            // Anything else, including a '/' name or a stray ')', starts a word of at least one
            // byte, so the cursor always advances.
            const size_t start = m_pos;
            ++m_pos;
            while (m_pos < m_data.size() && !isSpace(m_data[m_pos]) && !isDelimiter(m_data[m_pos]))
                ++m_pos;
            return {Kind::Word, m_data.substr(start, m_pos - start)};
        }
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0'; }
    static bool isDelimiter(char c)
    {
        return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
               c == '/' || c == '%';
    }
    void skipSpace()
    {
        while (m_pos < m_data.size() && isSpace(m_data[m_pos]))
            ++m_pos;
    }
    void skipString()
    {
        // The scan starts on '(' with depth 0, which the loop raises to 1; a backslash skips the
        // next byte so that escaped parentheses are not counted.
        int depth = 0;
        for (; m_pos < m_data.size(); ++m_pos) {
            const char c = m_data[m_pos];
            if (c == '\\') {
                ++m_pos;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                ++m_pos;
                return;
            }
        }
    }

    std::string_view m_data;
    size_t m_pos = 0;
};

std::optional<std::vector<unsigned char>> hexBytes(std::string_view hex)
{
    std::vector<unsigned char> bytes;
    int nibbles = 0;
    unsigned value = 0;
    // White space between digits is allowed, but any other byte that is not a hex digit refuses
    // the whole string.
    for (const char c : hex) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f')
            continue;
        else
            return std::nullopt;
        value = value << 4 | unsigned(digit);
        if (++nibbles == 2) {
            bytes.push_back(static_cast<unsigned char>(value));
            nibbles = 0;
            value = 0;
        }
    }
    // An odd digit stands for a byte whose low half is 0.
    if (nibbles == 1)
        bytes.push_back(static_cast<unsigned char>(value << 4));
    return bytes;
}

// A source code of one to four bytes.
std::optional<uint32_t> codeOf(std::string_view hex)
{
    const auto bytes = hexBytes(hex);
    // A code longer than four bytes would not fit in 32 bits.
    if (!bytes || bytes->empty() || bytes->size() > 4)
        return std::nullopt;
    uint32_t code = 0;
    for (unsigned char b : *bytes)
        code = code << 8 | b;
    return code;
}

// A destination: UTF-16 big-endian text.
std::optional<std::u16string> unitsOf(std::string_view hex)
{
    const auto bytes = hexBytes(hex);
    // Destinations are limited to 512 bytes, and an odd trailing byte becomes a unit of its own.
    if (!bytes || bytes->empty() || bytes->size() > 512)
        return std::nullopt;
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes->size(); i += 2)
        units.push_back(char16_t((*bytes)[i] << 8 | (*bytes)[i + 1]));
    if (bytes->size() % 2 != 0)
        units.push_back(char16_t(bytes->back()));
    return units;
}

QString textOf(const std::u16string &units)
{
    return QString(reinterpret_cast<const QChar *>(units.data()), qsizetype(units.size()));
}

} // namespace

TDPdfFont::UnicodeMap TDPdfFont::readUnicodeMap(const QByteArray &cmap)
{
    UnicodeMap map;
    CMapTokenizer tokens(std::string_view(cmap.constData(), size_t(cmap.size())));
    using Kind = CMapTokenizer::Kind;
    const auto full = [&map] { return map.size() >= size_t(MaximumMappedCodes); };
    // Only bfchar and bfrange sections are read, and other keywords are passed over. Reading stops
    // once MaximumMappedCodes codes are mapped.
    for (auto token = tokens.next(); token.kind != Kind::End && !full(); token = tokens.next()) {
        if (token.kind != Kind::Word)
            continue;
        if (token.text == "beginbfchar") {
            for (;;) {
                const auto source = tokens.next();
                // Pairs are read until endbfchar or the end of the data; a pair with a malformed
                // side is consumed but dropped.
                if (source.kind == Kind::End || (source.kind == Kind::Word && source.text == "endbfchar"))
                    break;
                const auto destination = tokens.next();
                if (destination.kind == Kind::End || (destination.kind == Kind::Word && destination.text == "endbfchar"))
                    break;
                const auto code = source.kind == Kind::Hex ? codeOf(source.text) : std::nullopt;
                const auto units = destination.kind == Kind::Hex ? unitsOf(destination.text) : std::nullopt;
                if (code && units && !full())
                    map[*code] = textOf(*units);
            }
        } else if (token.text == "beginbfrange") {
            for (;;) {
                const auto low = tokens.next();
                if (low.kind == Kind::End || (low.kind == Kind::Word && low.text == "endbfrange"))
                    break;
                const auto high = tokens.next();
                const auto destination = tokens.next();
                // low, high and destination are always consumed together, so one bad entry does
                // not shift the rest of the section.
                if (high.kind == Kind::End || destination.kind == Kind::End)
                    break;
                const auto first = low.kind == Kind::Hex ? codeOf(low.text) : std::nullopt;
                const auto last = high.kind == Kind::Hex ? codeOf(high.text) : std::nullopt;
                const uint32_t from = first.value_or(0), to = last.value_or(0);
                // A range is used only if both ends parse, from is at most to, and it spans fewer
                // than MaximumRange codes: <0000> <FFFF> is accepted, but <0000> <10000> is not.
                const bool usable = first && last && from <= to && to - from < MaximumRange;
                if (destination.kind == Kind::OpenArray) {
                    uint32_t code = from;
                    // An array destination gives one string per code, counting up from the range's
                    // first code; entries past its last code are read and skipped.
                    for (auto item = tokens.next(); item.kind != Kind::End && item.kind != Kind::CloseArray;
                         item = tokens.next()) {
                        const auto units = item.kind == Kind::Hex ? unitsOf(item.text) : std::nullopt;
                        if (usable && units && code <= to && !full())
                            map[code] = textOf(*units);
                        ++code;
                    }
                    continue;
                }
                auto units = destination.kind == Kind::Hex ? unitsOf(destination.text) : std::nullopt;
                if (!usable || !units)
                    continue;
                // Each code after the first adds one to the last unit.
                const char16_t base = units->back();
                for (uint32_t code = from; !full(); ++code) {
                    units->back() = char16_t(base + (code - from));
                    map[code] = textOf(*units);
                    if (code == to)
                        break;
                }
            }
        }
    }
    return map;
}

QString TDPdfFont::withoutSubsetPrefix(const QString &name)
{
    // Everything up to the first '+' is dropped, so "ABCDEF+Times-Roman" gives "Times-Roman"; a
    // name without a '+' is returned as it is.
    const qsizetype plus = name.indexOf(QLatin1Char('+'));
    return plus < 0 ? name : name.mid(plus + 1);
}

namespace {

// The words of a PostScript font name that say its weight and slant,
// full and as foundries abbreviate them ("NimbusRomNo9L-MediItal").
struct Style {
    std::optional<int> weight;
    std::optional<bool> italic;
};

Style styleOfWords(const QString &words)
{
    Style style;
    const QString w = words.toLower();
    const auto has = [&w](const char *word) { return w.contains(QLatin1String(word)); };
    // The checks run strongest first, and the first match sets the weight, because "bold" lies
    // inside "extrabold" and "semibold", and "medi" inside "medium".
    if (has("black") || has("heavy"))
        style.weight = QFont::Black;
    else if (has("extrabold") || has("ultrabold"))
        style.weight = QFont::ExtraBold;
    else if (has("semibold") || has("demibold") || has("demi"))
        style.weight = QFont::DemiBold;
    else if (has("bold"))
        style.weight = QFont::Bold;
    else if (has("medium"))
        style.weight = QFont::Medium;
    else if (has("medi"))
        // The foundries' "Medium" of their Times and Helvetica is the bold.
        style.weight = QFont::Bold;
    else if (has("light"))
        style.weight = QFont::Light;
    else if (has("thin"))
        style.weight = QFont::Thin;
    else if (has("regu") || has("roman") || has("book") || has("normal"))
        style.weight = QFont::Normal;
    // "-Ita" as some foundries shorten it.
    if (has("ital") || w.endsWith(QLatin1String("ita")) || has("obl") || has("slant") || has("kursiv"))
        style.italic = true;
    return style;
}

// A name's family part and its style words: "Arial,BoldItalic",
// "TimesNewRomanPS-BoldItalicMT", "Helvetica-Oblique".
std::pair<QString, QString> familyAndStyle(const QString &name)
{
    // A comma splits first, otherwise the first hyphen. "TimesNewRomanPS-BoldItalicMT" gives the
    // family "TimesNewRoman" and the style "BoldItalic". A suffix is chopped only when at least
    // two characters would remain.
    qsizetype cut = name.indexOf(QLatin1Char(','));
    if (cut < 0)
        cut = name.indexOf(QLatin1Char('-'));
    QString family = cut < 0 ? name : name.left(cut);
    QString style = cut < 0 ? QString() : name.mid(cut + 1);
    for (QString *part : {&family, &style})
        for (const char *suffix : {"PSMT", "MT", "PS"})
            if (part->endsWith(QLatin1String(suffix)) && part->size() > qsizetype(strlen(suffix)) + 1)
                part->chop(qsizetype(strlen(suffix)));
    return {family, style};
}

// "TimesNewRoman" → "Times New Roman".
QString spacedWords(const QString &name)
{
    QString spaced;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A space goes only where a lower-case letter meets an upper-case one, so runs of capitals
        // such as "PS" stay together.
        if (i > 0 && c.isUpper() && name.at(i - 1).isLower())
            spaced += QLatin1Char(' ');
        spaced += c;
    }
    return spaced;
}

QString fcString(FcPattern *pattern, const char *object)
{
    FcChar8 *value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char *>(value));
}

// The family fontconfig chooses for a family name at a weight and slant.
QString matchedFamily(const QString &family, int weight, bool italic)
{
    // fontconfig answers with some family even for a name it does not know, so findFace compares
    // this result with the answer for a made-up name.
    if (!FcInit())
        return QString();
    FcPattern *pattern = FcPatternCreate();
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.constData()));
    // The weight is given on the OpenType scale (400 is regular) and converted to fontconfig's own
    // scale.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    QString found;
    if (match) {
        found = fcString(match, FC_FAMILY);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}

QString comparable(const QString &family)
{
    // "Times New Roman" and "times-newroman" compare equal once case, spaces and hyphens are
    // removed.
    QString s = family.toLower();
    s.remove(QLatin1Char(' '));
    s.remove(QLatin1Char('-'));
    return s;
}

// Families TeX's fonts are named after, by the letters after "CM", "SF"
// or "LM": typewriter, sans serif, and the serif faces.
std::optional<TDPdfFont::Hints> texHints(const QString &name)
{
    const QString upper = name.toUpper();
    // TeX's names end in the design size.
    if (!(upper.startsWith(QLatin1String("CM")) || upper.startsWith(QLatin1String("SF")) ||
          upper.startsWith(QLatin1String("LM"))) ||
        upper.size() < 3 || !upper.back().isDigit())
        return std::nullopt;
    TDPdfFont::Hints hints;
    // rest is the name after its two-letter prefix: "CMTT10" gives "TT10" and fixed pitch, while
    // "CMBX12" gives "BX12", which is bold and serif.
    const QString rest = upper.mid(2);
    hints.fixedPitch = rest.startsWith(QLatin1String("TT")) || rest.startsWith(QLatin1String("TCTT")) ||
                       rest.contains(QLatin1String("MONO"));
    hints.serif =
        !hints.fixedPitch && !rest.startsWith(QLatin1String("SS")) && !rest.contains(QLatin1String("SANS"));
    hints.bold = rest.startsWith(QLatin1String("BX")) || rest.startsWith(QLatin1String("B")) ||
                 rest.contains(QLatin1String("BOLD"));
    hints.italic = rest.startsWith(QLatin1String("TI")) || rest.startsWith(QLatin1String("MI")) ||
                   rest.startsWith(QLatin1String("SL")) || rest.startsWith(QLatin1String("BXTI")) ||
                   rest.contains(QLatin1String("ITAL")) || rest.contains(QLatin1String("OBL"));
    return hints;
}

// The names the URW fonts went by before fontconfig knew them by the
// families they stand in for; PDFs made with TeX's standard font packages
// still name them, and fontconfig no longer does.
QString familyOfFoundryName(const QString &family, const QString &styleWords)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("NimbusRomNo9L"), QStringLiteral("Times")},
        {QStringLiteral("NimbusSanL"), QStringLiteral("Helvetica")},
        {QStringLiteral("NimbusMonL"), QStringLiteral("Courier")},
        {QStringLiteral("URWPalladioL"), QStringLiteral("Palatino")},
        {QStringLiteral("URWBookmanL"), QStringLiteral("Bookman")},
        {QStringLiteral("URWGothicL"), QStringLiteral("AvantGarde")},
        {QStringLiteral("CenturySchL"), QStringLiteral("New Century Schoolbook")},
        {QStringLiteral("URWChanceryL"), QStringLiteral("Zapf Chancery")},
        {QStringLiteral("StandardSymL"), QStringLiteral("Symbol")},
        {QStringLiteral("Dingbats"), QStringLiteral("Zapf Dingbats")},
    };
    // A name not in the table gives an empty string, which findFace skips as a candidate.
    const QString found = names.value(family);
    // "NimbusSanL-ReguCond": the narrow cut.
    if (found == QLatin1String("Helvetica") && styleWords.contains(QLatin1String("Cond")))
        return QStringLiteral("Helvetica Narrow");
    return found;
}

// The key of the face cache holds the name and every hint, because the same name with other flags
// may resolve to another face.
struct FaceKey {
    QString name;
    TDPdfFont::Hints hints;
    bool operator==(const FaceKey &o) const
    {
        return name == o.name && hints.fixedPitch == o.hints.fixedPitch && hints.serif == o.hints.serif &&
               hints.italic == o.hints.italic && hints.bold == o.hints.bold && hints.family == o.hints.family;
    }
};

// It hashes the same fields that operator== compares, as QHash requires.
size_t qHash(const FaceKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.hints.family, key.hints.fixedPitch, key.hints.serif,
                      key.hints.italic, key.hints.bold);
}

TDPdfFont::Face findFace(const QString &postScriptName, const TDPdfFont::Hints &given)
{
    TDPdfFont::Face face;
    // An installed font of exactly that name.
    if (!postScriptName.isEmpty() && FcInit()) {
        FcPattern *pattern = FcPatternCreate();
        const QByteArray name = postScriptName.toUtf8();
        FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8 *>(name.constData()));
        FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr);
        FcFontSet *fonts = FcFontList(nullptr, pattern, objects);
        // Only the first listed font is used. Its weight is converted back to the OpenType scale
        // and held within 1 to 1000, and any slant other than roman counts as italic.
        if (fonts && fonts->nfont > 0) {
            face.family = fcString(fonts->fonts[0], FC_FAMILY);
            int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            FcPatternGetInteger(fonts->fonts[0], FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(fonts->fonts[0], FC_SLANT, 0, &slant);
            face.weight = std::clamp(FcWeightToOpenType(weight), 1, 1000);
            face.italic = slant != FC_SLANT_ROMAN;
        }
        if (fonts)
            FcFontSetDestroy(fonts);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        if (!face.family.isEmpty())
            return face;
    }

    // No installed font has that exact name, so the face is built from the family and style words,
    // TeX's naming scheme and the descriptor's hints.
    const auto [family, styleWords] = familyAndStyle(postScriptName);
    TDPdfFont::Hints hints = given;
    // TeX hints can only add flags to the descriptor's, never clear them.
    if (const auto tex = texHints(family)) {
        hints.fixedPitch = hints.fixedPitch || tex->fixedPitch;
        hints.serif = hints.serif || tex->serif;
        hints.bold = hints.bold || tex->bold;
        hints.italic = hints.italic || tex->italic;
    }
    // Weight words in the name override the bold flag, so "Arial,Black" is Black even when the
    // descriptor says bold; without such words the flag picks Bold or Normal.
    const Style style = styleOfWords(styleWords.isEmpty() ? QString() : styleWords);
    face.weight = style.weight.value_or(hints.bold ? QFont::Bold : QFont::Normal);
    face.italic = style.italic.value_or(hints.italic);

    // What fontconfig gives for a family it does not know.
    static const QString unknown = QStringLiteral("Scrivane No Such Family");
    // The family fontconfig gives for a made-up name is its default, so a candidate that only
    // yields that default is not taken as found.
    const QString fallback = matchedFamily(unknown, face.weight, face.italic);
    QStringList candidates;
    // Candidates run from most to least specific: the foundry alias, the descriptor's FontFamily,
    // the family part as written, then that part spaced into words. Empty and repeated candidates
    // are skipped.
    for (const QString &candidate :
         {familyOfFoundryName(family, styleWords), hints.family, family, spacedWords(family)})
        if (!candidate.isEmpty() && !candidates.contains(candidate))
            candidates << candidate;
    for (const QString &candidate : candidates) {
        const QString found = matchedFamily(candidate, face.weight, face.italic);
        if (found.isEmpty())
            continue;
        // A match is accepted when it is the candidate itself, ignoring case, spaces and hyphens,
        // or when it differs from the default family, which means fontconfig substituted something
        // for that name.
        if (comparable(found) == comparable(candidate) || found != fallback) {
            face.family = found;
            return face;
        }
    }
    // A family the flags point to, as the standard fonts stand for them.
    const QString lower = postScriptName.toLower();
    // Failing every candidate, one of three standard families is chosen from the name's words and
    // the flags: fixed pitch first, then serif unless the name also says sans.
    const bool fixed = hints.fixedPitch || lower.contains(QLatin1String("mono")) ||
                       lower.contains(QLatin1String("courier")) ||
                       lower.contains(QLatin1String("typewriter"));
    // Families of book faces, whose names say nothing of their serifs.
    static const char *const serifFamilies[] = {
        "serif",   "times",   "roman",     "garamond",   "palatino", "palladio",    "bookman",
        "century", "schlbk",  "georgia",   "minion",     "caslon",   "baskerville", "bodoni",
        "cambria", "charter", "utopia",    "didot",      "sabon",    "plantin",     "janson",
        "antiqua", "gentium", "libertine", "constantia", "cochin",   "mincho"};
    bool serif = hints.serif;
    for (const char *word : serifFamilies)
        serif = serif || lower.contains(QLatin1String(word));
    const bool sans = lower.contains(QLatin1String("sans")) || lower.contains(QLatin1String("helv")) ||
                      lower.contains(QLatin1String("arial"));
    // For example, a name containing "garamond" takes Times, a name containing "sans" takes
    // Helvetica, and an unknown name without a serif flag also takes Helvetica.
    const QString standard = fixed              ? QStringLiteral("Courier")
                             : (serif && !sans) ? QStringLiteral("Times")
                                                : QStringLiteral("Helvetica");
    face.family = matchedFamily(standard, face.weight, face.italic);
    // Without an answer from fontconfig, the application's default font family is used.
    if (face.family.isEmpty())
        face.family = TDAttributedText::defaultFont().family();
    return face;
}

QFont fontOf(const TDPdfFont::Face &face, double size)
{
    QFont font(face.family);
    font.setWeight(QFont::Weight(std::clamp(face.weight, 1, 1000)));
    font.setItalic(face.italic);
    // Sizes outside the range 0 to 10000 fall back to 12 points.
    font.setPointSizeF(size > 0 && size < 10000 ? size : 12);
    return font;
}

} // namespace

namespace {

// The encoding a Type 1 font program gives itself in its clear text
// ("dup 12 /fi put" ...); empty where it uses the standard one or cannot be
// read.
std::map<uint32_t, QString> builtinEncoding(QPDFObjectHandle program)
{
    std::map<uint32_t, QString> encoding;
    if (!program.isStream())
        return encoding;
    const auto data = TDPdfObjects::streamData(program, MaximumFontProgramBytes, false);
    if (!data)
        return encoding;
    std::string_view text(*data);
    // The clear text ends where the encrypted part begins.
    text = text.substr(0, text.find("eexec"));
    const size_t start = text.find("/Encoding");
    if (start == std::string_view::npos)
        return encoding;
    // 9 is the length of "/Encoding". If the word after it is StandardEncoding, the program has no
    // encoding of its own.
    text.remove_prefix(start + 9);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    if (text.starts_with("StandardEncoding"))
        return encoding;
    const auto isDelimiter = [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) || std::strchr("/[]{}()<>%", c) != nullptr;
    };
    // Each entry of the form "dup code /name put" is read by finding "dup", then a space, a code
    // up to 255, a slash and a name up to the next delimiter. Entries of any other shape are
    // skipped, and the trailing "put" is not checked.
    for (size_t at = text.find("dup"); at != std::string_view::npos; at = text.find("dup", at + 3)) {
        std::string_view rest = text.substr(at + 3);
        if (rest.empty() || !std::isspace(static_cast<unsigned char>(rest.front())))
            continue;
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())))
            rest.remove_prefix(1);
        unsigned code = 0;
        const auto [end, failure] = std::from_chars(rest.data(), rest.data() + rest.size(), code);
        if (failure != std::errc() || code > 255)
            continue;
        rest.remove_prefix(size_t(end - rest.data()));
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front())))
            rest.remove_prefix(1);
        if (rest.empty() || rest.front() != '/')
            continue;
        rest.remove_prefix(1);
        size_t length = 0;
        while (length < rest.size() && !isDelimiter(rest[length]))
            ++length;
        const std::string_view name = rest.substr(0, length);
        // ".notdef" entries leave their code unmapped, and a later dup of the same code replaces
        // an earlier one.
        if (name != ".notdef")
            encoding[code] = TDPdfGlyphNames::textOf(name);
    }
    return encoding;
}

} // namespace

TDPdfFont TDPdfFont::fromDictionary(QPDFObjectHandle font)
{
    TDPdfFont result;
    if (!font.isDictionary()) {
        // A value that is not a dictionary gives a font with default codes and widths and the face
        // picked for an empty name.
        result.m_face = faceFor(QString());
        return result;
    }
    result.m_baseFont = withoutSubsetPrefix(QString::fromStdString(TDPdfObjects::name(font.getKey("/BaseFont"))));
    const std::string subtype = TDPdfObjects::name(font.getKey("/Subtype"));
    QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
    QPDFObjectHandle encoding = font.getKey("/Encoding");

    if (subtype == "Type0") {
        // Type0 fonts are read with two-byte codes, and each code is looked up directly in the
        // widths taken from the first descendant's DW and W.
        result.m_codeLength = 2;
        QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
        QPDFObjectHandle cidFont = descendants.isArray() && descendants.getArrayNItems() > 0
                                       ? descendants.getArrayItem(0)
                                       : QPDFObjectHandle::newNull();
        if (cidFont.isDictionary()) {
            descriptor = cidFont.getKey("/FontDescriptor");
            if (const auto dw = TDPdfObjects::number(cidFont.getKey("/DW")))
                result.m_defaultWidth = *dw;
            // [first [w w ...]] and [first last w] entries.
            QPDFObjectHandle w = cidFont.getKey("/W");
            // At most 65536 items of W, and of each inner array, are read; the first malformed
            // entry ends the reading.
            const int n = w.isArray() ? std::min(w.getArrayNItems(), 1 << 16) : 0;
            for (int i = 0; i < n;) {
                const auto first = TDPdfObjects::number(w.getArrayItem(i));
                // CIDs are limited to 24 bits so that first plus an index below 65536 stays within
                // uint32_t.
                if (!first || *first < 0 || *first > 0xFFFFFF)
                    break;
                QPDFObjectHandle next = i + 1 < n ? w.getArrayItem(i + 1) : QPDFObjectHandle::newNull();
                if (next.isArray()) {
                    const int count = std::min(next.getArrayNItems(), 1 << 16);
                    for (int k = 0; k < count; ++k)
                        if (const auto width = TDPdfObjects::number(next.getArrayItem(k)))
                            result.m_cidWidths[uint32_t(*first) + uint32_t(k)] = *width;
                    i += 2;
                } else {
                    const auto last = TDPdfObjects::number(next);
                    const auto width = i + 2 < n ? TDPdfObjects::number(w.getArrayItem(i + 2)) : std::nullopt;
                    // A range covers at most 65536 CIDs; for example, [10 20 500] gives CIDs 10 to
                    // 20 a width of 500.
                    if (!last || !width || *last < *first || *last - *first > 0xFFFF)
                        break;
                    for (uint32_t cid = uint32_t(*first); cid <= uint32_t(*last); ++cid)
                        result.m_cidWidths[cid] = *width;
                    i += 3;
                }
            }
        }
    } else {
        if (subtype == "Type3") {
            result.m_type3 = true;
            if (const auto m = TDPdfObjects::numbers(font.getKey("/FontMatrix"), 6); m && m->size() == 6)
                result.m_widthScale = std::fabs((*m)[0]) < 1e6 ? (*m)[0] : 0.001;
        }
        if (const auto first = TDPdfObjects::integer(font.getKey("/FirstChar"));
            first && *first >= 0 && *first < 256)
            result.m_firstChar = uint32_t(*first);
        // Widths are indexed from FirstChar.
        if (const auto widths = TDPdfObjects::numbers(font.getKey("/Widths"), 256))
            result.m_widths = *widths;
        std::string encodingName = TDPdfObjects::name(encoding);
        if (encoding.isDictionary()) {
            encodingName = TDPdfObjects::name(encoding.getKey("/BaseEncoding"));
            QPDFObjectHandle differences = encoding.getKey("/Differences");
            const int n = differences.isArray() ? std::min(differences.getArrayNItems(), 4096) : 0;
            // In Differences, a number sets the next code, and each name that follows takes that
            // code and moves on: [39 /quoteright /parenleft] maps 39 and 40.
            int code = -1;
            for (int i = 0; i < n; ++i) {
                QPDFObjectHandle item = differences.getArrayItem(i);
                if (const auto number = TDPdfObjects::integer(item)) {
                    code = *number;
                } else if (item.isName() && code >= 0 && code < 256) {
                    result.m_differences[uint32_t(code)] = TDPdfGlyphNames::textOf(TDPdfObjects::name(item));
                    ++code;
                }
            }
        }
        // An embedded Type 1 program's own encoding lies under the
        // Differences where the dictionary names no other: TeX's fonts keep
        // their ligatures and quotes at codes of their own.
        if (encodingName.empty() && descriptor.isDictionary())
            for (const auto &[code, text] : builtinEncoding(descriptor.getKey("/FontFile")))
                result.m_differences.emplace(code, text);
        // The emplace above keeps any code that Differences already set. Only the MacRoman and
        // WinAnsi names, or a Symbol font with no encoding name, set m_encoding here.
        if (encodingName == "MacRomanEncoding")
            result.m_encoding = Encoding::MacRoman;
        else if (encodingName == "WinAnsiEncoding")
            result.m_encoding = Encoding::WinAnsi;
        else if (encodingName.empty() && (result.m_baseFont == QLatin1String("Symbol") ||
                                          result.m_baseFont.startsWith(QLatin1String("Symbol,")) ||
                                          result.m_baseFont.startsWith(QLatin1String("Symbol-"))))
            result.m_encoding = Encoding::Symbol;
    }

    Hints hints;
    if (descriptor.isDictionary()) {
        const int flags = TDPdfObjects::integer(descriptor.getKey("/Flags")).value_or(0);
        // Descriptor flag bits are 1 for fixed pitch, 2 for serif, 64 for italic and 1 << 18 for
        // force bold; a non-zero ItalicAngle or a FontWeight of 600 or more also counts.
        hints.fixedPitch = flags & 1;
        hints.serif = flags & 2;
        hints.italic =
            (flags & 64) || TDPdfObjects::number(descriptor.getKey("/ItalicAngle")).value_or(0) != 0;
        hints.bold = (flags & (1 << 18)) ||
                     TDPdfObjects::number(descriptor.getKey("/FontWeight")).value_or(400) >= 600;
        if (QPDFObjectHandle family = descriptor.getKey("/FontFamily"); family.isString())
            hints.family = QString::fromStdString(family.getUTF8Value());
        if (const auto missing = TDPdfObjects::number(descriptor.getKey("/MissingWidth")))
            result.m_missingWidth = *missing;
    }
    result.m_face = faceFor(result.m_baseFont, hints);

    QPDFObjectHandle toUnicode = font.getKey("/ToUnicode");
    if (toUnicode.isStream()) {
        // When streamData gives nothing, the Unicode map stays empty.
        if (const auto data = TDPdfObjects::streamData(toUnicode, MaximumCMapBytes, false))
            result.m_unicodeMap = readUnicodeMap(QByteArray::fromStdString(*data));
    }
    return result;
}

QString TDPdfFont::textOfCode(uint32_t code) const
{
    // Lookup order: the ToUnicode map; then, for two-byte codes, the code itself as one UTF-16
    // unit; then Differences; then the base encoding.
    if (const auto found = m_unicodeMap.find(code); found != m_unicodeMap.end())
        return found->second;
    if (m_codeLength == 2) {
        // Without a map, two-byte codes are taken as Unicode.
        return code == 0 ? QString() : QString(QChar(char16_t(code)));
    }
    if (const auto found = m_differences.find(code); found != m_differences.end())
        return found->second;
    const auto byte = static_cast<unsigned char>(code);
    char16_t c = 0;
    switch (m_encoding) {
    case Encoding::MacRoman:
        c = TextEncodings::macRoman(byte);
        break;
    case Encoding::WinAnsi:
        c = TextEncodings::windows1252(byte);
        break;
    case Encoding::Latin1:
        c = byte;
        break;
    case Encoding::Standard:
        c = TDPdfGlyphNames::standardEncoding(byte);
        break;
    case Encoding::Symbol:
        c = TDPdfGlyphNames::symbolEncoding(byte);
        break;
    }
    // Control codes show nothing.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return QString();
    // Control characters, including the C1 range 0x80 to 0x9F that Latin1 passes straight through,
    // give empty text.
    return QString(QChar(c));
}

std::optional<double> TDPdfFont::widthOfCode(uint32_t code) const
{
    // Two-byte codes use W, then DW. One-byte codes use Widths from FirstChar, then MissingWidth,
    // but only when Widths exist. With no width at all, glyphOfCode measures the installed face
    // instead.
    if (m_codeLength == 2) {
        if (const auto found = m_cidWidths.find(code); found != m_cidWidths.end())
            return found->second * m_widthScale;
        return m_defaultWidth * m_widthScale;
    }
    if (code >= m_firstChar && code - m_firstChar < m_widths.size())
        return m_widths[code - m_firstChar] * m_widthScale;
    if (!m_widths.empty() && m_missingWidth > 0)
        return m_missingWidth * m_widthScale;
    return std::nullopt;
}

std::vector<TDPdfFont::Glyph> TDPdfFont::glyphs(const std::string &codes) const
{
    std::vector<Glyph> result;
    const size_t step = size_t(m_codeLength);
    result.reserve(codes.size() / step);
    // A trailing partial code is ignored, so three bytes in a two-byte font give one glyph.
    for (size_t i = 0; i + step <= codes.size(); i += step) {
        uint32_t code = 0;
        for (size_t k = 0; k < step; ++k)
            code = code << 8 | static_cast<unsigned char>(codes[i + k]);
        result.push_back(glyphOfCode(code));
    }
    return result;
}

namespace {

// Letters of a ligature the installed face cannot show as one glyph.
QString showable(const QString &text, const TDPdfFont::Face &face)
{
    // Only a single ligature character from U+FB00 to U+FB06 that the face lacks is spelled out in
    // letters; U+FB05 and U+FB06 both become "st".
    if (text.size() != 1)
        return text;
    const char16_t c = text.at(0).unicode();
    if (c < 0xFB00 || c > 0xFB06 || TDPdfFont::faceHasCharacter(face, c))
        return text;
    switch (c) {
    case 0xFB00:
        return QStringLiteral("ff");
    case 0xFB01:
        return QStringLiteral("fi");
    case 0xFB02:
        return QStringLiteral("fl");
    case 0xFB03:
        return QStringLiteral("ffi");
    case 0xFB04:
        return QStringLiteral("ffl");
    default:
        return QStringLiteral("st");
    }
}

} // namespace

const TDPdfFont::Glyph &TDPdfFont::glyphOfCode(uint32_t code) const
{
    std::optional<Glyph> *byte = nullptr;
    if (m_codeLength == 1 && code < 256) {
        if (m_byteGlyphs.empty())
            m_byteGlyphs.resize(256);
        byte = &m_byteGlyphs[code];
        if (*byte)
            return **byte;
    } else if (const auto found = m_wideGlyphs.find(code); found != m_wideGlyphs.end()) {
        return found->second;
    }
    Glyph g;
    g.code = code;
    // A map (or a two-byte code) may give half of a surrogate pair.
    g.text = TextEncodings::wellFormed(textOfCode(code));
    // Only code 32 of a one-byte font counts as a word space.
    g.wordSpace = m_codeLength == 1 && code == 32;
    if (const auto width = widthOfCode(code))
        g.width = *width;
    else
        g.width = g.text.isEmpty() ? 0 : advanceInEms(m_face, g.text);
    if (!std::isfinite(g.width))
        g.width = 0;
    if (!g.text.isEmpty()) {
        // shown and its advance are what the installed face draws, which differs from text when a
        // ligature is spelled out.
        g.shown = showable(g.text, m_face);
        g.shownAdvance = advanceInEms(m_face, g.shown);
    }
    if (byte)
        return byte->emplace(std::move(g));
    return m_wideGlyphs.emplace(code, std::move(g)).first->second;
}

QString TDPdfFont::text(const std::string &codes) const
{
    QString result;
    for (const Glyph &g : glyphs(codes))
        result += g.text;
    return result;
}

TDPdfFont::Face TDPdfFont::faceFor(const QString &postScriptName, const Hints &hints)
{
    // Fonts are looked up once per name for the life of the program.
    static QHash<FaceKey, Face> cache;
    const FaceKey key{postScriptName, hints};
    auto known = cache.constFind(key);
    // A result is cached even when findFace fell back to a standard family.
    if (known == cache.constEnd())
        known = cache.insert(key, findFace(postScriptName, hints));
    return *known;
}

QFont TDPdfFont::systemFont(const QString &postScriptName, double size)
{
    return fontOf(faceFor(postScriptName), size);
}

namespace {

// What is measured of one installed face, measured once for the life of
// the program: advances of texts and whether pairs of characters shape as
// they stand alone.  Measured at a large size, where unhinted advances are
// exact enough.
struct FaceMeasures {
    // Measured at 1000 points, so an advance divided by Size is in ems.
    static constexpr double Size = 1000;
    explicit FaceMeasures(const TDPdfFont::Face &face)
        : face(face), metrics(TDTextLayout::layoutFont(fontOf(face, Size)))
    {
    }
    TDPdfFont::Face face;
    QFontMetricsF metrics;
    // Loaded when first asked for.
    std::optional<QRawFont> raw;
    QHash<QString, double> advances;
    QHash<quint32, bool> pairsApart;
    // The same for pairs of ASCII characters, which nearly all text is
    // made of, by first * 128 + second: 1 apart, 0 not, -1 not measured.
    std::vector<qint8> asciiPairsApart;

    double advance(const QString &text)
    {
        if (const auto found = advances.constFind(text); found != advances.constEnd())
            return *found;
        const double value = metrics.horizontalAdvance(text) / Size;
        advances.insert(text, value);
        return value;
    }
};

// Entries are held by unique_ptr so that references handed out stay valid as the vector grows; the
// search is linear, with the last hit checked first.
FaceMeasures &measuresOf(const TDPdfFont::Face &face)
{
    // Text comes in long stretches of one face: the last one is kept at hand.
    static std::vector<std::unique_ptr<FaceMeasures>> faces;
    static size_t last = 0;
    if (last < faces.size() && faces[last]->face == face)
        return *faces[last];
    for (last = 0; last < faces.size(); ++last)
        if (faces[last]->face == face)
            return *faces[last];
    faces.push_back(std::make_unique<FaceMeasures>(face));
    // After the loop, last equals the old size, which is the index of the entry just pushed.
    return *faces[last];
}

} // namespace

double TDPdfFont::advanceInEms(const Face &face, const QString &text)
{
    return measuresOf(face).advance(text);
}

namespace {

// Whether a pair shapes as its characters do alone, measured.
bool measuredApart(FaceMeasures &measures, QChar first, QChar second)
{
    // Kerning and ligatures change what the pair advances; a difference
    // below a quarter of a pixel at this size is the layout's rounding.
    const QString a(first), b(second);
    // For example, if "AV" advances 1.30 em but "A" and "V" advance 0.67 em each, the difference
    // of 0.04 em means the pair is not apart.
    const double together = measures.advance(a + b);
    const double apart = measures.advance(a) + measures.advance(b);
    // At 1000 points, 0.25 is 0.00025 em.
    return std::fabs(together - apart) * FaceMeasures::Size < 0.25;
}

} // namespace

bool TDPdfFont::shapesApart(const Face &face, QChar first, QChar second)
{
    // ASCII characters are all Latin or common ones, none a mark.
    if (first.unicode() < 128 && second.unicode() < 128) {
        FaceMeasures &measures = measuresOf(face);
        if (measures.asciiPairsApart.empty())
            measures.asciiPairsApart.assign(128 * 128, -1);
        // The index is first * 128 + second, so 'f' followed by 'i' is 102 * 128 + 105 = 13161.
        qint8 &known = measures.asciiPairsApart[size_t(first.unicode()) * 128 + second.unicode()];
        if (known < 0)
            known = measuredApart(measures, first, second) ? 1 : 0;
        return known == 1;
    }
    // Scripts whose letters join or change with their neighbours, marks and
    // halves of surrogate pairs are never taken as standing alone.
    const auto plain = [](QChar c) {
        if (c.isSurrogate() || c.isMark() || c.category() == QChar::Other_Format)
            return false;
        const QChar::Script script = c.script();
        return script == QChar::Script_Common || script == QChar::Script_Latin ||
               script == QChar::Script_Greek || script == QChar::Script_Cyrillic;
    };
    if (!plain(first) || !plain(second))
        return false;
    FaceMeasures &measures = measuresOf(face);
    // Both UTF-16 units fit in one 32-bit key, first in the high half.
    const quint32 key = (quint32(first.unicode()) << 16) | second.unicode();
    if (const auto found = measures.pairsApart.constFind(key); found != measures.pairsApart.constEnd())
        return *found;
    const bool same = measuredApart(measures, first, second);
    measures.pairsApart.insert(key, same);
    return same;
}

bool TDPdfFont::faceHasCharacter(const Face &face, char32_t c)
{
    FaceMeasures &measures = measuresOf(face);
    if (!measures.raw)
        measures.raw = QRawFont::fromFont(fontOf(face, 12));
    return measures.raw->isValid() && measures.raw->supportsCharacter(uint(c));
}

} // namespace scrivane
