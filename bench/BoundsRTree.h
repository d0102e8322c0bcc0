#pragma once

// The peers' spatial index: Boost.Geometry's R-tree of rectangles (built
// by packing, as an index of a drawing that is read whole would be), kept
// to this one pair of files so that only one of them compiles the library.

#include "platform/Geometry.h"

#include <memory>
#include <vector>

namespace scrivane::bench {

class BoundsRTree {
public:
    // Item i is rects[i]; rectangles are closed (edges touching count).
    explicit BoundsRTree(const std::vector<Rect> &rects);
    ~BoundsRTree();
    BoundsRTree(const BoundsRTree &) = delete;
    BoundsRTree &operator=(const BoundsRTree &) = delete;

    // The items whose rectangles meet `area`, in no particular order,
    // replacing what `found` held.
    void query(const Rect &area, std::vector<size_t> &found) const;

private:
    struct Tree;
    std::unique_ptr<Tree> m_tree;
};

} // namespace scrivane::bench
