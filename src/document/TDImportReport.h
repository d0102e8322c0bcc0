#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace scrivane {

// What an import could not read, counted by kind, in words a person
// reads once: "12 images in an encoding Scrivane does not read were left
// out."  Each kind is a pair of sentences, for one and for several, with
// "%1" where the count goes; kinds keep the order they were first met.
class TDImportReport {
public:
    // One more (or `count` more) of a kind.
    void add(const QString &one, const QString &several, qint64 count = 1);
    // A sentence that is said once, whatever the count.
    void addRemark(const QString &sentence);
    bool isEmpty() const { return m_kinds.empty() && m_remarks.isEmpty(); }
    // The count of a kind, by its sentence for one.
    qint64 count(const QString &one) const;
    // Every sentence, kinds first, in the order they were met.
    QStringList sentences() const;
    // The sentences after `lead`, as one text; empty when nothing was left
    // out.
    QString summary(const QString &lead) const;

private:
    struct Kind {
        QString one;
        QString several;
        qint64 count = 0;
    };
    std::vector<Kind> m_kinds;
    QStringList m_remarks;
};

} // namespace scrivane
