#include "model/TDGraphicTextEditing.h"

#include "model/TDGraphic.h"

#include "model/TDApplicationServices.h"
#include "model/TDAttributedText.h"
#include "model/TDBezierPath.h"
#include "model/TDDocumentInterface.h"
#include "model/TDFillStyle.h"
#include "model/TDGraphicViewInterface.h"
#include "model/TDStrokeStyle.h"
#include "model/TDTextLayout.h"
#include "model/TDUndoManager.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace scrivane {

namespace {

// One text is edited at a time in the whole program.
struct EditingState {
    bool autoSizeRequest = false;
    bool autoSizing = false;
    // The editor's frame as last sized: its origin and the last required
    // size, to repaint what a shrinking box leaves behind.
    Rect lastEditorRect;
    // The text as editing found it: the whole edit is one undo step of the
    // document.
    std::shared_ptr<QTextDocument> before;
    std::optional<QByteArray> beforeArchive;
};

EditingState &editingState()
{
    static EditingState state;
    return state;
}

// The required size asked while a box grows: as wide as a line can be.
constexpr float GrowingWidthLimit = 1.0e6f;

} // namespace

Size TDGraphicTextEditing::maxSize()
{
    // Qt's fixed-point layout holds no wider line; beyond it "unlimited"
    // would overflow into nonsense.
    return Size(TDTextLayout::MaxLineWidth, TDTextLayout::MaxLineWidth);
}

bool TDGraphicTextEditing::autoSizeRequest()
{
    return editingState().autoSizeRequest;
}

void TDGraphicTextEditing::setAutoSizeRequest(bool request)
{
    editingState().autoSizeRequest = request;
}

bool TDGraphicTextEditing::autoSizing()
{
    return editingState().autoSizing;
}

void TDGraphicTextEditing::createWithEvent(const TDEvent &event, TDGraphicViewInterface *view,
                                           TDGraphic::CreationCompletion completion)
{
    TDStrokeStyle &stroke = *m_graphic.strokeStyle();
    // The box shows as a thin blue line while it is dragged out.
    stroke.setStyle(TDStrokeStyle::Line);
    stroke.setStrokeWidth(1);
    stroke.setColor(Color::blue());
    std::weak_ptr<TDGraphic> weak = m_graphic.weak_from_this();
    m_graphic.trackCreation(event, view, [weak, completion](bool completed, bool moved) {
        const auto graphic = weak.lock();
        if (graphic) {
            graphic->fillStyle()->setStyle(TDFillStyle::TextFill);
            graphic->strokeStyle()->setColor(Color::black());
            graphic->strokeStyle()->setStyle(TDStrokeStyle::None);
            const Size size = graphic->bounds().size;
            setAutoSizeRequest(!moved || minSize().height > size.height || minSize().width > size.width);
        }
        if (completion)
            completion(graphic && completed);
    });
}

void TDGraphicTextEditing::start(TDGraphicViewInterface *view)
{
    if (m_graphic.fillStyle()->style() != TDFillStyle::TextFill || !view) {
        m_graphic.didChange();
        return;
    }
    EditingState &state = editingState();
    // Another text being edited stops first: one edit at a time.
    view->stopTextEditing();
    view->selectGraphics(TDGraphicArray{m_graphic.shared_from_this()});
    m_graphic.m_textEditing = true;
    TDFillStyle &fill = *m_graphic.fillStyle();
    fill.setBezierMode(true);
    fill.changedGeometry();
    view->saveRulers();

    TDGraphicViewInterface::TextEditorSetup setup;
    // A see-through colour shows as that colour over white.
    const Color color = fill.color();
    setup.background =
        color.alpha() < 1 ? color.blendedWithFraction(1 - color.alpha(), Color::white()).withAlpha(1) : color;
    PathBase outline = fill.textSpacePath();
    Size size = outline.bounds().size;
    const bool growing = state.autoSizeRequest;
    if (growing)
        size = minSize();
    const AffineTransform &t = m_graphic.textTransformation();
    const float sx = std::hypot(t.m11, t.m12), sy = std::hypot(t.m21, t.m22);
    setup.frame = Rect(m_graphic.bounds().origin, Size(sx * size.width, sy * size.height));
    setup.boundsSize = size;
    if (growing) {
        fill.setContainerSize(size);
        fill.setBezierMode(false);
        state.autoSizing = true;
        state.autoSizeRequest = false;
    } else {
        setup.outline = outline;
        state.autoSizing = false;
    }
    state.lastEditorRect = setup.frame;
    state.before = std::make_shared<QTextDocument>();
    TDAttributedText::copy(*fill.contents(), *state.before);
    state.beforeArchive = TDAttributedText::archive(*fill.contents());
    // Typing is undone inside the editor, step by step, until it closes.
    fill.contents()->clearUndoRedoStacks();
    view->openTextEditor(&m_graphic, setup);
    view->setEditingGraphic(&m_graphic);
    m_graphic.didChange();
    textDidChange();
    if (TDAppDelegateInterface *delegate = servicesOf(m_graphic.document()).appDelegate)
        delegate->setEditingText(true);
}

void TDGraphicTextEditing::textDidChange()
{
    EditingState &state = editingState();
    if (!m_graphic.m_textEditing || !state.autoSizing)
        return;
    const Size needed = requiredSize(GrowingWidthLimit);
    const AffineTransform &t = m_graphic.textTransformation();
    const float sx = std::hypot(t.m11, t.m12), sy = std::hypot(t.m21, t.m22);
    const Rect frame(state.lastEditorRect.origin, Size(sx * needed.width, sy * needed.height));
    TDGraphicViewInterface *view = m_graphic.graphicView();
    if (view) {
        // What a shrinking box leaves behind is repainted with it.
        view->setNeedsDisplayInRect(state.lastEditorRect.united(frame).insetBy(-2, -2));
        view->resizeTextEditor(&m_graphic, frame, needed);
    }
    state.lastEditorRect = frame;
}

void TDGraphicTextEditing::endEditing()
{
    if (!m_graphic.m_textEditing)
        return;
    m_graphic.m_textEditing = false;
    EditingState &state = editingState();
    TDGraphicViewInterface *view = m_graphic.graphicView();
    const bool typed = state.before && m_graphic.fillStyle()->contents() &&
                       TDAttributedText::archive(*m_graphic.fillStyle()->contents()) != state.beforeArchive;
    if (state.autoSizing) {
        state.autoSizing = false;
        // Without typing, the box only takes the size its creation meant it
        // to have: no step of its own ("Undo" with no name after a click).
        std::optional<TDUndoManager::CreateGraphicsScope> quiet;
        if (!typed)
            quiet.emplace();
        const Size needed = requiredSize(GrowingWidthLimit);
        const Rect before = state.lastEditorRect;
        m_graphic.setTransformation(TDGraphic::transformForBounds(Rect(m_graphic.bounds().origin, needed)));
        if (view)
            view->setNeedsDisplayInRect(before.insetBy(-2, -2));
    } else if (typed && m_graphic.fillStyle()->hasText() && !m_graphic.fillStyle()->contents()->isEmpty() &&
               m_graphic.fillStyle()->textLayout().lineCount() == 0) {
        // A size chosen too large for the box would leave none of its text
        // on the canvas, as if it were gone: the box grows to show it, as a growing box would.
        m_graphic.fillStyle()->setBezierMode(false);
        const Rect box = m_graphic.bounds();
        const Size needed = requiredSize(GrowingWidthLimit);
        m_graphic.setTransformation(TDGraphic::transformForBounds(Rect(
            box.origin, Size(std::max(box.width(), needed.width), std::max(box.height(), needed.height)))));
    }
    m_graphic.fillStyle()->setBezierMode(true);
    if (typed) {
        m_graphic.fillStyle()->registerContentsUndo(state.before);
        if (TDUndoManager *undo = m_graphic.undoManager())
            undo->setActionName(StringTable::lookup(QStringLiteral("UndoStrings"), QStringLiteral("Typing")));
    }
    state.before.reset();
    state.beforeArchive.reset();
    if (m_graphic.fillStyle()->contents())
        m_graphic.fillStyle()->contents()->clearUndoRedoStacks();
    if (view) {
        view->cleanRulers();
        view->setNeedsDisplayInRect(m_graphic.updateBounds());
        view->closeTextEditor(&m_graphic);
    }
    m_graphic.didChange();
}

Size TDGraphicTextEditing::requiredSize(float widthLimit)
{
    TDFillStyle &fill = *m_graphic.fillStyle();
    if (!fill.hasText() || fill.contents()->isEmpty())
        return minSize();
    const float limit =
        std::isfinite(widthLimit) ? std::clamp(widthLimit, 0.0f, maxSize().width) : maxSize().width;
    fill.setContainerSize(Size(limit, maxSize().height));
    const Rect used = fill.textLayout().usedRect();
    return Size(std::max(used.width() + 1, minSize().width), std::max(used.height() + 3, minSize().height));
}

TDBezierPath TDGraphicTextEditing::convertTextToBezier()
{
    TDBezierPath path(m_graphic.fillStyle()->textOutlines());
    path.setWindingRule(WindingRule::NonZero);
    return path;
}

} // namespace scrivane
