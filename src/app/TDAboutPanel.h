#pragma once

#include <QDialog>

class QLabel;

namespace scrivane {

// The About panel: the program's name, its version (as the build gives it,
// TDAppDelegate::applicationVersion) and the libraries it draws with.  One
// panel serves every window; it is made on first use.
class TDAboutPanel : public QDialog {
    Q_OBJECT
public:
    explicit TDAboutPanel(QWidget *parent = nullptr);

    // The panel, made on first use, brought to the front.
    static TDAboutPanel *showPanel();
    // The label showing the version ("Version 0.1.0").
    QLabel *versionTextBox() const { return m_version; }

private:
    QLabel *m_version;
};

} // namespace scrivane
