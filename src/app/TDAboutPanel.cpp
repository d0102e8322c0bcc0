/*
 * Builds the About dialog: the program name in a large bold centered label, a selectable version
 * label, a one-line description, the cairo and Qt versions, and a Close button. showPanel keeps a
 * single instance in a static QPointer. Because the panel deletes itself when closed, the QPointer
 * goes null, and the next call builds a fresh panel.
 */
#include "app/TDAboutPanel.h"

#include "app/TDAppDelegate.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <cairo.h>

namespace scrivane {

TDAboutPanel::TDAboutPanel(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutPanel"));
    setWindowTitle(tr("About Scrivane"));
    auto *layout = new QVBoxLayout(this);
    auto *name = new QLabel(QStringLiteral("Scrivane"));
    QFont big = name->font();
    // Scaled from the label's own font, so the title grows with whatever size the system font has.
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignHCenter);
    layout->addWidget(name);
    m_version = new QLabel(tr("Version %1").arg(TDAppDelegate::applicationVersion()));
    m_version->setObjectName(QStringLiteral("versionTextBox"));
    m_version->setAlignment(Qt::AlignHCenter);
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_version);
    auto *what = new QLabel(tr("A vector-drawing application for Linux."));
    what->setAlignment(Qt::AlignHCenter);
    layout->addWidget(what);
    // cairo_version_string and qVersion report the library versions loaded at run time, which may
    // differ from the versions the program was built against.
    auto *built =
        new QLabel(tr("Drawn with cairo %1, on Qt %2.")
                       .arg(QString::fromLatin1(cairo_version_string()), QString::fromLatin1(qVersion())));
    built->setAlignment(Qt::AlignHCenter);
    layout->addWidget(built);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
}

TDAboutPanel *TDAboutPanel::showPanel()
{
    static QPointer<TDAboutPanel> panel;
    if (!panel) {
        panel = new TDAboutPanel;
        // With WA_DeleteOnClose, closing frees the dialog, and the QPointer then turns null on its
        // own.
        panel->setAttribute(Qt::WA_DeleteOnClose);
    }
    panel->show();
    panel->raise();
    panel->activateWindow();
    return panel;
}

} // namespace scrivane
