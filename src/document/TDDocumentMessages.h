#pragma once

#include <QString>

#include <functional>
#include <utility>

namespace scrivane {

// What a document tells the person through its window: hints on the
// status line while a tool works, and notices to read once without being
// stopped (what an import left out).  The window hands in where each
// goes; a notice given before there is a window is kept for it.  The
// document owns it and answers it by messages().
class TDDocumentMessages {
public:
    using StatusSink = std::function<void(const QString &richText)>;
    using NoticeSink = std::function<void(const QString &text)>;

    // Renders the hint (key codes "*C", "*S", ... in blue, the part between
    // "<b>" and "</b>" in bold) as rich text and hands it to the status
    // sink, when the window has set one.
    void showStatus(const QString &text);
    void setStatusSink(StatusSink sink) { m_statusSink = std::move(sink); }
    // The rich text of a hint; `strokeScaleKey` stands for "*Z".
    static QString statusRichText(const QString &text, const QString &strokeScaleKey);

    // Hands the notice to the notice sink when the window has set one,
    // else keeps it until a window takes it.  A later notice replaces one
    // kept.
    void showNotice(const QString &text);
    void setNoticeSink(NoticeSink sink) { m_noticeSink = std::move(sink); }
    // The notice kept for the window, now given up; empty when none.
    QString takePendingNotice() { return std::exchange(m_pendingNotice, QString()); }

private:
    StatusSink m_statusSink;
    // The last hint rendered, with the key it was rendered for: a change of
    // many graphics tells the status line once per graphic, mostly the
    // same hint.
    QString m_statusText;
    QString m_statusKey;
    QString m_statusRichText;
    NoticeSink m_noticeSink;
    QString m_pendingNotice;
};

} // namespace scrivane
