/*
 * Builds the stroke pane's widgets and lays them out: a kind popup with a colour well on top, a
 * form with width, cap, join and dash controls, and a stacked widget with one option page per
 * stroke kind. The constructor fills the public member pointers that the pane's users read.
 * arrowControls builds the start and end arrowhead rows and stores their widgets in the matching
 * members, so it can only run once arrowsView exists. viewForTag maps a kind code to its page. No
 * signals are connected here.
 */
#include "app/TDStrokePane.h"

#include "app/TDColorWell.h"
#include "app/TDPressureView.h"
#include "model/TDArrowhead.h"
#include "model/TDStrokeStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSlider>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace scrivane {

TDStrokePane::TDStrokePane(QWidget *parent) : QWidget(parent)
{
    auto *top = new QVBoxLayout(this);
    auto *kindRow = new QHBoxLayout;
    strokeOption = new QComboBox(this);
    const QStringList kinds{tr("None"), tr("Line"), tr("Brush"), tr("Text")};
    // Each item's data is its index, so the codes 0 to 3 follow the order of the kinds list and
    // match the tags viewForTag takes.
    for (int code = 0; code < kinds.size(); ++code)
        strokeOption->addItem(kinds[code], code);
    // The placeholder shows while no item is current (index -1), so a popup left without a current
    // kind reads "Mixed".
    strokeOption->setPlaceholderText(tr("Mixed"));
    strokeColorWell = new TDColorWell(this);
    kindRow->addWidget(strokeOption, 1);
    kindRow->addWidget(strokeColorWell);
    top->addLayout(kindRow);

    auto *form = new QFormLayout;
    auto *widthRow = new QHBoxLayout;
    strokeWidthSlider = new QSlider(Qt::Horizontal, this);
    // With the header's scale of 10, slider position 125 stands for 12.5 points and the maximum
    // 500 for 50 points.
    strokeWidthSlider->setRange(0, WidthSliderMaximum);
    strokeWidthField = new QLineEdit(this);
    strokeWidthField->setMaximumWidth(70);
    strokeWidthField->setPlaceholderText(tr("Mixed"));
    widthRow->addWidget(strokeWidthSlider, 1);
    widthRow->addWidget(strokeWidthField);
    form->addRow(tr("Width:"), widthRow);

    strokeCapMenu = new QComboBox(this);
    strokeCapMenu->addItems({tr("Butt"), tr("Round"), tr("Square")});
    strokeJoinMenu = new QComboBox(this);
    strokeJoinMenu->addItems({tr("Miter"), tr("Round"), tr("Bevel")});
    auto *capJoin = new QHBoxLayout;
    capJoin->addWidget(strokeCapMenu);
    capJoin->addWidget(strokeJoinMenu);
    form->addRow(tr("Cap, join:"), capJoin);

    strokeDashMenu = new QComboBox(this);
    strokeDashMenu->setIconSize(QSize(75, 5));
    const auto &dashes = TDStrokeDashes::builtinDashes();
    // Each built-in dash gets its preview image as icon and its index as data; only the empty
    // pattern gets a label, "Solid", and the others show their icon alone.
    for (int i = 0; i < int(dashes.size()); ++i)
        strokeDashMenu->addItem(QIcon(QPixmap::fromImage(dashes[size_t(i)].image)),
                                dashes[size_t(i)].dash.empty() ? tr("Solid") : QString(), i);
    // The data -1 cannot clash with a built-in dash, whose indices start at 0.
    strokeDashMenu->addItem(tr("Other..."), -1);
    customDashField = new QLineEdit(this);
    customDashField->setPlaceholderText(tr("Dash lengths in line widths"));
    // Hidden at first; nothing in this file shows it again.
    customDashField->hide();
    auto *dashColumn = new QVBoxLayout;
    dashColumn->addWidget(strokeDashMenu);
    dashColumn->addWidget(customDashField);
    form->addRow(tr("Dashes:"), dashColumn);
    top->addLayout(form);

    strokeView = new QStackedWidget(this);
    // Pages are added in the order of the kind codes 0 to 3, so each page's stack index equals its
    // kind code, as in viewForTag.
    noStrokeView = new QWidget(strokeView);
    strokeView->addWidget(noStrokeView);

    arrowsView = new QWidget(strokeView);
    auto *arrows = new QVBoxLayout(arrowsView);
    arrows->setContentsMargins(0, 0, 0, 0);
    // The false call sets the start members and the true call the end members, so the start row
    // comes first.
    arrows->addWidget(arrowControls(false));
    arrows->addWidget(arrowControls(true));
    strokeView->addWidget(arrowsView);

    artisticStrokeView = new QWidget(strokeView);
    auto *brush = new QVBoxLayout(artisticStrokeView);
    brush->setContentsMargins(0, 0, 0, 0);
    brushPopup = new QComboBox(artisticStrokeView);
    strokeBrushTable = new QTableWidget(artisticStrokeView);
    strokeBrushTable->setColumnCount(1);
    strokeBrushTable->horizontalHeader()->hide();
    strokeBrushTable->horizontalHeader()->setStretchLastSection(true);
    strokeBrushTable->verticalHeader()->hide();
    strokeBrushTable->setSelectionMode(QAbstractItemView::SingleSelection);
    strokeBrushTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    strokeBrushTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    strokeBrushTable->setMinimumHeight(90);
    pressureCheck = new QCheckBox(tr("Pressure"), artisticStrokeView);
    pressureView = new TDPressureView(artisticStrokeView);
    pressureView->setToggleCheck(pressureCheck);
    brush->addWidget(brushPopup);
    brush->addWidget(strokeBrushTable);
    brush->addWidget(pressureCheck);
    brush->addWidget(pressureView);
    strokeView->addWidget(artisticStrokeView);

    textStrokeView = new QWidget(strokeView);
    auto *text = new QVBoxLayout(textStrokeView);
    strokeTextView = new QTextEdit(textStrokeView);
    strokeTextView->setObjectName(QStringLiteral("strokeTextView"));
    // Pasted rich text arrives as plain text, and Tab moves the focus instead of typing a tab.
    strokeTextView->setAcceptRichText(false);
    strokeTextView->setTabChangesFocus(true);
    strokeTextView->setPlaceholderText(tr("Text along the path"));
    strokeTextView->setMinimumHeight(60);
    strokeTextBaseline = new QSlider(Qt::Horizontal, textStrokeView);
    // The range is symmetric, so the baseline can lie on either side of the path, up to 50 points
    // away.
    strokeTextBaseline->setRange(-BaselineRange, BaselineRange);
    strokeTextBaseline->setToolTip(tr("How far the text's baseline lies from the path, in points"));
    strokeTextLine = new QCheckBox(tr("Draw the line too"), textStrokeView);
    auto *baselineRow = new QHBoxLayout;
    baselineRow->addWidget(new QLabel(tr("Baseline:"), textStrokeView));
    baselineRow->addWidget(strokeTextBaseline, 1);
    text->addWidget(strokeTextView);
    text->addLayout(baselineRow);
    text->addWidget(strokeTextLine);
    strokeView->addWidget(textStrokeView);

    top->addWidget(strokeView);
    top->addStretch(1);
}

// Builds one arrowhead row for either end: a style popup whose icons show each arrowhead's start
// or end image and whose item data is its index in TDArrowhead::arrows(), a bend check, and a size
// slider with its field. The widgets are stored through the conditional member references before
// the box is returned.
QWidget *TDStrokePane::arrowControls(bool atEnd)
{
    auto *box = new QWidget(arrowsView);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    auto *sizeRow = new QHBoxLayout;
    column->addLayout(row);
    column->addLayout(sizeRow);
    auto *style = new QComboBox(box);
    style->setIconSize(QSize(40, 12));
    const auto &arrows = TDArrowhead::arrows();
    for (int i = 0; i < int(arrows.size()); ++i) {
        const TDArrowhead &arrow = arrows[size_t(i)];
        style->addItem(QIcon(QPixmap::fromImage(atEnd ? arrow.endImage() : arrow.startImage())), arrow.name(), i);
    }
    auto *slider = new QSlider(Qt::Horizontal, box);
    // Sizes run from 0 to 400 per cent, so a slider at 400 stands for four times the size.
    slider->setRange(0, 400);
    auto *field = new QLineEdit(box);
    field->setMaximumWidth(50);
    auto *morph = new QCheckBox(tr("Bend"), box);
    row->addWidget(new QLabel(atEnd ? tr("End:") : tr("Start:"), box));
    row->addWidget(style, 1);
    row->addWidget(morph);
    sizeRow->addWidget(new QLabel(tr("Size %:"), box));
    sizeRow->addWidget(slider, 1);
    sizeRow->addWidget(field);
    (atEnd ? arrowEndStyle : arrowStartStyle) = style;
    (atEnd ? arrowEndSizeSlider : arrowStartSizeSlider) = slider;
    (atEnd ? arrowEndSizeField : arrowStartSizeField) = field;
    (atEnd ? arrowEndMorphCheck : arrowStartMorphCheck) = morph;
    return box;
}

// Only 0, 1 and 2 have pages of their own; every other tag, including negative ones and GroupTag
// or LinkBackTag, yields the text page.
QWidget *TDStrokePane::viewForTag(int tag) const
{
    switch (tag) {
    case 0:
        return noStrokeView;
    case 1:
        return arrowsView;
    case 2:
        return artisticStrokeView;
    default:
        return textStrokeView;
    }
}

} // namespace scrivane
