#pragma once

#include "app/TDInspectorController.h"

#include <memory>
#include <vector>

class QTextDocument;

namespace scrivane {

class TDInspectorPaneContext;
class TDStrokePane;

// The stroke pane of the inspector: kind, colour, width, cap, join, dashes,
// arrowheads, brushes and text along the path.  Every change goes through
// its controller, which decides what is edited (the selection or the style
// graphic) and makes it one undo step.
class TDStrokeInspector {
public:
    using ArrowEnd = TDInspectorController::ArrowEnd;

    TDStrokeInspector(TDInspectorPaneContext &context, TDStrokePane &pane);
    TDStrokeInspector(const TDStrokeInspector &) = delete;
    TDStrokeInspector &operator=(const TDStrokeInspector &) = delete;

    // Wires the pane's controls to the actions below.
    void connectPane();
    void updateStroke(TDGraphic *graphic);
    // The width slider and field of the graphic, as a live resize changes them.
    void updateStrokeSize(TDGraphic *graphic);
    void updateStrokeOption();
    void initBrushPopup();
    void updateBrushes();
    void selectBrush();
    void brushSelectionChanged();
    void strokeOptionAction(int tag);
    void strokeColorWellAction(const Color &color);
    void strokeCapAction(int cap);
    void strokeJoinAction(int join);
    // Points; below 0 counts as 0.
    void strokeWidthSliderAction(float width);
    // Points unless the text names another unit; below 0 counts as 0; no
    // number at all is refused (false).
    bool strokeWidthTextAction(const QString &text);
    // The dash popup's item: an entry of the dash list, or "Other..." (the
    // data -1), which only shows the inspected stroke's pattern in the
    // custom field.
    void strokeDashAction(int itemIndex);
    // A pattern of one's own in units of the line width; a pattern the
    // stroke refuses (no length, all zero, negative) changes nothing
    // (false) and the field shows the stroke's pattern again.
    bool strokeDashCustomAction(const QString &text);
    void arrowStyleAction(ArrowEnd end, int style);
    // Per cent; below 0 counts as 0.
    void arrowSizeAction(ArrowEnd end, float percent);
    bool arrowSizeText(ArrowEnd end, const QString &text);
    void arrowMorphAction(ArrowEnd end, bool morph);
    void showCustomDashView();
    void hideCustomDashView();
    // Text along the path.  What is typed into the pane's text view goes to
    // the graphics at once; the typing becomes one undo step "Set Stroke
    // Text" when the text view loses the keyboard or the selection changes
    // (endStrokeTextEdit), as typing into a text box does when its editing
    // ends.
    void strokeTextChanged();
    void endStrokeTextEdit();
    // Points, "Set Stroke Baseline"; "Set Stroke Text Line".
    void strokeTextBaseline(float baseline);
    void strokeTextLine(bool on);
    // Whether text is being typed along the path right now.
    bool typingText() const { return m_strokeTextTyping; }

private:
    TDInspectorPaneContext &m_context;
    TDStrokePane &m_pane;
    // Set while the brush table's selection is being set from the stroke.
    bool m_selectingBrush = false;
    // The stroke text as it was before the typing under way, per graphic.
    struct StrokeTextBefore {
        std::weak_ptr<TDGraphic> graphic;
        std::shared_ptr<QTextDocument> text;
    };
    std::vector<StrokeTextBefore> m_strokeTextBefore;
    bool m_strokeTextTyping = false;
};

} // namespace scrivane
