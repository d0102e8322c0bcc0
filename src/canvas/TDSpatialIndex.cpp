#include "canvas/TDSpatialIndex.h"

#include "model/TDDrawProtocol.h"
#include "model/TDGraphic.h"
#include "model/TDGroup.h"
#include "platform/GraphicsContext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace scrivane {

using Box = TDSpatialIndex::Box;

namespace {

constexpr float Infinity = std::numeric_limits<float>::infinity();
constexpr Box Everywhere{-Infinity, -Infinity, Infinity, Infinity};

// A rectangle as the closed box of its corners, whatever the sign of its
// size; nothing when a coordinate is not a number.
bool boxOfRect(const Rect &r, Box &box)
{
    const float x0 = r.minX(), x1 = r.maxX(), y0 = r.minY(), y1 = r.maxY();
    if (std::isnan(x0) || std::isnan(x1) || std::isnan(y0) || std::isnan(y1))
        return false;
    box = Box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    return true;
}

void unite(Box &into, const Box &box)
{
    into.minX = std::min(into.minX, box.minX);
    into.minY = std::min(into.minY, box.minY);
    into.maxX = std::max(into.maxX, box.maxX);
    into.maxY = std::max(into.maxY, box.maxY);
}

bool isZero(const Rect &r)
{
    return r.minX() == 0 && r.minY() == 0 && r.width() == 0 && r.height() == 0;
}

// Folds a rectangle of the model into an area under construction.  The
// zero rectangle is what the model answers for "no bounds": it only counts
// when nothing else does (see areaOf).
struct AreaBuilder {
    Box box{Infinity, Infinity, -Infinity, -Infinity};
    bool any = false;
    bool unbounded = false;
    bool sawZero = false;

    void add(const Rect &r)
    {
        if (isZero(r)) {
            sawZero = true;
            return;
        }
        Box b;
        if (!boxOfRect(r, b)) {
            unbounded = true;
            return;
        }
        unite(box, b);
        any = true;
    }
    void add(const Box &b)
    {
        if (!b.finite())
            unbounded = true;
        else
            unite(box, b), any = true;
    }
    Box result() const
    {
        if (unbounded)
            return Everywhere;
        if (!any)
            return Box{0, 0, 0, 0};
        if (sawZero) {
            Box b = box;
            unite(b, Box{0, 0, 0, 0});
            return b;
        }
        return box;
    }
};

void addArea(AreaBuilder &area, const TDGraphic &graphic)
{
    area.add(graphic.drawingBounds());
    area.add(graphic.bounds());
    if (const auto *group = dynamic_cast<const TDGroup *>(&graphic))
        for (const TDGraphicPtr &child : group->graphics())
            if (child)
                addArea(area, *child);
}

} // namespace

TDSpatialIndex::Box TDSpatialIndex::areaOf(const TDGraphic &graphic)
{
    AreaBuilder area;
    addArea(area, graphic);
    return area.result();
}

// --- The packed tree ---------------------------------------------------------------------------------

// A static R-tree: each level the boxes of blocks of NodeSize entries of
// the level below, up to a level of one block, each level ordered by tiles
// first (sorted by the x of their centres, cut into about as many vertical
// slices as a slice has nodes, each slice sorted by y) so that a block
// makes a compact, nearly square node: nodes that overlap little are what
// a search skips.  Each level is padded to whole blocks with boxes that
// meet nothing, and a block's coordinates lie together, each kind in a run
// of its own (minX of all its boxes, then minY, ...), so that its boxes
// are tested together, without a branch per box: a search mispredicting
// about every other one spent most of its time there.  Built in one go,
// searched without allocating.
class TDSpatialIndex::PackedTree {
public:
    void build(const std::vector<Box> &boxes, const std::vector<char> &leftOut)
    {
        m_coordinates.clear();
        m_refs.clear();
        m_levelEnds.clear();
        std::vector<Entry> level;
        level.reserve(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i)
            if (!leftOut[i])
                level.push_back(Entry{boxes[i], int(i)});
        if (level.empty())
            return;
        std::vector<Entry> above;
        std::vector<Box> placed;
        const auto append = [&](const Box &box, int ref) {
            placed.push_back(box);
            m_refs.push_back(ref);
        };
        for (;;) {
            if (level.size() > NodeSize)
                orderByTiles(level);
            const size_t start = m_refs.size();
            for (const Entry &entry : level)
                append(entry.box, entry.ref);
            // Boxes that meet nothing fill the last block.
            while (m_refs.size() % NodeSize != 0)
                append(Box{Infinity, Infinity, -Infinity, -Infinity}, -1);
            m_levelEnds.push_back(m_refs.size());
            if (level.size() <= NodeSize)
                break;
            above.clear();
            for (size_t first = 0; first < level.size(); first += NodeSize) {
                Box node = level[first].box;
                for (size_t i = first + 1; i < std::min(first + NodeSize, level.size()); ++i)
                    unite(node, level[i].box);
                above.push_back(Entry{node, int(start + first)});
            }
            std::swap(level, above);
        }
        // Each block's coordinates in one run of whole cache lines.
        m_coordinates.assign(placed.size() * 4 + LineFloats, 0.0f);
        const auto address = reinterpret_cast<std::uintptr_t>(m_coordinates.data());
        m_first = (LineFloats - (address / sizeof(float)) % LineFloats) % LineFloats;
        for (size_t i = 0; i < placed.size(); ++i) {
            float *block = m_coordinates.data() + m_first + (i / NodeSize) * NodeSize * 4 + i % NodeSize;
            block[0] = placed[i].minX;
            block[NodeSize] = placed[i].minY;
            block[NodeSize * 2] = placed[i].maxX;
            block[NodeSize * 3] = placed[i].maxY;
        }
    }

    // Calls `visit` with the position of every item whose box meets `query`.
    template <class Visit> void search(const Box &query, Visit &&visit) const
    {
        if (m_levelEnds.empty())
            return;
        walk(query, visit);
    }

private:
    template <class Visit> void walk(const Box &query, Visit &visit) const
    {
        // Each level pushes at most NodeSize entries before the next is
        // taken, and there are at most 8 levels above the items (16^8
        // items): the stack never holds more than this.
        struct Pending {
            std::uint32_t first;
            std::uint32_t level;
        };
        std::array<Pending, NodeSize * 9> stack;
        size_t depth = 0;
        const size_t levels = m_levelEnds.size();
        stack[depth++] = {std::uint32_t(m_refs.size() - NodeSize), std::uint32_t(levels - 1)};
        while (depth > 0) {
            const Pending at = stack[--depth];
            std::uint32_t met = meeting(at.first, query);
            if (at.level == 0) {
                for (; met != 0; met &= met - 1)
                    visit(m_refs[at.first + size_t(std::countr_zero(met))]);
                continue;
            }
            for (; met != 0; met &= met - 1)
                stack[depth++] = {std::uint32_t(m_refs[at.first + size_t(std::countr_zero(met))]), at.level - 1};
        }
    }

    static constexpr size_t NodeSize = 16;
    struct Entry {
        Box box;
        int ref;
    };
    static constexpr size_t LineFloats = 64 / sizeof(float);
    // One bit for each box of the block at `first` that meets the query.
    std::uint32_t meeting(size_t first, const Box &query) const
    {
        const float *minX = m_coordinates.data() + m_first + first * 4;
        const float *minY = minX + NodeSize;
        const float *maxX = minX + NodeSize * 2;
        const float *maxY = minX + NodeSize * 3;
        std::uint32_t bits = 0;
#if defined(__SSE2__)
        const __m128 qMinX = _mm_set1_ps(query.minX), qMinY = _mm_set1_ps(query.minY);
        const __m128 qMaxX = _mm_set1_ps(query.maxX), qMaxY = _mm_set1_ps(query.maxY);
        for (size_t k = 0; k < NodeSize; k += 4) {
            const __m128 inX = _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(minX + k), qMaxX),
                                          _mm_cmple_ps(qMinX, _mm_loadu_ps(maxX + k)));
            const __m128 inY = _mm_and_ps(_mm_cmple_ps(_mm_loadu_ps(minY + k), qMaxY),
                                          _mm_cmple_ps(qMinY, _mm_loadu_ps(maxY + k)));
            bits |= std::uint32_t(_mm_movemask_ps(_mm_and_ps(inX, inY))) << k;
        }
#else
        for (size_t k = 0; k < NodeSize; ++k)
            bits |= std::uint32_t((minX[k] <= query.maxX) & (query.minX <= maxX[k]) & (minY[k] <= query.maxY) &
                                  (query.minY <= maxY[k]))
                    << k;
#endif
        return bits;
    }
    static void orderByTiles(std::vector<Entry> &entries)
    {
        // Twice the centre, which orders the same.
        const auto byX = [](const Entry &a, const Entry &b) {
            return a.box.minX + a.box.maxX < b.box.minX + b.box.maxX;
        };
        const auto byY = [](const Entry &a, const Entry &b) {
            return a.box.minY + a.box.maxY < b.box.minY + b.box.maxY;
        };
        const size_t nodes = (entries.size() + NodeSize - 1) / NodeSize;
        const size_t slices = size_t(std::ceil(std::sqrt(double(nodes))));
        const size_t perSlice = ((nodes + slices - 1) / slices) * NodeSize;
        std::sort(entries.begin(), entries.end(), byX);
        for (size_t first = 0; first < entries.size(); first += perSlice)
            std::sort(entries.begin() + std::ptrdiff_t(first),
                      entries.begin() + std::ptrdiff_t(std::min(first + perSlice, entries.size())), byY);
    }

    // The boxes of the items, then of each level's nodes, a block at a
    // time: its boxes' minX, then minY, maxX and maxY, from m_first on
    // (where a cache line begins).
    std::vector<float> m_coordinates;
    size_t m_first = 0;
    std::vector<int> m_refs; // an item's position; a node's first child
    std::vector<size_t> m_levelEnds; // the last block of the last level is the top
};

// --- One group -----------------------------------------------------------------------------------

struct TDSpatialIndex::Container {
    // The group itself, to tell it from a later one at the same address.
    std::weak_ptr<const TDGraphic> owner;
    quint64 version = 0;
    // Counts the builds: a tree made from `areas` holds until the next.
    quint64 builds = 0;
    bool built = false;
    bool rebuild = false;
    PackedTree tree;
    // The area of each child, as last read, and whether the tree's answer
    // for it is out of date (it is then in `aside`).
    std::vector<Box> areas;
    std::vector<char> isAside;
    std::vector<int> aside;
    // Every area together.
    Box extent{0, 0, 0, 0};
    // Children (or their descendants) whose area may have changed.
    std::vector<const TDGraphic *> changed;
    // Child to position, made when first needed after a build.
    std::unordered_map<const TDGraphic *, int> positions;

    // What each child paints, prepared when it is first drawn and again
    // after it changed; the paths' elements lie one after the other in
    // `pathData`.
    struct Painted {
        enum Kind : std::uint8_t { Unknown, Plain, Other };
        Kind kind = Unknown;
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        float alpha = 1;
        Rect drawingBounds;
        Rect layerBounds;
        PreparedFillAndLine paint;
    };
    std::vector<Painted> painted;
    // The areas and flags of the build before, compared with a new build's.
    std::vector<Box> previousAreas;
    std::vector<char> previousAside;
    std::vector<cairo_path_data_t> pathData;
    // Entries of pathData no child uses any more.
    size_t unusedPathData = 0;

    void forgetPainted(size_t i)
    {
        if (i >= painted.size())
            return;
        if (painted[i].kind == Painted::Plain)
            unusedPathData += painted[i].count;
        painted[i].kind = Painted::Unknown;
    }

    void build(const TDGroup &group)
    {
        const TDGraphicArray &children = group.graphics();
        owner = group.weak_from_this();
        version = group.childrenVersion();
        rebuild = false;
        changed.clear();
        positions.clear();
        aside.clear();
        // What the tree was made from: the areas of the children not
        // aside are still those it holds.
        areas.swap(previousAreas);
        isAside.swap(previousAside);
        areas.resize(children.size());
        isAside.assign(children.size(), 0);
        AreaBuilder all;
        for (size_t i = 0; i < children.size(); ++i) {
            areas[i] = children[i] ? areaOf(*children[i]) : Box{0, 0, 0, 0};
            all.add(areas[i]);
            if (!areas[i].finite()) {
                isAside[i] = 1;
                aside.push_back(int(i));
            }
        }
        extent = all.any || all.unbounded ? all.result() : Box{0, 0, 0, 0};
        // Notes of changes that moved nothing (a graphic told of its
        // bounds, then found them as they were) leave every area as the
        // tree holds it: the tree, and the trees made with it, stay.
        const bool unmoved = built && isAside == previousAside && areas.size() == previousAreas.size() &&
                             (areas.empty() ||
                              std::memcmp(areas.data(), previousAreas.data(), areas.size() * sizeof(Box)) == 0);
        if (!unmoved) {
            tree.build(areas, isAside);
            ++builds;
        }
        built = true;
        painted.assign(children.size(), Painted());
        pathData.clear();
        unusedPathData = 0;
    }

    // Whether its answers hold for the group at its address as it stands.
    // A group still alive is the one it was built for: no other can stand
    // at that address meanwhile.
    bool current(const TDGroup &group) const
    {
        return built && !rebuild && changed.empty() && version == group.childrenVersion() &&
               areas.size() == group.graphics().size() && !owner.expired();
    }

    int positionOf(const TDGroup &group, const TDGraphic *graphic)
    {
        if (positions.empty()) {
            const TDGraphicArray &children = group.graphics();
            positions.reserve(children.size());
            for (size_t i = 0; i < children.size(); ++i)
                positions.emplace(children[i].get(), int(i));
        }
        const auto found = positions.find(graphic);
        return found == positions.end() ? -1 : found->second;
    }

    void applyChanges(const TDGroup &group)
    {
        std::sort(changed.begin(), changed.end());
        changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
        // Looking at a few children one by one costs less than a build;
        // many, more.
        const auto worthABuild = [this](size_t asideCount) { return asideCount > 64 + areas.size() / 8; };
        if (worthABuild(changed.size())) {
            build(group);
            return;
        }
        const TDGraphicArray &children = group.graphics();
        for (const TDGraphic *graphic : changed) {
            const int i = positionOf(group, graphic);
            if (i < 0)
                continue;
            forgetPainted(size_t(i));
            const Box area = areaOf(*children[size_t(i)]);
            areas[size_t(i)] = area;
            if (!area.finite())
                extent = Everywhere;
            else
                unite(extent, area);
            if (!isAside[size_t(i)]) {
                isAside[size_t(i)] = 1;
                aside.push_back(i);
            }
        }
        changed.clear();
        if (worthABuild(aside.size()))
            build(group);
    }
};

// --- Several groups ------------------------------------------------------------------------------

// One tree over the children of several groups, one above the other (the
// layers a point is looked for in), made from what their containers hold.
// The child at `position` of group g has the rank offsets[g] + position, so
// that ranks follow the stacking order.  A child its container put aside
// after the tree was made is skipped in the tree and found among the
// container's aside ones; any new build of a container makes the tree anew.
struct TDSpatialIndex::Stack {
    std::vector<const TDGroup *> groups;
    // Valid while the index forgot no container (TDSpatialIndex::m_forgotten).
    std::vector<Container *> containers;
    quint64 forgotten = 0;
    // Each container's count of builds when the tree was made.
    std::vector<quint64> builds;
    // The rank of each group's first child, then the number of children.
    std::vector<int> offsets;
    bool built = false;
    PackedTree tree;
    std::vector<int> ranks;

    void build()
    {
        const size_t count = containers.size();
        offsets.assign(count + 1, 0);
        builds.resize(count);
        std::vector<Box> boxes;
        std::vector<char> leftOut;
        for (size_t g = 0; g < count; ++g) {
            offsets[g] = int(boxes.size());
            builds[g] = containers[g]->builds;
            boxes.insert(boxes.end(), containers[g]->areas.begin(), containers[g]->areas.end());
            leftOut.insert(leftOut.end(), containers[g]->isAside.begin(), containers[g]->isAside.end());
        }
        offsets[count] = int(boxes.size());
        tree.build(boxes, leftOut);
        built = true;
    }
};

// --- The index -------------------------------------------------------------------------------------

TDSpatialIndex::TDSpatialIndex(PaintsBeyondArea paintsBeyondArea) : m_paintsBeyondArea(std::move(paintsBeyondArea))
{
}

TDSpatialIndex::~TDSpatialIndex() = default;

void TDSpatialIndex::clear()
{
    m_containers.clear();
    ++m_forgotten;
}

void TDSpatialIndex::graphicBoundsChanged(const TDGraphic &graphic)
{
    ++m_boundsChanges;
    if (m_containers.empty())
        return;
    // The graphic in its group, and each group in the one holding it, since
    // a group's area holds its descendants'.
    const TDGraphic *child = &graphic;
    for (std::shared_ptr<TDGroup> parent = graphic.layer(); parent; parent = parent->layer()) {
        const auto found = m_containers.find(parent.get());
        if (found != m_containers.end()) {
            Container &container = *found->second;
            if (!container.rebuild) {
                // Notes that pile up without a question in between are
                // worth less than a new build.
                if (container.changed.size() > container.areas.size() + 64) {
                    container.rebuild = true;
                    container.changed.clear();
                } else if (container.changed.empty() || container.changed.back() != child) {
                    // One change of a graphic tells of itself several times
                    // in a row.
                    container.changed.push_back(child);
                }
            }
        }
        child = parent.get();
    }
}

TDSpatialIndex::Container *TDSpatialIndex::upToDate(const TDGroup &group)
{
    std::unique_ptr<Container> &slot = m_containers[&group];
    if (!slot)
        slot = std::make_unique<Container>();
    Container &container = *slot;
    // A group still alive is the one the container was built for (see
    // Container::current).
    if (!container.built || container.rebuild || container.owner.expired() ||
        container.version != group.childrenVersion() || container.areas.size() != group.graphics().size()) {
        if (!group.weak_from_this().lock()) {
            // A group not held by a shared pointer cannot be told from a
            // later one at its address.
            m_containers.erase(&group);
            ++m_forgotten;
            return nullptr;
        }
        container.build(group);
    } else if (!container.changed.empty()) {
        container.applyChanges(group);
    }
    return &container;
}

bool TDSpatialIndex::search(const TDGroup &group, const Box &query, std::vector<int> &positions)
{
    positions.clear();
    if (!m_enabled || !query.finite())
        return false;
    Container *container = upToDate(group);
    if (!container)
        return false;
    const Box &extent = container->extent;
    if (query.minX <= extent.minX && query.minY <= extent.minY && extent.maxX <= query.maxX &&
        extent.maxY <= query.maxY)
        return false;
    const std::vector<char> &isAside = container->isAside;
    container->tree.search(query, [&](int i) {
        if (!isAside[size_t(i)])
            positions.push_back(i);
    });
    for (const int i : container->aside)
        if (container->areas[size_t(i)].meets(query))
            positions.push_back(i);
    ascending(positions, container->areas.size());
    return true;
}

void TDSpatialIndex::ascending(std::vector<int> &positions, size_t count)
{
    // A band over much of a large layer finds tens of thousands: marked in
    // a bit set and read back in order, they cost a pass over the set
    // rather than a sort.
    if (positions.size() < 64 || positions.size() * 64 < count) {
        std::sort(positions.begin(), positions.end());
        return;
    }
    std::vector<std::uint64_t> &marks = m_marks;
    marks.assign((count + 63) / 64, 0);
    for (const int i : positions)
        marks[size_t(i) / 64] |= std::uint64_t(1) << (size_t(i) % 64);
    positions.clear();
    for (size_t word = 0; word < marks.size(); ++word)
        for (std::uint64_t bits = marks[word]; bits != 0; bits &= bits - 1)
            positions.push_back(int(word * 64 + size_t(std::countr_zero(bits))));
}

bool TDSpatialIndex::childrenNear(const TDGroup &group, const Rect &rect, std::vector<int> &positions)
{
    Box query;
    if (!boxOfRect(rect, query)) {
        positions.clear();
        return false;
    }
    return search(group, query, positions);
}

bool TDSpatialIndex::childrenNear(const TDGroup &group, Point point, float margin, std::vector<int> &positions)
{
    return search(group, Box{point.x - margin, point.y - margin, point.x + margin, point.y + margin}, positions);
}

TDSpatialIndex::Stack *TDSpatialIndex::gather(std::span<TDGroup *const> groups, const Rect &rect)
{
    Box query;
    if (!m_enabled || !boxOfRect(rect, query) || !query.finite())
        return nullptr;
    if (!m_stack)
        m_stack = std::make_unique<Stack>();
    Stack &stack = *m_stack;
    if (stack.forgotten != m_forgotten || !std::equal(groups.begin(), groups.end(), stack.groups.begin(),
                                                      stack.groups.end())) {
        stack.groups.assign(groups.begin(), groups.end());
        stack.containers.assign(groups.size(), nullptr);
        stack.builds.assign(groups.size(), 0);
        stack.forgotten = m_forgotten;
        stack.built = false;
    }
    // Each group's container brought up to date; looked up again only when
    // it may have to change.
    bool stale = !stack.built;
    for (size_t g = 0; g < groups.size(); ++g) {
        Container *container = stack.containers[g];
        if (!container || !container->current(*groups[g])) {
            container = upToDate(*groups[g]);
            if (!container)
                return nullptr;
            stack.containers[g] = container;
        }
        stale = stale || container->builds != stack.builds[g];
    }
    if (stale)
        stack.build();

    std::vector<int> &ranks = stack.ranks;
    ranks.clear();
    bool anyAside = false;
    for (const Container *container : stack.containers)
        anyAside = anyAside || !container->aside.empty();
    if (!anyAside) {
        stack.tree.search(query, [&](int rank) { ranks.push_back(rank); });
        return &stack;
    }
    // A child put aside since the tree was made is found among the aside
    // ones, by the same rank.
    stack.tree.search(query, [&](int rank) {
        const size_t g = size_t(std::upper_bound(stack.offsets.begin(), stack.offsets.end(), rank) -
                                stack.offsets.begin() - 1);
        if (!stack.containers[g]->isAside[size_t(rank - stack.offsets[g])])
            ranks.push_back(rank);
    });
    for (size_t g = 0; g < stack.containers.size(); ++g) {
        const Container &container = *stack.containers[g];
        for (const int i : container.aside)
            if (container.areas[size_t(i)].meets(query))
                ranks.push_back(stack.offsets[g] + i);
    }
    return &stack;
}

bool TDSpatialIndex::childrenNear(std::span<TDGroup *const> groups, const Rect &rect, std::vector<Place> &places)
{
    places.clear();
    Stack *stack = gather(groups, rect);
    if (!stack)
        return false;
    std::vector<int> &ranks = stack->ranks;
    std::sort(ranks.begin(), ranks.end(), std::greater<>());
    size_t g = groups.size() - 1;
    for (const int rank : ranks) {
        while (stack->offsets[g] > rank)
            --g;
        places.push_back(Place{int(g), rank - stack->offsets[g]});
    }
    return true;
}

bool TDSpatialIndex::offerTopmostFirst(std::span<TDGroup *const> groups, const Rect &rect,
                                       bool (*take)(void *, Place), void *function)
{
    Stack *stack = gather(groups, rect);
    if (!stack)
        return false;
    // Most often the first child offered is taken: a heap puts the
    // topmost first without sorting the rest.
    std::vector<int> &ranks = stack->ranks;
    std::make_heap(ranks.begin(), ranks.end());
    size_t g = groups.size() - 1;
    for (auto end = ranks.end(); end != ranks.begin(); --end) {
        std::pop_heap(ranks.begin(), end);
        const int rank = *(end - 1);
        while (stack->offsets[g] > rank)
            --g;
        if (take(function, Place{int(g), rank - stack->offsets[g]}))
            break;
    }
    return true;
}

void TDSpatialIndex::drawChildren(const TDGroup &group, std::span<const int> positions, TDDrawProtocol *view,
                                  GraphicsContext &context)
{
    const TDGraphicArray &children = group.graphics();
    Container *container = !m_enabled || (view && view->outlineView()) ? nullptr : upToDate(group);
    // A shadow the context casts for the whole group falls from each
    // fill and line separately: only the graphics themselves do that.
    if (!container || context.shadow()) {
        TDGraphicIndex::drawChildren(group, positions, view, context);
        return;
    }
    using Painted = Container::Painted;
    std::vector<Painted> &painted = container->painted;
    std::vector<cairo_path_data_t> &pathData = container->pathData;
    if (container->unusedPathData > 4096 && container->unusedPathData > pathData.size() / 2) {
        // Paths prepared again after changes pile up: all are prepared anew.
        painted.assign(children.size(), Painted());
        pathData.clear();
        container->unusedPathData = 0;
    }
    for (const int i : positions) {
        if (i < 0 || size_t(i) >= children.size() || size_t(i) >= painted.size())
            continue;
        Painted &entry = painted[size_t(i)];
        if (entry.kind == Painted::Unknown) {
            const size_t first = pathData.size();
            const std::optional<TDGraphic::PlainPaint> plain =
                children[size_t(i)] ? children[size_t(i)]->preparePlainPaint(entry.paint, pathData) : std::nullopt;
            if (plain && pathData.size() - first <= UINT32_MAX && first <= UINT32_MAX) {
                entry.kind = Painted::Plain;
                entry.first = std::uint32_t(first);
                entry.count = std::uint32_t(pathData.size() - first);
                entry.alpha = plain->alpha;
                entry.drawingBounds = plain->drawingBounds;
                entry.layerBounds = plain->layerBounds;
            } else {
                pathData.resize(first);
                entry.kind = Painted::Other;
            }
        }
        if (entry.kind != Painted::Plain) {
            children[size_t(i)]->drawInView(view, context);
            continue;
        }
        // What TDGraphic::drawInView does for such a graphic.
        if (!context.clipBoundingBox().intersects(entry.drawingBounds))
            continue;
        const std::span<const cairo_path_data_t> path(pathData.data() + entry.first, entry.count);
        const bool ownState = entry.alpha < 1 || context.blendMode() != BlendMode::Normal;
        if (ownState) {
            context.save();
            context.setBlendMode(BlendMode::Normal);
        }
        if (entry.alpha < 1) {
            context.setAlpha(entry.alpha);
            context.beginTransparencyLayer(entry.layerBounds);
            context.fillAndStrokePrepared(path, entry.paint);
            context.endTransparencyLayer();
        } else {
            context.fillAndStrokePrepared(path, entry.paint);
        }
        if (ownState)
            context.restore();
    }
}

bool TDSpatialIndex::childrenMeetingRect(const TDGroup &group, const Rect &rect, std::vector<int> &positions)
{
    if (!childrenNear(group, rect, positions))
        return false;
    if (!m_paintsBeyondArea)
        return true;
    m_extras.clear();
    m_paintsBeyondArea(m_extras);
    if (m_extras.empty())
        return true;
    Container *container = upToDate(group);
    if (!container)
        return false;
    const size_t before = positions.size();
    for (const TDGraphic *graphic : m_extras) {
        if (!graphic || graphic->layer().get() != &group)
            continue;
        const int i = container->positionOf(group, graphic);
        if (i >= 0)
            positions.push_back(i);
    }
    if (positions.size() != before) {
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    }
    return true;
}

} // namespace scrivane
