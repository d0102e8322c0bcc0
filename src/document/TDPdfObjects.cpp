/*
 * Wraps qpdf object access for the page importer. It provides checked readers of numbers,
 * integers, names and number arrays, each answering nothing for an object of the wrong kind. It
 * also tests for stream filters qpdf cannot undo, and decodes streams with a cap on their output.
 * The cap works through a pipeline that throws a private exception from inside qpdf's decoding
 * once the bytes pass the limit, and streamData catches it. firstPage walks the page tree
 * iteratively with an explicit stack, bounded both in depth and in the number of nodes it looks
 * at.
 */
#include "document/TDPdfObjects.h"

#include "document/TDQpdf.h"

#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace scrivane {

namespace {

// Thrown only by CappedBuffer and caught only in streamData, unwinding qpdf's decoding on its way
// out.
struct TooLong {};

// Collects what a stream decodes to, and stops the decoding as soon as it
// grows past the limit: a small stream may inflate to gigabytes.
class CappedBuffer : public Pipeline {
public:
    // With no next pipeline, this is the last stage and keeps the bytes itself.
    explicit CappedBuffer(size_t limit) : Pipeline("capped buffer", nullptr), m_limit(limit) {}
    void write(unsigned char const *data, size_t length) override
    {
        // m_data never grows past m_limit, so the subtraction cannot wrap. With a limit of 10 and
        // 8 bytes held, a write of 3 throws because 3 > 2, while a write of 2 still fits.
        if (length > m_limit - m_data.size())
            throw TooLong();
        m_data.append(reinterpret_cast<const char *>(data), length);
    }
    void finish() override {}
    // Moves the bytes out, so it is meant to be called once, after decoding.
    std::string take() { return std::move(m_data); }

private:
    size_t m_limit;
    std::string m_data;
};

} // namespace

std::optional<double> TDPdfObjects::number(QPDFObjectHandle object)
{
    if (!object.isNumber())
        return std::nullopt;
    const double v = object.getNumericValue();
    // Rejects infinities and NaN, so callers can do arithmetic on the result without further
    // checks.
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int> TDPdfObjects::integer(QPDFObjectHandle object)
{
    if (!object.isInteger())
        return std::nullopt;
    const long long v = object.getIntValue();
    // getIntValue answers a long long. A value outside int, such as 2^31, gives nothing rather
    // than wrapping.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(v);
}

std::string TDPdfObjects::name(QPDFObjectHandle object)
{
    if (!object.isName())
        return std::string();
    std::string n = object.getName();
    // An empty result stands both for an object that is no name and for a name with nothing after
    // its slash.
    if (!n.empty() && n.front() == '/')
        n.erase(0, 1);
    return n;
}

std::optional<std::vector<double>> TDPdfObjects::numbers(QPDFObjectHandle array, size_t maximum)
{
    if (!array.isArray())
        return std::nullopt;
    const int count = array.getArrayNItems();
    // An array longer than maximum is refused before any item is read. Shorter arrays pass, so
    // callers check the exact size themselves.
    if (count < 0 || size_t(count) > maximum)
        return std::nullopt;
    std::vector<double> values;
    values.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const auto v = number(array.getArrayItem(i));
        // One non-number or non-finite item spoils the whole array.
        if (!v)
            return std::nullopt;
        values.push_back(*v);
    }
    return values;
}

std::optional<std::string> TDPdfObjects::unreadableFilter(QPDFObjectHandle stream)
{
    if (!stream.isStream())
        return std::nullopt;
    QPDFObjectHandle filters = stream.getDict().getKey("/Filter");
    std::vector<QPDFObjectHandle> list;
    if (filters.isArray())
        list = filters.getArrayAsVector();
    else if (!filters.isNull())
        list.push_back(filters);
    // Full and abbreviated names of the filters qpdf decodes. DCT counts as readable here even
    // though streamData undoes it only when lossy is set.
    static const std::set<std::string, std::less<>> readable{
        "FlateDecode",   "Fl",  "LZWDecode",       "LZW", "ASCIIHexDecode", "AHx",
        "ASCII85Decode", "A85", "RunLengthDecode", "RL",  "DCTDecode",      "DCT"};
    for (QPDFObjectHandle &filter : list) {
        const std::string n = name(filter);
        // Returns the first filter outside the set. A filter entry that is no name, or that is an
        // empty name, is reported as "?".
        if (!readable.count(n))
            return n.empty() ? std::string("?") : n;
    }
    return std::nullopt;
}

Outcome<std::string> TDPdfObjects::streamData(QPDFObjectHandle stream, size_t limit, bool lossy)
{
    if (!stream.isStream())
        return Failure{FailureCode::Unreadable, QStringLiteral("not a stream")};
    CappedBuffer buffer(limit);
    bool filtered = false;
    bool ok = false;
    try {
        // filtered tells whether qpdf actually undid the filters. At the specialized level, JPEG
        // data stays encoded. The limit counts decoded bytes, because CappedBuffer sits after the
        // decoders.
        ok = stream.pipeStreamData(&buffer, &filtered, 0, lossy ? qpdf_dl_all : qpdf_dl_specialized, true);
    } catch (const TooLong &) {
        return Failure{FailureCode::Refused, QStringLiteral("its data is longer than %1 bytes").arg(limit)};
    }
    QPDFObjectHandle filters = stream.getDict().getKey("/Filter");
    // An absent /Filter, or an empty filter array, means the data was stored raw.
    const bool hasFilters = !filters.isNull() && !(filters.isArray() && filters.getArrayNItems() == 0);
    if (!ok)
        return Failure{FailureCode::Unreadable, QStringLiteral("its data cannot be decoded")};
    // Here qpdf passed the data through still encoded, and returning it would hand back compressed
    // bytes as if they were decoded.
    if (hasFilters && !filtered)
        return Failure{FailureCode::Unsupported,
                       QStringLiteral("it is encoded in a way this importer does not read")};
    return buffer.take();
}

Outcome<QPDFObjectHandle> TDPdfObjects::firstPage(QPDF &pdf)
{
    const auto fail = [](const QString &reason) { return Failure{FailureCode::Unreadable, reason}; };
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    if (!root.isDictionary())
        return fail(QStringLiteral("it has no pages."));
    // A node is a page unless it has kids (the /Type of either is often
    // wrong, and readers go by the kids as qpdf and poppler do).
    const auto isPage = [](QPDFObjectHandle node) { return !node.getKey("/Kids").isArray(); };
    // A root without kids is itself the first page.
    if (isPage(root))
        return root;
    // The nodes on the way down, each with the index of its next kid.
    std::vector<std::pair<QPDFObjectHandle, int>> path{{root, 0}};
    std::set<QPDFObjGen> seen{root.getObjGen()};
    // Counts the root. Every kid looked at adds one, including kids that are skipped, so at most
    // MaximumPageTreeNodes are examined.
    int looked = 1;
    while (!path.empty()) {
        auto &[node, next] = path.back();
        QPDFObjectHandle kids = node.getKey("/Kids");
        // Each node on path has a /Kids array, because pages are returned rather than pushed. A
        // node whose kids are used up is dropped, and its parent resumes.
        if (next >= kids.getArrayNItems()) {
            path.pop_back();
            continue;
        }
        // next is advanced before any emplace_back below. That call may reallocate path and leave
        // node and next dangling, which is harmless because they are bound afresh at the top of
        // each pass.
        QPDFObjectHandle kid = kids.getArrayItem(next++);
        if (++looked > MaximumPageTreeNodes)
            return Failure{FailureCode::Refused,
                           QStringLiteral("its page tree has more than %1 nodes before its first page.")
                               .arg(MaximumPageTreeNodes)};
        if (!kid.isDictionary())
            continue;
        // Kids are references; poppler passes over others, and would draw
        // another page than the one measured here.
        if (!kid.isIndirect())
            return fail(QStringLiteral("its page tree is damaged."));
        // A node met again leads nowhere new: a loop, or a subtree already
        // searched without finding a page.
        if (!seen.insert(kid.getObjGen()).second)
            continue;
        if (isPage(kid))
            return kid;
        // Checked before the push, so path never holds more than MaximumPageTreeDepth nodes.
        if (int(path.size()) >= MaximumPageTreeDepth)
            return Failure{FailureCode::Refused,
                           QStringLiteral("its page tree is nested more than %1 levels deep.")
                               .arg(MaximumPageTreeDepth)};
        path.emplace_back(kid, 0);
    }
    // Reached when every branch ends in non-dictionaries or in nodes already seen.
    return fail(QStringLiteral("it has no pages."));
}

} // namespace scrivane
