#include "canvas/TDCommandValidator.h"

#include "canvas/TDCommandTarget.h"
#include "canvas/TDPathCommands.h"
#include "canvas/TDTextCommands.h"
#include "model/TDGraphic.h"
#include "model/TDGroup.h"

#include <QAction>
#include <QMenu>
#include <QVariant>

#include <algorithm>
#include <array>

namespace scrivane {

namespace {

const char *const kValidationTagProperty = "validationTag";

} // namespace

// --- Validation -------------------------------------------------------------------------------------

void TDCommandValidator::setValidationTag(QAction *action, MenuTag tag)
{
    if (action)
        action->setProperty(kValidationTagProperty, int(tag));
}

std::optional<TDCommandValidator::MenuTag> TDCommandValidator::validationTag(const QAction *action)
{
    if (!action)
        return std::nullopt;
    const QVariant tag = action->property(kValidationTagProperty);
    if (!tag.isValid())
        return std::nullopt;
    return MenuTag(tag.toInt());
}

bool TDCommandValidator::validateMenuItem(MenuTag tag) const
{
    const size_t selected = m_target.selection().size();
    switch (tag) {
    case MenuTag::Selection:
    case MenuTag::Arrange:
    case MenuTag::FlipVertically:
        return selected > 0;
    case MenuTag::TwoGraphics:
        return selected >= 2;
    case MenuTag::SelectedNodes:
        return m_target.tool() == Tool::Edit && m_paths.someSelectedGraphicHasSelectedNodes();
    case MenuTag::Group:
        // A cast of the pointer alone: a shared one per graphic would count
        // references up and down across the whole selection.
        return std::any_of(
            m_target.selection().begin(), m_target.selection().end(),
            [](const TDGraphicPtr &g) { return dynamic_cast<const TDGroup *>(g.get()) != nullptr; });
    case MenuTag::Effects:
        // The effects engine is always there.
        return true;
    case MenuTag::Text:
        return m_text.hasTextTarget();
    case MenuTag::AlignHorizontalCentres:
    case MenuTag::AlignVerticalCentres:
        // In the edit tool these line up the selected nodes.
        return m_target.tool() == Tool::Edit || selected >= 2;
    case MenuTag::AlignLeft:
    case MenuTag::AlignRight:
    case MenuTag::AlignTop:
    case MenuTag::AlignBottom:
    case MenuTag::DistributeHorizontally:
    case MenuTag::DistributeVertically:
        return m_target.tool() != Tool::Edit && selected >= 2;
    case MenuTag::Always:
        return true;
    }
    return true;
}

bool TDCommandValidator::validateToolbarItem(MenuTag tag) const
{
    // A toolbar item runs the command of a menu item (the alignments, the
    // path commands): it is offered exactly when that menu item is.
    return validateMenuItem(tag);
}

void TDCommandValidator::validateMenuItems(const QList<QAction *> &actions) const
{
    // Several items share a tag (the text commands, the alignments), and
    // some tags walk the whole selection: each is answered once per pass,
    // not once per item, so that a pass over every menu stays cheap with a
    // large selection.
    std::array<signed char, kTagCount> answers;
    answers.fill(-1);
    validateMenuItems(actions, answers);
}

void TDCommandValidator::validateMenuItems(const QList<QAction *> &actions,
                                           std::array<signed char, kTagCount> &answers) const
{
    for (QAction *action : actions) {
        if (!action)
            continue;
        if (QMenu *submenu = action->menu())
            validateMenuItems(submenu->actions(), answers);
        const auto tag = validationTag(action);
        if (!tag)
            continue;
        const auto slot = size_t(*tag);
        if (slot >= answers.size()) {
            action->setEnabled(validateMenuItem(*tag));
            continue;
        }
        if (answers[slot] < 0)
            answers[slot] = validateMenuItem(*tag) ? 1 : 0;
        action->setEnabled(answers[slot] == 1);
    }
}

} // namespace scrivane
