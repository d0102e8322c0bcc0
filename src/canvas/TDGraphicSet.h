#pragma once

#include <cstddef>
#include <vector>

namespace scrivane {

class TDGraphic;

// A set of graphics by address, in one array probed linearly: a set of a
// hundred thousand graphics is made, searched and dropped without an
// allocation per graphic.
class TDGraphicSet {
public:
    bool contains(const TDGraphic *graphic) const;
    // False when it was there already (or null).
    bool insert(const TDGraphic *graphic);
    void erase(const TDGraphic *graphic);
    // Room for `count` graphics in all without growing again.
    void reserve(std::size_t count);
    // Empties the set and lets its memory go.
    void clear();
    std::size_t size() const { return m_size; }

private:
    std::size_t home(const TDGraphic *graphic) const;
    void rehash(std::size_t slots);

    std::vector<const TDGraphic *> m_slots; // empty, or a power of two long
    std::size_t m_size = 0;
    int m_shift = 64;
};

} // namespace scrivane
