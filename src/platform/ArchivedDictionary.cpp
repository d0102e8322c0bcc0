#include "platform/ArchivedDictionary.h"

#include "platform/KeyedUnarchiver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace scrivane {

ArchivedDictionary::ArchivedDictionary(KeyedUnarchiver &unarchiver) : m_unarchiver(unarchiver)
{
    if (unarchiver.m_frames.empty())
        return;
    const size_t begin = unarchiver.m_stored.size();
    bool inPlace = true;
    m_whole = unarchiver.decodeUnkeyed(&inPlace);
    if (inPlace && !unarchiver.failed()) {
        m_inPlace = true;
        m_begin = begin;
        m_end = unarchiver.m_stored.size();
    }
}

ArchivedDictionary::~ArchivedDictionary()
{
    auto &stored = m_unarchiver.m_stored;
    if (m_inPlace && stored.size() == m_end)
        stored.erase(stored.begin() + qsizetype(m_begin), stored.end());
}

const PropertyList *ArchivedDictionary::find(const QString &key) const
{
    if (!m_inPlace) {
        const PropertyList::Dictionary &entries = m_whole.toDictionary();
        const auto it = entries.find(key);
        return it == entries.end() ? nullptr : &it->second;
    }
    const auto &stored = m_unarchiver.m_stored;
    const qsizetype size = key.size();
    for (size_t i = m_end; i > m_begin; --i) {
        const QString &candidate = stored[i - 1].key;
        if (candidate.size() == size &&
            std::memcmp(candidate.constData(), key.constData(), size_t(size) * sizeof(QChar)) == 0)
            return &stored[i - 1].value;
    }
    return nullptr;
}

void ArchivedDictionary::findAll(std::span<const QLatin1StringView> keys,
                                 std::span<const PropertyList *> found) const
{
    const size_t n = std::min(keys.size(), found.size());
    Q_ASSERT(n <= 64);
    for (size_t k = 0; k < n; ++k)
        found[k] = nullptr;
    if (!m_inPlace) {
        const PropertyList::Dictionary &entries = m_whole.toDictionary();
        for (size_t k = 0; k < n; ++k) {
            const auto it = entries.find(QString(keys[k]));
            found[k] = it == entries.end() ? nullptr : &it->second;
        }
        return;
    }
    // The keys by length: a stored key is compared only with the keys
    // still missing that are as long.  Of a key stored twice the last one
    // counts, as for find(): the entries are read from the last.
    constexpr size_t longest = 31;
    std::array<quint64, longest + 1> byLength{};
    for (size_t k = 0; k < n; ++k)
        byLength[std::min<size_t>(size_t(keys[k].size()), longest)] |= quint64(1) << k;
    quint64 missing = n == 64 ? ~quint64(0) : (quint64(1) << n) - 1;
    const auto &stored = m_unarchiver.m_stored;
    for (size_t i = m_end; i > m_begin && missing; --i) {
        const QString &candidate = stored[i - 1].key;
        const qsizetype size = candidate.size();
        quint64 same = byLength[std::min<size_t>(size_t(size), longest)] & missing;
        while (same) {
            const int k = std::countr_zero(same);
            same &= same - 1;
            if (keys[size_t(k)].size() == size && QStringView(candidate) == keys[size_t(k)]) {
                found[size_t(k)] = &stored[i - 1].value;
                missing &= ~(quint64(1) << k);
            }
        }
    }
}

} // namespace scrivane
