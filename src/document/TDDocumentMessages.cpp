/*
 * Turns tool hints into rich text for the status line, and passes notices to the window or keeps
 * one for it. showStatus renders through statusRichText, which works in passes over a list of
 * marked characters: it unescapes, turns key codes into blue chord names, marks one bold span and
 * then writes HTML runs. The last hint, its key and its rendering are cached, so a repeated hint
 * with an unchanged stroke scale key is not rendered again.
 */
#include "document/TDDocumentMessages.h"

#include "platform/UserDefaults.h"

namespace scrivane {

void TDDocumentMessages::showStatus(const QString &text)
{
    if (text.isNull() || !m_statusSink)
        return;
    // The key is read on every call, so a change in the defaults re-renders a hint even when its
    // text is the same.
    const QString key = UserDefaults::standard().string(QStringLiteral("stroke scale key"));
    // A null cache means nothing has been rendered yet, so the first hint is always rendered.
    if (m_statusRichText.isNull() || text != m_statusText || key != m_statusKey) {
        m_statusRichText = statusRichText(text, key);
        m_statusText = text;
        m_statusKey = key;
    }
    m_statusSink(m_statusRichText);
}

void TDDocumentMessages::showNotice(const QString &text)
{
    // An empty notice is dropped: it neither reaches the sink nor replaces a kept one.
    if (text.isEmpty())
        return;
    if (m_noticeSink)
        m_noticeSink(text);
    else
        m_pendingNotice = text;
}

QString TDDocumentMessages::statusRichText(const QString &text, const QString &strokeScaleKey)
{
    struct Char {
        QChar c;
        bool blue = false;
        bool bold = false;
        bool literal = false;
    };
    // Escaped characters (a backslash before them) stand for themselves:
    // names put into hints cannot be taken for codes or tags.
    std::vector<Char> chars;
    // A trailing backslash has nothing after it to escape, so it stays an ordinary character.
    // Example: "\*C" gives a literal '*' and a plain 'C', so no chord is made.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            chars.push_back({text[++i], false, false, true});
            continue;
        }
        chars.push_back({text[i]});
    }
    // Literal characters never match, so an escaped "<b>" or a chord name cannot be taken for a
    // tag. Returns npos when the needle does not fit in what remains.
    auto findText = [&chars](const QString &needle, size_t from) -> size_t {
        for (size_t i = from; i + size_t(needle.size()) <= chars.size(); ++i) {
            bool match = true;
            for (qsizetype j = 0; j < needle.size() && match; ++j)
                match = chars[i + size_t(j)].c == needle[j] && !chars[i + size_t(j)].literal;
            if (match)
                return i;
        }
        return std::string::npos;
    };
    // The keys as Linux names them; a run of codes ("*A*M") is one chord.
    const auto keyName = [&strokeScaleKey](QChar code) -> std::optional<QString> {
        switch (code.unicode()) {
        case 'C':
            return QStringLiteral("Meta");
        case 'S':
            return QStringLiteral("Shift");
        case 'A':
            return QStringLiteral("Alt");
        case 'M':
            return QStringLiteral("Ctrl");
        case 'E':
            return QStringLiteral("Esc");
        case 'D':
            return QStringLiteral("Backspace");
        case 'R':
            return QStringLiteral("Return");
        case 'Z':
            return strokeScaleKey;
        default:
            return std::nullopt;
        }
    };
    std::vector<Char> marked;
    // Example: "*A*MDrag" gives the chord Alt, Ctrl, written as "Alt+Ctrl:" in blue and followed
    // by "Drag". A '*' before an unknown code ends the chord, and with no chord at all the '*'
    // stays as text.
    for (size_t i = 0; i < chars.size();) {
        QStringList chord;
        size_t j = i;
        while (j + 1 < chars.size() && chars[j].c == QLatin1Char('*') && !chars[j].literal &&
               !chars[j + 1].literal) {
            const auto name = keyName(chars[j + 1].c);
            if (!name)
                break;
            chord << *name;
            j += 2;
        }
        if (chord.isEmpty()) {
            marked.push_back(chars[i++]);
            continue;
        }
        for (QChar c : chord.join(QLatin1Char('+')) + QLatin1Char(':'))
            marked.push_back({c, true, false, true});
        i = j;
    }
    chars = std::move(marked);
    // Only the first "<b>" and the first "</b>" after it are used; any further pairs stay as text.
    const size_t open = findText(QStringLiteral("<b>"), 0);
    const size_t close =
        open == std::string::npos ? std::string::npos : findText(QStringLiteral("</b>"), open);
    if (open != std::string::npos && close != std::string::npos) {
        // The closing tag is erased first so that the opening tag's index still holds for the
        // second erase. Example: "a<b>cd</b>" has open 1 and close 6; after erasing it reads
        // "acd", with a length of 6-1-3=2 bold from index 1.
        chars.erase(chars.begin() + qsizetype(close), chars.begin() + qsizetype(close) + 4);
        chars.erase(chars.begin() + qsizetype(open), chars.begin() + qsizetype(open) + 3);
        const size_t length = close - open - 3;
        for (size_t i = open; i < open + length && i < chars.size(); ++i)
            chars[i].bold = true;
    }
    QString html;
    bool blue = false;
    bool bold = false;
    // Tags close in the reverse of the order they opened (b inside span), so the runs nest
    // properly.
    auto closeRun = [&] {
        if (bold)
            html += QStringLiteral("</b>");
        if (blue)
            html += QStringLiteral("</span>");
    };
    for (size_t i = 0; i < chars.size(); ++i) {
        const Char &c = chars[i];
        // A new run starts at the first character and wherever colour or weight changes.
        if (i == 0 || c.blue != blue || c.bold != bold) {
            if (i > 0)
                closeRun();
            blue = c.blue;
            bold = c.bold;
            if (blue)
                html += QStringLiteral("<span style=\"color:#0000ff\">");
            if (bold)
                html += QStringLiteral("<b>");
        }
        // Each character is escaped, so a literal '<' or '&' shows as text.
        html += QString(c.c).toHtmlEscaped();
    }
    if (!chars.empty())
        closeRun();
    return html;
}

} // namespace scrivane
