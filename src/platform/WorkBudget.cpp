/*
 * Counts the work that loading a file may take against fixed limits. Each charge adds to one
 * running total, and fails with a message once the total would pass its limit. checkTime compares
 * the clock with the start taken at construction.
 */
#include "WorkBudget.h"

#include "platform/PropertyList.h"

#include <algorithm>
#include <ctime>

namespace scrivane {

WorkBudget::WorkBudget() : WorkBudget(Limits()) {}

WorkBudget::WorkBudget(const Limits &limits, Clock clock)
    : m_limits(limits), m_clock(clock ? std::move(clock) : Clock(&WorkBudget::processorTime))
{
    m_start = m_clock();
}

std::chrono::steady_clock::time_point WorkBudget::processorTime()
{
    timespec spent{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    const auto since = std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
    // Processor time is wrapped as a steady_clock time point only so that two readings subtract;
    // its epoch is the start of the process.
    return std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(since));
}

PropertyListLimits WorkBudget::propertyListLimits() const
{
    PropertyListLimits limits;
    // The property list's node cap is lowered to the values limit, never raised.
    limits.maxNodes = std::min(limits.maxNodes, m_limits.values);
    return limits;
}

bool WorkBudget::charge(qint64 &spent, qint64 amount, qint64 limit, const QString &what)
{
    if (exhausted())
        return false;
    // Comparing with limit - spent avoids overflowing spent + amount: with limit 100, spent 90 and
    // amount 20, the charge fails since 20 > 10, and spent is set to the limit.
    if (amount < 0 || amount > limit - spent) {
        m_failure = QStringLiteral("the file needs more than the %1 %2 allowed").arg(limit).arg(what);
        spent = limit;
        return false;
    }
    spent += amount;
    return true;
}

bool WorkBudget::chargeBytes(qint64 bytes)
{
    return charge(m_bytes, bytes, m_limits.bytes, QStringLiteral("bytes of memory"));
}

bool WorkBudget::chargeImagePixels(qint64 pixels)
{
    return charge(m_imagePixels, pixels, m_limits.imagePixels, QStringLiteral("image pixels"));
}

bool WorkBudget::chargePathElements(qint64 elements)
{
    return charge(m_pathElements, elements, m_limits.pathElements, QStringLiteral("path elements"));
}

bool WorkBudget::chargePathElementsInAll(qint64 total)
{
    // Charges only the growth of a running total: with 300 charged, a total of 500 charges 200,
    // and a smaller total charges nothing.
    return chargePathElements(std::max<qint64>(0, total - m_pathElements));
}

bool WorkBudget::chargeRasterRows(qint64 rows)
{
    return charge(m_rasterRows, rows, m_limits.rasterRows, QStringLiteral("rows of path drawing"));
}

bool WorkBudget::checkTime()
{
    if (exhausted())
        return false;
    if (m_clock() - m_start > m_limits.time) {
        m_failure = QStringLiteral("the file takes more than the %1 seconds allowed")
                        .arg(double(m_limits.time.count()) / 1000.0);
        return false;
    }
    return true;
}

} // namespace scrivane
