// The fill pane: kind, colour, image, gradient, winding rule and the clip
// flag of groups.

#include "app/TDColorWell.h"
#include "app/TDFillPane.h"
#include "app/TDGradientView.h"
#include "app/TDImageWell.h"
#include "app/TDInspectorController.h"
#include "app/TDInspectorPaneContext.h"
#include "app/TDSnapPanel.h"
#include "canvas/TDGraphicView.h"
#include "model/TDFillStyle.h"
#include "model/TDGradient.h"
#include "model/TDGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImageReader>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>

namespace scrivane {

namespace {

// The alpha slider runs 0…100 for alpha 0…1, so 0.35 shows as 35.
constexpr int ImageAlphaSliderScale = 100;

// Puts the temporary "Group" or "LinkBack" item in (or takes both out).
void setTemporaryItem(QComboBox *popup, int tag, const QString &title)
{
    // Only one temporary item exists at a time. Showing a group after a linked item removes
    // "LinkBack", then appends and selects "Group". A negative tag removes both and leaves the
    // current index alone.
    for (int other : {TDFillPane::GroupTag, TDFillPane::LinkBackTag})
        if (other != tag)
            if (const int index = popup->findData(other); index >= 0)
                popup->removeItem(index);
    if (tag < 0)
        return;
    // An item already present is reused, so repeated refreshes add no duplicates.
    int index = popup->findData(tag);
    if (index < 0) {
        popup->addItem(title, tag);
        index = popup->count() - 1;
    }
    popup->setCurrentIndex(index);
}

} // namespace

void TDInspectorController::connectFillPane()
{
    TDFillPane &p = *m_fillPane;
    // The item's data, not its index, is the style code, since temporary items are appended.
    m_panes->on(p.fillOption, &QComboBox::activated,
                [this](int index) { fillOptionAction(m_fillPane->fillOption->itemData(index).toInt()); });
    m_panes->on(p.fillNonZero, &QCheckBox::clicked, [this](bool on) { fillNonZero(on); });
    // The colour view's well and the text view's well both set the fill colour.
    m_panes->on(p.fillColorWell, &TDColorWell::colorChanged,
                [this](const Color &c) { fillColorWellAction(c); });
    m_panes->on(p.fillColorWellB, &TDColorWell::colorChanged,
                [this](const Color &c) { fillColorWellAction(c); });
    m_panes->on(p.fillImageChoose, &QPushButton::clicked, [this](bool) { fillImageChooseAction(); });
    m_panes->on(
        p.fillImageWell, &TDImageWell::imageDropped,
        [this](const QByteArray &data, const QString &extension) { fillImageViewAction(data, extension); });
    m_panes->on(p.fillImageWell, &TDImageWell::imageCleared,
                [this] { fillImageViewAction(QByteArray(), QString()); });
    // This is connected directly rather than through m_panes. The refresh shows the graphic's
    // stored image again after the message.
    connect(p.fillImageWell, &TDImageWell::imageRefused, this, [this](const QString &message) {
        showMessage(message);
        scheduleRefresh();
    });
    m_panes->on(p.fillImageAlpha, &QSlider::valueChanged,
                [this](int v) { fillImageAlphaAction(float(v) / ImageAlphaSliderScale); });
    m_panes->connectGesture(p.fillImageAlpha);
    m_panes->on(p.fillGradientView, &TDGradientView::gradientChanged, [this] { fillGradientAction(); });
    connect(p.fillGradientView, &TDGradientView::pressed, this, &TDInspectorController::beginGesture);
    connect(p.fillGradientView, &TDGradientView::released, this, &TDInspectorController::endGesture);
    m_panes->on(p.fillGradientType, &QComboBox::activated, [this](int index) { gradientStyleAction(index); });
    m_panes->on(p.fillClipGroup, &QCheckBox::clicked, [this](bool on) { fillGroupClipAction(on); });
    m_panes->on(p.editTextButton, &QPushButton::clicked, [this](bool) { editText(); });
    m_panes->on(p.editLinkedItemButton, &QPushButton::clicked, [this](bool) { edit(); });
    // The slider value is divided by HyphenationScale, so 25 gives 0.25.
    m_panes->on(p.textHyphenationSlider, &QSlider::valueChanged,
                [this](int v) { textHyphenation(float(v) / TDFillPane::HyphenationScale); });
    m_panes->connectGesture(p.textHyphenationSlider);
    m_panes->on(p.textPaddingSlider, &QSlider::valueChanged, [this](int v) { textPadding(float(v)); });
    m_panes->connectGesture(p.textPaddingSlider);
    m_panes->on(p.textBackgroundCheck, &QCheckBox::clicked, [this](bool on) { textBackground(on); });
}

void TDInspectorController::updateFill(TDGraphic *graphic)
{
    TDFillPane &p = *m_fillPane;
    // The blockers keep these setters from firing the actions connected above.
    const QSignalBlocker b1(p.fillOption), b2(p.fillNonZero), b3(p.fillImageAlpha), b4(p.fillGradientType),
        b5(p.fillClipGroup), b6(p.textPaddingSlider), b7(p.textHyphenationSlider), b8(p.textBackgroundCheck);
    const std::shared_ptr<TDFillStyle> fill = graphic ? graphic->fillStyle() : nullptr;
    // With no graphic or no fill, the popup is disabled, cleared of temporary items and set to its
    // first item.
    if (!graphic || !fill) {
        p.fillOption->setEnabled(false);
        p.fillNonZero->setEnabled(false);
        setTemporaryItem(p.fillOption, -1, QString());
        p.fillOption->setCurrentIndex(0);
    } else if (dynamic_cast<TDGroup *>(graphic)) {
        p.fillOption->setEnabled(false);
        p.fillNonZero->setEnabled(false);
        setTemporaryItem(p.fillOption, TDFillPane::GroupTag, tr("Group"));
        p.fillClipGroup->setChecked(graphic->clip());
    } else {
        setTemporaryItem(p.fillOption, -1, QString());
        p.fillOption->setEnabled(true);
        // An unknown style code gives -1, which becomes the first item.
        p.fillOption->setCurrentIndex(std::max(0, p.fillOption->findData(fill->style())));
        p.fillNonZero->setEnabled(fill->style() != TDFillStyle::None);
        // The check box is checked for rule 0, non-zero.
        p.fillNonZero->setChecked(fill->windingRule() == 0);
        switch (fill->style()) {
        case TDFillStyle::ImageFill: {
            const std::optional<TDImageStore::Image> image = fill->image();
            // No error is collected here, and an image that fails to decode shows as an empty
            // well.
            const std::optional<QImage> shown = image ? TDImageWell::decode(image->data, nullptr) : std::nullopt;
            p.fillImageWell->setImage(shown.value_or(QImage()));
            p.fillImageAlpha->setValue(int(std::lround(fill->imageAlpha() * ImageAlphaSliderScale)));
            break;
        }
        case TDFillStyle::ColorFill:
            p.fillColorWell->setEnabled(true);
            p.fillColorWell->setColor(fill->color());
            break;
        case TDFillStyle::GradientFill:
            // The editor's own drag is what changed the gradient: it keeps
            // the gradient it is editing.
            if (p.fillGradientView->selectedMarker() < 0)
                p.fillGradientView->setGradient(fill->gradient());
            // Axial shows as item 0, and any other style shows as item 1.
            p.fillGradientType->setCurrentIndex(fill->gradientStyle() == TDFillStyle::Axial ? 0 : 1);
            break;
        case TDFillStyle::TextFill:
            p.fillColorWellB->setColor(fill->color());
            // Padding is rounded to whole points, so 12.6 shows as 13.
            p.textPaddingSlider->setValue(int(std::lround(fill->lineFragmentPadding())));
            p.textHyphenationSlider->setValue(int(std::lround(fill->hyphenation() * TDFillPane::HyphenationScale)));
            p.textBackgroundCheck->setChecked(fill->textBackground());
            break;
        default:
            break;
        }
        // Graphics of several kinds: the popup says so, the first one's
        // options stay in view.
        if (m_panes->isMixed([](const TDGraphic &g) {
                return g.fillStyle() ? std::optional(g.fillStyle()->style()) : std::nullopt;
            }))
            p.fillOption->setCurrentIndex(-1);
    }
    updateFillOption();
}

void TDInspectorController::updateFillOption()
{
    TDFillPane &p = *m_fillPane;
    const TDGraphic *shown = selectedGraphic();
    // With the popup blank, the shown graphic's own style picks the view. With no item and no
    // fill, invalid item data reads as 0.
    const int tag = p.fillOption->currentIndex() >= 0 || !shown || !shown->fillStyle()
                        ? p.fillOption->currentData().toInt()
                        : shown->fillStyle()->style();
    p.fillView->setCurrentWidget(p.viewForTag(tag));
    if (tag == TDFillStyle::TextFill) {
        // Text can be edited only with a canvas view and a selected graphic that is not the style
        // graphic.
        const bool canEdit = m_view && selectedGraphic() != m_styleGraphic.get();
        p.editTextButton->setEnabled(canEdit);
    }
}

void TDInspectorController::fillOptionAction(int tag)
{
    // This rejects the temporary tags 100 and 101 and anything else outside the style codes.
    if (tag < TDFillStyle::None || tag > TDFillStyle::TextFill)
        return;
    const auto style = static_cast<TDFillStyleCode>(tag);
    applyFillSelector([style](TDFillStyle &fill) { fill.setStyle(style); }, QStringLiteral("Set Fill Style"));
    updateFillOption();
    scheduleRefresh();
}

void TDInspectorController::fillColorWellAction(const Color &color)
{
    applyFillSelector([&color](TDFillStyle &fill) { fill.setColor(color); }, QStringLiteral("Set Fill Colour"));
}

void TDInspectorController::fillImageChooseAction()
{
    QString path;
    // An injected chooser replaces the dialog. A cancelled choice gives an empty path, and nothing
    // changes.
    if (m_imageChooser) {
        path = m_imageChooser();
    } else {
        QStringList patterns;
        // The filter is built from the formats the reader supports, such as "*.png".
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
        path = QFileDialog::getOpenFileName(palette(Panel::Fill), tr("Choose an Image"), QString(),
                                            tr("Images (%1)").arg(patterns.join(QLatin1Char(' '))));
    }
    if (!path.isEmpty())
        applyImageFile(path);
}

bool TDInspectorController::applyImageFile(const QString &path)
{
    QString error;
    const std::optional<TDImageWell::ImageData> image = TDImageWell::readImageFile(path, &error);
    // On a failed read the message is shown and the fill is left as it was.
    if (!image) {
        showMessage(error);
        return false;
    }
    applyFillSelector([&image](TDFillStyle &fill) { fill.setImageData(image->data, image->extension); },
                      QStringLiteral("Set Fill Image"));
    return true;
}

void TDInspectorController::fillImageViewAction(const QByteArray &data, const QString &extension)
{
    applyFillSelector(
        [&](TDFillStyle &fill) {
            // An empty payload, as imageCleared sends, goes to setImageKey with a fixed key
            // instead of setImageData.
            if (data.isEmpty())
                fill.setImageKey(QStringLiteral("?"));
            else
                fill.setImageData(data, extension);
        },
        QStringLiteral("Set Fill Image"));
}

void TDInspectorController::fillImageAlphaAction(float alpha)
{
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    applyFillSelector([alpha](TDFillStyle &fill) { fill.setImageAlpha(alpha); },
                      QStringLiteral("Set Fill Image Alpha"));
}

void TDInspectorController::fillGradientAction()
{
    const TDGradientView &view = *m_fillPane->fillGradientView;
    const std::shared_ptr<const TDGradient> gradient = view.gradient()->copy();
    // During a drag, changes go straight to each selected graphic's fill without undo. release()
    // then sends the state before the gesture on this path, and afterwards the final state, with
    // no stop selected, through the undoable call.
    if (view.selectedMarker() >= 0) {
        // While a stop is dragged the drawing follows without undo; the
        // release records the change.
        if (m_view)
            for (const TDGraphicPtr &graphic : m_view->selection())
                if (graphic->fillStyle())
                    graphic->fillStyle()->setGradient(gradient);
        return;
    }
    applyFillSelector([&gradient](TDFillStyle &fill) { fill.setGradientUndoable(gradient); },
                      QStringLiteral("Set Gradient"));
}

void TDInspectorController::gradientStyleAction(int style)
{
    applyFillSelector([style](TDFillStyle &fill) { fill.setGradientStyle(style); },
                      QStringLiteral("Set Gradient Style"));
}

void TDInspectorController::fillNonZero(bool on)
{
    // Non-zero is rule 0, even-odd rule 1.
    applyFillSelector([on](TDFillStyle &fill) { fill.setWinding(on ? 0 : 1); }, QStringLiteral("Set Winding Rule"));
}

void TDInspectorController::fillGroupClipAction(bool on)
{
    // The clip flag belongs to the graphic, not to its fill, so the selector runs over graphics.
    applySelector([on](TDGraphic &graphic) { graphic.setClip(on); }, QStringLiteral("Set Group Clip"));
}

void TDInspectorController::textHyphenation(float factor)
{
    // NaN or infinity becomes 0, and other values clamp to 0…1.
    factor = std::isfinite(factor) ? std::clamp(factor, 0.0f, 1.0f) : 0.0f;
    applyFillSelector([factor](TDFillStyle &fill) { fill.setHyphenation(factor); }, QStringLiteral("Set Hyphenation"));
}

void TDInspectorController::textPadding(float padding)
{
    // NaN, infinity and negative padding become 0. No upper bound is applied here.
    padding = std::isfinite(padding) ? std::max(padding, 0.0f) : 0.0f;
    applyFillSelector([padding](TDFillStyle &fill) { fill.setLineFragmentPadding(padding); },
                      QStringLiteral("Set Padding"));
}

void TDInspectorController::textBackground(bool on)
{
    applyFillSelector([on](TDFillStyle &fill) { fill.setTextBackground(on); }, QStringLiteral("Set Text Background"));
}

void TDInspectorController::editText()
{
    // The first selected graphic starts editing with no triggering event.
    if (!m_view || m_selectedGraphics.empty() || selectedGraphic() == m_styleGraphic.get())
        return;
    m_selectedGraphics.front()->startEditingWithEvent(nullptr, m_view);
}

} // namespace scrivane
