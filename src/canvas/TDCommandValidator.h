#pragma once

#include <QList>

#include <array>
#include <cstddef>
#include <optional>

class QAction;

namespace scrivane {

class TDCommandTarget;
class TDPathCommands;
class TDTextCommands;

// Whether the canvas's commands can run now, for the menus and the toolbar
// to enable their items by.
class TDCommandValidator {
public:
    TDCommandValidator(const TDCommandTarget &target, const TDPathCommands &paths, const TDTextCommands &text)
        : m_target(target), m_paths(paths), m_text(text)
    {
    }

    // What a menu or toolbar item needs to be enabled, written as its tag.
    // Menu items carry it as their validation tag (setValidationTag); the
    // toolbar's items carry it as their data.  A tag that names none of
    // these needs nothing.
    enum class MenuTag : int {
        Always = 0,
        Selection = 1,
        TwoGraphics = 2,
        SelectedNodes = 3,
        // A selection: the arrangements, among them the two flips.
        Arrange = 5,
        FlipVertically = 6,
        // Two graphics outside the edit tool; in it the two centre
        // alignments line up selected nodes instead.
        AlignLeft = 10,
        AlignRight = 11,
        AlignTop = 12,
        AlignBottom = 13,
        AlignHorizontalCentres = 14,
        AlignVerticalCentres = 15,
        DistributeHorizontally = 20,
        DistributeVertically = 21,
        Group = 30,
        // A text edited in place or a selected text box.
        Text = 40,
        Effects = 50,
    };
    static void setValidationTag(QAction *action, MenuTag tag);
    // The item's validation tag; none for an item that is always enabled.
    static std::optional<MenuTag> validationTag(const QAction *action);
    bool validateMenuItem(MenuTag tag) const;
    bool validateToolbarItem(MenuTag tag) const;
    // Enables each tagged action (and those of submenus) by its tag.
    void validateMenuItems(const QList<QAction *> &actions) const;

private:
    // One more than the largest tag.
    static constexpr std::size_t kTagCount = std::size_t(MenuTag::Effects) + 1;
    void validateMenuItems(const QList<QAction *> &actions,
                           std::array<signed char, kTagCount> &answers) const;

    const TDCommandTarget &m_target;
    const TDPathCommands &m_paths;
    const TDTextCommands &m_text;
};

} // namespace scrivane
