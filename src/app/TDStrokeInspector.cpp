// The stroke pane: kind, colour, width, cap, join, dashes, arrowheads,
// brushes and text along the path.

#include "app/TDStrokeInspector.h"
#include "app/TDColorWell.h"
#include "app/TDInspectorPaneContext.h"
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

// The brush popup's item data is each set's position in TDBrushLibrary::setNames(), as
// initBrushPopup adds them, so these two values rely on the built-in set coming first and the
// custom set second; any other value is read as the custom set by updateBrushes.
constexpr int BuiltinBrushSet = 0;
constexpr int CustomBrushSet = 1;

// The dash list entry a pattern matches: equal in length and in every
// element to two decimals (both truncated toward zero after × 100).
int matchingDashEntry(const std::vector<float> &dashes)
{
    // The first equal entry wins and its index into builtinDashes() is returned; -1 means no entry
    // matches, which updateStroke shows as "Other...". For example, 0.5 against 0.499 gives 50
    // against 49 and differs, while 3.001 against 3.009 gives 300 both times and matches.
    const auto &list = TDStrokeDashes::builtinDashes();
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

// Uses the default locale with one decimal, so 87.5 shows as "87.5" or "87,5" depending on the
// locale; updateStroke and arrowSizeAction both show arrow sizes through this.
QString percentText(float percent)
{
    return QLocale().toString(double(percent), 'f', 1);
}

} // namespace

// Only references are kept, so the context and the pane must outlive the inspector.
TDStrokeInspector::TDStrokeInspector(TDInspectorPaneContext &context, TDStrokePane &pane)
    : m_context(context), m_pane(pane)
{
}

void TDStrokeInspector::connectPane()
{
    TDStrokePane &p = m_pane;
    // The item's data, not its row, is the stroke style tag, because the Group and LinkBack items
    // are appended at the end; strokeOptionAction ignores any tag outside the stroke styles.
    m_context.on(p.strokeOption, &QComboBox::activated,
                 [this](int index) { strokeOptionAction(m_pane.strokeOption->itemData(index).toInt()); });
    m_context.on(p.strokeColorWell, &TDColorWell::colorChanged,
                 [this](const Color &c) { strokeColorWellAction(c); });
    m_context.on(p.strokeCapMenu, &QComboBox::activated, [this](int index) { strokeCapAction(index); });
    m_context.on(p.strokeJoinMenu, &QComboBox::activated, [this](int index) { strokeJoinAction(index); });
    // The slider holds integers, so the width in points is scaled by WidthSliderScale; with a
    // scale of 10, a slider value of 25 would mean 2.5 pt.
    m_context.on(p.strokeWidthSlider, &QSlider::valueChanged,
                 [this](int v) { strokeWidthSliderAction(float(v) / TDStrokePane::WidthSliderScale); });
    m_context.connectGesture(p.strokeWidthSlider);
    // The text handlers return whether the text was taken; false means the field's text was
    // refused and the stroke is unchanged.
    m_context.onText(p.strokeWidthField, [this](const QString &t) { return strokeWidthTextAction(t); });
    m_context.on(p.strokeDashMenu, &QComboBox::activated, [this](int index) { strokeDashAction(index); });
    m_context.onText(p.customDashField, [this](const QString &t) { return strokeDashCustomAction(t); });
    // Both arrow ends are wired alike; end is captured by value so each lambda keeps the end it
    // was made for.
    for (ArrowEnd end : {ArrowEnd::Start, ArrowEnd::End}) {
        const bool atEnd = end == ArrowEnd::End;
        QComboBox *style = atEnd ? p.arrowEndStyle : p.arrowStartStyle;
        QSlider *slider = atEnd ? p.arrowEndSizeSlider : p.arrowStartSizeSlider;
        m_context.on(style, &QComboBox::activated, [this, end](int index) { arrowStyleAction(end, index); });
        // Arrow sizes need no scale: the slider value is the size in per cent.
        m_context.on(slider, &QSlider::valueChanged, [this, end](int v) { arrowSizeAction(end, float(v)); });
        m_context.connectGesture(slider);
        m_context.onText(atEnd ? p.arrowEndSizeField : p.arrowStartSizeField,
                         [this, end](const QString &t) { return arrowSizeText(end, t); });
        m_context.on(atEnd ? p.arrowEndMorphCheck : p.arrowStartMorphCheck, &QCheckBox::clicked,
                     [this, end](bool on) { arrowMorphAction(end, on); });
    }
    // The popup and table are filled before their signals are connected.
    initBrushPopup();
    // Choosing another brush set only refills the table; the stroke keeps its brush until a row is
    // picked.
    m_context.on(p.brushPopup, &QComboBox::activated, [this](int) { updateBrushes(); });
    m_context.on(p.strokeBrushTable, &QTableWidget::itemSelectionChanged,
                 [this] { brushSelectionChanged(); });
    // The pressure curve edits the graphics the pane edits.
    p.pressureView->setTargets([this] { return m_context.targets(); });

    m_context.on(p.strokeTextView, &QTextEdit::textChanged, [this] { strokeTextChanged(); });
    m_context.on(p.strokeTextBaseline, &QSlider::valueChanged,
                 [this](int v) { strokeTextBaseline(float(v)); });
    m_context.connectGesture(p.strokeTextBaseline);
    m_context.on(p.strokeTextLine, &QCheckBox::clicked, [this](bool on) { strokeTextLine(on); });
}

// --- Showing a stroke ---------------------------------------------------------------------------------

void TDStrokeInspector::updateStroke(TDGraphic *graphic)
{
    TDStrokePane &p = m_pane;
    // Null when there is no graphic or the graphic has no stroke style.
    const std::shared_ptr<TDStrokeStyle> stroke = graphic ? graphic->strokeStyle() : nullptr;
    // Null when the graphic is not held by a shared pointer, as well as when there is no graphic.
    TDGraphicPtr shared = graphic ? graphic->weak_from_this().lock() : nullptr;
    p.pressureView->setGraphic(shared);
    // Setting the controls from the model must not fire their actions, which would write back into
    // the graphics and record undo steps; the text view, baseline and brush table are blocked
    // separately below.
    const QSignalBlocker b1(p.strokeOption), b2(p.strokeCapMenu), b3(p.strokeJoinMenu), b4(p.strokeWidthSlider),
        b5(p.strokeDashMenu), b6(p.arrowStartStyle), b7(p.arrowEndStyle), b8(p.arrowStartSizeSlider),
        b9(p.arrowEndSizeSlider), b10(p.arrowStartMorphCheck), b11(p.arrowEndMorphCheck);
    // The Group and LinkBack items exist only while such a graphic is shown; removing them on
    // every call keeps at most one in the combo.
    const auto removeTemporary = [&p] {
        for (int tag : {TDStrokePane::GroupTag, TDStrokePane::LinkBackTag})
            if (const int index = p.strokeOption->findData(tag); index >= 0)
                p.strokeOption->removeItem(index);
    };
    // A group counts as having no stroke of its own, even when strokeStyle() returns one.
    const bool isGroup = dynamic_cast<TDGroup *>(graphic) != nullptr;
    if (!stroke || isGroup) {
        removeTemporary();
        if (isGroup) {
            p.strokeOption->addItem(TDInspectorController::tr("Group"), TDStrokePane::GroupTag);
            p.strokeOption->setCurrentIndex(p.strokeOption->count() - 1);
        } else {
            p.strokeOption->setCurrentIndex(0);
        }
        for (QWidget *control : std::initializer_list<QWidget *>{p.strokeOption, p.strokeColorWell,
                                                                p.strokeWidthSlider, p.strokeWidthField,
                                                                p.strokeCapMenu, p.strokeJoinMenu, p.strokeDashMenu})
            control->setEnabled(false);
        // updateStrokeOption then shows the view for the Group tag, or for the first item's tag.
        // Returning here leaves the arrows, dashes and text controls as they were.
        updateStrokeOption();
        return;
    }
    removeTemporary();
    p.strokeOption->setEnabled(true);
    // findData gives -1 for a style with no item; max falls back to the first item.
    p.strokeOption->setCurrentIndex(std::max(0, p.strokeOption->findData(stroke->style())));
    // The cap and join menus have three items each, so out-of-range codes show as the nearest end.
    p.strokeCapMenu->setCurrentIndex(std::clamp(stroke->capStyle(), 0, 2));
    p.strokeJoinMenu->setCurrentIndex(std::clamp(stroke->joinStyle(), 0, 2));
    p.strokeColorWell->setColor(stroke->color());
    updateStrokeSize(graphic);
    p.arrowStartStyle->setCurrentIndex(std::max(0, p.arrowStartStyle->findData(stroke->startArrowStyle())));
    p.arrowEndStyle->setCurrentIndex(std::max(0, p.arrowEndStyle->findData(stroke->endArrowStyle())));
    // The sliders take the rounded size, while the fields keep one decimal, so 87.6 shows as 88 on
    // the slider and "87.6" in the field.
    p.arrowStartSizeSlider->setValue(int(std::lround(stroke->startArrowSize())));
    p.arrowEndSizeSlider->setValue(int(std::lround(stroke->endArrowSize())));
    TDInspectorPaneContext::show(p.arrowStartSizeField, percentText(stroke->startArrowSize()));
    TDInspectorPaneContext::show(p.arrowEndSizeField, percentText(stroke->endArrowSize()));
    p.arrowStartMorphCheck->setChecked(stroke->morphStartArrow());
    p.arrowEndMorphCheck->setChecked(stroke->morphEndArrow());
    // Marks the stroke's brush in the table; updateStrokeOption at the end marks it again.
    if (stroke->style() == TDStrokeStyle::BrushStroke)
        selectBrush();
    if (stroke->style() == TDStrokeStyle::TextStroke) {
        const QSignalBlocker b12(p.strokeTextBaseline), b13(p.strokeTextLine);
        p.strokeTextBaseline->setValue(int(std::lround(stroke->text().baseline())));
        p.strokeTextLine->setChecked(stroke->text().textAndLine());
        // What is being typed stays as it is, and so does the cursor.
        if (!m_strokeTextTyping) {
            const QSignalBlocker b14(p.strokeTextView);
            QTextDocument *shown = p.strokeTextView->document();
            if (stroke->text().hasText()) {
                TDAttributedText::copy(*stroke->text().textStorage(), *shown);
                // The copy leaves its paragraphs without lines until the
                // view lays them out again: without this the view stays
                // blank until the next key.
                shown->markContentsDirty(0, shown->characterCount());
            } else
                p.strokeTextView->clear();
            // An empty document takes the default character format, so the first typed characters
            // get it rather than the view's previous format.
            if (shown->isEmpty())
                p.strokeTextView->setCurrentCharFormat(TDAttributedText::defaultCharFormat());
        }
    }

    // Groups yield no stroke here, just as graphics without a stroke style do, so both give
    // nullopt to isMixed.
    const auto strokeOf = [](const TDGraphic &g) -> const TDStrokeStyle * {
        return dynamic_cast<const TDGroup *>(&g) ? nullptr : g.strokeStyle().get();
    };
    // Selected graphics with differing styles blank the combo (index -1); updateStrokeOption then
    // falls back to the selected graphic's style to choose a view.
    if (m_context.isMixed([&](const TDGraphic &g) {
            const TDStrokeStyle *s = strokeOf(g);
            return s ? std::optional(s->style()) : std::nullopt;
        }))
        p.strokeOption->setCurrentIndex(-1);
    // Differing widths blank only the field; the slider keeps the width of the graphic passed in.
    if (m_context.isMixed([&](const TDGraphic &g) {
            const TDStrokeStyle *s = strokeOf(g);
            return s ? std::optional(s->strokeWidth()) : std::nullopt;
        }))
        TDInspectorPaneContext::show(p.strokeWidthField, QString());

    // The custom field always holds the pattern, ready for "Other...".
    TDInspectorPaneContext::show(p.customDashField, stroke->dashPattern().dashStringUnscaled());
    // The dash menu's items carry the list index as data and -1 for "Other...", so a pattern
    // outside the list selects "Other..." and opens the custom field.
    const int entry = matchingDashEntry(stroke->dashPattern().dashes());
    if (entry >= 0) {
        p.strokeDashMenu->setCurrentIndex(p.strokeDashMenu->findData(entry));
        hideCustomDashView();
    } else {
        p.strokeDashMenu->setCurrentIndex(p.strokeDashMenu->findData(-1));
        showCustomDashView();
    }
    updateStrokeOption();
}

void TDStrokeInspector::updateStrokeSize(TDGraphic *graphic)
{
    const std::shared_ptr<TDStrokeStyle> stroke = graphic ? graphic->strokeStyle() : nullptr;
    if (!stroke)
        return;
    TDStrokePane &p = m_pane;
    const QSignalBlocker quiet(p.strokeWidthSlider);
    // Rounds to the slider's integer steps; the field below keeps the exact width.
    p.strokeWidthSlider->setValue(int(std::lround(stroke->strokeWidth() * TDStrokePane::WidthSliderScale)));
    TDInspectorPaneContext::show(p.strokeWidthField, UnitsTransformer::transformedValue(
                                                         stroke->strokeWidth(), UnitsTransformer::Points));
}

void TDStrokeInspector::updateStrokeOption()
{
    TDStrokePane &p = m_pane;
    const TDGraphic *shown = m_context.selectedGraphic();
    // A blank combo (index -1) with a selected stroked graphic takes that graphic's style.
    // Otherwise the current item's data is used, which is 0 when nothing is current, since an
    // empty QVariant converts to 0.
    const int tag = p.strokeOption->currentIndex() >= 0 || !shown || !shown->strokeStyle()
                        ? p.strokeOption->currentData().toInt()
                        : shown->strokeStyle()->style();
    p.strokeView->setCurrentWidget(p.viewForTag(tag));
    if (tag == TDStrokeStyle::BrushStroke)
        selectBrush();
    // Group and LinkBack keep the enabled states updateStroke gave them.
    if (tag == TDStrokePane::GroupTag || tag == TDStrokePane::LinkBackTag)
        return;
    // Without a stroke, colour and width cannot be edited.
    const bool stroked = tag != TDStrokeStyle::None;
    for (QWidget *control :
         std::initializer_list<QWidget *>{p.strokeColorWell, p.strokeWidthSlider, p.strokeWidthField})
        control->setEnabled(stroked);
    // Cap, join and dashes only apply to stroked lines that are not brush strokes.
    const bool lineControls = stroked && tag != TDStrokeStyle::BrushStroke;
    for (QWidget *control :
         std::initializer_list<QWidget *>{p.strokeCapMenu, p.strokeJoinMenu, p.strokeDashMenu, p.customDashField})
        control->setEnabled(lineControls);
}

// --- Text along the path ------------------------------------------------------------------------

void TDStrokeInspector::strokeTextChanged()
{
    const QTextDocument &typed = *m_pane.strokeTextView->document();
    const TDGraphicArray graphics = m_context.targets();
    // The first change of a typing run takes a copy of each target's text before anything is
    // written, so endStrokeTextEdit can make one undo step back to it. Graphics without a stroke
    // style are left out.
    if (!m_strokeTextTyping) {
        m_strokeTextTyping = true;
        m_strokeTextBefore.clear();
        for (const TDGraphicPtr &graphic : graphics) {
            if (!graphic->strokeStyle())
                continue;
            // A graphic without text keeps a prepared, empty document as its text before the
            // typing.
            auto before = std::make_shared<QTextDocument>();
            TDAttributedText::prepare(*before);
            if (graphic->strokeStyle()->text().hasText())
                TDAttributedText::copy(*graphic->strokeStyle()->text().textStorage(), *before);
            // Weak pointers let a graphic deleted during typing be skipped, both here and when the
            // edit ends.
            m_strokeTextBefore.push_back({graphic, before});
        }
    }
    // Each keystroke replaces the whole text of every graphic in the run with the view's document,
    // recording no undo; only graphics taken at the first keystroke are written.
    for (const StrokeTextBefore &entry : m_strokeTextBefore)
        if (const TDGraphicPtr graphic = entry.graphic.lock())
            graphic->strokeStyle()->text().replaceText(typed);
}

void TDStrokeInspector::endStrokeTextEdit()
{
    // Clears the flag and returns if it was already clear, so every call after the first of a run
    // does nothing.
    if (!std::exchange(m_strokeTextTyping, false))
        return;
    // The copies are taken out and the member emptied before any text is set.
    const std::vector<StrokeTextBefore> typed = std::exchange(m_strokeTextBefore, {});
    // The style graphic records no undo; graphics of a document do, as one
    // step that takes every graphic back to its text before the typing.
    TDUndoManager *undo = m_context.undoManager();
    // Without an undo manager, the typed text stays and no step is recorded.
    if (undo)
        undo->beginUndoGrouping();
    for (const StrokeTextBefore &entry : typed) {
        const TDGraphicPtr graphic = entry.graphic.lock();
        // Skipped: graphics since deleted, the style graphic, and graphics whose text is now
        // empty.
        if (!graphic || graphic == m_context.styleGraphic() || !graphic->strokeStyle()->text().hasText())
            continue;
        QTextDocument now;
        TDAttributedText::copy(*graphic->strokeStyle()->text().textStorage(), now);
        // Equal archives mean the typing left this graphic's text as it was, so nothing is
        // recorded for it.
        if (TDAttributedText::archive(now) == TDAttributedText::archive(*entry.text))
            continue;
        // Restores the text from before the typing and then sets the typed text again, so setText
        // makes the change from before to now inside the grouping.
        graphic->strokeStyle()->text().replaceText(*entry.text);
        graphic->strokeStyle()->text().setText(now);
    }
    if (undo) {
        undo->setActionName(
            StringTable::lookup(QStringLiteral("UndoStrings"), QStringLiteral("Set Stroke Text")));
        undo->endUndoGrouping();
    }
    // Refreshes the pane, which is no longer held back by typing.
    m_context.scheduleRefresh();
}

void TDStrokeInspector::strokeTextBaseline(float baseline)
{
    // The baseline slider's integer value is in points.
    m_context.applyStrokeSelector([baseline](TDStrokeStyle &stroke) { stroke.text().setBaseline(baseline); },
                                  QStringLiteral("Set Stroke Baseline"));
}

void TDStrokeInspector::strokeTextLine(bool on)
{
    m_context.applyStrokeSelector([on](TDStrokeStyle &stroke) { stroke.text().setTextAndLine(on); },
                                  QStringLiteral("Set Stroke Text Line"));
}

// --- Brushes ----------------------------------------------------------------------------------------------

void TDStrokeInspector::initBrushPopup()
{
    // Blocked so that filling the popup fires no activated or index signals.
    QComboBox *popup = m_pane.brushPopup;
    const QSignalBlocker quiet(popup);
    popup->clear();
    const QStringList names = TDBrushLibrary::setNames();
    for (int i = 0; i < names.size(); ++i)
        popup->addItem(names[i], i);
    // Fills the table for whichever set is now current, the first one after the refill.
    updateBrushes();
}

void TDStrokeInspector::updateBrushes()
{
    // The flag is restored rather than cleared, so a call made while the context is already
    // updating leaves it set.
    const bool wasUpdating = m_context.updating();
    m_context.setUpdating(true);
    QTableWidget *table = m_pane.strokeBrushTable;
    const QSignalBlocker quiet(table);
    // clearContents keeps the row count; setRowCount below makes it match the new list.
    table->clearContents();
    QStringList names;
    if (m_pane.brushPopup->currentData().toInt() == BuiltinBrushSet) {
        for (const TDBrush &brush : TDBrush::brushes())
            names.append(brush.name());
    } else {
        for (const auto &brush : TDBrushLibrary::shared().customBrushes())
            names.append(brush->name());
    }
    table->setRowCount(int(names.size()));
    for (int row = 0; row < names.size(); ++row)
        table->setItem(row, 0, new QTableWidgetItem(names[row]));
    // The refilled table has no selection, so the shown graphic's brush is marked again.
    selectBrush();
    m_context.setUpdating(wasUpdating);
}

void TDStrokeInspector::selectBrush()
{
    TDGraphic *graphic = m_context.visibleGraphic();
    const std::shared_ptr<TDStrokeStyle> stroke = graphic ? graphic->strokeStyle() : nullptr;
    QTableWidget *table = m_pane.strokeBrushTable;
    // m_selectingBrush makes brushSelectionChanged ignore the selection set here; the old value is
    // restored, so nested calls keep it set.
    const bool wasSelecting = std::exchange(m_selectingBrush, true);
    const int set = m_pane.brushPopup->currentData().toInt();
    int row = -1;
    // A brush index of 0 or more is a built-in brush and its table row; a negative index with a
    // custom brush means that brush's row in the custom set. A row is marked only when the popup
    // shows the set the brush belongs to: brush 3 marks row 3 on the built-in set and clears the
    // selection on the custom set.
    if (stroke && stroke->brush() >= 0 && set == BuiltinBrushSet)
        row = stroke->brush();
    else if (stroke && stroke->brush() < 0 && stroke->customBrush() && set == CustomBrushSet)
        row = stroke->customBrush()->index();
    // A row the table does not have clears the selection.
    if (row >= 0 && row < table->rowCount())
        table->selectRow(row);
    else
        table->clearSelection();
    m_selectingBrush = wasSelecting;
}

void TDStrokeInspector::brushSelectionChanged()
{
    QTableWidget *table = m_pane.strokeBrushTable;
    // Also returns on an empty selection, so clearing the table never changes a stroke.
    if (m_selectingBrush || table->selectionModel()->selectedRows().isEmpty())
        return;
    // Only the first selected row is used.
    const int row = table->selectionModel()->selectedRows().front().row();
    if (m_pane.brushPopup->currentData().toInt() == BuiltinBrushSet) {
        m_context.applyStrokeSelector([row](TDStrokeStyle &stroke) { stroke.setBrush(row); },
                                      QStringLiteral("Set Stroke Brush"));
        return;
    }
    const auto &custom = TDBrushLibrary::shared().customBrushes();
    // Rows beyond the custom brushes change nothing.
    if (row < int(custom.size())) {
        const std::shared_ptr<TDCustomBrush> brush = custom[size_t(row)];
        m_context.applyStrokeSelector([&brush](TDStrokeStyle &stroke) { stroke.setBrushDict(brush); },
                                      QStringLiteral("Set Stroke Brush"));
    }
}

// --- Actions ------------------------------------------------------------------------------------------------

void TDStrokeInspector::strokeOptionAction(int tag)
{
    // Any tag outside None..TextStroke, such as the temporary items may carry, changes nothing.
    if (tag < TDStrokeStyle::None || tag > TDStrokeStyle::TextStroke)
        return;
    const auto style = static_cast<TDStrokeStyleCode>(tag);
    m_context.applyStrokeSelector([style](TDStrokeStyle &stroke) { stroke.setStyle(style); },
                                  QStringLiteral("Set Stroke Style"));
    // The pane's views and enabled controls follow the new style at once; the refresh updates the
    // rest.
    updateStrokeOption();
    m_context.scheduleRefresh();
}

void TDStrokeInspector::strokeColorWellAction(const Color &color)
{
    m_context.applyStrokeSelector([&color](TDStrokeStyle &stroke) { stroke.setColor(color); },
                                  QStringLiteral("Set Stroke Colour"));
}

void TDStrokeInspector::strokeCapAction(int cap)
{
    m_context.applyStrokeSelector([cap](TDStrokeStyle &stroke) { stroke.setCapStyle(cap); },
                                  QStringLiteral("Set Stroke Cap"));
}

void TDStrokeInspector::strokeJoinAction(int join)
{
    m_context.applyStrokeSelector([join](TDStrokeStyle &stroke) { stroke.setJoinStyle(join); },
                                  QStringLiteral("Set Stroke Join"));
}

void TDStrokeInspector::strokeWidthSliderAction(float width)
{
    // A NaN width changes nothing.
    if (std::isnan(width))
        return;
    width = std::max(0.0f, width);
    m_context.applyStrokeSelector([width](TDStrokeStyle &stroke) { stroke.setStrokeWidth(width); },
                                  QStringLiteral("Set Stroke Width"));
    // Only the field is updated here; the slider is where the value came from.
    TDInspectorPaneContext::show(m_pane.strokeWidthField,
                                 UnitsTransformer::transformedValue(width, UnitsTransformer::Points));
}

bool TDStrokeInspector::strokeWidthTextAction(const QString &text)
{
    // A width without a unit is in points, whatever the rulers show.
    const std::optional<double> points = UnitsTransformer::lengthFromText(text, UnitsTransformer::Points);
    // Text with no readable length leaves the stroke unchanged.
    if (!points)
        return false;
    // Negative lengths become 0, so "-3" sets a width of 0 pt.
    const float width = std::max(0.0f, float(*points));
    m_context.applyStrokeSelector([width](TDStrokeStyle &stroke) { stroke.setStrokeWidth(width); },
                                  QStringLiteral("Set Stroke Width"));
    // Blocked so that moving the slider does not run strokeWidthSliderAction and record a second
    // step.
    const QSignalBlocker quiet(m_pane.strokeWidthSlider);
    m_pane.strokeWidthSlider->setValue(int(std::lround(width * TDStrokePane::WidthSliderScale)));
    return true;
}

void TDStrokeInspector::strokeDashAction(int itemIndex)
{
    // The item's data is the dash list index; -1, or any index outside the list, means "Other...".
    const int entry = m_pane.strokeDashMenu->itemData(itemIndex).toInt();
    const auto &list = TDStrokeDashes::builtinDashes();
    if (entry < 0 || entry >= int(list.size())) {
        // "Other...": the pattern of the graphic being inspected, to edit.
        TDGraphic *graphic = m_context.visibleGraphic();
        const std::shared_ptr<TDStrokeStyle> stroke = graphic ? graphic->strokeStyle() : nullptr;
        TDInspectorPaneContext::show(m_pane.customDashField,
                                     stroke ? stroke->dashPattern().dashStringUnscaled() : QString());
        showCustomDashView();
        return;
    }
    hideCustomDashView();
    // The pattern is copied out of the list before applying.
    const std::vector<float> dashes = list[size_t(entry)].dash;
    m_context.applyStrokeSelector(
        [&dashes](TDStrokeStyle &stroke) { stroke.dashPattern().setDashes(dashes); },
        QStringLiteral("Set Dashes"));
}

bool TDStrokeInspector::strokeDashCustomAction(const QString &text)
{
    const std::optional<std::vector<float>> dashes = TDStrokeDashes::dashesFromText(text);
    // Text that cannot be parsed, gives no dashes, or fails isValidDashPattern is refused and
    // changes nothing.
    if (!dashes || dashes->empty() || !TDStrokeDashes::isValidDashPattern(*dashes))
        return false;
    m_context.applyStrokeSelector(
        [&dashes](TDStrokeStyle &stroke) { stroke.dashPattern().setDashes(*dashes); },
        QStringLiteral("Set Dashes"));
    return true;
}

void TDStrokeInspector::showCustomDashView()
{
    m_pane.customDashField->show();
}

void TDStrokeInspector::hideCustomDashView()
{
    m_pane.customDashField->hide();
}

// The combo index is used as the arrow style.
void TDStrokeInspector::arrowStyleAction(ArrowEnd end, int style)
{
    if (end == ArrowEnd::Start)
        m_context.applyStrokeSelector([style](TDStrokeStyle &s) { s.setStartArrowStyle(style); },
                                      QStringLiteral("Set Start Arrow"));
    else
        m_context.applyStrokeSelector([style](TDStrokeStyle &s) { s.setEndArrowStyle(style); },
                                      QStringLiteral("Set End Arrow"));
}

void TDStrokeInspector::arrowSizeAction(ArrowEnd end, float percent)
{
    if (std::isnan(percent))
        return;
    // NaN is rejected above; negative sizes become 0. Only the field is updated, since the slider
    // is the source or is set by arrowSizeText.
    percent = std::max(0.0f, percent);
    if (end == ArrowEnd::Start)
        m_context.applyStrokeSelector([percent](TDStrokeStyle &s) { s.setStartArrowSize(percent); },
                                      QStringLiteral("Set Start Arrow Size"));
    else
        m_context.applyStrokeSelector([percent](TDStrokeStyle &s) { s.setEndArrowSize(percent); },
                                      QStringLiteral("Set End Arrow Size"));
    TDInspectorPaneContext::show(
        end == ArrowEnd::Start ? m_pane.arrowStartSizeField : m_pane.arrowEndSizeField, percentText(percent));
}

bool TDStrokeInspector::arrowSizeText(ArrowEnd end, const QString &text)
{
    // Neither a missing number nor an infinite or NaN one is taken.
    const std::optional<double> percent = UnitsTransformer::leadingNumber(text);
    if (!percent || !std::isfinite(*percent))
        return false;
    arrowSizeAction(end, float(*percent));
    QSlider *slider = end == ArrowEnd::Start ? m_pane.arrowStartSizeSlider : m_pane.arrowEndSizeSlider;
    const QSignalBlocker quiet(slider);
    // The slider gets the rounded, clamped size with its signal blocked, so nothing is applied
    // twice: "-5" gives size 0 and slider 0, and "87.6" gives 87.6 and 88.
    slider->setValue(int(std::lround(std::max(0.0, *percent))));
    return true;
}

void TDStrokeInspector::arrowMorphAction(ArrowEnd end, bool morph)
{
    // Each end has its own setter and its own undo name.
    if (end == ArrowEnd::Start)
        m_context.applyStrokeSelector([morph](TDStrokeStyle &s) { s.setMorphStartArrow(morph); },
                                      QStringLiteral("Set Morph Start Arrow"));
    else
        m_context.applyStrokeSelector([morph](TDStrokeStyle &s) { s.setMorphEndArrow(morph); },
                                      QStringLiteral("Set Morph End Arrow"));
}

} // namespace scrivane
