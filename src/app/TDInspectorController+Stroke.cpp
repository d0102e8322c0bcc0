// The stroke pane: kind, colour, width, cap, join, dashes, arrowheads,
// brushes and text along the path.

#include "app/TDColorWell.h"
#include "app/TDInspectorController.h"
#include "app/TDPressureView.h"
#include "app/TDStrokePane.h"
#include "app/UnitsTransformer.h"
#include "canvas/TDGraphicView.h"
#include "model/TDAttributedText.h"
#include "model/TDBrush.h"
#include "model/TDBrushLibrary.h"
#include "model/TDGroup.h"
#include "model/TDStrokeStyle.h"
#include "model/TDUndoManager.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>

namespace scrivane {

namespace {

// Item data for the brush popup. initBrushPopup stores each set's position in
// TDBrushLibrary::setNames(), and 0 picks the built-in brushes. updateBrushes and
// brushSelectionChanged treat every other value as the custom list, while selectBrush highlights a
// custom row only when the data is exactly 1.
constexpr int BuiltinBrushSet = 0;
constexpr int CustomBrushSet = 1;

// The dash list entry a pattern matches: equal in length and in every
// element to two decimals (both truncated toward zero after × 100).
int matchingDashEntry(const std::vector<float> &dashes)
{
    // Returns the first matching index in builtinDashes(), or -1 when none matches, which
    // updateStroke maps to the "Other..." item. A length mismatch skips an entry at once, so an
    // empty pattern can only match an empty entry.
    const auto &list = TDStrokeStyle::builtinDashes();
    for (size_t i = 0; i < list.size(); ++i) {
        const std::vector<float> &entry = list[i].dash;
        if (entry.size() != dashes.size())
            continue;
        bool equal = true;
        for (size_t k = 0; k < entry.size() && equal; ++k)
            equal = std::trunc(double(entry[k]) * 100) == std::trunc(double(dashes[k]) * 100);
        if (equal)
            return int(i);
    }
    return -1;
}

QString percentText(float percent)
{
    // Uses the default QLocale, so the decimal separator follows it; 87.46 shows as 87.5 in an
    // English locale.
    return QLocale().toString(double(percent), 'f', 1);
}

} // namespace

void TDInspectorController::connectStrokePane()
{
    TDStrokePane &p = *m_strokePane;
    // The option menu's item data is the style code or a temporary tag, so the handler passes the
    // data, not the row, to strokeOptionAction.
    on(p.strokeOption, &QComboBox::activated,
       [this](int index) { strokeOptionAction(m_strokePane->strokeOption->itemData(index).toInt()); });
    on(p.strokeColorWell, &TDColorWell::colorChanged, [this](const Color &c) { strokeColorWellAction(c); });
    on(p.strokeCapMenu, &QComboBox::activated, [this](int index) { strokeCapAction(index); });
    on(p.strokeJoinMenu, &QComboBox::activated, [this](int index) { strokeJoinAction(index); });
    on(p.strokeWidthSlider, &QSlider::valueChanged,
       [this](int v) { strokeWidthSliderAction(float(v) / TDStrokePane::WidthSliderScale); });
    connectGesture(p.strokeWidthSlider);
    onText(p.strokeWidthField, [this](const QString &t) { return strokeWidthTextAction(t); });
    on(p.strokeDashMenu, &QComboBox::activated, [this](int index) { strokeDashAction(index); });
    onText(p.customDashField, [this](const QString &t) { return strokeDashCustomAction(t); });
    // One loop wires both ends. Each lambda captures its end by value, so the start and end
    // controls reach the same actions with different ArrowEnd values.
    for (ArrowEnd end : {ArrowEnd::Start, ArrowEnd::End}) {
        const bool atEnd = end == ArrowEnd::End;
        QComboBox *style = atEnd ? p.arrowEndStyle : p.arrowStartStyle;
        QSlider *slider = atEnd ? p.arrowEndSizeSlider : p.arrowStartSizeSlider;
        on(style, &QComboBox::activated, [this, end](int index) { arrowStyleAction(end, index); });
        // The slider passes whole percents; fractions come only through the size field and
        // arrowSizeText.
        on(slider, &QSlider::valueChanged, [this, end](int v) { arrowSizeAction(end, float(v)); });
        connectGesture(slider);
        onText(atEnd ? p.arrowEndSizeField : p.arrowStartSizeField,
               [this, end](const QString &t) { return arrowSizeText(end, t); });
        on(atEnd ? p.arrowEndMorphCheck : p.arrowStartMorphCheck, &QCheckBox::clicked,
           [this, end](bool on) { arrowMorphAction(end, on); });
    }
    initBrushPopup();
    // Picking another brush set only refills the table; no brush is applied until a row is chosen.
    on(p.brushPopup, &QComboBox::activated, [this](int) { updateBrushes(); });
    // This also fires when code selects rows, which selectBrush filters out through
    // m_selectingBrush.
    on(p.strokeBrushTable, &QTableWidget::itemSelectionChanged, [this] { brushSelectionChanged(); });
    // The pressure curve edits the graphics the pane edits.
    p.pressureView->setTargets([this] { return targets(); });

    on(p.strokeTextView, &QTextEdit::textChanged, [this] { strokeTextChanged(); });
    // The typing ends when the keyboard goes elsewhere.
    p.strokeTextView->installEventFilter(this);
    on(p.strokeTextBaseline, &QSlider::valueChanged, [this](int v) { strokeTextBaseline(float(v)); });
    connectGesture(p.strokeTextBaseline);
    on(p.strokeTextLine, &QCheckBox::clicked, [this](bool on) { strokeTextLine(on); });
}

// --- Showing a stroke ---------------------------------------------------------------------------------

void TDInspectorController::updateStroke(TDGraphic *graphic)
{
    TDStrokePane &p = *m_strokePane;
    const std::shared_ptr<TDStrokeStyle> stroke = graphic ? graphic->strokeStyle() : nullptr;
    // Shared ownership for the pressure view. lock() yields null if the graphic is not held by a
    // shared_ptr, and a null graphic passes null the same way.
    TDGraphicPtr shared = graphic ? graphic->weak_from_this().lock() : nullptr;
    p.pressureView->setGraphic(shared);
    // Blocked while the controls are set from the model: QSlider::setValue emits valueChanged,
    // which would run the width or arrow-size action and write the shown value back to the
    // selection as an undoable change. Each blocker lifts at return.
    const QSignalBlocker b1(p.strokeOption), b2(p.strokeCapMenu), b3(p.strokeJoinMenu), b4(p.strokeWidthSlider),
        b5(p.strokeDashMenu), b6(p.arrowStartStyle), b7(p.arrowEndStyle), b8(p.arrowStartSizeSlider),
        b9(p.arrowEndSizeSlider), b10(p.arrowStartMorphCheck), b11(p.arrowEndMorphCheck);
    // Removes the Group and link-back items, which exist only while such a graphic is shown. It
    // runs on both branches, so they don't pile up or linger after the selection changes.
    const auto removeTemporary = [&p] {
        for (int tag : {TDStrokePane::GroupTag, TDStrokePane::LinkBackTag})
            if (const int index = p.strokeOption->findData(tag); index >= 0)
                p.strokeOption->removeItem(index);
    };
    // A group takes the first branch even if it has a stroke style of its own: the pane shows a
    // Group item and disables the stroke controls.
    const bool isGroup = dynamic_cast<TDGroup *>(graphic) != nullptr;
    if (!stroke || isGroup) {
        removeTemporary();
        if (isGroup) {
            p.strokeOption->addItem(tr("Group"), TDStrokePane::GroupTag);
            p.strokeOption->setCurrentIndex(p.strokeOption->count() - 1);
        } else {
            p.strokeOption->setCurrentIndex(0);
        }
        // The option menu itself is disabled too, so nothing can be picked; the arrow, brush and
        // text controls are not touched here.
        for (QWidget *control : std::initializer_list<QWidget *>{p.strokeOption, p.strokeColorWell,
                                                                p.strokeWidthSlider, p.strokeWidthField,
                                                                p.strokeCapMenu, p.strokeJoinMenu, p.strokeDashMenu})
            control->setEnabled(false);
        updateStrokeOption();
        return;
    }
    removeTemporary();
    p.strokeOption->setEnabled(true);
    // findData returns -1 for a style the menu lacks; max falls back to the first item.
    p.strokeOption->setCurrentIndex(std::max(0, p.strokeOption->findData(stroke->style())));
    // Clamped so an out-of-range cap or join code shows as entry 0 or 2 and never leaves the menu
    // without a selection.
    p.strokeCapMenu->setCurrentIndex(std::clamp(stroke->capStyle(), 0, 2));
    p.strokeJoinMenu->setCurrentIndex(std::clamp(stroke->joinStyle(), 0, 2));
    p.strokeColorWell->setColor(stroke->color());
    updateStrokeSize(graphic);
    p.arrowStartStyle->setCurrentIndex(std::max(0, p.arrowStartStyle->findData(stroke->startArrowStyle())));
    p.arrowEndStyle->setCurrentIndex(std::max(0, p.arrowEndStyle->findData(stroke->endArrowStyle())));
    // The slider shows whole percents and the field one decimal: a size of 87.46 puts the slider
    // at 87 and the field at 87.5.
    p.arrowStartSizeSlider->setValue(int(std::lround(stroke->startArrowSize())));
    p.arrowEndSizeSlider->setValue(int(std::lround(stroke->endArrowSize())));
    show(p.arrowStartSizeField, percentText(stroke->startArrowSize()));
    show(p.arrowEndSizeField, percentText(stroke->endArrowSize()));
    p.arrowStartMorphCheck->setChecked(stroke->morphStartArrow());
    p.arrowEndMorphCheck->setChecked(stroke->morphEndArrow());
    // Highlights the graphic's current brush in the table for the set the popup shows.
    if (stroke->style() == TDStrokeStyle::BrushStroke)
        selectBrush();
    if (stroke->style() == TDStrokeStyle::TextStroke) {
        // These two are blocked only here because only text strokes set them; otherwise setValue
        // would apply the baseline back as an undoable change.
        const QSignalBlocker b12(p.strokeTextBaseline), b13(p.strokeTextLine);
        p.strokeTextBaseline->setValue(int(std::lround(stroke->baseline())));
        p.strokeTextLine->setChecked(stroke->textAndLine());
        // What is being typed stays as it is, and so does the cursor.
        if (!m_strokeTextTyping) {
            const QSignalBlocker b14(p.strokeTextView);
            // The view's signals are blocked, so loading the text does not run strokeTextChanged
            // and start a typing run.
            QTextDocument *shown = p.strokeTextView->document();
            if (stroke->hasText()) {
                TDAttributedText::copy(*stroke->textStorage(), *shown);
                // The copy leaves its paragraphs without lines until the
                // view lays them out again: without this the view stays
                // blank until the next key.
                shown->markContentsDirty(0, shown->characterCount());
            } else
                p.strokeTextView->clear();
            // An empty document gets the default character format, so the first characters typed
            // take it and not whatever format was left behind.
            if (shown->isEmpty())
                p.strokeTextView->setCurrentCharFormat(TDAttributedText::defaultCharFormat());
        }
    }

    // Groups count as having no stroke, so in the two checks below they give nullopt instead of a
    // value.
    const auto strokeOf = [](const TDGraphic &g) -> const TDStrokeStyle * {
        return dynamic_cast<const TDGroup *>(&g) ? nullptr : g.strokeStyle().get();
    };
    if (isMixed([&](const TDGraphic &g) {
            const TDStrokeStyle *s = strokeOf(g);
            return s ? std::optional(s->style()) : std::nullopt;
        }))
        p.strokeOption->setCurrentIndex(-1);
    // Mixed widths blank the field but leave the slider at the shown graphic's width from
    // updateStrokeSize.
    if (isMixed([&](const TDGraphic &g) {
            const TDStrokeStyle *s = strokeOf(g);
            return s ? std::optional(s->strokeWidth()) : std::nullopt;
        }))
        show(p.strokeWidthField, QString());

    // The custom field always holds the pattern, ready for "Other...".
    show(p.customDashField, stroke->dashStringUnscaled());
    // The entry is an index into builtinDashes(). The menu's items carry those indices as data,
    // and -1 for "Other...", so findData maps either case to its item.
    const int entry = matchingDashEntry(stroke->dashes());
    if (entry >= 0) {
        p.strokeDashMenu->setCurrentIndex(p.strokeDashMenu->findData(entry));
        hideCustomDashView();
    } else {
        p.strokeDashMenu->setCurrentIndex(p.strokeDashMenu->findData(-1));
        showCustomDashView();
    }
    // Runs last on this path, so the enabling and the stacked view follow the option now shown,
    // including a blank one.
    updateStrokeOption();
}

void TDInspectorController::updateStrokeSize(TDGraphic *graphic)
{
    // Only the width slider and field are set, so this can follow a width change without refilling
    // the rest of the pane. A graphic without a stroke leaves both as they are.
    const std::shared_ptr<TDStrokeStyle> stroke = graphic ? graphic->strokeStyle() : nullptr;
    if (!stroke)
        return;
    TDStrokePane &p = *m_strokePane;
    const QSignalBlocker quiet(p.strokeWidthSlider);
    // Rounded to the slider's integer steps: with a scale of 10, a width of 2.25 gives 22.5, which
    // lround takes to 23.
    p.strokeWidthSlider->setValue(int(std::lround(stroke->strokeWidth() * TDStrokePane::WidthSliderScale)));
    show(p.strokeWidthField, UnitsTransformer::transformedValue(stroke->strokeWidth(), UnitsTransformer::Points));
}

void TDInspectorController::updateStrokeOption()
{
    TDStrokePane &p = *m_strokePane;
    const TDGraphic *shown = selectedGraphic();
    // With a current item, its data decides. When the menu is blank because of mixed styles, the
    // selected graphic's own style picks the view. With neither, currentData is invalid and toInt
    // gives 0.
    const int tag = p.strokeOption->currentIndex() >= 0 || !shown || !shown->strokeStyle()
                        ? p.strokeOption->currentData().toInt()
                        : shown->strokeStyle()->style();
    p.strokeView->setCurrentWidget(p.viewForTag(tag));
    if (tag == TDStrokeStyle::BrushStroke)
        selectBrush();
    // Group and link-back pages keep the enabling that updateStroke set.
    if (tag == TDStrokePane::GroupTag || tag == TDStrokePane::LinkBackTag)
        return;
    const bool stroked = tag != TDStrokeStyle::None;
    for (QWidget *control :
         std::initializer_list<QWidget *>{p.strokeColorWell, p.strokeWidthSlider, p.strokeWidthField})
        control->setEnabled(stroked);
    // Cap, join and dashes apply only to drawn lines: no stroke or a brush stroke disables them,
    // while colour and width stay on for brushes.
    const bool lineControls = stroked && tag != TDStrokeStyle::BrushStroke;
    for (QWidget *control :
         std::initializer_list<QWidget *>{p.strokeCapMenu, p.strokeJoinMenu, p.strokeDashMenu, p.customDashField})
        control->setEnabled(lineControls);
}

// --- Text along the path ------------------------------------------------------------------------

void TDInspectorController::strokeTextChanged()
{
    const QTextDocument &typed = *m_strokePane->strokeTextView->document();
    // targets() is read on every change but used only to start a run; the graphics collected then
    // are the ones every later change reaches.
    const TDGraphicArray graphics = targets();
    // The first change of a typing run snapshots each target's text. endStrokeTextEdit uses the
    // snapshot for undo and then clears the flag.
    if (!m_strokeTextTyping) {
        m_strokeTextTyping = true;
        m_strokeTextBefore.clear();
        for (const TDGraphicPtr &graphic : graphics) {
            if (!graphic->strokeStyle())
                continue;
            // A graphic with no text gets an empty prepared document, so every entry has a before
            // text to compare and restore.
            auto before = std::make_shared<QTextDocument>();
            TDAttributedText::prepare(*before);
            if (graphic->strokeStyle()->hasText())
                TDAttributedText::copy(*graphic->strokeStyle()->textStorage(), *before);
            m_strokeTextBefore.push_back({graphic, before});
        }
    }
    // Each keystroke copies the whole typed document into every snapshotted graphic that still
    // exists; entries whose graphic has gone are skipped.
    for (const StrokeTextBefore &entry : m_strokeTextBefore)
        if (const TDGraphicPtr graphic = entry.graphic.lock())
            graphic->strokeStyle()->replaceText(typed);
}

void TDInspectorController::endStrokeTextEdit()
{
    if (!std::exchange(m_strokeTextTyping, false))
        return;
    // The flag is cleared and the snapshot list taken out first, so a second call in the same run
    // returns at once.
    const std::vector<StrokeTextBefore> typed = std::exchange(m_strokeTextBefore, {});
    // The style graphic records no undo; graphics of a document do, as one
    // step that takes every graphic back to its text before the typing.
    TDUndoManager *undo = undoManager();
    if (undo)
        undo->beginUndoGrouping();
    for (const StrokeTextBefore &entry : typed) {
        const TDGraphicPtr graphic = entry.graphic.lock();
        // Skips graphics that have gone, the style graphic, and graphics whose text is now absent
        // by hasText.
        if (!graphic || graphic == m_styleGraphic || !graphic->strokeStyle()->hasText())
            continue;
        QTextDocument now;
        TDAttributedText::copy(*graphic->strokeStyle()->textStorage(), now);
        // Archived forms are compared, so a run that ends with the same text as before adds
        // nothing to the undo step.
        if (TDAttributedText::archive(now) == TDAttributedText::archive(*entry.text))
            continue;
        // The old text goes back first and the typed text is set again through setText, so the
        // recorded change runs from the before text to the new one inside the grouping.
        graphic->strokeStyle()->replaceText(*entry.text);
        graphic->strokeStyle()->setText(now);
    }
    if (undo) {
        undo->setActionName(
            StringTable::lookup(QStringLiteral("UndoStrings"), QStringLiteral("Set Stroke Text")));
        undo->endUndoGrouping();
    }
    // Refreshes the pane from the committed texts.
    scheduleRefresh();
}

void TDInspectorController::strokeTextBaseline(float baseline)
{
    applyStrokeSelector([baseline](TDStrokeStyle &stroke) { stroke.setBaseline(baseline); },
                        QStringLiteral("Set Stroke Baseline"));
}

void TDInspectorController::strokeTextLine(bool on)
{
    applyStrokeSelector([on](TDStrokeStyle &stroke) { stroke.setTextAndLine(on); },
                        QStringLiteral("Set Stroke Text Line"));
}

// --- Brushes ----------------------------------------------------------------------------------------------

void TDInspectorController::initBrushPopup()
{
    QComboBox *popup = m_strokePane->brushPopup;
    const QSignalBlocker quiet(popup);
    popup->clear();
    const QStringList names = TDBrushLibrary::setNames();
    // Each set's item data is its position in setNames(), which BuiltinBrushSet and CustomBrushSet
    // rely on.
    for (int i = 0; i < names.size(); ++i)
        popup->addItem(names[i], i);
    updateBrushes();
}

void TDInspectorController::updateBrushes()
{
    // m_updating is set for the rebuild and restored to its earlier value, so a call nested inside
    // another update keeps that update's flag.
    const bool wasUpdating = std::exchange(m_updating, true);
    QTableWidget *table = m_strokePane->strokeBrushTable;
    // Blocking the table keeps the cleared and refilled rows from reaching brushSelectionChanged
    // and applying a brush.
    const QSignalBlocker quiet(table);
    table->clearContents();
    QStringList names;
    if (m_strokePane->brushPopup->currentData().toInt() == BuiltinBrushSet) {
        for (const TDBrush &brush : TDBrush::brushes())
            names.append(brush.name());
    } else {
        for (const auto &brush : TDBrushLibrary::shared().customBrushes())
            names.append(brush->name());
    }
    // Row numbers follow list order, which selectBrush and brushSelectionChanged use as brush
    // indices.
    table->setRowCount(int(names.size()));
    for (int row = 0; row < names.size(); ++row)
        table->setItem(row, 0, new QTableWidgetItem(names[row]));
    // Runs while the table is still blocked, so restoring the highlight applies nothing.
    selectBrush();
    m_updating = wasUpdating;
}

void TDInspectorController::selectBrush()
{
    TDGraphic *graphic = visibleGraphic();
    const std::shared_ptr<TDStrokeStyle> stroke = graphic ? graphic->strokeStyle() : nullptr;
    QTableWidget *table = m_strokePane->strokeBrushTable;
    // Saved and restored like m_updating. While it is set, brushSelectionChanged ignores the
    // selection that selectRow or clearSelection makes here.
    const bool wasSelecting = std::exchange(m_selectingBrush, true);
    const int set = m_strokePane->brushPopup->currentData().toInt();
    int row = -1;
    // A non-negative brush() is a built-in index and a negative one defers to the custom brush. A
    // row is picked only when the popup shows the matching set: brush() 3 selects row 3 in the
    // built-in set, and with the custom set shown nothing is selected.
    if (stroke && stroke->brush() >= 0 && set == BuiltinBrushSet)
        row = stroke->brush();
    else if (stroke && stroke->brush() < 0 && stroke->customBrush() && set == CustomBrushSet)
        row = stroke->customBrush()->index();
    // A row outside the table clears the selection instead of selecting anything.
    if (row >= 0 && row < table->rowCount())
        table->selectRow(row);
    else
        table->clearSelection();
    m_selectingBrush = wasSelecting;
}

void TDInspectorController::brushSelectionChanged()
{
    QTableWidget *table = m_strokePane->strokeBrushTable;
    // Ignores selections made by selectBrush and a selection that has just been emptied.
    if (m_selectingBrush || table->selectionModel()->selectedRows().isEmpty())
        return;
    // Only the first selected row counts.
    const int row = table->selectionModel()->selectedRows().front().row();
    if (m_strokePane->brushPopup->currentData().toInt() == BuiltinBrushSet) {
        applyStrokeSelector([row](TDStrokeStyle &stroke) { stroke.setBrush(row); }, QStringLiteral("Set Stroke Brush"));
        return;
    }
    const auto &custom = TDBrushLibrary::shared().customBrushes();
    // A row past the end of the library's custom list applies nothing.
    if (row < int(custom.size())) {
        const std::shared_ptr<TDCustomBrush> brush = custom[size_t(row)];
        applyStrokeSelector([&brush](TDStrokeStyle &stroke) { stroke.setBrushDict(brush); },
                            QStringLiteral("Set Stroke Brush"));
    }
}

// --- Actions ------------------------------------------------------------------------------------------------

void TDInspectorController::strokeOptionAction(int tag)
{
    // Menu data outside None to TextStroke is ignored, so only codes in that range are cast to
    // TDStrokeStyleCode.
    if (tag < TDStrokeStyle::None || tag > TDStrokeStyle::TextStroke)
        return;
    const auto style = static_cast<TDStrokeStyleCode>(tag);
    applyStrokeSelector([style](TDStrokeStyle &stroke) { stroke.setStyle(style); },
                        QStringLiteral("Set Stroke Style"));
    // updateStrokeOption switches the stacked view and the enabling at once; scheduleRefresh
    // updates the rest of the pane later.
    updateStrokeOption();
    scheduleRefresh();
}

void TDInspectorController::strokeColorWellAction(const Color &color)
{
    applyStrokeSelector([&color](TDStrokeStyle &stroke) { stroke.setColor(color); },
                        QStringLiteral("Set Stroke Colour"));
}

void TDInspectorController::strokeCapAction(int cap)
{
    applyStrokeSelector([cap](TDStrokeStyle &stroke) { stroke.setCapStyle(cap); }, QStringLiteral("Set Stroke Cap"));
}

void TDInspectorController::strokeJoinAction(int join)
{
    applyStrokeSelector([join](TDStrokeStyle &stroke) { stroke.setJoinStyle(join); },
                        QStringLiteral("Set Stroke Join"));
}

void TDInspectorController::strokeWidthSliderAction(float width)
{
    // NaN is ignored and a negative width is raised to 0 before it is applied.
    if (std::isnan(width))
        return;
    width = std::max(0.0f, width);
    applyStrokeSelector([width](TDStrokeStyle &stroke) { stroke.setStrokeWidth(width); },
                        QStringLiteral("Set Stroke Width"));
    // Only the field is updated, in points; the slider already holds the value.
    show(m_strokePane->strokeWidthField, UnitsTransformer::transformedValue(width, UnitsTransformer::Points));
}

bool TDInspectorController::strokeWidthTextAction(const QString &text)
{
    // A width without a unit is in points, whatever the rulers show.
    const std::optional<double> points = UnitsTransformer::lengthFromText(text, UnitsTransformer::Points);
    // False reports text that doesn't parse as a length, and nothing is applied.
    if (!points)
        return false;
    // A negative typed length becomes 0.
    const float width = std::max(0.0f, float(*points));
    applyStrokeSelector([width](TDStrokeStyle &stroke) { stroke.setStrokeWidth(width); },
                        QStringLiteral("Set Stroke Width"));
    // Blocked so that setting the slider doesn't run strokeWidthSliderAction and apply the width a
    // second time.
    const QSignalBlocker quiet(m_strokePane->strokeWidthSlider);
    m_strokePane->strokeWidthSlider->setValue(int(std::lround(width * TDStrokePane::WidthSliderScale)));
    return true;
}

void TDInspectorController::strokeDashAction(int itemIndex)
{
    const int entry = m_strokePane->strokeDashMenu->itemData(itemIndex).toInt();
    const auto &list = TDStrokeStyle::builtinDashes();
    // Any data outside builtinDashes() is "Other...". Nothing is applied here: the field is filled
    // with the inspected graphic's pattern, or left empty without a stroke, and shown, and
    // strokeDashCustomAction applies what is typed.
    if (entry < 0 || entry >= int(list.size())) {
        // "Other...": the pattern of the graphic being inspected, to edit.
        TDGraphic *graphic = visibleGraphic();
        const std::shared_ptr<TDStrokeStyle> stroke = graphic ? graphic->strokeStyle() : nullptr;
        show(m_strokePane->customDashField, stroke ? stroke->dashStringUnscaled() : QString());
        showCustomDashView();
        return;
    }
    // A built-in pattern hides the custom field, although updateStroke still keeps the pattern in
    // it.
    hideCustomDashView();
    const std::vector<float> dashes = list[size_t(entry)].dash;
    applyStrokeSelector([&dashes](TDStrokeStyle &stroke) { stroke.setDashes(dashes); }, QStringLiteral("Set Dashes"));
}

bool TDInspectorController::strokeDashCustomAction(const QString &text)
{
    const std::optional<std::vector<float>> dashes = TDStrokeStyle::dashesFromText(text);
    // Rejects text that doesn't parse, a pattern with no elements, and any pattern
    // isValidDashPattern refuses. False leaves the selection as it was.
    if (!dashes || dashes->empty() || !TDStrokeStyle::isValidDashPattern(*dashes))
        return false;
    applyStrokeSelector([&dashes](TDStrokeStyle &stroke) { stroke.setDashes(*dashes); },
                        QStringLiteral("Set Dashes"));
    return true;
}

void TDInspectorController::showCustomDashView()
{
    // Shown and hidden, never cleared, so the field keeps the pattern that updateStroke or
    // strokeDashAction put in it.
    m_strokePane->customDashField->show();
}

void TDInspectorController::hideCustomDashView()
{
    m_strokePane->customDashField->hide();
}

void TDInspectorController::arrowStyleAction(ArrowEnd end, int style)
{
    // Each end has its own setter and undo name. The style value is the row index the menu passes.
    if (end == ArrowEnd::Start)
        applyStrokeSelector([style](TDStrokeStyle &s) { s.setStartArrowStyle(style); }, QStringLiteral("Set Start Arrow"));
    else
        applyStrokeSelector([style](TDStrokeStyle &s) { s.setEndArrowStyle(style); }, QStringLiteral("Set End Arrow"));
}

void TDInspectorController::arrowSizeAction(ArrowEnd end, float percent)
{
    // Reached from the slider and from arrowSizeText. NaN is ignored and a negative percent is
    // raised to 0.
    if (std::isnan(percent))
        return;
    percent = std::max(0.0f, percent);
    if (end == ArrowEnd::Start)
        applyStrokeSelector([percent](TDStrokeStyle &s) { s.setStartArrowSize(percent); },
                            QStringLiteral("Set Start Arrow Size"));
    else
        applyStrokeSelector([percent](TDStrokeStyle &s) { s.setEndArrowSize(percent); },
                            QStringLiteral("Set End Arrow Size"));
    // The field shows the clamped percent, so a typed negative size reads 0.0.
    show(end == ArrowEnd::Start ? m_strokePane->arrowStartSizeField : m_strokePane->arrowEndSizeField,
         percentText(percent));
}

bool TDInspectorController::arrowSizeText(ArrowEnd end, const QString &text)
{
    // Only a finite leading number is taken; the rest of the text is not checked here.
    const std::optional<double> percent = UnitsTransformer::leadingNumber(text);
    if (!percent || !std::isfinite(*percent))
        return false;
    arrowSizeAction(end, float(*percent));
    QSlider *slider = end == ArrowEnd::Start ? m_strokePane->arrowStartSizeSlider : m_strokePane->arrowEndSizeSlider;
    const QSignalBlocker quiet(slider);
    // Clamped before rounding to match what arrowSizeAction applied: "-12" gives 0 on both, while
    // "37.6" applies 37.6 and moves the slider to 38. The blocker keeps the rounded 38 from being
    // applied again.
    slider->setValue(int(std::lround(std::max(0.0, *percent))));
    return true;
}

void TDInspectorController::arrowMorphAction(ArrowEnd end, bool morph)
{
    if (end == ArrowEnd::Start)
        applyStrokeSelector([morph](TDStrokeStyle &s) { s.setMorphStartArrow(morph); },
                            QStringLiteral("Set Morph Start Arrow"));
    else
        applyStrokeSelector([morph](TDStrokeStyle &s) { s.setMorphEndArrow(morph); },
                            QStringLiteral("Set Morph End Arrow"));
}

} // namespace scrivane
