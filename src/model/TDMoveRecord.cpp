#include "TDMoveRecord.h"

#include "model/TDGraphic.h"
#include "model/TDUndoManager.h"

#include <QString>

namespace scrivane {

namespace {

// The outermost record open on this thread; inner ones only mark the span.
thread_local TDMoveRecord *outermost = nullptr;

constexpr std::uint8_t bit(TDMoveRecord::Part part)
{
    return std::uint8_t(1u << unsigned(part));
}

} // namespace

TDMoveRecord::TDMoveRecord(std::size_t expected)
{
    if (outermost)
        return;
    outermost = this;
    m_entries.reserve(expected);
}

TDMoveRecord::~TDMoveRecord()
{
    if (outermost != this)
        return;
    outermost = nullptr;
    if (m_entries.empty() || !m_manager)
        return;
    ObjectId target;
    if (const std::shared_ptr<TDGraphic> first = m_entries.front().graphic.lock())
        target = first->objectId();
    m_manager->prepareWithInvocationTarget(target, QStringLiteral("restoreTransformations"),
                                           [entries = std::move(m_entries)] { restore(entries); });
}

bool TDMoveRecord::take(TDGraphic &graphic, Part part, const AffineTransform &former)
{
    return outermost && outermost->keep(graphic, part, former);
}

bool TDMoveRecord::keep(TDGraphic &graphic, Part part, const AffineTransform &former)
{
    TDUndoManager *manager = graphic.undoManager();
    if (!manager || (m_manager && manager != m_manager))
        return false;
    m_manager = manager;
    // A graphic registers its parts one after another; when it comes back
    // after others, a new entry keeps the order of restoring right.
    if (m_entries.empty() || m_entries.back().address != &graphic || (m_entries.back().parts & bit(part))) {
        Entry &entry = m_entries.emplace_back();
        entry.graphic = graphic.weak_from_this();
        entry.address = &graphic;
    }
    Entry &entry = m_entries.back();
    entry.parts |= bit(part);
    entry.former[unsigned(part)] = former;
    return true;
}

void TDMoveRecord::restore(const std::vector<Entry> &entries)
{
    // What the setters register while restoring is the redo, as one
    // registration again.
    const TDMoveRecord redo(entries.size());
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const std::shared_ptr<TDGraphic> graphic = it->graphic.lock();
        if (!graphic)
            continue;
        const auto has = [&](Part part) { return (it->parts & bit(part)) != 0; };
        const auto value = [&](Part part) -> const AffineTransform & { return it->former[unsigned(part)]; };
        // One change around all of its parts: the area it left is taken
        // before the shape moves back.
        // The index hears of it once, when it ends.
        graphic->willChange();
        {
            const TDGraphic::HeldBoundsNotes held(*graphic);
            if (has(Part::Text))
                graphic->setTextTransformation(value(Part::Text));
            if (has(Part::Stroke))
                graphic->setStrokeTransformation(value(Part::Stroke));
            if (has(Part::Fill))
                graphic->setFillTransformation(value(Part::Fill));
            if (has(Part::Shape))
                graphic->setTransformation(value(Part::Shape));
        }
        graphic->didChange();
    }
}

} // namespace scrivane
