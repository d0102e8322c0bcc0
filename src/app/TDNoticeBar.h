#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace scrivane {

// A line of news above the canvas that stays until the person closes it:
// what an import could not read, told once instead of in a dialog per
// item.  Hidden while it has nothing to say; a new notice replaces the one
// shown.
class TDNoticeBar : public QFrame {
    Q_OBJECT
public:
    explicit TDNoticeBar(QWidget *parent = nullptr);

    void showNotice(const QString &text);
    QString text() const;
    QToolButton *closeButton() const { return m_close; }

private:
    QLabel *m_label = nullptr;
    QToolButton *m_close = nullptr;
};

} // namespace scrivane
