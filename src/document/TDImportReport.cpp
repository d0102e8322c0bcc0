/*
 * Accumulates what an import skipped: add merges counts into kinds keyed by their sentence for
 * one, keeping first-met order, and addRemark keeps each remark once. sentences renders the counts
 * and appends the remarks; summary joins them behind a lead.
 */
#include "document/TDImportReport.h"

#include <QLocale>

#include <algorithm>

namespace scrivane {

void TDImportReport::add(const QString &one, const QString &several, qint64 count)
{
    // A zero or negative count adds nothing, so no kind is ever listed with a count of 0.
    if (count <= 0)
        return;
    // Kinds match on the sentence for one only; the plural from the first add is kept.
    const auto found =
        std::find_if(m_kinds.begin(), m_kinds.end(), [&one](const Kind &k) { return k.one == one; });
    if (found != m_kinds.end())
        found->count += count;
    else
        m_kinds.push_back({one, several, count});
}

void TDImportReport::addRemark(const QString &sentence)
{
    if (!m_remarks.contains(sentence))
        m_remarks << sentence;
}

qint64 TDImportReport::count(const QString &one) const
{
    const auto found =
        std::find_if(m_kinds.begin(), m_kinds.end(), [&one](const Kind &k) { return k.one == one; });
    return found == m_kinds.end() ? 0 : found->count;
}

QStringList TDImportReport::sentences() const
{
    QStringList result;
    // Counts are read by people: in their locale's digits and grouping.
    const QLocale locale;
    for (const Kind &kind : m_kinds)
        result << (kind.count == 1 ? kind.one : kind.several).arg(locale.toString(kind.count));
    result += m_remarks;
    return result;
}

QString TDImportReport::summary(const QString &lead) const
{
    if (isEmpty())
        return QString();
    // trimmed drops the joining space when the lead is empty.
    return (lead + QLatin1Char(' ') + sentences().join(QLatin1Char(' '))).trimmed();
}

} // namespace scrivane
