/*
 * Wraps a packed Boost.Geometry R-tree of rectangles, each stored with its index in the input
 * vector. Construction builds the tree in one pass; queries return the indices of rectangles
 * intersecting an area. The tree type stays hidden behind a private struct, so only this file
 * compiles Boost.Geometry.
 */
#include "BoundsRTree.h"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include <utility>

namespace scrivane::bench {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using BoxPoint = bg::model::point<float, 2, bg::cs::cartesian>;
using Box = bg::model::box<BoxPoint>;
using Value = std::pair<Box, size_t>;

Box boxOf(const Rect &r)
{
    return Box(BoxPoint(r.minX(), r.minY()), BoxPoint(r.maxX(), r.maxY()));
}

} // namespace

struct BoundsRTree::Tree {
    // The R-tree uses the quadratic split with at most 16 entries per node.
    bgi::rtree<Value, bgi::quadratic<16>> rtree;
};

BoundsRTree::BoundsRTree(const std::vector<Rect> &rects)
{
    std::vector<Value> values;
    values.reserve(rects.size());
    for (size_t i = 0; i < rects.size(); ++i)
        values.emplace_back(boxOf(rects[i]), i);
    // The range constructor packs the tree.
    m_tree = std::make_unique<Tree>(Tree{bgi::rtree<Value, bgi::quadratic<16>>(values)});
}

// The destructor is defined here, where Tree is complete, as `unique_ptr` requires.
BoundsRTree::~BoundsRTree() = default;

void BoundsRTree::query(const Rect &area, std::vector<size_t> &found) const
{
    // Clearing first makes `found` hold only this query's results.
    found.clear();
    m_tree->rtree.query(
        bgi::intersects(boxOf(area)),
        boost::make_function_output_iterator([&found](const Value &v) { found.push_back(v.second); }));
}

} // namespace scrivane::bench
