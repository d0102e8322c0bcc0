/*
 * Decides, without drawing it, whether the first page of a PDF picture stays within TDPdfLimits.
 * withinLimits refuses data longer than the stream limit, parses the rest with qpdf and hands the
 * first page to PageCheck. PageCheck walks every object the page reaches, measuring images and
 * decoding other streams against one shared byte budget. It then tokenizes the page's content and
 * each annotation appearance, summing operators and paints and tracking how deeply saved states
 * nest. Forms and tiling patterns are followed where they are drawn, and their costs are cached
 * and counted at each use.
 */
#include "document/TDPdfPicture.h"

#include "document/TDPdfObjects.h"

#include "document/TDQpdf.h"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <QByteArray>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace scrivane {

namespace {

// Objects looked at before the page is thought too tangled to draw.
constexpr size_t MaximumObjects = 1'000'000;
// Forms drawn inside forms beyond this are refused rather than followed.
constexpr int MaximumFormNesting = 100;

// Keys that lead from the page to the rest of the document, which poppler
// does not draw for this page.
bool leadsAway(const std::string &key)
{
    // Leaving these keys out keeps the walk on this page; following /Parent, for one, would climb
    // the page tree to every other page.
    static const std::set<std::string> away{"/Parent", "/P", "/Dest", "/A", "/AA", "/PA", "/Thumb", "/B"};
    return away.count(key) > 0;
}

// Operators that put something on the page.
bool paints(const std::string &op)
{
    // Each of these counts as one paint. Do counts whether it names an image or a form.
    static const std::set<std::string> painting{"f", "F", "f*", "B", "B*", "b", "b*", "S", "s",
                                                "sh", "Do", "Tj", "TJ", "'", "\"", "EI"};
    return painting.count(op) > 0;
}

// What running a content stream costs, forms counted each time they are
// drawn; sums stop growing past the limits so that nesting cannot
// overflow them.
struct Cost {
    qint64 operators = 0;
    qint64 paints = 0;
    // The deepest nesting of saved graphics states, forms (which poppler
    // draws inside a saved state) counted.
    int savedStates = 0;
    // Saturates at one past each limit, which is enough to fail withinCost: with a limit of 1000
    // operators, a form of 600 drawn twice gives 1001. Depth takes the deeper of the two; the
    // caller adds the nesting.
    void add(const Cost &other, const TDPdfLimits &limits)
    {
        operators = std::min(operators + other.operators, limits.operators + 1);
        paints = std::min(paints + other.paints, limits.graphics + 1);
        savedStates = std::max(savedStates, other.savedStates);
    }
};

class PageCheck {
public:
    PageCheck(const TDPdfLimits &limits) : m_limits(limits) {}

    bool check(QPDFPageObjectHelper page)
    {
        // Resources may be inherited from the page tree, which the walk
        // does not climb.
        const std::vector<QPDFObjectHandle> resources{page.getAttribute("/Resources", false)};
        // The resources go in as a second root because the walk never follows /Parent, where they
        // may be inherited from.
        if (!walk({page.getObjectHandle(), resources.front()}))
            return false;
        Cost cost;
        const std::optional<Cost> content = contentCost(pageContent(page.getObjectHandle()), resources, 0);
        if (!content)
            return false;
        cost.add(*content, m_limits);
        // Annotations drawn on the page (form fields, marks for print) are
        // forms of their own.
        QPDFObjectHandle annotations = page.getObjectHandle().getKey("/Annots");
        // Every state of an annotation's normal appearance is counted, as if all were drawn. Each
        // is costed as a form at depth 1, using the page's resources.
        for (int i = 0; annotations.isArray() && i < annotations.getArrayNItems(); ++i) {
            QPDFObjectHandle annotation = annotations.getArrayItem(i);
            QPDFObjectHandle normal = annotation.isDictionary() ? annotation.getKey("/AP") : QPDFObjectHandle();
            normal = normal.isDictionary() ? normal.getKey("/N") : QPDFObjectHandle::newNull();
            std::vector<QPDFObjectHandle> appearances;
            if (normal.isStream()) {
                appearances.push_back(normal);
            } else if (normal.isDictionary()) {
                for (const auto &[key, state] : normal.getDictAsMap())
                    appearances.push_back(state);
            }
            for (const QPDFObjectHandle &appearance : appearances) {
                const std::optional<Cost> drawn = formCost(appearance, resources, 1);
                if (!drawn)
                    return false;
                cost.add(*drawn, m_limits);
                // An appearance is drawn inside a saved state, so its own depth counts one more.
                cost.savedStates = std::max(cost.savedStates, 1 + drawn->savedStates);
            }
        }
        // contentCost checks paints only before its next operator, so paints made by the last
        // operator of a stream are caught here.
        return withinCost(cost);
    }

    const QString &reason() const { return m_reason; }

private:
    bool fail(const QString &reason)
    {
        m_reason = reason;
        return false;
    }

    bool withinCost(const Cost &cost)
    {
        if (cost.operators > m_limits.operators)
            return fail(QStringLiteral("its page runs more than %1 operators.").arg(m_limits.operators));
        if (cost.paints > m_limits.graphics)
            return fail(QStringLiteral("its page paints more than %1 times.").arg(m_limits.graphics));
        if (cost.savedStates > m_limits.savedStates)
            return fail(
                QStringLiteral("its page saves the graphics state more than %1 times without restoring it.")
                    .arg(m_limits.savedStates));
        return true;
    }

    // Compares width with the limit divided by height, so the product is never formed. With a
    // limit of 100, 10 × 10 passes (100 / 10 = 10) and 10 × 11 fails (100 / 11 = 9). A missing
    // size, taken as 0, passes.
    bool imageWithinLimits(qint64 width, qint64 height)
    {
        // An image without a size is refused by poppler itself.
        if (width > 0 && height > 0 && width > m_limits.imagePixels / height)
            return fail(QStringLiteral("it has an image of more than %1 pixels.").arg(m_limits.imagePixels));
        return true;
    }

    // Every object the page reaches: images are measured, the other
    // streams decoded (a few compressed bytes may inflate to gigabytes).
    bool walk(std::vector<QPDFObjectHandle> pending)
    {
        // Only indirect objects have a number other than 0, so only they are remembered; a direct
        // object is looked at each time it is reached. Every popped object counts toward
        // MaximumObjects, repeats included.
        std::set<QPDFObjGen> seen;
        size_t looked = 0;
        while (!pending.empty()) {
            QPDFObjectHandle object = pending.back();
            pending.pop_back();
            if (++looked > MaximumObjects)
                return fail(QStringLiteral("its page reaches more than %1 objects.").arg(MaximumObjects));
            const QPDFObjGen id = object.getObjGen();
            if (id.getObj() != 0 && !seen.insert(id).second)
                continue;
            if (object.isArray()) {
                // Pushed last to first so that items come off the stack in array order.
                for (int i = object.getArrayNItems() - 1; i >= 0; --i)
                    pending.push_back(object.getArrayItem(i));
                continue;
            }
            if (!object.isDictionary() && !object.isStream())
                continue;
            QPDFObjectHandle dictionary = object.isStream() ? object.getDict() : object;
            if (object.isStream() && !stream(object, dictionary))
                return false;
            for (const std::string &key : dictionary.getKeys()) {
                if (!leadsAway(key))
                    pending.push_back(dictionary.getKey(key));
            }
        }
        return true;
    }

    bool stream(QPDFObjectHandle object, QPDFObjectHandle dictionary)
    {
        if (TDPdfObjects::name(dictionary.getKey("/Subtype")) == "Image") {
            const auto width = TDPdfObjects::integer(dictionary.getKey("/Width"));
            const auto height = TDPdfObjects::integer(dictionary.getKey("/Height"));
            return imageWithinLimits(width.value_or(0), height.value_or(0));
        }
        // What is left of the budget shared by all the page's streams, 0 once it is spent. With a
        // limit of 10 MB and 9 MB already decoded, the next stream may decode to 1 MB.
        const size_t left = m_limits.streamBytes - std::min(m_bytes, m_limits.streamBytes);
        const Outcome<std::string> data = TDPdfObjects::streamData(object, left, false);
        if (data) {
            m_bytes += data->size();
        } else if (data.code() == FailureCode::Refused) {
            return fail(QStringLiteral("its page's streams decode to more than %1 bytes.").arg(m_limits.streamBytes));
        }
        // Streams qpdf cannot decode are left to poppler, which reads
        // them no better.
        return true;
    }

    // Joins the /Contents streams, whether one or an array, with a newline after each so a token
    // ending one stream cannot run into the next. A stream that cannot be decoded is left out.
    std::string pageContent(QPDFObjectHandle page) const
    {
        QPDFObjectHandle contents = page.getKey("/Contents");
        std::vector<QPDFObjectHandle> streams;
        if (contents.isArray()) {
            for (int i = 0; i < contents.getArrayNItems(); ++i)
                streams.push_back(contents.getArrayItem(i));
        } else {
            streams.push_back(contents);
        }
        std::string data;
        for (QPDFObjectHandle stream : streams) {
            // Within the limit: the walk has decoded every one of them.
            if (const auto part = TDPdfObjects::streamData(stream, m_limits.streamBytes, false))
                data += *part + '\n';
        }
        return data;
    }

    // The named resource of a category, looked up from the innermost
    // resources outwards, as poppler does.
    static QPDFObjectHandle resource(const std::vector<QPDFObjectHandle> &resources, const std::string &category,
                                     const std::string &name)
    {
        // `resources` holds the page's dictionary first and each form's after it, so going
        // backwards finds the innermost entry. A null handle comes back when no dictionary has the
        // name.
        for (auto it = resources.rbegin(); it != resources.rend(); ++it) {
            QPDFObjectHandle dictionary = *it;
            if (!dictionary.isDictionary())
                continue;
            QPDFObjectHandle table = dictionary.getKey(category);
            if (table.isDictionary() && table.hasKey(name))
                return table.getKey(name);
        }
        return QPDFObjectHandle::newNull();
    }

    // `resources` is taken by value, so adding the form's own dictionary leaves the caller's list
    // unchanged.
    std::optional<Cost> formCost(QPDFObjectHandle form, std::vector<QPDFObjectHandle> resources, int depth)
    {
        if (!form.isStream())
            return Cost();
        const QPDFObjGen id = form.getObjGen();
        // A form already costed returns its cached cost at each further use, so a form drawn a
        // hundred times is summed a hundred times but tokenized once.
        if (const auto known = m_forms.find(id); known != m_forms.end() && id.getObj() != 0)
            return known->second;
        // A form that draws itself is drawn once by poppler.
        if (m_drawing.count(id) > 0)
            return Cost();
        if (depth > MaximumFormNesting) {
            fail(QStringLiteral("its forms nest more than %1 deep.").arg(MaximumFormNesting));
            return std::nullopt;
        }
        // A form whose data cannot be read, or decodes past the stream limit, counts as drawing
        // nothing.
        const Outcome<std::string> data = TDPdfObjects::streamData(form, m_limits.streamBytes, false);
        if (!data)
            return Cost();
        resources.push_back(form.getDict().getKey("/Resources"));
        // Marked while its content is costed, so a form that reaches itself through nested Do
        // operators counts zero at the inner use instead of recursing.
        m_drawing.insert(id);
        const std::optional<Cost> cost = contentCost(*data, resources, depth);
        m_drawing.erase(id);
        if (cost && id.getObj() != 0)
            m_forms.emplace(id, *cost);
        return cost;
    }

    // Counts the operators of one content stream, failing at once when the operator, nesting or
    // image limit is passed and setting the reason.
    std::optional<Cost> contentCost(const std::string &data, const std::vector<QPDFObjectHandle> &resources,
                                    int depth)
    {
        Cost cost;
        if (data.empty())
            return cost;
        auto input = std::make_shared<BufferInputSource>("content", data);
        QPDFTokenizer tokenizer;
        tokenizer.allowEOF();
        std::string lastName;
        // An inline image's dictionary, between BI and ID.
        bool inImage = false;
        std::string key;
        qint64 width = 0, height = 0;
        int saved = 0;
        // A form or a pattern drawn here nests its saved states within
        // these.
        const auto nests = [&](const Cost &drawn) {
            // Drawn inside two q, a form whose own depth is 3 gives 2 + 1 + 3 = 6.
            cost.savedStates = std::max(cost.savedStates, saved + 1 + drawn.savedStates);
        };
        for (;;) {
            // The last argument lets bad tokens come back as tokens, so malformed content is still
            // counted rather than thrown on.
            const QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
            const std::string &value = token.getValue();
            switch (token.getType()) {
            case QPDFTokenizer::tt_eof:
                return cost;
            case QPDFTokenizer::tt_name:
                if (inImage)
                    key = key.empty() ? value : std::string();
                lastName = value;
                continue;
            case QPDFTokenizer::tt_integer:
                if (inImage && (key == "/W" || key == "/Width"))
                    width = QByteArray::fromStdString(value).toLongLong();
                else if (inImage && (key == "/H" || key == "/Height"))
                    height = QByteArray::fromStdString(value).toLongLong();
                key.clear();
                continue;
            case QPDFTokenizer::tt_word:
                break;
            default:
                key.clear();
                continue;
            }
            if (inImage && value != "ID") {
                key.clear();
                continue;
            }
            // Checked before the operator is handled; a paint counted by the previous operator is
            // caught here.
            if (++cost.operators > m_limits.operators || cost.paints > m_limits.graphics) {
                withinCost(cost);
                return std::nullopt;
            }
            if (value == "q") {
                cost.savedStates = std::max(cost.savedStates, ++saved);
                if (saved > m_limits.savedStates) {
                    withinCost(cost);
                    return std::nullopt;
                }
            } else if (value == "Q") {
                // A Q without a matching q stays at 0 and cannot hide later nesting.
                saved = std::max(saved - 1, 0);
            } else if (value == "BI") {
                inImage = true;
                key.clear();
                width = height = 0;
            } else if (value == "ID") {
                inImage = false;
                if (!imageWithinLimits(width, height))
                    return std::nullopt;
                // The image's bytes follow one white-space character.
                char separator;
                // One byte after ID is skipped, then the image data is read as a single
                // inline-image token, so its bytes are not read as operators.
                input->read(&separator, 1);
                tokenizer.expectInlineImage(input);
                tokenizer.readToken(input, "content", true);
            } else if (value == "Do") {
                // lastName is cleared after every operator, so it holds the name operand just
                // before Do. Image XObjects are left to the walk, which measured them.
                QPDFObjectHandle object = resource(resources, "/XObject", lastName);
                if (object.isStream() && TDPdfObjects::name(object.getDict().getKey("/Subtype")) == "Form") {
                    const std::optional<Cost> drawn = formCost(object, resources, depth + 1);
                    if (!drawn)
                        return std::nullopt;
                    cost.add(*drawn, m_limits);
                    nests(*drawn);
                }
            } else if (value == "scn" || value == "SCN") {
                // A tiling pattern runs its own content.
                QPDFObjectHandle pattern = resource(resources, "/Pattern", lastName);
                // Only a pattern that is a stream, a tiling pattern, is costed like a form; a
                // shading pattern is a dictionary and adds nothing.
                if (pattern.isStream()) {
                    const std::optional<Cost> drawn = formCost(pattern, resources, depth + 1);
                    if (!drawn)
                        return std::nullopt;
                    cost.add(*drawn, m_limits);
                    nests(*drawn);
                }
            }
            if (paints(value))
                ++cost.paints;
            lastName.clear();
        }
    }

    TDPdfLimits m_limits;
    // Decoded bytes spent by walk across all the page's streams.
    size_t m_bytes = 0;
    std::map<QPDFObjGen, Cost> m_forms;
    // Forms whose content is being costed now, for the self-drawing check.
    std::set<QPDFObjGen> m_drawing;
    QString m_reason;
};

} // namespace

// Returns Refused with a sentence when a limit is passed, Unreadable when qpdf throws, and
// firstPage's own failure when there is no first page.
Outcome<void> TDPdfPicture::withinLimits(const QByteArray &pdf, const TDPdfLimits &limits)
{
    const auto refuse = [](const QString &reason) { return Failure{FailureCode::Refused, reason}; };
    // Checked before parsing, so qpdf is never handed more bytes than one stream may decode to.
    if (size_t(pdf.size()) > limits.streamBytes)
        return refuse(QStringLiteral("its data is longer than %1 bytes.").arg(limits.streamBytes));
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        document.processMemoryFile("picture", pdf.constData(), size_t(pdf.size()));
        const Outcome<QPDFObjectHandle> page = TDPdfObjects::firstPage(document);
        if (!page)
            return page.failure();
        PageCheck check(limits);
        if (!check.check(QPDFPageObjectHelper(*page)))
            return refuse(check.reason());
        return {};
    } catch (const std::exception &e) {
        return Failure{FailureCode::Unreadable,
                       QStringLiteral("it cannot be read (%1).").arg(QString::fromUtf8(e.what()))};
    }
}

} // namespace scrivane
