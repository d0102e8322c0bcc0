/*
 * Keeps the list of snapping palettes and places them as a group. At loading, frames and
 * parent–child links stored in the user defaults are restored and turned into chains, then panels
 * are nudged and chains fitted to the screen. Fitting rolls up lower members of a chain that would
 * pass the bottom of the screen area and rolls back down those it had rolled to fit. On a platform
 * whose name starts with "wayland", the palettes are only shown and are never moved.
 */
#include "app/TDPaletteGroup.h"

#include "app/TDSnapGeometry.h"
#include "app/TDSnapPanel.h"
#include "platform/UserDefaults.h"

#include <QGuiApplication>
#include <QMap>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>

namespace scrivane {

QString TDPaletteGroup::linksKey()
{
    return QStringLiteral("inspector links");
}

bool TDPaletteGroup::canPlaceWindows()
{
    // Platforms whose name starts with "wayland" cannot place windows, so moving and fitting are
    // skipped there.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void TDPaletteGroup::add(TDSnapPanel *palette)
{
    m_palettes.push_back(palette);
}

void TDPaletteGroup::remove(TDSnapPanel *palette)
{
    // When the active palette is removed, the last remaining one becomes active, or none if the
    // list is empty.
    std::erase(m_palettes, palette);
    if (m_active == palette)
        m_active = m_palettes.empty() ? nullptr : m_palettes.back();
}

TDSnapPanel *TDPaletteGroup::named(const QString &name) const
{
    for (TDSnapPanel *palette : m_palettes)
        if (palette->name() == name)
            return palette;
    return nullptr;
}

std::vector<TDSnapPanel *> TDPaletteGroup::sortedTopDown() const
{
    std::vector<TDSnapPanel *> sorted = m_palettes;
    // The stable sort keeps list order among palettes at the same height.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TDSnapPanel *a, const TDSnapPanel *b) { return a->y() < b->y(); });
    return sorted;
}

void TDPaletteGroup::finishLoading()
{
    const std::vector<TDSnapPanel *> shown = m_palettes;
    if (!canPlaceWindows()) {
        for (TDSnapPanel *palette : shown)
            palette->showIfVisible();
        return;
    }
    m_loading = true;
    for (TDSnapPanel *palette : shown)
        palette->showIfVisible();

    const std::vector<TDSnapPanel *> sorted = sortedTopDown();
    QStringList names;
    std::vector<QRect> frames;
    for (const TDSnapPanel *palette : sorted) {
        names << palette->name();
        frames.push_back(palette->geometry());
    }
    QMap<QString, QString> links;
    const QVariantMap stored = UserDefaults::standard().dictionary(linksKey());
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        links.insert(it.key(), it.value().toString());
    // Names and frames go in top-down order; the restored frames and parents use the same indexes,
    // and a negative parent means none.
    const TDSnapGeometry::Restored restored = TDSnapGeometry::restoreChains(names, frames, links);
    for (size_t k = 0; k < sorted.size(); ++k)
        sorted[k]->move(restored.frames[k].topLeft());
    // Chains form between shown palettes; a hidden one keeps its link in
    // the defaults until it is shown and moved.
    for (size_t k = 0; k < sorted.size(); ++k) {
        const int parent = restored.parents[k];
        // Chains form only between two shown palettes.
        if (parent >= 0 && sorted[k]->isVisible() && sorted[size_t(parent)]->isVisible())
            sorted[size_t(parent)]->setChildPalette(sorted[k]);
    }
    jogAll();
    for (TDSnapPanel *palette : m_palettes)
        palette->showIfVisible();
    m_loading = false;
}

void TDPaletteGroup::jogAll()
{
    for (TDSnapPanel *palette : sortedTopDown())
        palette->jog();
    fitChains();
}

void TDPaletteGroup::fitChains(const TDSnapPanel *keepOpen)
{
    if (!canPlaceWindows())
        return;
    for (TDSnapPanel *top : sortedTopDown()) {
        if (!top->isVisible() || top->parentPalette())
            continue;
        std::vector<TDSnapPanel *> chain;
        // The walk stops at the number of palettes, so a cycle of child links cannot loop forever.
        for (TDSnapPanel *p = top; p && chain.size() < m_palettes.size(); p = p->childPalette())
            chain.push_back(p);
        std::vector<int> heights;
        std::vector<bool> byPerson;
        int keep = -1;
        for (const TDSnapPanel *p : chain) {
            // A rolled-up panel counts with its open height, so fitting judges it at full size;
            // byPerson marks panels rolled up by the person rather than to fit.
            heights.push_back(p->isRolledUp() ? p->openHeight() : p->height());
            byPerson.push_back(p->isRolledUp() && !p->isRolledToFit());
            if (p == keepOpen)
                keep = int(heights.size()) - 1;
        }
        const QRect area = top->screenArea(false);
        const std::vector<bool> rolled =
            TDSnapGeometry::fitChain(heights, byPerson, area.y() + area.height() - top->y(), keep);
        for (size_t k = 0; k < chain.size(); ++k) {
            TDSnapPanel *p = chain[k];
            // Only panels rolled to fit are rolled back down; ones the person rolled up stay
            // rolled.
            if (rolled[k] && !p->isRolledUp())
                p->rollUpToFit();
            else if (!rolled[k] && p->isRolledToFit())
                p->rollDownAfterFit();
        }
        top->snapChild();
    }
}

void TDPaletteGroup::setOwnerWindow(QWidget *owner)
{
    // The owner is reduced to its top-level window, and the same window again changes nothing.
    if (owner)
        owner = owner->window();
    if (owner == m_owner)
        return;
    m_owner = owner;
    for (TDSnapPanel *palette : m_palettes)
        palette->followOwner();
    // Each chain from its top: a child stands above its parent.
    for (TDSnapPanel *palette : sortedTopDown())
        if (palette->isVisible() && !palette->parentPalette())
            palette->raiseChain();
}

} // namespace scrivane
