/*
 * Shared support for archive tests. StoredGraphic is a small Archivable that stores one property
 * list and registers a decoder under its class name, so archives of a model-like object can be
 * round-tripped and compared. archive turns a property list into binary archive data and ends the
 * process if it cannot. runPython feeds data to a python3 script and returns its output, for
 * cross-checks with an outside reader. Recorded collects what a BinaryPlistWriter sink is handed
 * from any thread, can start refusing after a set number of calls, and checks the pieces against
 * the whole output.
 */
#pragma once

#include "platform/Archivable.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scrivane::test {

// A model-like object: one unkeyed dictionary, as model objects store
// themselves.
class StoredGraphic : public Archivable {
public:
    explicit StoredGraphic(PropertyList dictionary = {}) : dictionary(std::move(dictionary)) {}

    static QString name() { return QStringLiteral("TestGraphic"); }
    // Must run before decoding data that names TestGraphic. The decoder reads back the single
    // object that encode writes.
    static void registerClass()
    {
        KeyedUnarchiver::registerClass(name(),
                                       [](KeyedUnarchiver &unarchiver) -> std::shared_ptr<Archivable> {
                                           return std::make_shared<StoredGraphic>(unarchiver.decodeObject());
                                       });
    }

    QString archiveClassName() const override { return name(); }
    // The hierarchy names a base class that nothing here registers.
    QStringList archiveClassHierarchy() const override { return {name(), QStringLiteral("TestBase")}; }
    void encode(KeyedArchiver &archiver) const override { archiver.encodeObject(dictionary); }
    // Objects of another dynamic type compare unequal; otherwise the stored dictionaries decide.
    bool isEqualTo(const Archivable &other) const override
    {
        const auto *graphic = dynamic_cast<const StoredGraphic *>(&other);
        return graphic && graphic->dictionary == dictionary;
    }

    PropertyList dictionary;
};

inline QByteArray archive(const PropertyList &root)
{
    QString error;
    const auto data = KeyedArchiver::archivedData(root, PropertyList::Format::Binary, &error);
    // qFatal ends the process, so every return from archive carries data.
    if (!data)
        qFatal("archiving failed: %s", qPrintable(error));
    return *data;
}

// Runs a python3 script with the given standard input; nothing when python3
// is missing.
inline std::optional<QByteArray> runPython(const QString &script, const QByteArray &input,
                                           int *exitCode = nullptr)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(python, {QStringLiteral("-c"), script});
    process.write(input);
    process.closeWriteChannel();
    // Waits at most 60 seconds. Standard error is appended after standard output, so error text
    // reaches the caller's comparisons.
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitCode();
    return process.readAllStandardOutput() + process.readAllStandardError();
}

// What a sink was handed, call by call, from whichever thread; it answers
// false from call `refusing` on (-1: never).
struct Recorded {
    std::mutex mutex;
    std::vector<std::pair<uint64_t, std::string>> calls;
    int refusing = -1;
    BinaryPlistWriter::Sink sink()
    {
        return [this](uint64_t offset, const char *bytes, size_t size) {
            const std::lock_guard<std::mutex> lock(mutex);
            calls.emplace_back(offset, std::string(bytes, size));
            // The count includes the current call. For example, refusing = 2 answers true to calls
            // 1 and 2 and false from call 3 on, and refusing = 0 refuses the very first call.
            return refusing < 0 || int(calls.size()) <= refusing;
        };
    }
    size_t callCount()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return calls.size();
    }
    // Every byte handed over is `whole`'s at its place, none twice; all of
    // `whole` was handed over when `complete`.
    void expectPartOf(const QByteArray &whole, bool complete)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // For each byte of whole, how many recorded calls covered it.
        std::vector<int> times(size_t(whole.size()), 0);
        for (const auto &[offset, bytes] : calls) {
            // ASSERT leaves the function at a piece that runs past whole, before times would be
            // indexed beyond its end.
            ASSERT_LE(offset + bytes.size(), size_t(whole.size()));
            EXPECT_TRUE(std::string_view(whole.constData() + offset, bytes.size()) == bytes)
                << "at " << offset;
            for (size_t i = 0; i < bytes.size(); ++i)
                ++times[size_t(offset) + i];
        }
        EXPECT_EQ(std::count_if(times.begin(), times.end(), [](int t) { return t > 1; }), 0);
        if (complete) {
            // Complete means every byte was covered exactly once.
            EXPECT_EQ(std::count(times.begin(), times.end(), 1), qsizetype(times.size()));
        }
    }
};

} // namespace scrivane::test
