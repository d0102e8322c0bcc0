/*
 * Shows one plain-text notice in a framed bar with tooltip colours and a close button. It starts
 * hidden; showNotice() sets the text and shows the bar, the button hides it again, and text()
 * reads back the last text set.
 */
#include "app/TDNoticeBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace scrivane {

TDNoticeBar::TDNoticeBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("noticeBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // The colours of a tooltip: a note beside the work, not an alarm.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
    setPalette(colours);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("noticeText"));
    m_label->setWordWrap(true);
    // Plain text, so a notice containing markup characters shows exactly as given.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("noticeClose"));
    m_close->setAutoRaise(true);
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    connect(m_close, &QToolButton::clicked, this, &QWidget::hide);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_close, 0, Qt::AlignTop);
    hide();
}

void TDNoticeBar::showNotice(const QString &text)
{
    // An empty text leaves the bar as it was, still showing any earlier notice.
    if (text.isEmpty())
        return;
    m_label->setText(text);
    show();
}

QString TDNoticeBar::text() const
{
    return m_label->text();
}

} // namespace scrivane
