#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

namespace scrivane {

class TDSnapPanel;

// The palettes that snap together, stand above one owner window and come
// back in their chains at launch: the inspector's, or a test's own.  A
// palette joins the group it is made in and leaves it when it goes; the
// group outlives its palettes.
class TDPaletteGroup {
public:
    TDPaletteGroup() = default;
    TDPaletteGroup(const TDPaletteGroup &) = delete;
    TDPaletteGroup &operator=(const TDPaletteGroup &) = delete;

    // In the order they were made.
    const std::vector<TDSnapPanel *> &palettes() const { return m_palettes; }
    TDSnapPanel *named(const QString &name) const;
    // Whether this window system lets the program place its windows.
    static bool canPlaceWindows();
    // The defaults key of the stored chains: which palette hangs under
    // which, by name.
    static QString linksKey();

    // Shows the palettes whose defaults say so and restores their chains
    // from "inspector links".
    void finishLoading();
    bool isLoading() const { return m_loading; }
    // Snaps every palette, from the top of the screen down; then every
    // chain fits on its screen.
    void jogAll();
    // A chain taller than the room below its top edge has palettes rolled
    // up from its bottom (never `keepOpen`), so that palettes never stand
    // on each other or off the screen; they roll down again once the chain
    // has room.
    void fitChains(const TDSnapPanel *keepOpen = nullptr);

    // The palettes stand above `owner` (the active document window; null
    // for none), as the window manager keeps a window above the one it is
    // transient for: above every window of the program, since the one they
    // serve is the program's front window, and above no other program's.
    void setOwnerWindow(QWidget *owner);
    QWidget *ownerWindow() const { return m_owner; }

    // The palette the person pressed last (or the one being jogged); only
    // it reacts to moves, so that the moves snapping makes do not snap
    // again.
    TDSnapPanel *active() const { return m_active; }
    void setActive(TDSnapPanel *palette) { m_active = palette; }

    // Called by a palette as it is made and as it goes.
    void add(TDSnapPanel *palette);
    void remove(TDSnapPanel *palette);

private:
    std::vector<TDSnapPanel *> sortedTopDown() const;

    std::vector<TDSnapPanel *> m_palettes;
    TDSnapPanel *m_active = nullptr;
    // Set while the chains are restored at launch.
    bool m_loading = false;
    QPointer<QWidget> m_owner;
};

} // namespace scrivane
