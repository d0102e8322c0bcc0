/*
 * Builds the fill inspector pane: a popup choosing the kind of fill beside a non-zero winding box,
 * above a stack with one page of controls per kind. The pages are added in a fixed order (none,
 * colour, image, gradient, text, then group and embedded item), and viewForTag() maps a tag to its
 * page so the caller can show the page for a fill. The pane only lays the controls out; their
 * values and signals are handled through the fields the class exposes.
 */
#include "app/TDFillPane.h"

#include "app/TDColorWell.h"
#include "app/TDGradientView.h"
#include "app/TDImageWell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace scrivane {

namespace {

// Wraps a layout in a page owned by the stack and appends it, so each call's page index is one
// more than the previous call's.
QWidget *page(QStackedWidget *stack, QLayout *layout)
{
    auto *widget = new QWidget(stack);
    widget->setLayout(layout);
    stack->addWidget(widget);
    return widget;
}

} // namespace

TDFillPane::TDFillPane(QWidget *parent) : QWidget(parent)
{
    auto *top = new QVBoxLayout(this);
    auto *kindRow = new QHBoxLayout;
    fillOption = new QComboBox(this);
    const QStringList kinds{tr("None"), tr("Colour"), tr("Image"), tr("Gradient"), tr("Text")};
    // The item data 0 to 4 follow the order of the first five pages and match the tags
    // viewForTag() takes for them.
    for (int code = 0; code < kinds.size(); ++code)
        fillOption->addItem(kinds[code], code);
    // Shown in place of an item while the popup's current index is -1.
    fillOption->setPlaceholderText(tr("Mixed"));
    fillNonZero = new QCheckBox(tr("Non-zero winding"), this);
    kindRow->addWidget(fillOption, 1);
    kindRow->addWidget(fillNonZero);
    top->addLayout(kindRow);

    fillView = new QStackedWidget(this);
    top->addWidget(fillView);

    noFillView = page(fillView, new QVBoxLayout);

    auto *solid = new QFormLayout;
    // Widgets made without a parent here are adopted by the page widget once page() installs their
    // layout on it.
    fillColorWell = new TDColorWell;
    solid->addRow(tr("Colour:"), fillColorWell);
    solidFillView = page(fillView, solid);

    auto *image = new QVBoxLayout;
    fillImageWell = new TDImageWell;
    image->addWidget(fillImageWell);
    auto *imageRow = new QHBoxLayout;
    fillImageChoose = new QPushButton(tr("Choose…"));
    fillImageAlpha = new QSlider(Qt::Horizontal);
    // Opacity as a percentage, 0 to 100.
    fillImageAlpha->setRange(0, 100);
    imageRow->addWidget(fillImageChoose);
    imageRow->addWidget(new QLabel(tr("Opacity:")));
    imageRow->addWidget(fillImageAlpha, 1);
    image->addLayout(imageRow);
    imageFillView = page(fillView, image);

    auto *gradient = new QVBoxLayout;
    fillGradientView = new TDGradientView;
    fillGradientView->setMinimumSize(120, 50);
    gradient->addWidget(fillGradientView);
    auto *gradientRow = new QHBoxLayout;
    fillGradientType = new QComboBox;
    fillGradientType->addItem(tr("Linear"));
    fillGradientType->addItem(tr("Radial"));
    gradientRow->addWidget(new QLabel(tr("Kind:")));
    gradientRow->addWidget(fillGradientType, 1);
    gradient->addLayout(gradientRow);
    gradientFillView = page(fillView, gradient);

    auto *text = new QFormLayout;
    fillColorWellB = new TDColorWell;
    textBackgroundCheck = new QCheckBox(tr("Paint behind the text"));
    textPaddingSlider = new QSlider(Qt::Horizontal);
    textPaddingSlider->setRange(0, MaximumPadding);
    textPaddingSlider->setToolTip(tr("Room left free at both ends of each line"));
    textHyphenationSlider = new QSlider(Qt::Horizontal);
    textHyphenationSlider->setRange(0, HyphenationScale);
    textHyphenationSlider->setToolTip(tr("How empty a line may be before a word is hyphenated to fill it"));
    editTextButton = new QPushButton(tr("Edit Text"));
    text->addRow(tr("Background:"), fillColorWellB);
    text->addRow(QString(), textBackgroundCheck);
    text->addRow(tr("Padding:"), textPaddingSlider);
    text->addRow(tr("Hyphenation:"), textHyphenationSlider);
    text->addRow(editTextButton);
    textFillView = page(fillView, text);

    // The group and embedded pages have no entry in the kind popup; they are reached only through
    // GroupTag and LinkBackTag.
    auto *group = new QVBoxLayout;
    fillClipGroup = new QCheckBox(tr("Clip to the top graphic"));
    group->addWidget(fillClipGroup);
    groupFillView = page(fillView, group);

    auto *linkBack = new QVBoxLayout;
    linkBack->addWidget(new QLabel(tr("Embedded from another application")));
    editLinkedItemButton = new QPushButton(tr("Edit in Its Application"));
    editLinkedItemButton->setToolTip(
        tr("Opens the item in the application that made it; its edits come back here"));
    linkBack->addWidget(editLinkedItemButton);
    linkBackFillView = page(fillView, linkBack);

    top->addStretch(1);
}

// Tags 1 to 4 follow the popup's codes; GroupTag and LinkBackTag pick the last two pages.
QWidget *TDFillPane::viewForTag(int tag) const
{
    switch (tag) {
    case 1:
        return solidFillView;
    case 2:
        return imageFillView;
    case 3:
        return gradientFillView;
    case 4:
        return textFillView;
    case GroupTag:
        return groupFillView;
    case LinkBackTag:
        return linkBackFillView;
    // Tag 0, the None code, and any tag not listed show the empty page.
    default:
        return noFillView;
    }
}

} // namespace scrivane
