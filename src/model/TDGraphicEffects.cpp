/*
 * Keeps one graphic's effect list, its on/off switch and its filter resolution, and records each
 * edit as an undo step on the owning graphic. The undoable setters share one order: return early
 * when nothing changes, register an undo that replays the same setter with the old value, open the
 * graphic's change bracket, store, recompute the filter extent, close the bracket and name the
 * action. Every replacement of the list takes a fresh generation number. The archive path decodes
 * a list and then hands it to setFilterArrayUndoable.
 */
#include "model/TDGraphicEffects.h"

#include "model/TDGraphic.h"
#include "platform/KeyedUnarchiver.h"

#include <QDebug>

#include <atomic>

namespace scrivane {

TDGraphicEffects::TDGraphicEffects(TDGraphic &graphic) : m_graphic(graphic) {}

TDGraphicEffects::~TDGraphicEffects() = default;

quint64 TDGraphicEffects::nextFilterArrayGeneration()
{
    // Pre-increment from 0 means the first number handed out is 1, and the atomic keeps two
    // threads from getting the same value. The member initializer also draws from here, so each
    // object starts with its own number.
    static std::atomic<quint64> counter{0};
    return ++counter;
}

void TDGraphicEffects::setFilterArray(const TDFilterArray &filters)
{
    m_filterArray = filters;
    m_filterArrayGeneration = nextFilterArrayGeneration();
    m_graphic.noteBoundsChange();
}

void TDGraphicEffects::setFilterArrayUndoable(const TDFilterArray &filters)
{
    // Only an empty list replacing an empty list is skipped; an equal non-empty list still
    // registers an undo step.
    if (filters.empty() && m_filterArray.empty())
        return;
    // The old effects leave the graphic: the undo keeps them, and nothing
    // else changes them from now on.
    const TDFilterArray old = m_filterArray;
    // Undo calls this same setter with the old list, so undoing registers the reverse step in
    // turn.
    m_graphic.registerUndo(TDGraphic::Registration::Skippable, QStringLiteral("setFilterArrayUndoableDecode"),
                           [old](TDGraphic &g) { g.effects().setFilterArrayUndoable(old); });
    m_graphic.willChange();
    TDFilterArray copies;
    copies.reserve(filters.size());
    for (const auto &filter : filters) {
        // Null entries are dropped, so the stored list can be shorter than the one given.
        if (!filter)
            continue;
        // The caller's effect objects are left untouched; each copy is scaled to this graphic's
        // resolution, e.g. resolution 2 gives scaleTo(2.0).
        auto copy = filter->copy();
        copy->scaleTo(float(m_filterResolution));
        copies.push_back(std::move(copy));
    }
    m_filterArray = std::move(copies);
    m_filterArrayGeneration = nextFilterArrayGeneration();
    calculateFilterExtent();
    m_graphic.didChange();
    m_graphic.setUndoActionName(QStringLiteral("Set filter data"));
}

void TDGraphicEffects::setFilterArrayUndoableDecode(const QByteArray &archivedFilters)
{
    TDFilter::registerArchiveClass();
    const auto filters = KeyedUnarchiver::unarchive(archivedFilters);
    // On failure nothing changes and no undo is registered.
    if (!filters || !filters->isArray()) {
        qWarning().noquote()
            << QStringLiteral("An archived effect list could not be read: %1").arg(filters.message());
        return;
    }
    TDFilterArray list;
    // Elements that are not effects are skipped and the rest are kept in order.
    for (const PropertyList &element : filters->toArray()) {
        if (auto filter = TDFilter::fromStoredValue(element))
            list.push_back(std::move(filter));
        else
            qWarning().noquote() << QStringLiteral("An archived effect list holds something that is not an "
                                                   "effect; it was skipped");
    }
    setFilterArrayUndoable(list);
}

void TDGraphicEffects::setUsesFilters(bool on)
{
    if (on == m_usesFilters)
        return;
    const bool old = m_usesFilters;
    m_graphic.registerUndo(TDGraphic::Registration::Ordinary, QStringLiteral("setUsesFilters"),
                           [old](TDGraphic &g) { g.effects().setUsesFilters(old); });
    m_graphic.willChange();
    m_usesFilters = on;
    calculateFilterExtent();
    m_graphic.didChange();
    m_graphic.setUndoActionName(QStringLiteral("Set uses filters"));
}

void TDGraphicEffects::setFilterResolution(int resolution)
{
    if (resolution == m_filterResolution)
        return;
    const int old = m_filterResolution;
    m_graphic.registerUndo(TDGraphic::Registration::Ordinary, QStringLiteral("setFilterResolution"),
                           [old](TDGraphic &g) { g.effects().setFilterResolution(old); });
    m_graphic.willChange();
    m_filterResolution = resolution;
    // The effects already stored are rescaled in place to the new resolution.
    for (const auto &filter : m_filterArray)
        filter->scaleTo_n(PropertyList(double(resolution)));
    calculateFilterExtent();
    m_graphic.didChange();
    m_graphic.setUndoActionName(QStringLiteral("Set filter resolution"));
}

void TDGraphicEffects::copyFrom(const TDGraphicEffects &other)
{
    m_graphic.willChange();
    // The resolution is set before the list, so setFilterArrayUndoable scales its copies to the
    // resolution just taken over. Each setter registers its own undo step inside this outer
    // bracket.
    setFilterResolution(other.filterResolution());
    setUsesFilters(other.usesFilters());
    setFilterArrayUndoable(other.filterArray());
    m_graphic.didChange();
}

void TDGraphicEffects::shareFrom(const TDGraphicEffects &other)
{
    setFilterResolution(other.filterResolution());
    setUsesFilters(other.usesFilters());
    // The list is assigned directly, with no undo and no change bracket. The new generation still
    // tells panels that their list is stale.
    m_filterArray = other.m_filterArray;
    m_filterArrayGeneration = nextFilterArrayGeneration();
}

} // namespace scrivane
