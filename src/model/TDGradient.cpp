/*
 * Keeps a gradient's stops in three forms that every change updates together. The first is the
 * list in the order the stops were given, which index-based calls address. The second holds the
 * same stop objects sorted by position. The third is a shared flat cache of calibrated RGB
 * components and positions for the non-negative stops. Colours are interpolated from the cache
 * alone, both by colorAtPosition and by the shading function, which holds its own reference to the
 * cache and so sees every later rebuild. Archiving writes the sorted stops as a dictionary, and
 * reading passes them through setMarkers, which sorts and caches them again.
 */
#include "model/TDGradient.h"

#include "model/TDDictionaryReader.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace scrivane {

namespace {
const QString MarkersKey = QStringLiteral("Markers");

// Needs r sorted by position. It clamps t to the end stops and otherwise blends the two stops on
// either side of t.
TDGradient::Components evaluate(const std::vector<TDGradient::CachedMarker> &r, float t)
{
    const size_t n = r.size();
    if (n == 0)
        return {0.5f, 0.5f, 0.5f, 1.0f};
    // A NaN would fail every comparison below and reach the interpolation, so it is read as 0.
    if (std::isnan(t))
        t = 0;
    if (n == 1 || t <= r[0].position)
        return r[0].color;
    if (t >= r[n - 1].position)
        return r[n - 1].color;
    // The first stop past t: a search, since the colour is asked for at
    // every pixel a gradient fills.
    const auto past =
        std::upper_bound(r.begin() + 1, r.end() - 1, t,
                         [](float v, const TDGradient::CachedMarker &m) { return m.position > v; });
    const size_t k = size_t(past - r.begin());
    // r[k - 1].position <= t < r[k].position, so the span is never empty.
    const TDGradient::CachedMarker &a = r[k - 1];
    const TDGradient::CachedMarker &b = r[k];
    // Example: stops at 0.2 and 0.6 with t = 0.3 give f = 0.25, a quarter of the way from a's
    // colour to b's. Where several stops share a position, a is the last of them, because the
    // search wants a position strictly above t.
    const float f = (t - a.position) / (b.position - a.position);
    TDGradient::Components c;
    for (size_t i = 0; i < 4; ++i)
        c[i] = (1 - f) * a.color[i] + f * b.color[i];
    return c;
}
} // namespace

std::shared_ptr<TDGradient> TDGradient::withColors(const Color &from, const Color &to)
{
    auto gradient = std::make_shared<TDGradient>();
    gradient->addColor(from, 0);
    gradient->addColor(to, 1);
    return gradient;
}

int TDGradient::addColor(const Color &color, float position)
{
    if (numberOfmarkers() >= MaximumStops)
        return -1;
    auto marker = std::make_shared<TDGradientMarker>(color, position);
    m_markers.push_back(marker);
    // Placed after the stops at its position, where sorting the whole list
    // again would place it, and so into the cache: one search each, not a
    // sort of every stop at every addition.
    const auto sorted = std::upper_bound(m_sortedMarkers.begin(), m_sortedMarkers.end(), marker,
                                         [](const auto &a, const auto &b) { return a->compare(*b) < 0; });
    // The new stop's place in the sorted list.
    const auto index = sorted - m_sortedMarkers.begin();
    m_sortedMarkers.insert(sorted, marker);
    // A negative stop stays out of the cache. A NaN position passes this test and is cached.
    if (!(position < 0)) {
        // The cache leaves out the negative stops, which cacheMarkers also expects at the front of
        // the sorted list, so the sorted index is shifted by their count. Example: with sorted
        // positions -0.2, 0 and 0.5 and a new stop at 0.5, index is 3 and negative is 1, so the
        // stop goes to cache slot 2.
        const auto negative = std::partition_point(m_sortedMarkers.begin(), m_sortedMarkers.end(),
                                                   [](const auto &m) { return m->markerPosition() < 0; }) -
                              m_sortedMarkers.begin();
        m_cache->insert(m_cache->begin() + (index - negative), cached(*marker));
    }
    // The new stop is last in the list whatever its position.
    return numberOfmarkers() - 1;
}

void TDGradient::setMarkers(const std::vector<std::shared_ptr<TDGradientMarker>> &markers)
{
    m_markers.clear();
    for (const auto &marker : markers) {
        // Null entries are dropped before the cap applies, so they do not count towards it.
        if (marker)
            m_markers.push_back(marker);
    }
    if (m_markers.size() > size_t(MaximumStops)) {
        qWarning().noquote() << QStringLiteral(
                                    "A gradient of %1 stops keeps its first %2: a gradient holds at most %2.")
                                    .arg(m_markers.size())
                                    .arg(MaximumStops);
        m_markers.resize(size_t(MaximumStops));
    }
    // Sorting comes first because the cache is built from the sorted list.
    sortMarkers();
    cacheMarkers();
}

int TDGradient::setPosition(float position, int index)
{
    if (index < 0 || index >= numberOfmarkers())
        return index;
    m_markers[size_t(index)]->setPosition(position);
    // A moved stop may change its place in the sorted list, so both the sorted list and the cache
    // are rebuilt. Its index in the list stays the same.
    sortMarkers();
    cacheMarkers();
    return index;
}

void TDGradient::setColor(const Color &color, int index)
{
    if (index < 0 || index >= numberOfmarkers())
        return;
    m_markers[size_t(index)]->setColor(color);
    // Only the cache holds colour components, so only the cache is rebuilt.
    cacheMarkers();
}

float TDGradient::markerPosition(int index) const
{
    if (index < 0 || index >= numberOfmarkers())
        return 0;
    return m_markers[size_t(index)]->markerPosition();
}

Color TDGradient::markerColor(int index) const
{
    if (index < 0 || index >= numberOfmarkers())
        return Color::black();
    return m_markers[size_t(index)]->color();
}

void TDGradient::sortMarkers()
{
    m_sortedMarkers = m_markers;
    // A stable sort keeps stops that compare equal in list order, the same order that addColor's
    // upper_bound gives to a stop added after them.
    std::stable_sort(m_sortedMarkers.begin(), m_sortedMarkers.end(),
                     [](const auto &a, const auto &b) { return a->compare(*b) < 0; });
}

void TDGradient::cacheMarkers()
{
    // Rebuilt in place: the shading functions handed out share this cache.
    std::vector<CachedMarker> &cache = *m_cache;
    cache.clear();
    auto it = m_sortedMarkers.begin();
    // Only the leading run of negative positions is skipped; every stop after the first
    // non-negative one is cached.
    while (it != m_sortedMarkers.end() && (*it)->markerPosition() < 0)
        ++it;
    for (; it != m_sortedMarkers.end(); ++it)
        cache.push_back(cached(**it));
}

TDGradient::CachedMarker TDGradient::cached(const TDGradientMarker &marker)
{
    const Color &rgb = marker.rgbColor();
    // Alpha is taken from the RGB conversion along with the three colour components.
    return {{rgb.components()[0], rgb.components()[1], rgb.components()[2], rgb.alpha()},
            marker.markerPosition()};
}

TDGradient::Components TDGradient::colorAtPosition(float t) const
{
    return evaluate(*m_cache, t);
}

Color TDGradient::nscolorAtPosition(float t) const
{
    const Components c = colorAtPosition(t);
    return Color::calibratedRGB(c[0], c[1], c[2], c[3]);
}

void TDGradient::createFunction()
{
    // The lambda copies the shared pointer, so it keeps the cache alive after the gradient is gone
    // and reads each rebuild, since rebuilds happen in place. Example: a component of 1 becomes
    // 0.995, and one of 0.003 becomes 0.
    m_function = [cache = m_cache](float t) {
        Components c = evaluate(*cache, t);
        for (float &component : c)
            component = std::clamp(component - 0.005f, 0.0f, 1.0f);
        return c;
    };
}

const ShadingFunction &TDGradient::function()
{
    // Made once; since it reads the live cache, later changes need no new function.
    if (!m_function)
        createFunction();
    return m_function;
}

std::vector<float> TDGradient::breakpoints() const
{
    std::vector<float> positions;
    positions.reserve(m_cache->size());
    for (const CachedMarker &marker : *m_cache)
        positions.push_back(marker.position);
    return positions;
}

std::shared_ptr<TDGradient> TDGradient::copy() const
{
    auto gradient = std::make_shared<TDGradient>();
    for (const auto &marker : m_sortedMarkers) {
        const float position = marker->markerPosition();
        // A NaN position fails both tests and is dropped too. Each kept stop goes through
        // addColor, so the new gradient has fresh stop objects whose list order is the sorted
        // order.
        if (position >= 0 && position <= 1)
            gradient->addColor(marker->color(), position);
    }
    return gradient;
}

std::shared_ptr<TDGradient> TDGradient::clone() const
{
    auto gradient = std::make_shared<TDGradient>();
    for (const auto &marker : m_markers)
        gradient->m_markers.push_back(
            std::make_shared<TDGradientMarker>(marker->color(), marker->markerPosition()));
    gradient->sortMarkers();
    gradient->cacheMarkers();
    return gradient;
}

bool TDGradient::transparent() const
{
    return std::any_of(m_markers.begin(), m_markers.end(),
                       [](const auto &marker) { return marker->color().alpha() < 1; });
}

bool TDGradient::needsRasterizingForPDF() const
{
    if (transparent() || numberOfmarkers() > 2)
        return true;
    // Fewer than two stops paint one colour, which a native shading shows
    // as well as an image does.
    if (numberOfmarkers() < 2)
        return false;
    // This leaves exactly two opaque stops, taken in list order rather than by position. They stay
    // native only when the first is at most 0.01 and the second at least 0.99. Example: 0.005 and
    // 1 stay native, while 0.2 and 1 are rasterised.
    return m_markers[0]->markerPosition() > 0.01f || m_markers[1]->markerPosition() < 0.99f;
}

PropertyList TDGradient::toYAML() const
{
    PropertyList markers{PropertyList::Array()};
    // Stops are written as new objects in sorted order, so after a round trip the list order is
    // the sorted order. isEqualTo compares list order, so the result can differ from a gradient
    // whose stops were added out of order.
    for (const auto &marker : m_sortedMarkers)
        markers.append(
            PropertyList(std::make_shared<TDGradientMarker>(marker->color(), marker->markerPosition())));
    PropertyList dictionary{PropertyList::Dictionary()};
    dictionary.insert(MarkersKey, markers);
    return dictionary;
}

void TDGradient::initWithDictionary(const PropertyList &dictionary)
{
    const TDDictionaryReader values(dictionary, "TDGradient");
    const auto markers = values.array(MarkersKey);
    // Without a Markers array, the gradient keeps whatever stops it already had.
    if (!markers)
        return;
    std::vector<std::shared_ptr<TDGradientMarker>> read;
    for (const PropertyList &entry : markers->toArray()) {
        // A stop stored as an object is copied rather than shared.
        if (auto marker = entry.objectAs<TDGradientMarker>())
            read.push_back(std::make_shared<TDGradientMarker>(marker->color(), marker->markerPosition()));
        else if (entry.isDictionary())
            read.push_back(TDGradientMarker::objectWithYAML(entry));
        else
            qWarning("TDGradient: a stored stop is neither a stop nor a dictionary; ignored");
    }
    // setMarkers drops null entries, caps the count, sorts the stops and rebuilds the cache.
    setMarkers(read);
}

std::shared_ptr<TDGradient> TDGradient::objectWithYAML(const PropertyList &dictionary)
{
    auto gradient = std::make_shared<TDGradient>();
    gradient->initWithDictionary(dictionary);
    return gradient;
}

std::shared_ptr<Archivable> TDGradient::decode(KeyedUnarchiver &unarchiver)
{
    // The archive holds the dictionary form that encode writes.
    return objectWithYAML(unarchiver.decodeObject());
}

void TDGradient::registerArchiveClass()
{
    KeyedUnarchiver::registerClass(className(), &TDGradient::decode);
    TDGradientMarker::registerArchiveClass();
}

void TDGradient::encode(KeyedArchiver &archiver) const
{
    archiver.encodeObject(toYAML());
}

bool TDGradient::isEqualTo(const Archivable &other) const
{
    const auto *gradient = dynamic_cast<const TDGradient *>(&other);
    // Equality needs the same stop count and each pair of stops equal in list order. An Archivable
    // of another type is never equal.
    if (!gradient || gradient->m_markers.size() != m_markers.size())
        return false;
    for (size_t i = 0; i < m_markers.size(); ++i) {
        if (!m_markers[i]->isEqualTo(*gradient->m_markers[i]))
            return false;
    }
    return true;
}

} // namespace scrivane
