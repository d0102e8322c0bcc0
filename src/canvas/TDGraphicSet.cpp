#include "canvas/TDGraphicSet.h"

#include <bit>
#include <cstdint>

namespace scrivane {

std::size_t TDGraphicSet::home(const TDGraphic *graphic) const
{
    // Fibonacci hashing: the product's top bits, which every bit of the
    // address stirs.
    return std::size_t((reinterpret_cast<std::uintptr_t>(graphic) * 0x9E3779B97F4A7C15ull) >> m_shift);
}

bool TDGraphicSet::contains(const TDGraphic *graphic) const
{
    if (m_size == 0)
        return false;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = home(graphic);; i = (i + 1) & mask) {
        if (m_slots[i] == graphic)
            return true;
        if (!m_slots[i])
            return false;
    }
}

bool TDGraphicSet::insert(const TDGraphic *graphic)
{
    // Null marks an empty slot.
    if (!graphic)
        return false;
    reserve(m_size + 1);
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = home(graphic);
    for (; m_slots[i]; i = (i + 1) & mask)
        if (m_slots[i] == graphic)
            return false;
    m_slots[i] = graphic;
    ++m_size;
    return true;
}

void TDGraphicSet::erase(const TDGraphic *graphic)
{
    if (m_size == 0 || !graphic)
        return;
    const std::size_t mask = m_slots.size() - 1;
    std::size_t hole = home(graphic);
    for (; m_slots[hole] != graphic; hole = (hole + 1) & mask)
        if (!m_slots[hole])
            return;
    // The graphics after the hole that would not be found past it move
    // back into it, so that no search stops early.
    for (std::size_t next = (hole + 1) & mask; m_slots[next]; next = (next + 1) & mask) {
        const std::size_t wanted = home(m_slots[next]);
        // Whether `wanted` lies cyclically in (hole, next]: then it stays.
        const bool stays =
            hole <= next ? (hole < wanted && wanted <= next) : (hole < wanted || wanted <= next);
        if (!stays) {
            m_slots[hole] = m_slots[next];
            hole = next;
        }
    }
    m_slots[hole] = nullptr;
    --m_size;
}

void TDGraphicSet::reserve(std::size_t count)
{
    // At most half full.
    std::size_t slots = m_slots.empty() ? 16 : m_slots.size();
    while (slots < 2 * count)
        slots *= 2;
    if (slots != m_slots.size())
        rehash(slots);
}

void TDGraphicSet::rehash(std::size_t slots)
{
    std::vector<const TDGraphic *> old(slots, nullptr);
    old.swap(m_slots);
    m_shift = 64 - std::countr_zero(slots);
    const std::size_t mask = slots - 1;
    for (const TDGraphic *graphic : old) {
        if (!graphic)
            continue;
        std::size_t i = home(graphic);
        while (m_slots[i])
            i = (i + 1) & mask;
        m_slots[i] = graphic;
    }
}

void TDGraphicSet::clear()
{
    // The memory goes too: a selection of everything is often followed by
    // one of a few graphics.
    m_slots = {};
    m_size = 0;
    m_shift = 64;
}

} // namespace scrivane
