/*
 * Gives open, save and export dialogs that pick a document package when it is chosen, instead of
 * entering it as a folder. The constructor installs a proxy model that decides which entries are
 * listed, sets title, mode and filters for the purpose, and installs the default replace question.
 * Choices arrive through accept(), or through onDirectoryEntered when a package was entered like a
 * folder. Both end in acceptPaths, which checks the paths, adds the extension for saves and
 * exports, asks before replacing and stores the result for chosenPaths(). While acceptPaths runs,
 * m_accepting makes onDirectoryEntered do nothing.
 */
#include "app/TDPackageFileDialog.h"

#include "app/TDPackageProxyModel.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace scrivane {

TDPackageFileDialog::TDPackageFileDialog(QWidget *parent, Purpose purpose, const QStringList &packageExtensions)
    : QFileDialog(parent), m_purpose(purpose), m_extensions(packageExtensions),
      m_proxy(new TDPackageProxyModel(packageExtensions, this))
{
    // The platform's own dialog would enter packages like any folder.
    setOption(QFileDialog::DontUseNativeDialog, true);
    // The dialog's own overwrite question is off because acceptPaths asks through confirmReplace,
    // after the extension is added, so the question names the path that will really be written.
    setOption(QFileDialog::DontConfirmOverwrite, true);
    // "*.dxf" finds "PLAN.DXF" too.
    setFilter(filter() & ~QDir::CaseSensitive);
    // Only Export lists plain files; with false the proxy lists folders and packages, plus
    // document files in the open dialog.
    m_proxy->setShowsFiles(purpose == Purpose::Export);
    setProxyModel(m_proxy);

    // One pattern per package extension, e.g. extensions "a" and "b" give "Scrivane documents (*.a
    // *.b)".
    QStringList patterns;
    for (const QString &extension : packageExtensions)
        patterns << QStringLiteral("*.") + extension;
    const QString documents = QStringLiteral("Scrivane documents (%1)").arg(patterns.join(QLatin1Char(' ')));
    switch (purpose) {
    case Purpose::OpenDocuments:
        setWindowTitle(QStringLiteral("Open"));
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::ExistingFiles);
        setNameFilter(documents);
        break;
    case Purpose::SaveDocument:
        setWindowTitle(QStringLiteral("Save"));
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        setNameFilter(documents);
        break;
    // No name filter is set here; setAllowedExtensions supplies it once a format is chosen.
    case Purpose::Export:
        setWindowTitle(QStringLiteral("Export"));
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        setLabelText(QFileDialog::Accept, QStringLiteral("Export"));
        break;
    }
    // No is the default button, so pressing Enter keeps the existing file; tests may assign their
    // own function instead.
    confirmReplace = [this](const QString &path) {
        const QString name = QFileInfo(path).fileName();
        return QMessageBox::warning(this, windowTitle(),
                                    QStringLiteral("“%1” already exists. Do you want to replace it?").arg(name),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };
    connect(this, &QFileDialog::directoryEntered, this, &TDPackageFileDialog::onDirectoryEntered);
    // The dialog calls its button "Open" while a folder is highlighted, for
    // it would enter it; a package is saved over, not entered.
    if (purpose != Purpose::OpenDocuments) {
        // Both a change of highlighted item and typing in the name field can make the dialog
        // retitle its button, so both re-apply the title; the field is found by its object name
        // only in the non-native dialog.
        connect(this, &QFileDialog::currentChanged, this, &TDPackageFileDialog::keepAcceptTitle);
        if (auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            connect(edit, &QLineEdit::textChanged, this, &TDPackageFileDialog::keepAcceptTitle);
    }
}

// Looks up the non-native dialog's button box by object name: the Save button in save mode, Open
// otherwise, null if either is missing.
QPushButton *TDPackageFileDialog::acceptButton() const
{
    auto *box = findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    return box ? box->button(acceptMode() == AcceptSave ? QDialogButtonBox::Save : QDialogButtonBox::Open)
               : nullptr;
}

void TDPackageFileDialog::keepAcceptTitle()
{
    QPushButton *button = acceptButton();
    const QString path = selectedFiles().value(0);
    // Plain folders keep the dialog's own text; only a highlighted package gets its button renamed
    // back.
    if (!button || path.isEmpty() || !isPackage(path))
        return;
    button->setText(m_purpose == Purpose::Export ? QStringLiteral("Export") : QStringLiteral("&Save"));
}

bool TDPackageFileDialog::isPackage(const QString &path) const
{
    return TDPackageProxyModel::isPackage(path, m_extensions);
}

// Lists these plain files through the proxy and widens the filter to both kinds, e.g. packages "a"
// and extensions "dxf" give "Drawings (*.a *.dxf)".
void TDPackageFileDialog::setDocumentFileExtensions(const QStringList &extensions)
{
    m_proxy->setFileExtensions(extensions);
    QStringList patterns;
    for (const QString &extension : m_extensions + extensions)
        patterns << QStringLiteral("*.") + extension;
    setNameFilter(QStringLiteral("Drawings (%1)").arg(patterns.join(QLatin1Char(' '))));
}

void TDPackageFileDialog::setAllowedExtensions(const QStringList &extensions, const QString &formatName)
{
    // The extensions of the format chosen before are kept so they can be stripped from the typed
    // name.
    const QStringList previous = std::exchange(m_allowed, extensions);
    if (extensions.isEmpty()) {
        setNameFilter(QStringLiteral("%1 (*)").arg(formatName));
        setDefaultSuffix(QString());
        // A folder of any name: the extension of the format chosen before
        // goes, or the export would offer to replace that file.
        if (auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
            const QString typed = edit->text();
            const QFileInfo info(typed);
            // E.g. with "dxf" chosen before, "plan.dxf" becomes "plan"; a suffix that was not
            // among the previous extensions stays. The comparison ignores case.
            if (!typed.isEmpty() && previous.contains(info.suffix(), Qt::CaseInsensitive))
                edit->setText(typed.chopped(info.suffix().size() + 1));
        }
        return;
    }
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    setNameFilter(QStringLiteral("%1 (%2)").arg(formatName, patterns.join(QLatin1Char(' '))));
    // The first extension becomes the default suffix, which the dialog appends to a name that has
    // none.
    setDefaultSuffix(extensions.first());
    // The name typed so far follows the format.
    if (auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
        const QString typed = edit->text();
        if (!typed.isEmpty()) {
            const QFileInfo info(typed);
            // E.g. "plan.dxf" under new extension "svg" becomes "plan.svg", "plan" becomes
            // "plan.svg", and "a.b.dxf" keeps "a.b". A folder part is put back, so "sub/plan.dxf"
            // becomes "sub/plan.svg"; a bare name's "." path is not added.
            QString base = info.suffix().isEmpty() ? typed : info.completeBaseName();
            if (!info.path().isEmpty() && info.path() != QStringLiteral("."))
                base = QDir(info.path()).filePath(base);
            edit->setText(base + QLatin1Char('.') + extensions.first());
        }
    }
}

// E.g. "plan" with "dxf" gives "plan.dxf", "plan.DXF" stays, and "plan.txt" gives "plan.txt.dxf".
// An empty list returns the path unchanged.
QString TDPackageFileDialog::withExtension(const QString &path, const QStringList &allowed)
{
    if (allowed.isEmpty())
        return path;
    const QString suffix = QFileInfo(path).suffix();
    if (allowed.contains(suffix, Qt::CaseInsensitive))
        return path;
    return path + QLatin1Char('.') + allowed.first();
}

void TDPackageFileDialog::onDirectoryEntered(const QString &directory)
{
    // A package was opened like a folder: step back out and choose it.
    if (m_accepting || !isPackage(directory) || m_purpose == Purpose::Export)
        return;
    // absolutePath is the folder holding the package, so the dialog shows the package in its
    // parent and selects it there.
    const QFileInfo package(directory);
    setDirectory(package.absolutePath());
    selectFile(package.fileName());
    // If acceptPaths refuses, for example when the person declines to replace, the dialog stays
    // open in the parent folder with the package selected.
    if (acceptPaths({package.absoluteFilePath()}))
        QDialog::accept();
}

void TDPackageFileDialog::accept()
{
    QStringList paths = selectedFiles();
    if (paths.isEmpty())
        return;
    // An ordinary folder is entered, as in any file dialog.
    if (paths.size() == 1) {
        const QFileInfo info(paths.first());
        if (info.isDir() && !isPackage(info.absoluteFilePath())) {
            setDirectory(info.absoluteFilePath());
            // The field is cleared so the folder's name is not taken as a file name inside it.
            if (auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                edit->clear();
            return;
        }
    }
    if (acceptPaths(paths))
        QDialog::accept();
}

// Returns true and replaces m_chosen only when the choice passes; a refusal leaves the previously
// chosen paths as they were.
bool TDPackageFileDialog::acceptPaths(const QStringList &paths)
{
    m_accepting = true;
    QStringList chosen;
    bool ok = true;
    switch (m_purpose) {
    case Purpose::OpenDocuments:
        for (const QString &path : paths) {
            // All or nothing: one path that is neither a package nor a document file refuses the
            // whole selection.
            if (!isPackage(path) && !m_proxy->isDocumentFile(path)) {
                ok = false;
                break;
            }
            chosen << QFileInfo(path).absoluteFilePath();
        }
        break;
    case Purpose::SaveDocument:
    case Purpose::Export: {
        // Saving forces the first package extension; exporting uses the format's extensions, and
        // an empty list leaves the typed name as it is.
        const QStringList allowed = m_purpose == Purpose::SaveDocument ? QStringList{m_extensions.value(0)} : m_allowed;
        // A save or export writes a single path, so only the first selected path is used.
        const QString path = QFileInfo(withExtension(paths.first(), allowed)).absoluteFilePath();
        const QFileInfo target(path);
        if (target.exists()) {
            // A folder that is no document is never replaced by one.
            if (target.isDir() && !isPackage(path))
                ok = false;
            else
                ok = !confirmReplace || confirmReplace(path);
        }
        if (ok)
            chosen << path;
        break;
    }
    }
    // The flag is cleared before returning; callers end the dialog afterwards with
    // QDialog::accept.
    m_accepting = false;
    if (ok)
        m_chosen = chosen;
    return ok;
}

} // namespace scrivane
