/*
 * Builds the export accessory's controls and reads their state back: a popup of export formats in
 * a fixed order, a resolution field, a transparency box and two scope buttons in a group. Each
 * popup item carries its format's enum value as data, so format() and setFormat() find items by
 * that value rather than by position. Changing the popup's index or checking a scope button emits
 * formatChanged(). The enable methods only grey controls out, except that disabling the selection
 * also moves the scope to the whole document.
 */
#include "app/TDExportPane.h"

#include "document/TDDocument.h"
#include "document/TDDocumentExport.h"
#include "platform/Numbers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>

#include <algorithm>

namespace scrivane {

namespace {
// The order of the popup.
const ExportFileFormat FormatOrder[] = {ExportFileFormat::Png, ExportFileFormat::Tiff, ExportFileFormat::Jpeg,
                                        ExportFileFormat::Gif, ExportFileFormat::Bmp,  ExportFileFormat::Pdf,
                                        ExportFileFormat::Eps, ExportFileFormat::Svg};

// Each item keeps its format's tag as its data.
int tagOf(ExportFileFormat format)
{
    // The enum's integer value; exportFileFormatForTag in format() turns it back into the format.
    return static_cast<int>(format);
}
} // namespace

TDExportPane::TDExportPane(QWidget *parent)
    : QWidget(parent), m_format(new QComboBox(this)), m_dpi(new QLineEdit(this)),
      m_dpiLabel(new QLabel(QStringLiteral("Resolution:"), this)),
      m_transparent(new QCheckBox(QStringLiteral("Transparent background"), this)),
      m_scope(new QButtonGroup(this)), m_selection(new QRadioButton(QStringLiteral("Selection"), this)),
      m_document(new QRadioButton(QStringLiteral("Whole document"), this))
{
    setObjectName(QStringLiteral("exportPane"));
    // A format for which exportFormatFor gives null gets no item, so the popup may hold fewer than
    // the eight listed and positions can shift; lookups therefore go through the item data.
    for (const ExportFileFormat kind : FormatOrder) {
        if (const TDDocumentExport::ExportFormat *format = TDDocumentExport::exportFormatFor(kind))
            m_format->addItem(format->name, tagOf(kind));
    }
    m_format->setObjectName(QStringLiteral("exportFormat"));

    m_dpi->setObjectName(QStringLiteral("exportDPI"));
    // The validator admits 0, which dpi() replaces by 72.
    m_dpi->setValidator(new QIntValidator(0, 9600, m_dpi));
    m_dpi->setText(QStringLiteral("72"));
    m_dpi->setMaximumWidth(80);
    auto *dpiRow = new QHBoxLayout;
    dpiRow->addWidget(m_dpi);
    dpiRow->addWidget(new QLabel(QStringLiteral("dpi"), this));
    dpiRow->addStretch();

    m_transparent->setObjectName(QStringLiteral("exportTransparent"));
    // The button ids are the scope tags (0 selection, 1 whole document) that scopeTag() and
    // setScopeTag() pass through unchanged.
    m_scope->addButton(m_selection, 0);
    m_scope->addButton(m_document, 1);
    m_document->setChecked(true);
    auto *scopeRow = new QHBoxLayout;
    scopeRow->addWidget(m_selection);
    scopeRow->addWidget(m_document);
    scopeRow->addStretch();

    auto *form = new QFormLayout(this);
    form->setContentsMargins(0, 6, 0, 0);
    form->addRow(QStringLiteral("Format:"), m_format);
    form->addRow(m_dpiLabel, dpiRow);
    form->addRow(QString(), m_transparent);
    form->addRow(QStringLiteral("Export:"), scopeRow);

    // Set before the signals are connected, so constructing the pane emits no formatChanged().
    setFormat(ExportFileFormat::Png);
    connect(m_format, &QComboBox::currentIndexChanged, this, &TDExportPane::formatChanged);
    // idToggled fires for the button turned off as well as the one turned on; passing on only the
    // checked one gives one signal per change of scope.
    connect(m_scope, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            Q_EMIT formatChanged();
    });
}

ExportFileFormat TDExportPane::format() const
{
    // Falls back to Png when the current item's data maps to no format.
    return exportFileFormatForTag(m_format->currentData().toInt()).value_or(ExportFileFormat::Png);
}

void TDExportPane::setFormat(ExportFileFormat format)
{
    const int index = m_format->findData(tagOf(format));
    if (index >= 0)
        m_format->setCurrentIndex(index);
}

int TDExportPane::dpi() const
{
    const int value = Numbers::leadingInt(QStringView(m_dpi->text()));
    // For example an empty field or "0" gives 72, while "300" gives 300.
    return value < 1 ? 72 : value;
}

bool TDExportPane::transparent() const
{
    return m_transparent->isChecked();
}

int TDExportPane::scopeTag() const
{
    // checkedId() is -1 when no button is checked; that case reads as 0, the selection.
    return std::max(0, m_scope->checkedId());
}

void TDExportPane::setScopeTag(int tag)
{
    if (QAbstractButton *button = m_scope->button(tag))
        button->setChecked(true);
}

void TDExportPane::enableSelectionBounds(bool enable)
{
    m_selection->setEnabled(enable);
    // Keeps the scope off a choice that can no longer be made.
    if (!enable)
        m_document->setChecked(true);
}

void TDExportPane::enableResolution(bool enable)
{
    m_dpi->setEnabled(enable);
    m_dpiLabel->setEnabled(enable);
}

void TDExportPane::enableTransparent(bool enable)
{
    m_transparent->setEnabled(enable);
}

void TDExportPane::setFormatTitle(ExportFileFormat format, const QString &title)
{
    const int index = m_format->findData(tagOf(format));
    if (index >= 0)
        m_format->setItemText(index, title);
}

bool TDExportPane::isFormatEnabled(ExportFileFormat format) const
{
    auto *model = qobject_cast<QStandardItemModel *>(m_format->model());
    const int index = m_format->findData(tagOf(format));
    // A QComboBox keeps its items in a QStandardItemModel by default; with another model, or for a
    // format not in the popup, the answer is false.
    return model && index >= 0 && model->item(index)->isEnabled();
}

} // namespace scrivane
