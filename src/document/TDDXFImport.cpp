/*
 * Reads a DXF drawing as a run of group-code and value line pairs. A small reader walks these
 * pairs and can step back one pair, so that each nested loop leaves the pair that ends it for its
 * caller. The top loop finds sections: HEADER gives the $INSUNITS unit, and ENTITIES gives LINE
 * and ARC entities converted to point paths. Counts of skipped kinds, out-of-range entities and
 * the unit go into Findings, which notice turns into sentences. importData then builds one layer
 * per layer name and replaces the document's layers, and importFile checks the file's size before
 * and after reading it.
 */
#include "document/TDDXFImport.h"

#include "document/TDDocument.h"
#include "model/TDBezierGraphic.h"
#include "model/TDLayer.h"
#include "model/TDStrokeStyle.h"
#include "model/TDUndoManager.h"
#include "platform/TextEncodings.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <string_view>

namespace scrivane {

namespace {

// 72 points to the inch and 25.4 mm to the inch, so 10 mm is about 28.35 points.
constexpr double PointsPerMillimetre = 72.0 / 25.4;
// The number $INSUNITS gives millimetres.
constexpr int MillimetreUnits = 4;

// Only spaces and tabs are trimmed; line ends are already removed by the line reader.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The file as pairs of lines: a group code, then its value.  Lines end in
// a line feed, a carriage return, both, or (in UTF-8 text) a next-line
// character.
class PairReader {
public:
    // Error: a line that holds no group code, or a code whose value line
    // is missing (the file was cut short); `cutShort` tells which.
    enum class Step { Pair, End, Error };

    PairReader(std::string_view text, bool utf8) : m_text(text), m_utf8(utf8) {}

    Step next()
    {
        // Remembers where this pair began, so that rewind can return to it.
        m_pairStart = m_position;
        m_pairLine = m_line;
        const auto codeLine = nextLine();
        if (!codeLine)
            return Step::End;
        const std::string_view digits = trimmed(*codeLine);
        const char *end = digits.data() + digits.size();
        // from_chars takes an optional minus sign but no plus sign. A code line "  10 " reads as
        // 10, while "10a" stops early and is an Error.
        const auto [stop, failure] = std::from_chars(digits.data(), end, code);
        if (digits.empty() || failure != std::errc() || stop != end)
            return Step::Error;
        // A code on the last line has no value: the file was cut short.
        const auto valueLine = nextLine();
        if (!valueLine) {
            // cutShort stays set, so the message built later tells a cut-short file from one with
            // a bad code line.
            cutShort = true;
            return Step::Error;
        }
        value = trimmed(*valueLine);
        return Step::Pair;
    }
    // Reads the last pair again on the next step.
    void rewind()
    {
        m_position = m_pairStart;
        m_line = m_pairLine;
    }
    // Both the code and the exact trimmed value must match; case matters, so "eof" does not end
    // the file.
    bool is(int wantedCode, std::string_view wanted) const { return code == wantedCode && value == wanted; }
    // The line number of the last code read, counted from 1.
    int line() const { return m_pairLine + 1; }

    int code = 0;
    std::string_view value;
    bool cutShort = false;

private:
    std::optional<std::string_view> nextLine()
    {
        // A file that ends in a line break gives no empty final line, because the position is then
        // at the end.
        if (m_position >= m_text.size())
            return std::nullopt;
        const size_t start = m_position;
        size_t i = start;
        const size_t size = m_text.size();
        for (; i < size; ++i) {
            const char c = m_text[i];
            if (c == '\n' || c == '\r')
                break;
            if (m_utf8 && c == '\xC2' && i + 1 < size && m_text[i + 1] == '\x85')
                break;
        }
        const std::string_view line = m_text.substr(start, i - start);
        if (i < size) {
            // A carriage return followed by a line feed is one break. The two-byte next-line
            // character is passed over whole; in non-UTF-8 text the loop never stops at that byte,
            // so this branch only runs in UTF-8 mode.
            if (m_text[i] == '\r' && i + 1 < size && m_text[i + 1] == '\n')
                i += 2;
            else if (m_text[i] == '\xC2')
                i += 2;
            else
                ++i;
        }
        m_position = i;
        // Counts every line read, code lines and value lines alike, so line() names the real line
        // in the file.
        ++m_line;
        return line;
    }

    std::string_view m_text;
    bool m_utf8;
    size_t m_position = 0;
    size_t m_pairStart = 0;
    int m_line = 0;
    int m_pairLine = 0;
};

enum class EntityKind { Line, Arc };

// The values of one LINE or ARC as the file gives them (millimetres,
// degrees, y up).
struct RawEntity {
    // An entity without a code 8 pair lands on a layer named "?".
    std::string_view layer = "?";
    double x = 0, y = 0, x2 = 0, y2 = 0;
    double radius = 0, startAngle = 0, endAngle = 0, thickness = 0;
    // A number was not finite or too large.
    bool unusable = false;
};

// A value that is not a number reads as 0; one that is not finite, or
// lies beyond the limit, makes the entity unusable.
double number(std::string_view text, bool &unusable)
{
    double v = 0;
    const char *begin = text.data();
    const char *end = begin + text.size();
    // from_chars refuses a leading plus sign, so it is passed over here.
    if (!text.empty() && *begin == '+')
        ++begin;
    const auto [stop, failure] = std::from_chars(begin, end, v);
    // A value such as 1e400 overflows a double and makes the entity unusable, whereas text that is
    // not a number, such as "abc", only reads as 0.
    if (failure == std::errc::result_out_of_range) {
        unusable = true;
        return 0;
    }
    if (failure != std::errc() || stop == begin)
        return 0;
    // from_chars also parses "inf" and "nan", which are caught here. 2e7 exceeds the limit of 1e7
    // millimetres.
    if (!std::isfinite(v) || std::fabs(v) > TDDXFImport::MaximumCoordinate) {
        unusable = true;
        return 0;
    }
    return v;
}

// Reads the pairs of one entity up to the next pair of code 0, which the
// reader gives again afterwards.
RawEntity readEntity(PairReader &reader, EntityKind kind)
{
    RawEntity e;
    PairReader::Step step;
    while ((step = reader.next()) == PairReader::Step::Pair) {
        switch (reader.code) {
        case 0:
            // The next entity's code 0 pair is given back, so that the section loop sees it.
            reader.rewind();
            return e;
        case 8:
            e.layer = reader.value;
            break;
        case 10:
            e.x = number(reader.value, e.unusable);
            break;
        case 20:
            e.y = number(reader.value, e.unusable);
            break;
        case 11:
            // Codes that belong to the other kind are read past, not stored.
            if (kind == EntityKind::Line)
                e.x2 = number(reader.value, e.unusable);
            break;
        case 21:
            if (kind == EntityKind::Line)
                e.y2 = number(reader.value, e.unusable);
            break;
        case 40:
            if (kind == EntityKind::Arc)
                e.radius = number(reader.value, e.unusable);
            break;
        case 50:
            if (kind == EntityKind::Arc)
                e.startAngle = number(reader.value, e.unusable);
            break;
        case 51:
            if (kind == EntityKind::Arc)
                e.endAngle = number(reader.value, e.unusable);
            break;
        case 39:
            e.thickness = number(reader.value, e.unusable);
            break;
        default:
            break;
        }
    }
    // A malformed pair ends the entity; the section loop reports it.
    if (step == PairReader::Step::Error)
        reader.rewind();
    return e;
}

// The entity's path in points, y still up.
PathBase pathOf(const RawEntity &e, EntityKind kind)
{
    PathBase path;
    // Scales millimetres to points in double precision before narrowing to float.
    const auto p = [](double x, double y) {
        return Point(float(x * PointsPerMillimetre), float(y * PointsPerMillimetre));
    };
    if (kind == EntityKind::Line) {
        path.moveTo(p(e.x, e.y));
        path.lineTo(p(e.x2, e.y2));
    } else {
        // The angles are passed on in degrees, exactly as the file gives them.
        path.appendArcWithCenter(p(e.x, e.y), float(e.radius * PointsPerMillimetre), float(e.startAngle),
                                 float(e.endAngle));
    }
    return path;
}

// The unit of $INSUNITS in the header section, up to its end (which the
// section loop reads again).
std::optional<int> readUnits(PairReader &reader)
{
    std::optional<int> units;
    bool next = false;
    while (reader.next() == PairReader::Step::Pair) {
        if (reader.code == 0) {
            reader.rewind();
            break;
        }
        if (reader.code == 9) {
            // Code 9 names a header variable, and the code 70 that follows carries its value. A
            // header holding 9 "$INSUNITS" and then 70 "4" gives 4.
            next = reader.value == "$INSUNITS";
            continue;
        }
        if (next && reader.code == 70) {
            int value = 0;
            const char *end = reader.value.data() + reader.value.size();
            const auto [stop, failure] = std::from_chars(reader.value.data(), end, value);
            // A value that is not a whole integer is ignored and leaves any earlier unit in place.
            if (failure == std::errc() && stop == end)
                units = value;
            // Only the first code 70 after the name is taken.
            next = false;
        }
    }
    return units;
}

// The units of $INSUNITS, by their numbers.
QString unitName(int units)
{
    static const char *const names[] = {"",
                                        "inches",
                                        "feet",
                                        "miles",
                                        "millimetres",
                                        "centimetres",
                                        "metres",
                                        "kilometres",
                                        "microinches",
                                        "mils",
                                        "yards",
                                        "ångströms",
                                        "nanometres",
                                        "micrometres",
                                        "decimetres",
                                        "decametres",
                                        "hectometres",
                                        "gigametres",
                                        "astronomical units",
                                        "light years",
                                        "parsecs",
                                        "US survey feet",
                                        "US survey inches",
                                        "US survey yards",
                                        "US survey miles"};
    // 0 and numbers outside the table give an empty name, which notice reports by number.
    if (units <= 0 || units >= int(std::size(names)))
        return QString();
    return QString::fromUtf8(names[units]);
}

} // namespace

Outcome<std::vector<TDDXFImport::Entity>> TDDXFImport::readEntities(const QByteArray &data)
{
    return readEntities(data, Limits());
}

Outcome<std::vector<TDDXFImport::Entity>> TDDXFImport::readEntities(const QByteArray &data, const Limits &limits,
                                                                    Findings *findings)
{
    // CAD programs may begin UTF-8 text with a byte-order mark.
    const QByteArrayView bytes = QByteArrayView(data).startsWith("\xEF\xBB\xBF")
                                     ? QByteArrayView(data).sliced(3)
                                     : QByteArrayView(data);
    // The whole text is checked once: valid UTF-8 decodes names as UTF-8 and turns on next-line
    // breaks, while anything else is read as Windows-1252.
    const bool utf8 = bytes.isValidUtf8();
    const std::string_view text(bytes.data(), size_t(bytes.size()));
    PairReader reader(text, utf8);
    // Layer names repeat: each is decoded once.
    QHash<QByteArray, QString> layerNames;
    const auto layerName = [&](std::string_view raw) {
        const QByteArray key(raw.data(), qsizetype(raw.size()));
        auto found = layerNames.constFind(key);
        if (found == layerNames.constEnd())
            found = layerNames.insert(key, utf8 ? QString::fromUtf8(key) : TextEncodings::fromWindows1252(raw));
        return *found;
    };

    std::vector<Entity> entities;
    // std::less<> lets the map order kinds by their bytes. It also gives the tie order that the
    // stable sort below keeps.
    std::map<std::string, qint64, std::less<>> skipped;
    qint64 unusable = 0;
    std::optional<int> units;
    bool sawEntities = false;
    const auto malformed = [&] {
        const QString cutShort =
            QStringLiteral("The group code on line %1 of the drawing has no value: the file was cut short.");
        const QString noCode = QStringLiteral("Line %1 of the drawing holds no group code: it is not a DXF "
                                              "drawing in text form, or it is damaged.");
        // The line reported is that of the pair the reader stopped at.
        return Failure{FailureCode::Unreadable, (reader.cutShort ? cutShort : noCode).arg(reader.line())};
    };
    const auto tooMany = [&](int limit, const char *what) {
        return Failure{FailureCode::Refused,
                       QStringLiteral("The drawing has more than %1 %2, more than a drawing can hold.")
                           .arg(limit)
                           .arg(QLatin1String(what))};
    };

    PairReader::Step step;
    while ((step = reader.next()) == PairReader::Step::Pair) {
        if (reader.is(0, "EOF"))
            break;
        // Pairs outside a section, or in sections other than those handled below, are read past
        // until the next SECTION.
        if (!reader.is(0, "SECTION"))
            continue;
        step = reader.next();
        // SECTION must be followed by the section's name pair. End or Error here ends reading, and
        // an Error is reported below.
        if (step != PairReader::Step::Pair)
            break;
        if (reader.is(2, "HEADER")) {
            if (const auto named = readUnits(reader))
                units = named;
            continue;
        }
        if (!reader.is(2, "ENTITIES"))
            continue;
        sawEntities = true;
        // More than one ENTITIES section adds to the same list.
        while ((step = reader.next()) == PairReader::Step::Pair) {
            if (reader.is(0, "ENDSEC") || reader.is(0, "EOF"))
                break;
            // Pairs left between entities are skipped; every entity starts with a code 0 pair
            // naming its kind.
            if (reader.code != 0)
                continue;
            EntityKind kind;
            if (reader.value == "LINE") {
                kind = EntityKind::Line;
            } else if (reader.value == "ARC") {
                kind = EntityKind::Arc;
            } else {
                ++skipped[std::string(reader.value)];
                continue;
            }
            const RawEntity raw = readEntity(reader, kind);
            // An arc with a negative radius counts as unusable too.
            if (raw.unusable || (kind == EntityKind::Arc && raw.radius < 0)) {
                ++unusable;
                continue;
            }
            // Counted as they are read, before they take their memory.
            if (entities.size() >= size_t(limits.entities))
                return tooMany(limits.entities, "lines and arcs");
            const qsizetype layers = layerNames.size();
            const QString layer = layerName(raw.layer);
            // The count is checked only when this name was new. With the default of 4096, the
            // 4097th distinct name is refused.
            if (layerNames.size() > layers && layerNames.size() > limits.layers)
                return tooMany(limits.layers, "layers");
            entities.push_back(
                {layer, pathOf(raw, kind), float(std::fabs(raw.thickness) * PointsPerMillimetre)});
        }
        // EOF inside the section, or a failed step, ends the whole read.
        if (step != PairReader::Step::Pair || reader.is(0, "EOF"))
            break;
    }
    // Every Error path ends here, including those found inside readEntity and readUnits. An End
    // only means the file stopped without EOF.
    if (step == PairReader::Step::Error)
        return malformed();
    if (!sawEntities)
        return Failure{FailureCode::Unreadable,
                       QStringLiteral("The file has no ENTITIES section: it is not a DXF drawing.")};
    if (findings) {
        *findings = Findings();
        for (const auto &[kind, count] : skipped)
            findings->leftOut.emplace_back(utf8 ? QString::fromUtf8(kind.data(), qsizetype(kind.size()))
                                                : TextEncodings::fromWindows1252(kind),
                                           count);
        // Most frequent first; the stable sort keeps kinds with equal counts in byte order.
        std::stable_sort(findings->leftOut.begin(), findings->leftOut.end(),
                         [](const auto &a, const auto &b) { return a.second > b.second; });
        findings->unusable = unusable;
        findings->units = units;
    }

    // Upright, with the top of the drawing at y = 0.
    float top = -std::numeric_limits<float>::infinity();
    // top is the largest y among all non-empty paths. With no entities it stays at minus infinity,
    // and nothing is flipped.
    for (const Entity &entity : entities)
        if (!entity.path.isEmpty())
            top = std::max(top, entity.path.bounds().maxY());
    if (std::isfinite(top)) {
        // Maps each y to top − y: a drawing spanning y 10 to 50 points ends up spanning 40 to 0.
        const AffineTransform flip(1, 0, 0, -1, 0, top);
        for (Entity &entity : entities)
            entity.path.transform(flip);
    }
    return entities;
}

QString TDDXFImport::notice(const Findings &findings)
{
    const QLocale locale;
    QStringList sentences;
    if (!findings.leftOut.empty()) {
        QStringList kinds;
        for (const auto &[kind, count] : findings.leftOut)
            kinds << QStringLiteral("%1 %2").arg(locale.toString(count), kind);
        // Three kinds give "5 CIRCLE, 3 TEXT and 1 POINT"; one kind stands alone.
        const QString list =
            kinds.size() == 1
                ? kinds.front()
                : QStringLiteral("%1 and %2")
                      .arg(kinds.mid(0, kinds.size() - 1).join(QStringLiteral(", ")), kinds.back());
        sentences << QStringLiteral(
                         "Scrivane reads the LINE and ARC entities of a DXF drawing; it left out %1.")
                         .arg(list);
    }
    if (findings.unusable > 0)
        sentences << (findings.unusable == 1
                          ? QStringLiteral("1 entity with numbers out of range was left out.")
                          : QStringLiteral("%1 entities with numbers out of range were left out.")
                                .arg(locale.toString(findings.unusable)));
    // Millimetres (4) and 0 are not mentioned; any other number gets a sentence, named or by
    // number.
    if (findings.units && *findings.units != MillimetreUnits && *findings.units != 0) {
        const QString unit = unitName(*findings.units);
        sentences
            << (unit.isEmpty()
                    ? QStringLiteral("The drawing names its unit of length by the number %1, which Scrivane "
                                     "does not know; its lengths were read as millimetres.")
                          .arg(*findings.units)
                    : QStringLiteral("The drawing gives its lengths in %1; they were read as millimetres.")
                          .arg(unit));
    }
    // Joined with spaces, and empty when there is no sentence.
    return sentences.join(QLatin1Char(' '));
}

Outcome<void> TDDXFImport::importData(const QByteArray &data, TDDocument &document)
{
    return importData(data, document, Limits());
}

Outcome<void> TDDXFImport::importData(const QByteArray &data, TDDocument &document, const Limits &limits)
{
    Findings findings;
    Outcome<std::vector<Entity>> entities = readEntities(data, limits, &findings);
    // A refused or unreadable drawing returns here, before the document is touched.
    if (!entities)
        return entities.failure();

    TDUndoManager::CreateGraphicsScope dropUndo;
    // The layer named "Layer 1" is always at index 0; entities whose layer has that name go onto
    // it.
    std::vector<std::shared_ptr<TDLayer>> layers{TDLayer::layerWithName(QStringLiteral("Layer 1"), &document)};
    QHash<QString, size_t> layerIndex{{layers.front()->name(), 0}};
    // graphics runs parallel to layers, and layerIndex gives the one index used for both.
    std::vector<TDGraphicArray> graphics(1);
    for (const Entity &entity : *entities) {
        auto found = layerIndex.constFind(entity.layer);
        if (found == layerIndex.constEnd()) {
            found = layerIndex.insert(entity.layer, layers.size());
            layers.push_back(TDLayer::layerWithName(entity.layer, &document));
            graphics.emplace_back();
        }
        const auto graphic = TDBezierGraphic::graphicWithBezierPath(entity.path);
        graphic->strokeStyle()->setStrokeWidth(entity.width);
        graphics[*found].push_back(graphic);
    }
    // The document's layers are replaced by these before the graphics are added to them.
    document.setLayers(layers);
    for (size_t i = 0; i < layers.size(); ++i)
        layers[i]->addGraphicsQuietly(graphics[i]);
    if (document.undoManager())
        document.undoManager()->removeAllActions();
    // Called even when the notice is empty.
    document.messages().showNotice(notice(findings));
    return {};
}

Outcome<void> TDDXFImport::importFile(const QString &path, TDDocument &document)
{
    const QFileInfo info(path);
    // 256 MB is given as the size limit shifted down by 20 bits, that is, in mebibytes.
    const Failure tooLarge{FailureCode::Refused,
                           QStringLiteral("“%1” is larger than %2 MB, more than a drawing can hold.")
                               .arg(info.fileName())
                               .arg(MaximumFileSize >> 20)};
    if (!info.isFile())
        return Failure{FailureCode::NotFound, QStringLiteral("“%1” is not a file.").arg(info.fileName())};
    if (info.size() > MaximumFileSize)
        return tooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{FailureCode::Unreadable,
                       QStringLiteral("“%1” could not be read: %2").arg(info.fileName(), file.errorString())};
    // The size is checked again on what was read: the file may have grown.
    const QByteArray data = file.read(MaximumFileSize + 1);
    if (data.size() > MaximumFileSize)
        return tooLarge;
    return importData(data, document);
}

} // namespace scrivane
