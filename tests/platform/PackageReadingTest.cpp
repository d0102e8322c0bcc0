// Reading packages as untrusted input: which entries a package has, what
// is checked before an entry is read, and the work budget that bounds a
// run of the programs that read packages unasked.

#include "TestEnvironment.h"

#include "platform/PackageFolder.h"
#include "platform/WorkBudget.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace scrivane;

namespace {
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}
} // namespace

TEST(PackageFolder, HasOnlyTheRegularFilesAndReadsEachAfterCheckingIt)
{
    const QString path = QString::fromStdString(test::temporaryFolder()) + "/entries.scrivane";
    QDir().mkpath(path + "/folder");
    writeFile(path + "/data", "drawing");
    writeFile(path + "/big.png", QByteArray(100, 'x'));
    writeFile(path + "/.hidden", "hidden");
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(path + "/zero.png").constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path + "/pipe.png").constData(), 0600), 0);

    const auto package = PackageFolder::open(path);
    ASSERT_TRUE(package) << package.message().toStdString();
    EXPECT_TRUE(package->isFolder());
    // Only the two visible regular files are listed; the subfolder, the dot file, the link and the
    // pipe are left out.
    EXPECT_EQ(package->entryNames(), (QStringList{"big.png", "data"}));
    EXPECT_EQ(package->entrySize("big.png"), 100);

    // A 50-byte budget: "data" (7 bytes) fits and leaves 43, which the 100-byte "big.png" then
    // exceeds.
    WorkBudget::Limits limits;
    limits.bytes = 50;
    WorkBudget budget(limits);
    EXPECT_EQ(*package->read("data", 1000, &budget), QByteArray("drawing"));
    // With a cap of 99, below the entry's 100 bytes, the refusal names the cap, not the budget.
    const auto tooLarge = package->read("big.png", 99, &budget);
    ASSERT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.code(), FailureCode::Refused);
    EXPECT_TRUE(tooLarge.message().contains("larger than 99 bytes")) << tooLarge.message().toStdString();
    // A cap of 1000 lets the size pass, so now the budget refuses: 7 of its 50 bytes are spent and
    // 100 more would pass the limit.
    const auto overBudget = package->read("big.png", 1000, &budget);
    ASSERT_FALSE(overBudget);
    EXPECT_EQ(overBudget.code(), FailureCode::Refused);
    EXPECT_TRUE(overBudget.message().contains("bytes of memory")) << overBudget.message().toStdString();
    // The link to /dev/zero is refused even with no budget to stop the read.
    EXPECT_FALSE(package->read("zero.png", 1000, nullptr));
    const auto hidden = package->read(".hidden", 1000, nullptr);
    ASSERT_FALSE(hidden);
    EXPECT_EQ(hidden.code(), FailureCode::NotFound);

    // An entry turned into a pipe after the listing is refused, not waited
    // on; one read before is not read again.
    ASSERT_TRUE(QFile::remove(path + "/big.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path + "/big.png").constData(), 0600), 0);
    const auto piped = package->read("big.png", 1000, nullptr);
    ASSERT_FALSE(piped);
    // A pipe with no writer would block a reader; instead the read fails at once as Unreadable.
    EXPECT_EQ(piped.code(), FailureCode::Unreadable);
    EXPECT_TRUE(piped.message().contains("not a regular file")) << piped.message().toStdString();
    ASSERT_TRUE(QFile::remove(path + "/data"));
    // The file is gone from disk, yet the read still yields its bytes, kept from the first read.
    EXPECT_EQ(*package->read("data", 1000, nullptr), QByteArray("drawing"));

    EXPECT_FALSE(PackageFolder::open(path + "/pipe.png"));
    const auto missing = PackageFolder::open(path + "/missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.code(), FailureCode::NotFound);
    EXPECT_TRUE(missing.message().contains("no document")) << missing.message().toStdString();
}

TEST(WorkBudget, EachBoundRefusesPastItsLimitAndTheFirstReasonStays)
{
    using namespace std::chrono_literals;
    // A fake clock that starts at the epoch, shared by every budget below and advanced only by the
    // time case.
    std::chrono::steady_clock::time_point now{};
    WorkBudget::Limits limits;
    limits.bytes = 10;
    limits.imagePixels = 10;
    limits.pathElements = 10;
    limits.rasterRows = 10;
    limits.time = 5s;
    // Each case goes one step past a limit of 10: 6 + 5 bytes make 11, 10 + 1 path elements make
    // 11, a whole of 11 after 6, a negative row count, and 4 + 2 seconds make 6 against 5.
    const struct {
        const char *name;
        std::function<bool(WorkBudget &)> charge;
        const char *reason;
    } cases[] = {
        {"bytes", [](WorkBudget &b) { return b.chargeBytes(6) && b.chargeBytes(5); }, "10 bytes of memory"},
        {"image pixels", [](WorkBudget &b) { return b.chargeImagePixels(11); }, "10 image pixels"},
        {"path elements", [](WorkBudget &b) { return b.chargePathElements(10) && b.chargePathElements(1); },
         "10 path elements"},
        {"path elements of a whole drawing",
         [](WorkBudget &b) { return b.chargePathElements(6) && b.chargePathElementsInAll(11); }, "10 path elements"},
        {"raster rows", [](WorkBudget &b) { return b.chargeRasterRows(-1); }, "10 rows"},
        {"time",
         [&now](WorkBudget &b) {
             now += 4s;
             const bool early = b.checkTime();
             now += 2s;
             return early && b.checkTime();
         },
         "5 seconds"},
    };
    for (const auto &c : cases) {
        WorkBudget budget(limits, [&now] { return now; });
        EXPECT_FALSE(c.charge(budget)) << c.name;
        EXPECT_TRUE(budget.exhausted()) << c.name;
        EXPECT_TRUE(budget.failure().contains(QString::fromUtf8(c.reason))) << budget.failure().toStdString();
        // Once spent, nothing more is granted and the reason stays.
        const QString first = budget.failure();
        // Even a zero charge is refused once the budget is spent, so the refusal comes from the
        // spent state, not from the amount.
        EXPECT_FALSE(budget.chargeBytes(0)) << c.name;
        EXPECT_EQ(budget.failure(), first);
    }
    WorkBudget roomy(limits, [&now] { return now; });
    // Elements charged while a drawing was read are part of its whole.
    EXPECT_TRUE(roomy.chargeBytes(10) && roomy.chargePathElements(6) && roomy.chargePathElementsInAll(10) &&
                roomy.checkTime());
    // With 6 elements already charged, a whole of 10 still passes; added together, the 16 would
    // have exhausted the budget.
    EXPECT_FALSE(roomy.exhausted());
}

// The budget's own clock counts the work done: time spent waiting (a busy
// machine) is not charged, time spent working is.
TEST(WorkBudget, TimeIsTheProcessorTimeOfTheRun)
{
    WorkBudget::Limits limits;
    limits.time = std::chrono::milliseconds(200);
    WorkBudget budget(limits);
    // 400 ms of sleep is twice the 200 ms limit in wall time but uses almost no processor time, so
    // the check still passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(budget.checkTime()) << budget.failure().toStdString();
    // The spin stops after three seconds of wall time even if the budget never runs out, and
    // sooner as soon as checkTime refuses.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    volatile unsigned spin = 0;
    while (std::chrono::steady_clock::now() < end && budget.checkTime())
        spin = spin + 1;
    EXPECT_TRUE(budget.exhausted());
}
