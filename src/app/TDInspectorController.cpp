/*
 * Builds the inspector's nine snapping palettes and keeps their panes in step with the canvas
 * being inspected. Graphic and selection changes only set m_needsUpdate and start a zero-interval
 * single-shot timer. The timer then runs windowDidUpdate once, which refreshes every pane from the
 * selection, or from the style graphic when nothing is selected. Pane widgets report edits back
 * through applySelector, which sends each change to the selected graphics as one named undo step
 * of the pane context. The context is made first, because buildWindow wires the shadow pane and
 * builds the page and stroke inspectors from it.
 */
#include "app/TDInspectorController.h"

#include "app/CIController.h"
#include "app/JoystickView.h"
#include "app/RadiansToDegreesTransformer.h"
#include "app/TDColorWell.h"
#include "app/TDDocumentController.h"
#include "app/TDDocumentWindow.h"
#include "app/TDEffectsPane.h"
#include "app/TDFillPane.h"
#include "app/TDGridPane.h"
#include "app/TDInspectorPaneContext.h"
#include "app/TDLayerController.h"
#include "app/TDLayoutPane.h"
#include "app/TDPageInspector.h"
#include "app/TDPaletteGroup.h"
#include "app/TDShadowPane.h"
#include "app/TDSnapPanel.h"
#include "app/TDStrokeInspector.h"
#include "app/TDStrokePane.h"
#include "app/TDTextController.h"
#include "app/TDTextPane.h"
#include "app/TDTransformPane.h"
#include "canvas/TDCommandStep.h"
#include "canvas/TDGraphicView.h"
#include "document/TDDocument.h"
#include "model/TDFillStyle.h"
#include "model/TDGraphic.h"
#include "model/TDStrokeStyle.h"
#include "platform/StringTable.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace scrivane {

namespace {

// Set by the constructor; the destructor clears it only while it still points at the dying
// inspector, so a newer inspector's registration is left alone.
TDInspectorController *g_shared = nullptr;

const QString RulerUnitsDidChange = QStringLiteral("Ruler units did change");

} // namespace

// Order matters: the style graphic must exist before m_selectedGraphics holds it, and the pane
// context and palette group must exist before buildWindow wires panes to them.
TDInspectorController::TDInspectorController(QObject *parent) : QObject(parent)
{
    m_styleGraphic = std::make_shared<TDGraphic>();
    m_selectedGraphics = {m_styleGraphic};
    m_panes = std::make_unique<TDInspectorPaneContext>(*this, m_selectedGraphics);
    m_paletteGroup = std::make_unique<TDPaletteGroup>();
    // A single-shot timer with interval 0 fires once control returns to the event loop, so any
    // number of changes before then cost one refresh.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, &TDInspectorController::windowDidUpdate);

    buildWindow();

    NotificationCenter &centre = NotificationCenter::defaultCenter();
    // Each graphic-change notification marks the panes stale, whatever graphic sent it.
    centre.addObserver(this, TDGraphic::didChangeNotification, nullptr,
                       [this](const Notification &) { graphicChanged(nullptr); });
    centre.addObserver(this, RulerUnitsDidChange, nullptr, [this](const Notification &) { scheduleRefresh(); });

    g_shared = this;
    TDDocumentController::services().inspector = this;
    // The first refresh waits for the event loop, after the whole window and every sub-inspector
    // exist.
    scheduleRefresh();
}

TDInspectorController::~TDInspectorController()
{
    // Observers go first so no notification can schedule a refresh on a half-destroyed inspector,
    // and an open gesture is closed while the pane context still exists.
    NotificationCenter::defaultCenter().removeObserver(this);
    endGesture();
    if (TDDocumentController::services().inspector == this)
        TDDocumentController::services().inspector = nullptr;
    if (g_shared == this)
        g_shared = nullptr;
    // The filter views live in a palette; their controller goes first.
    m_effects.reset();
    // Slot 0 of m_palettes is never filled (tags start at 1), and deleting its null pointer does
    // nothing.
    for (TDSnapPanel *palette : m_palettes)
        delete palette;
}

void TDInspectorController::updateStrokeSize(TDGraphic *graphic)
{
    // Forwards to the stroke inspector, so it needs buildWindow to have run; the canvas calls it
    // while dragging, without waiting for the timer.
    m_stroke->updateStrokeSize(graphic);
}

TDInspectorController *TDInspectorController::shared()
{
    return g_shared;
}

// --- Window ------------------------------------------------------------------------------------------

void TDInspectorController::buildWindow()
{
    m_fillPane = new TDFillPane;
    m_strokePane = new TDStrokePane;
    m_shadowPane = new TDShadowPane;
    m_transformPane = new TDTransformPane;
    m_layoutPane = new TDLayoutPane;
    m_gridPane = new TDGridPane;
    m_textPane = new TDTextPane;
    m_layerController = new TDLayerController(this);
    m_effectsPane = new TDEffectsPane;
    // One row per palette: its panel tag, the object name the palette is given, its translated
    // title and the pane it holds.
    struct Made {
        Panel panel;
        const char *name;
        QString title;
        QWidget *pane;
    };
    const Made made[] = {
        {Panel::Fill, "fill", tr("Fill"), m_fillPane},
        {Panel::Stroke, "stroke", tr("Stroke"), m_strokePane},
        {Panel::Shadow, "effects", tr("Shadow and Opacity"), m_shadowPane},
        {Panel::Grid, "grid", tr("Grid"), m_gridPane},
        {Panel::Layout, "layout", tr("Layout"), m_layoutPane},
        {Panel::Layers, "layers", tr("Layers"), m_layerController->panel()},
        {Panel::Effects, "filters", tr("Effects"), m_effectsPane},
        {Panel::Transform, "transform", tr("Transform"), m_transformPane},
        {Panel::Text, "text", tr("Text"), m_textPane},
    };
    // Each palette is stored at the index of its tag, e.g. Panel::Layers at index 6.
    for (const Made &m : made)
        m_palettes[size_t(m.panel)] = new TDSnapPanel(*m_paletteGroup, QString::fromLatin1(m.name), m.title, m.pane);
    // One width for all, so that chains line up.
    int width = 0;
    // E.g. natural widths 200 and 240 leave every palette 240 wide, keeping its own height.
    for (const TDSnapPanel *p : palettes())
        width = std::max(width, p->width());
    for (TDSnapPanel *p : palettes())
        p->resize(width, p->height());
    // Panes that grow with their palette get the grip.
    palette(Panel::Layers)->setResizable(true);
    palette(Panel::Effects)->setResizable(true);
    // Each remaining step wires a pane to the pane context, so it has to follow the palette
    // construction above.
    m_textController = new TDTextController(m_textPane, this);

    connectShadowPane();
    m_page = std::make_unique<TDPageInspector>(*m_panes, *m_layoutPane, *m_gridPane);
    m_page->connectPanes();
    connectFillPane();
    m_stroke = std::make_unique<TDStrokeInspector>(*m_panes, *m_strokePane);
    m_stroke->connectPane();
    // Typing along the path ends when the keyboard goes elsewhere.
    m_strokePane->strokeTextView->installEventFilter(this);
    connectTransformPane();
    // Built last, from the effects pane; the destructor resets it before the palettes are deleted.
    m_effects = std::make_unique<CIController>(m_effectsPane, this);
}

TDSnapPanel *TDInspectorController::palette(Panel panel) const
{
    // Any tag outside 0 … 9 gives null, as does the unused tag 0.
    const size_t tag = size_t(panel);
    return tag < m_palettes.size() ? m_palettes[tag] : nullptr;
}

std::vector<TDSnapPanel *> TDInspectorController::palettes() const
{
    std::vector<TDSnapPanel *> made;
    for (TDSnapPanel *palette : m_palettes)
        if (palette)
            made.push_back(palette);
    return made;
}

void TDInspectorController::showInspector(int tag)
{
    // Menu tags arrive as plain ints, so negative, too large and unused tags are ignored here.
    if (tag < 0 || size_t(tag) >= m_palettes.size())
        return;
    TDSnapPanel *shown = m_palettes[size_t(tag)];
    if (!shown)
        return;
    if (shown->isVisible()) {
        // Shown but behind another window, it is brought to the front
        // rather than closed where the person cannot see it.
        if (shown->isCovered())
            shown->orderFront();
        else
            shown->closePalette();
        return;
    }
    // A hidden palette is brought forward and refreshed at once, without waiting for the timer;
    // windowDidUpdate returns early when nothing is stale.
    shown->orderFront();
    shown->jog();
    windowDidUpdate();
}

Rect TDInspectorController::windowZoomRect() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return Rect();
    const QRect visible = screen->availableGeometry();
    const Rect frame(float(visible.x()), float(visible.y()), float(visible.width()), float(visible.height()));
    // Document windows keep clear of the panels that stand at an edge of
    // the screen, once any of them is shown.
    std::vector<TDSnapPanel *> considered;
    // Transform and Text palettes never push document windows aside.
    for (Panel panel : {Panel::Fill, Panel::Stroke, Panel::Shadow, Panel::Grid, Panel::Layout, Panel::Layers,
                        Panel::Effects})
        if (TDSnapPanel *p = palette(panel))
            considered.push_back(p);
    // Once any considered palette is visible, all of them, hidden ones included, are measured
    // against the edges below.
    if (std::none_of(considered.begin(), considered.end(), [](const TDSnapPanel *p) { return p->isVisible(); }))
        return frame;
    int left = int(frame.minX());
    int right = int(frame.maxX());
    int atLeft = 0;
    int atRight = 0;
    for (const TDSnapPanel *p : considered) {
        const QRect panel = p->frameGeometry();
        // A palette within 75 pixels of an edge counts as standing at it, and the window keeps a
        // 15-pixel gap from it; a palette close to both edges counts at both.
        if (panel.x() < frame.minX() + 75) {
            ++atLeft;
            left = std::max(left, panel.x() + panel.width() + 15);
        }
        if (panel.x() + panel.width() > frame.maxX() - 75) {
            ++atRight;
            right = std::min(right, panel.x() - 15);
        }
    }
    Rect answer = frame;
    // The side with more palettes wins, and a tie goes to the left. E.g. available 0 … 1440, one
    // palette at x 10, width 240: left becomes 265, and the answer starts at 265 and is 1175 wide.
    if (atLeft > 0 && atRight <= atLeft) {
        answer.origin.x = float(left);
        answer.size.width = frame.width() - (float(left) - frame.minX());
    } else if (atRight > atLeft) {
        answer.size.width = float(right) - frame.minX();
    }
    return answer;
}

// --- What is inspected ---------------------------------------------------------------------------------

void TDInspectorController::setMainWindow(QWidget *window)
{
    // Only a document window that holds a document yields a canvas; every other window makes the
    // inspector inspect nothing.
    TDGraphicView *candidate = nullptr;
    if (auto *documentWindow = qobject_cast<TDDocumentWindow *>(window))
        if (documentWindow->document())
            candidate = documentWindow->graphicView();
    inspect(candidate);
}

void TDInspectorController::inspect(TDGraphicView *candidate)
{
    // Re-inspecting the same canvas must not end a gesture or a stroke-text edit in progress.
    if (candidate == m_view)
        return;
    // Open gestures and stroke-text typing finish against the old canvas before m_view changes.
    endGesture();
    m_stroke->endStrokeTextEdit();
    m_view = candidate;
    m_layerController->inspect(candidate);
    // m_view is a QPointer, so it becomes null when the canvas dies, and the queued refresh then
    // shows the style graphic. UniqueConnection stops repeated inspection of one canvas from
    // stacking connections.
    if (candidate)
        connect(candidate, &QObject::destroyed, this, &TDInspectorController::scheduleRefresh,
                Qt::UniqueConnection);
    graphicChanged(nullptr);
}

TDGraphicView *TDInspectorController::inspectingView() const
{
    return m_view.data();
}

TDDocument *TDInspectorController::inspectingDocument() const
{
    return m_view ? m_view->tdDocument() : nullptr;
}

TDGraphic *TDInspectorController::visibleGraphic() const
{
    // Reads the canvas's live selection, not the copy last stored by refreshSelection.
    if (m_view && !m_view->selection().empty())
        return m_view->selection().front().get();
    return m_styleGraphic.get();
}

// --- Refresh --------------------------------------------------------------------------------------------

void TDInspectorController::graphicChanged(TDGraphic *)
{
    // The graphic argument is ignored: any change refreshes every pane.
    m_needsUpdate = true;
    scheduleRefresh();
}

void TDInspectorController::scheduleRefresh()
{
    m_needsUpdate = true;
    // Restarting an active timer is skipped, so many calls in one event-loop pass give one
    // timeout.
    if (!m_refreshTimer.isActive())
        m_refreshTimer.start();
}

void TDInspectorController::refreshSelection()
{
    // An empty or missing selection becomes the style graphic alone, which keeps front() valid for
    // every reader of m_selectedGraphics.
    m_selectedGraphics = m_view ? m_view->selection() : TDGraphicArray();
    if (m_selectedGraphics.empty())
        m_selectedGraphics = {m_styleGraphic};
}

void TDInspectorController::windowDidUpdate()
{
    // Direct calls, such as showInspector's, do nothing unless something marked the panes stale.
    if (!m_needsUpdate)
        return;
    // A direct call makes the pending timeout redundant.
    m_refreshTimer.stop();
    if (m_stroke->typingText()) {
        // Typing along the path ends when other graphics are selected.
        const TDGraphicArray now = m_view ? m_view->selection() : TDGraphicArray();
        // The stored selection is compared as the canvas would report it, with the style graphic
        // standing for empty, so typing survives a refresh in which the selection did not change.
        const bool styleOnly = m_selectedGraphics.size() == 1 && m_selectedGraphics.front() == m_styleGraphic;
        if (now != (styleOnly ? TDGraphicArray() : m_selectedGraphics))
            m_stroke->endStrokeTextEdit();
    }
    refreshSelection();
    TDGraphic *shown = visibleGraphic();
    // Every widget update below runs between setUpdating(true) and setUpdating(false) on the pane
    // context.
    m_panes->setUpdating(true);
    // The transform pane gets the raw selection, which may be empty; the other panes get the first
    // graphic or the style graphic.
    updateTransform(m_view ? m_view->selection() : TDGraphicArray());
    updateFill(shown);
    m_stroke->updateStroke(shown);
    updateShadowAndEffects(shown);
    m_page->updatePanes();
    if (m_effects)
        m_effects->setGraphic(m_selectedGraphics.front());
    m_needsUpdate = false;
    m_panes->setUpdating(false);
}

bool TDInspectorController::eventFilter(QObject *watched, QEvent *event)
{
    // The event still goes on to the base class, so the view keeps its normal focus handling.
    if (event->type() == QEvent::FocusOut && m_strokePane && watched == m_strokePane->strokeTextView)
        m_stroke->endStrokeTextEdit();
    return QObject::eventFilter(watched, event);
}

void TDInspectorController::updateShadowAndEffects(TDGraphic *graphic)
{
    TDShadowPane &p = *m_shadowPane;
    // Without a canvas every shadow and effects control is disabled, even though the style graphic
    // could be shown.
    const bool enabled = graphic && m_view;
    for (QWidget *control : std::initializer_list<QWidget *>{p.shadowCheck, p.shadowColorWell, p.shadowRadiusSlider,
                                                            p.shadowView, p.effectAlpha, p.effectAlphaField,
                                                            p.filterCheck, p.filterResolution, p.blendMode})
        control->setEnabled(enabled);
    if (!enabled)
        return;
    // Blocked signals keep the values set below from coming back as edits; the colour well and the
    // opacity field are not blocked.
    const QSignalBlocker b1(p.shadowCheck), b2(p.shadowRadiusSlider), b3(p.effectAlpha), b4(p.filterCheck),
        b5(p.filterResolution), b6(p.blendMode);
    const int imageItem = p.filterResolution->findData(TDShadowPane::ImageResolutionTag);
    // The "Image" resolution entry exists only while the graphic's effects can optimise image
    // filters, and is added or removed at most once per refresh.
    if (graphic->effects().canOptimiseImageFilters()) {
        if (imageItem < 0)
            p.filterResolution->addItem(tr("Image"), TDShadowPane::ImageResolutionTag);
    } else if (imageItem >= 0) {
        p.filterResolution->removeItem(imageItem);
    }
    // A blend mode missing from the combo box gives -1 from findData, which falls back to the
    // first item.
    p.blendMode->setCurrentIndex(std::max(0, p.blendMode->findData(graphic->compositing().blendMode())));
    p.shadowView->setAngle(
        float(RadiansToDegreesTransformer::transformedValue(graphic->compositing().shadowAngle())),
        graphic->compositing().shadowDistance());
    // Tri-state is switched off so a partial state from an earlier mixed selection does not stay;
    // setting PartiallyChecked below turns it on again.
    p.shadowCheck->setTristate(false);
    p.shadowCheck->setChecked(graphic->compositing().hasShadow());
    p.shadowColorWell->setColor(graphic->compositing().shadowColor());
    p.shadowRadiusSlider->setValue(int(std::lround(graphic->compositing().shadowRadius())));
    // E.g. alpha 0.5 puts the slider at half of AlphaSliderScale.
    p.effectAlpha->setValue(
        int(std::lround(graphic->compositing().alphaValue() * TDShadowPane::AlphaSliderScale)));
    TDInspectorPaneContext::show(p.effectAlphaField,
                                 QLocale().toString(double(graphic->compositing().alphaValue()), 'f', 2));
    // The first graphic's values are shown first, then blanked or made partial where the targets
    // differ.
    if (m_panes->isMixed([](const TDGraphic &g) { return std::optional(g.compositing().blendMode()); }))
        p.blendMode->setCurrentIndex(-1);
    if (m_panes->isMixed([](const TDGraphic &g) { return std::optional(g.compositing().alphaValue()); }))
        TDInspectorPaneContext::show(p.effectAlphaField, QString());
    if (m_panes->isMixed([](const TDGraphic &g) { return std::optional(g.compositing().hasShadow()); }))
        p.shadowCheck->setCheckState(Qt::PartiallyChecked);
    p.filterCheck->setChecked(graphic->effects().usesFilters());
    const int resolution = p.filterResolution->findData(graphic->effects().filterResolution());
    // An unknown filter resolution leaves the combo box on its previous entry.
    if (resolution >= 0)
        p.filterResolution->setCurrentIndex(resolution);
}

// --- Applying changes -------------------------------------------------------------------------------------

void TDInspectorController::applySelector(const std::function<void(TDGraphic &)> &setter, const QString &name)
{
    // Without a canvas only the style graphic changes, and no undo step is made.
    if (!m_view) {
        setter(*m_styleGraphic);
        return;
    }
    const TDGraphicArray graphics = m_panes->targets();
    // All targets change inside one step with the given name, so one undo reverts the whole
    // selection.
    m_panes->inStep(name, [&] {
        for (const TDGraphicPtr &graphic : graphics)
            setter(*graphic);
    });
}

void TDInspectorController::applyFillSelector(const std::function<void(TDFillStyle &)> &setter, const QString &name)
{
    applySelector(
        [&setter](TDGraphic &graphic) {
            // Graphics without a fill style are skipped rather than given one; the stroke version
            // below does the same.
            if (graphic.fillStyle())
                setter(*graphic.fillStyle());
        },
        name);
}

void TDInspectorController::applyStrokeSelector(const std::function<void(TDStrokeStyle &)> &setter,
                                                const QString &name)
{
    applySelector(
        [&setter](TDGraphic &graphic) {
            if (graphic.strokeStyle())
                setter(*graphic.strokeStyle());
        },
        name);
}

void TDInspectorController::beginGesture()
{
    m_panes->beginGesture();
}

void TDInspectorController::endGesture()
{
    m_panes->endGesture();
}

void TDInspectorController::showMessage(const QString &message)
{
    // A set sink takes every message in place of the box.
    if (m_messageSink) {
        m_messageSink(message);
        return;
    }
    // The box is window-modal to the fill palette, opened without blocking, and deletes itself
    // when closed.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Image"), message, QMessageBox::Ok, palette(Panel::Fill));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// --- Shadow, blend mode, opacity, effects -----------------------------------------------------------------------

void TDInspectorController::connectShadowPane()
{
    TDShadowPane &p = *m_shadowPane;
    p.shadowView->setMaxOffset(15);
    m_panes->on(p.shadowColorWell, &TDColorWell::colorChanged,
                [this](const Color &c) { shadowColorWellAction(c); });
    m_panes->on(p.shadowRadiusSlider, &QSlider::valueChanged,
                [this](int v) { shadowRadiusAction(float(v)); });
    // connectGesture makes a slider drag, press to release, one undo step; the joystick gets the
    // same from its pressed and released signals below.
    m_panes->connectGesture(p.shadowRadiusSlider);
    m_panes->on(p.shadowCheck, &QCheckBox::clicked, [this](bool on) { shadowAction(on); });
    m_panes->on(p.shadowView, &JoystickView::offsetChanged, [this](float offset) { shadowOffset(offset); });
    m_panes->on(p.shadowView, &JoystickView::angleChanged, [this](float radians) { shadowAngle(radians); });
    connect(p.shadowView, &JoystickView::pressed, this, &TDInspectorController::beginGesture);
    connect(p.shadowView, &JoystickView::released, this, &TDInspectorController::endGesture);
    // activated fires only for the person's choices, and the item's data, not its row, is the mode
    // sent.
    m_panes->on(p.blendMode, &QComboBox::activated,
                [this](int index) { blendAction(m_shadowPane->blendMode->itemData(index).toInt()); });
    m_panes->on(p.effectAlpha, &QSlider::valueChanged,
                [this](int v) { effectAlpha(float(v) / TDShadowPane::AlphaSliderScale); });
    m_panes->connectGesture(p.effectAlpha);
    m_panes->onText(p.effectAlphaField, [this](const QString &text) { return effectAlphaText(text); });
    m_panes->on(p.filterCheck, &QCheckBox::clicked, [this](bool on) { usesFilters(on); });
    m_panes->on(p.filterResolution, &QComboBox::activated, [this](int index) {
        filterResolution(m_shadowPane->filterResolution->itemData(index).toInt());
    });
}

void TDInspectorController::shadowColorWellAction(const Color &color)
{
    applySelector([&color](TDGraphic &g) { g.compositing().setShadowColor(color); },
                  QStringLiteral("Set Shadow Colour"));
}

void TDInspectorController::shadowRadiusAction(float radius)
{
    // A negative radius becomes 0.
    radius = std::max(0.0f, radius);
    applySelector([radius](TDGraphic &g) { g.compositing().setShadowRadius(radius); },
                  QStringLiteral("Set Shadow Radius"));
}

void TDInspectorController::shadowAction(bool on)
{
    applySelector([on](TDGraphic &g) { g.compositing().setHasShadow(on); }, QStringLiteral("Set Shadow"));
}

void TDInspectorController::shadowOffset(float offset)
{
    applySelector([offset](TDGraphic &g) { g.compositing().setShadowDistance(offset); },
                  QStringLiteral("Set Shadow Position"));
}

void TDInspectorController::shadowAngle(float angle)
{
    applySelector([angle](TDGraphic &g) { g.compositing().setShadowAngle(angle); },
                  QStringLiteral("Set Shadow Position"));
}

void TDInspectorController::blendAction(int mode)
{
    // Modes outside 0 … 15 change nothing.
    if (mode < 0 || mode > 15)
        return;
    applySelector([mode](TDGraphic &g) { g.compositing().setBlendMode(mode); },
                  QStringLiteral("Set Blend Mode"));
}

void TDInspectorController::effectAlpha(float alpha)
{
    // NaN would pass through std::clamp unchanged, so it is refused first.
    if (std::isnan(alpha))
        return;
    // E.g. 1.7 becomes 1, and -0.2 becomes 0.
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    applySelector([alpha](TDGraphic &g) { g.compositing().setAlphaValue(alpha); },
                  QStringLiteral("Set Alpha Value"));
    // Slider and field follow each other.
    const QSignalBlocker quiet(m_shadowPane->effectAlpha);
    m_shadowPane->effectAlpha->setValue(int(std::lround(alpha * TDShadowPane::AlphaSliderScale)));
    TDInspectorPaneContext::show(m_shadowPane->effectAlphaField, QLocale().toString(double(alpha), 'f', 2));
}

bool TDInspectorController::effectAlphaText(const QString &text)
{
    bool ok = false;
    // The person's locale is tried first (e.g. "0,5" under a comma-decimal locale), then the C
    // form ("0.5"); infinities are refused as well.
    double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    // Values out of range are taken and clamped by effectAlpha, so "1.5" returns true and sets 1.
    effectAlpha(float(value));
    return true;
}

void TDInspectorController::usesFilters(bool on)
{
    applySelector([on](TDGraphic &g) { g.effects().setUsesFilters(on); },
                  QStringLiteral("Set Filters Enabled"));
}

void TDInspectorController::filterResolution(int resolution)
{
    // The effects list must not take the change of each graphic for an
    // edit of its own.
    if (m_effects)
        m_effects->setPushingEdits(true);
    applySelector([resolution](TDGraphic &g) { g.effects().setFilterResolution(resolution); },
                  QStringLiteral("Set Filter Resolution"));
    if (m_effects) {
        m_effects->setPushingEdits(false);
        // After the change the effects list is told the new resolution.
        m_effects->setScale_n(PropertyList(resolution));
    }
}

void TDInspectorController::edit()
{
    // Does nothing without a canvas or a selection.
    if (!m_view || m_view->selection().empty())
        return;
    // Editing starts with no triggering event, on the canvas being inspected.
    m_view->selection().front()->startEditingWithEvent(nullptr, m_view);
}

} // namespace scrivane
