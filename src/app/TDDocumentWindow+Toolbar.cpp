// The document toolbar's customisation and the items that open windows.

#include "app/TDColorWell.h"
#include "app/TDDocumentWindow.h"
#include "app/TDPrintOperation.h"
#include "app/TDToolbarCustomizeDialog.h"
#include "canvas/TDDocumentToolbar.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QColorDialog>

namespace scrivane {

void TDDocumentWindow::setupToolbarItems()
{
    // Reads the saved identifiers from the standard user defaults; the toolbar's requests are then
    // routed to this window.
    m_toolbar->setItemIdentifiers(TDToolbarCustomizeDialog::savedItems(UserDefaults::standard()));
    connect(m_toolbar, &TDDocumentToolbar::customizeRequested, this, &TDDocumentWindow::customizeToolbar);
    connect(m_toolbar, &TDDocumentToolbar::showColorsRequested, this, &TDDocumentWindow::showColors);
    connect(m_toolbar, &TDDocumentToolbar::printRequested, this, &TDDocumentWindow::printDocument);
}

TDToolbarCustomizeDialog *TDDocumentWindow::customizeToolbar()
{
    // open() shows the dialog window-modal without blocking, and it deletes itself once closed.
    // Only acceptance applies the items; a rejected dialog changes nothing.
    auto *dialog = new TDToolbarCustomizeDialog(m_toolbar->itemIdentifiers(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The lambda captures only the dialog, so applyToolbarItems is called without any window
    // object.
    connect(dialog, &QDialog::accepted, dialog, [dialog] { applyToolbarItems(dialog->itemIdentifiers()); });
    dialog->open();
    return dialog;
}

void TDDocumentWindow::applyToolbarItems(const QStringList &items)
{
    // Saved once, then pushed to every open document window, so all toolbars match the saved list.
    TDToolbarCustomizeDialog::saveItems(UserDefaults::standard(), items);
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *documentWindow = qobject_cast<TDDocumentWindow *>(window))
            documentWindow->m_toolbar->setItemIdentifiers(items);
}

void TDDocumentWindow::showColors()
{
    // Raising and activating bring the shared dialog to the front even when it is already open.
    QColorDialog *panel = TDColorWell::sharedDialog();
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void TDDocumentWindow::printDocument()
{
    TDPrintOperation::printShowingPrintPanel(*m_document, true, this);
}

} // namespace scrivane
