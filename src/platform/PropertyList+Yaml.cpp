/*
 * Reads YAML text into a PropertyList by loading a separate module on first use and feeding its
 * parser events to YamlBuilder. The builder keeps a stack of open arrays and dictionaries, places
 * each finished value into its parent or as the root, and records anchored values so that aliases
 * reuse them. Plain scalars resolve by YAML's core schema: null, booleans, integers in decimal, 0x
 * or 0o form, reals and the dotted inf and nan spellings. Input size, nesting depth and value
 * count, with every alias counted as its full expansion, are checked against PropertyListLimits,
 * and any breach or exception stops reading with a message.
 */
#include "PropertyList.h"

#include "platform/LoadedLibrary.h"
#include "platform/PluginModule.h"
#include "platform/yaml/YamlEventsModule.h"

#include <QDir>
#include <QFileInfo>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include <dlfcn.h>

// Where an installed program's plug-ins (and the YAML module) lie, from the
// program's folder.
#ifndef SCRIVANE_INSTALLED_PLUGIN_DIR
#define SCRIVANE_INSTALLED_PLUGIN_DIR "../lib/scrivane/plugins"
#endif

namespace scrivane {

namespace {

// Exact, case-sensitive comparison: callers spell out every accepted case variant.
bool isOneOf(const std::string &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text == word)
            return true;
    }
    return false;
}

// Accepts an optional sign, then decimal digits or a 0x or 0o prefix with hexadecimal or octal
// digits; anything else yields nullopt so that resolvePlain tries a real next.
std::optional<PropertyList> resolveInteger(const std::string &text)
{
    std::string_view digits(text);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    int base = 10;
    // The size must exceed 2, so a bare "0x" stays in base 10, parses only "0" and is refused
    // below.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'o')) {
        base = digits[1] == 'x' ? 16 : 8;
        digits.remove_prefix(2);
    }
    if (digits.empty())
        return std::nullopt;
    quint64 magnitude = 0;
    // Parsing into an unsigned type accepts no sign, so a second sign as in "--5" leaves end at
    // the start and the text is refused.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (end != digits.data() + digits.size())
        return std::nullopt;
    // The bound allows one more for negatives: -9223372036854775808 has magnitude 2^63, which fits
    // qint64 only as a negative.
    if (ec == std::errc::result_out_of_range ||
        magnitude > quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0)) {
        // Too large for an integer: keep the magnitude as a real.
        double real = 0;
        // Parsed again from the whole text, keeping a '-' but skipping a leading '+', which
        // from_chars does not accept; 18446744073709551616 becomes about 1.8e19.
        std::from_chars(text.data() + (text[0] == '+' ? 1 : 0), text.data() + text.size(), real);
        // An oversized hexadecimal or octal number is refused here, then fails resolveReal on its
        // letter prefix and ends up a string.
        return base == 10 ? std::optional<PropertyList>(PropertyList(real)) : std::nullopt;
    }
    if (ec != std::errc())
        return std::nullopt;
    // 0 - magnitude wraps in unsigned arithmetic, so a magnitude of 2^63 with a minus sign
    // converts to qint64's minimum.
    return PropertyList(negative ? qint64(0 - magnitude) : qint64(magnitude));
}

std::optional<PropertyList> resolveReal(const std::string &text)
{
    if (isOneOf(text, {".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF"}))
        return PropertyList(std::numeric_limits<double>::infinity());
    if (isOneOf(text, {"-.inf", "-.Inf", "-.INF"}))
        return PropertyList(-std::numeric_limits<double>::infinity());
    if (isOneOf(text, {".nan", ".NaN", ".NAN"}))
        return PropertyList(std::numeric_limits<double>::quiet_NaN());
    // Digits, at most one point, an optional exponent: no "inf", "nan" or
    // hexadecimal spellings, which YAML reads as text.
    const char *begin = text.data() + ((!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0);
    const char *end = text.data() + text.size();
    bool digit = false;
    // This pass only screens characters; misordered text such as "1e" or "1.2.3" passes it and is
    // caught below, where from_chars stops before the end.
    for (const char *p = begin; p != end; ++p) {
        if (*p >= '0' && *p <= '9')
            digit = true;
        else if (*p != '.' && *p != 'e' && *p != 'E' && *p != '+' && *p != '-')
            return std::nullopt;
    }
    // Text made only of signs, points or e/E, such as "." or "e", is not a number.
    if (!digit)
        return std::nullopt;
    double value = 0;
    // A leading '+' is skipped because from_chars accepts only '-'; resolvePlain has already ruled
    // out empty text, so text[0] exists.
    const auto [stop, ec] = std::from_chars(text.data() + (text[0] == '+' ? 1 : 0), end, value);
    if (stop != end || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return std::nullopt;
    return PropertyList(value);
}

// A plain scalar read by YAML's core schema.
PropertyList resolvePlain(const std::string &text)
{
    // An empty plain scalar is null, as are the tilde and null spellings; these and the booleans
    // are checked before any number parsing.
    if (text.empty() || isOneOf(text, {"~", "null", "Null", "NULL"}))
        return PropertyList();
    if (isOneOf(text, {"true", "True", "TRUE"}))
        return PropertyList(true);
    if (isOneOf(text, {"false", "False", "FALSE"}))
        return PropertyList(false);
    // Integers are tried before reals, so "10" stays an integer while "10.0" becomes a real.
    if (auto integer = resolveInteger(text))
        return *integer;
    if (auto real = resolveReal(text))
        return *real;
    return PropertyList(QString::fromStdString(text));
}

// Builds the tree from the parser's events.  Aliases share the value of
// their anchor instead of copying it, and each use counts the values the
// anchor unfolds into, so that a small text naming one part many times
// over (a "billion laughs") is refused as soon as it passes the limit,
// without ever being unfolded.
class YamlBuilder {
public:
    using Anchor = size_t; // 0: none

    // The limits are held by reference and must outlive the builder; fromYaml keeps them alive for
    // the whole read.
    YamlBuilder(const PropertyListLimits &limits, QString *error) : m_limits(limits), m_error(error) {}

    bool failed() const { return m_failed; }
    std::optional<PropertyList> result()
    {
        if (m_failed)
            return std::nullopt;
        // With no value seen, as in an empty document, the result is a null value rather than a
        // failure.
        return m_root ? std::move(m_root) : std::optional<PropertyList>(PropertyList());
    }

    // The module's handlers: each answers whether reading goes on.
    static const scrivane_yaml_events &events()
    {
        // The entries are positional, so their order must match scrivane_yaml_events: null, alias,
        // scalar, sequence open and close, mapping open and close.
        static const scrivane_yaml_events table = {
            [](void *self, size_t line, size_t anchor) {
                return handle(self, [&](YamlBuilder &builder) { builder.onNull(line, anchor); });
            },
            [](void *self, size_t line, size_t anchor) {
                return handle(self, [&](YamlBuilder &builder) { builder.onAlias(line, anchor); });
            },
            [](void *self, size_t line, const char *tag, size_t tagSize, size_t anchor, const char *value,
               size_t valueSize) {
                return handle(self, [&](YamlBuilder &builder) {
                    builder.onScalar(line, std::string_view(tag, tagSize), anchor,
                                     std::string(value, valueSize));
                });
            },
            [](void *self, size_t line, size_t anchor) {
                return handle(self, [&](YamlBuilder &builder) {
                    builder.open(PropertyList(PropertyList::Array()), anchor, line);
                });
            },
            [](void *self) { return handle(self, [](YamlBuilder &builder) { builder.close(); }); },
            [](void *self, size_t line, size_t anchor) {
                return handle(self, [&](YamlBuilder &builder) {
                    builder.open(PropertyList(PropertyList::Dictionary()), anchor, line);
                });
            },
            [](void *self) { return handle(self, [](YamlBuilder &builder) { builder.close(); }); },
        };
        return table;
    }

private:
    // An open array or dictionary, with its anchor, the value count when it opened (so its own
    // size is known at close), its height so far and its line for messages.
    struct Frame {
        PropertyList container;
        Anchor anchor;
        quint64 start; // values counted before this one
        // An empty container is one level high; each placed child raises this to the child's
        // height plus one.
        int height = 1;
        size_t line;
        // Mappings alternate keys and values.
        bool expectingKey = true;
        QString key;
    };
    // What an alias needs without rereading: the value, its text if it is a scalar (so it can
    // serve as a key), how many values it stands for and how high it is.
    struct Anchored {
        PropertyList value;
        QString text; // a scalar's own text, when it serves as a key
        bool isScalar = false;
        quint64 size = 1;
        int height = 0;
    };

    // Nothing unwinds through the module: a failure of our own (memory
    // above all) stops the reading with a message.
    template <class Event> static int handle(void *self, const Event &event)
    {
        YamlBuilder &builder = *static_cast<YamlBuilder *>(self);
        try {
            event(builder);
        } catch (const std::exception &exception) {
            builder.fail(
                QStringLiteral("YAML text cannot be read: %1").arg(QString::fromLocal8Bit(exception.what())));
        }
        // Returns 0 once anything has failed, so the module stops at the first failing event.
        return builder.m_failed ? 0 : 1;
    }

    void onNull(size_t line, Anchor anchor)
    {
        // Taken before counting, so that finish can tell how many values an anchor covers: 1 for a
        // scalar.
        const quint64 start = m_nodes;
        if (!count(1) || !within(0))
            return;
        finish(PropertyList(), QStringLiteral("~"), anchor, start, 0, line);
    }

    void onAlias(size_t line, Anchor anchor)
    {
        // Anchors are recorded only when their value finishes, so an alias to an anchor that is
        // still open, or never defined, finds nothing.
        const auto it = m_anchors.find(anchor);
        if (it == m_anchors.end()) {
            // Named while its own value is still being read.
            fail(QStringLiteral("YAML text refers to a value inside itself (line %1)").arg(line));
            return;
        }
        const Anchored &anchored = it->second;
        // The alias counts as the whole value it names: an anchor of 1,000 values used 10,000
        // times adds 10 million to m_nodes without copying anything, and depth is checked as if
        // that value were nested here.
        if (!count(anchored.size) || !within(anchored.height))
            return;
        // Goes straight to place, not finish, so an alias never records or replaces an anchor; the
        // copy shares the anchor's arrays and dictionaries.
        place(anchored.value, anchored.text, anchored.isScalar, anchored.height, line);
    }

    void onScalar(size_t line, std::string_view tag, Anchor anchor, const std::string &value)
    {
        const quint64 start = m_nodes;
        if (!count(1) || !within(0))
            return;
        // Only a bad timestamp fails here, and it has already called fail, so nothing is placed.
        auto converted = scalar(tag, value);
        if (!converted)
            return;
        // isScalar lets this value serve as a dictionary key, with its raw text as the key.
        finish(std::move(*converted), QString::fromStdString(value), anchor, start, 0, line, true);
    }

    int depth() const { return int(m_stack.size()); }

    // A running total checked against maxNodes; place lowers it again when a scalar turns out to
    // be a key.
    bool count(quint64 values)
    {
        if (m_failed)
            return false;
        m_nodes += values;
        if (m_nodes > m_limits.maxNodes) {
            fail(QStringLiteral("YAML text holds more than %1 values").arg(m_limits.maxNodes));
            return false;
        }
        return true;
    }

    // A value `height` levels high placed at the current depth.
    bool within(int height)
    {
        // With maxDepth 512 and 510 containers open, an aliased value 3 levels high fails (513),
        // while a scalar (height 0) passes.
        if (depth() + height > m_limits.maxDepth) {
            fail(QStringLiteral("YAML text nests deeper than %1 levels").arg(m_limits.maxDepth));
            return false;
        }
        return true;
    }

    void open(PropertyList container, Anchor anchor, size_t line)
    {
        const quint64 start = m_nodes;
        if (!count(1) || !within(0))
            return;
        // A container cannot become a key; this is caught at open, before any of its children
        // arrive, rather than at close.
        if (!m_stack.empty() && m_stack.back().container.isDictionary() && m_stack.back().expectingKey) {
            fail(QStringLiteral("YAML text uses a key that is not text (line %1)").arg(line));
            return;
        }
        // start was taken before counting, so this container's own value is part of its size.
        m_stack.push_back(Frame{std::move(container), anchor, start, 1, line, true, QString()});
    }

    void close()
    {
        // Closes after a failure are ignored, leaving frames on the stack.
        if (m_failed || m_stack.empty())
            return;
        // Popped before finish, so that place sees the parent at the back of the stack.
        Frame frame = std::move(m_stack.back());
        m_stack.pop_back();
        finish(std::move(frame.container), QString(), frame.anchor, frame.start, frame.height, frame.line);
    }

    // A value is complete: remembered under its anchor, then placed.
    void finish(PropertyList value, const QString &text, Anchor anchor, quint64 start, int height,
                size_t line, bool isScalar = false)
    {
        if (m_failed)
            return;
        // Anchor 0 means none. A later value under the same anchor replaces the earlier one, so
        // later aliases see the newest.
        if (anchor != 0)
            m_anchors.insert_or_assign(anchor, Anchored{value, text, isScalar, m_nodes - start, height});
        place(std::move(value), text, isScalar, height, line);
    }

    void place(PropertyList value, const QString &text, bool isScalar, int height, size_t line)
    {
        if (m_stack.empty()) {
            // Only the first top-level value becomes the root; later ones are dropped.
            if (!m_root)
                m_root = std::move(value);
            return;
        }
        Frame &parent = m_stack.back();
        // Height climbs one level per placement: a scalar (0) leaves an empty array at 1, and a
        // closed array of height 1 raises its parent to 2.
        parent.height = std::max(parent.height, height + 1);
        if (parent.container.isArray()) {
            parent.container.append(std::move(value));
            return;
        }
        // Dictionaries alternate: a scalar in key position becomes the pending key, and the next
        // value is inserted under it.
        if (parent.expectingKey) {
            if (!isScalar) {
                fail(QStringLiteral("YAML text uses a key that is not text (line %1)").arg(line));
                return;
            }
            // Keys are not values of the tree.
            --m_nodes;
            parent.key = text;
            parent.expectingKey = false;
            return;
        }
        parent.container.insert(parent.key, std::move(value));
        parent.expectingKey = true;
    }

    void fail(const QString &message)
    {
        // Only the first message is kept.
        if (m_failed)
            return;
        m_failed = true;
        if (m_error)
            *m_error = message;
    }

    std::optional<PropertyList> scalar(std::string_view tag, const std::string &text)
    {
        // Only tag "?" goes through plain-scalar resolution; a tag not handled below makes the
        // text a string.
        if (tag == "?")
            return resolvePlain(text);
        if (tag == "tag:yaml.org,2002:binary")
            return PropertyList(QByteArray::fromBase64(QByteArray::fromStdString(text)));
        if (tag == "tag:yaml.org,2002:timestamp") {
            // Surrounding spaces are trimmed, then the text must be an ISO date, or reading stops
            // with a message.
            const QDateTime date =
                QDateTime::fromString(QString::fromStdString(text).trimmed(), Qt::ISODateWithMs);
            if (!date.isValid()) {
                fail(QStringLiteral("YAML text holds an invalid timestamp \"%1\"").arg(QString::fromStdString(text)));
                return std::nullopt;
            }
            return PropertyList(date);
        }
        if (tag == "tag:yaml.org,2002:int" || tag == "tag:yaml.org,2002:float" ||
            tag == "tag:yaml.org,2002:bool" || tag == "tag:yaml.org,2002:null") {
            // An explicit int, float, bool or null tag resolves like a plain scalar, so "!!int
            // true" yields a boolean; text that resolves to none of those kinds stays a string.
            PropertyList value = resolvePlain(text);
            if (!value.isString())
                return value;
        }
        return PropertyList(QString::fromStdString(text));
    }

    const PropertyListLimits &m_limits;
    QString *m_error;
    std::vector<Frame> m_stack;
    // Anchor numbers from the module mapped to finished values; entries are never removed, only
    // replaced.
    std::unordered_map<Anchor, Anchored> m_anchors;
    std::optional<PropertyList> m_root;
    // Values counted so far, alias expansions included and keys excluded.
    quint64 m_nodes = 0;
    bool m_failed = false;
};

// yaml-cpp lies behind ScrivaneYaml.so (see YamlEventsModule.h), loaded
// the first time a YAML text is read: only old packages hold one, and a
// short-lived process (the thumbnailer) should not pay for loading a C++
// library it does not use.  The module is installed with the plug-ins:
// beside a plug-in that reads YAML, else in the running program's plug-in
// folders.
constexpr char YamlModuleFile[] = "ScrivaneYaml.so";

QString yamlModulePath()
{
    Dl_info self{};
    // dladdr on a function of this file names the object that contains it; the module is looked
    // for beside that object first, but only when its path is absolute, then in the program's
    // plug-in folders.
    if (dladdr(reinterpret_cast<const void *>(&yamlModulePath), &self) && self.dli_fname &&
        self.dli_fname[0] == '/') {
        const QString beside =
            QFileInfo(QFile::decodeName(self.dli_fname)).dir().filePath(QLatin1String(YamlModuleFile));
        if (QFileInfo(beside).isFile())
            return beside;
    }
    return PluginModule::findBesideProgram(QLatin1String(YamlModuleFile),
                                           {QStringLiteral("plugins"), QStringLiteral("../plugins"),
                                            QStringLiteral(SCRIVANE_INSTALLED_PLUGIN_DIR)});
}

struct YamlReader {
    // Typed from the module's own declaration, so the pointer follows its signature.
    decltype(&scrivane_yaml_read_first_document) readFirstDocument = nullptr;
};

const YamlReader *yamlReader()
{
    // Not found, the bare name makes the loader's own message say so.
    static const QByteArray path = [] {
        // Computed once per process: a module installed after the first look-up is not seen.
        const QString found = yamlModulePath();
        return QFile::encodeName(found.isEmpty() ? QLatin1String(YamlModuleFile) : found);
    }();
    return LoadedLibrary::functions<YamlReader>(
        path.constData(), "YAML texts cannot be read", [](LoadedLibrary &library, YamlReader &f) {
            // Whether the symbol resolves decides if the reader is usable; a null reader is
            // reported by fromYaml.
            return library.resolve(f.readFirstDocument, "scrivane_yaml_read_first_document");
        });
}

} // namespace

std::optional<PropertyList> PropertyList::fromYaml(const QByteArray &utf8, QString *error)
{
    return fromYaml(utf8, PropertyListLimits(), error);
}

std::optional<PropertyList> PropertyList::fromYaml(const QByteArray &utf8, const PropertyListLimits &limits,
                                                   QString *error)
{
    // Checked before the module is loaded, so an oversized text never pays for loading it.
    if (utf8.size() > limits.maxInputSize) {
        if (error)
            *error = QStringLiteral("the YAML text is larger than %1 bytes").arg(limits.maxInputSize);
        return std::nullopt;
    }
    const YamlReader *reader = yamlReader();
    if (!reader) {
        if (error)
            *error = QStringLiteral("YAML text cannot be read: yaml-cpp cannot be loaded");
        return std::nullopt;
    }
    // Only the first document of the text is read.
    YamlBuilder builder(limits, error);
    // The module writes its parse message here, bounded by sizeof message.
    char message[512] = {};
    const int read = reader->readFirstDocument(utf8.constData(), size_t(utf8.size()), &YamlBuilder::events(),
                                               &builder, message, sizeof message);
    // Checked before the malformed result, so a limit or key error wins over the parser's message;
    // the builder has already set error.
    if (builder.failed())
        return std::nullopt;
    if (read == scrivane_yaml_malformed) {
        if (error)
            *error = QStringLiteral("YAML text is malformed: %1").arg(QString::fromUtf8(message));
        return std::nullopt;
    }
    // Any return other than scrivane_yaml_malformed is taken as success.
    return builder.result();
}

} // namespace scrivane
