#pragma once

#include "model/TDModelTypes.h"

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace scrivane {

// The export accessory: the format, the resolution in dots per inch,
// the transparent background and the scope (0 the selection, 1 the whole
// document).  It keeps its settings from one export to the next.
class TDExportPane : public QWidget {
    Q_OBJECT
public:
    explicit TDExportPane(QWidget *parent = nullptr);

    QComboBox *formatPopup() const { return m_format; }
    QLineEdit *resolutionField() const { return m_dpi; }
    QCheckBox *transparentBox() const { return m_transparent; }
    QRadioButton *selectionCell() const { return m_selection; }

    // The chosen format; setting one the popup lacks changes nothing.
    ExportFileFormat format() const;
    void setFormat(ExportFileFormat format);
    // The resolution field's whole number; 72 when it is below 1 or holds
    // no number.
    int dpi() const;
    bool transparent() const;
    // The tag of the chosen scope cell.
    int scopeTag() const;
    void setScopeTag(int tag);

    void enableSelectionBounds(bool enable);
    void enableResolution(bool enable);
    void enableTransparent(bool enable);
    bool isFormatEnabled(ExportFileFormat format) const;
    // The popup's title of a format ("SVG Folder" while the export will
    // write a folder).
    void setFormatTitle(ExportFileFormat format, const QString &title);

Q_SIGNALS:
    // The format or the scope changed: the dialog updates its file types.
    void formatChanged();

private:
    QComboBox *m_format;
    QLineEdit *m_dpi;
    QLabel *m_dpiLabel;
    QCheckBox *m_transparent;
    QButtonGroup *m_scope;
    QRadioButton *m_selection;
    QRadioButton *m_document;
};

} // namespace scrivane
