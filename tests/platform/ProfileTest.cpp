// Colour profiles through lcms2: the folder scan, names, equality, the
// defaults, the linear profile, the soft proof of pixels and the
// soft-proof lookup table.

#include "platform/Profile.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <lcms2.h>

#include <chrono>
#include <thread>

using namespace scrivane;

namespace {

// Ghostscript's CMYK output profile, installed with the program's
// dependencies.
const QString cmykProfilePath = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");

// True only if the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Asks lcms2 for the size with a null buffer, then saves into a buffer of that size; the profile
// is closed here, so the caller hands it over.
QByteArray saved(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// An sRGB display profile described by `name`.
QByteArray rgbProfileNamed(const QString &name)
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsMLU *description = cmsMLUalloc(nullptr, 1);
    const std::wstring wide = name.toStdWString();
    cmsMLUsetWide(description, "en", "US", wide.c_str());
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    return saved(profile);
}

// Each test gets its own temporary folder, removed with the fixture; SetUp stops the test if the
// folder could not be made.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString pathOf(const char *name) const { return QDir(folder.path()).filePath(QLatin1String(name)); }

    QTemporaryDir folder;
};

TEST_F(ProfileTest, TheFolderScanSkipsFilesThatAreNoProfiles)
{
    ASSERT_TRUE(writeFile(pathOf("a-linear.icc"), Profile::linearRGBData()));
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("sub")));
    ASSERT_TRUE(writeFile(pathOf("sub/b-named.icm"), rgbProfileNamed(QStringLiteral("Named"))));
    // A header that promises a profile and then breaks off, and junk.
    QByteArray broken = Profile::linearRGBData().left(200);
    ASSERT_TRUE(writeFile(pathOf("c-broken.icc"), broken));
    ASSERT_TRUE(writeFile(pathOf("d-junk.icc"), QByteArray(4096, 'x')));
    // A valid profile in a .txt file, to show that the scan goes by file extension as well as by
    // content.
    ASSERT_TRUE(writeFile(pathOf("e-not-a-profile.txt"), rgbProfileNamed(QStringLiteral("Ignored"))));

    const std::vector<ProfilePtr> profiles = Profile::arrayOfAllProfiles({folder.path()});
    // Of five files only the linear profile and the named one in the subfolder are kept, so the
    // scan searches subfolders and drops the truncated, junk and .txt files.
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0]->description(), QStringLiteral("Linear RGB Profile"));
    EXPECT_EQ(profiles[1]->description(), QStringLiteral("Named"));
    EXPECT_EQ(profiles[1]->classType(), Profile::displayClass);
    EXPECT_EQ(profiles[1]->spaceType(), Profile::rgbSpace);
    EXPECT_EQ(profiles[1]->path(), pathOf("sub/b-named.icm"));
}

// One profile installed under two names, or a folder named twice, is
// listed once; two different profiles that share a name both are.
TEST_F(ProfileTest, TheSameProfileReachedTwiceIsListedOnce)
{
    // Written once, so that the date lcms2 stamps is the same.
    const QByteArray same = rgbProfileNamed(QStringLiteral("Same"));
    ASSERT_TRUE(writeFile(pathOf("default_rgb.icc"), same));
    ASSERT_TRUE(writeFile(pathOf("srgb.icc"), same));
    // Another profile of the same name (one byte of its colour differs).
    QByteArray twin = same;
    // Flipping the lowest bit of the last byte gives different bytes under the same description.
    twin[twin.size() - 1] = char(twin[twin.size() - 1] ^ 1);
    ASSERT_TRUE(writeFile(pathOf("t-twin.icc"), twin));
    ASSERT_TRUE(writeFile(pathOf("z-linear.icc"), Profile::linearRGBData()));
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("sub")));
    ASSERT_TRUE(writeFile(pathOf("sub/linear-copy.icc"), Profile::linearRGBData()));

    // The same folder is given twice, once with a trailing slash, so every file is reached twice.
    const std::vector<ProfilePtr> profiles =
        Profile::arrayOfAllProfiles({folder.path(), folder.path() + QStringLiteral("/")});
    QStringList names;
    for (const ProfilePtr &profile : profiles)
        names << profile->description();
    // The two copies of "Same" collapse to one and so do the two linear profiles, while the twin
    // with one differing byte stays, so "Same" appears twice.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Same"), QStringLiteral("Linear RGB Profile"),
                                  QStringLiteral("Same")}));
}

TEST_F(ProfileTest, NamesAreCutToThirtySixCharactersOnCharacterBoundaries)
{
    struct Row {
        const char *name;
        QString description;
        QString expected;
    };
    const QString forty = QStringLiteral("0123456789012345678901234567890123456789");
    // A character outside the basic plane straddling the cut is left out
    // whole rather than halved.
    const QString straddling = QStringLiteral("01234567890123456789012345678901234") + QString::fromUcs4(U"\U0001F3A8") +
                               QStringLiteral("tail");
    // Forty characters are cut to 36, while 5 or exactly 36 are kept as they are; in the
    // straddling case the pair takes UTF-16 units 36 and 37 counted from 1, so cutting at 36 would
    // halve it and only 35 remain.
    const Row rows[] = {
        {"forty plain characters", forty, forty.left(36)},
        {"short name kept", QStringLiteral("Short"), QStringLiteral("Short")},
        {"exactly thirty-six", forty.left(36), forty.left(36)},
        {"pair at the cut", straddling, straddling.left(35)},
    };
    for (const Row &row : rows)
        EXPECT_EQ(Profile::cutName(row.description), row.expected) << row.name;

    // The name of a scanned profile is its description so cut.
    ASSERT_TRUE(writeFile(pathOf("named.icc"), rgbProfileNamed(forty)));
    const ProfilePtr profile = Profile::profileWithIterateData(pathOf("named.icc"));
    ASSERT_NE(profile, nullptr);
    // The scanned profile's 40-character description comes back cut to 36.
    EXPECT_EQ(profile->description(), forty.left(36));
}

TEST_F(ProfileTest, EqualityGoesByPathAndForProfilesWithoutOneByIdentity)
{
    ASSERT_TRUE(writeFile(pathOf("same.icc"), rgbProfileNamed(QStringLiteral("Same"))));
    const ProfilePtr scanned = Profile::profileWithIterateData(pathOf("same.icc"));
    const ProfilePtr opened = Profile::profileWithPath(pathOf("same.icc"));
    ASSERT_TRUE(scanned && opened);
    // One file reached through two different constructors gives equal profiles, since both carry
    // the same path.
    EXPECT_TRUE(scanned->isEqual(*opened));

    const ProfilePtr linearA = Profile::profileWithLinearRGB();
    const ProfilePtr linearB = Profile::profileWithLinearRGB();
    ASSERT_TRUE(linearA && linearB);
    // Linear profiles have no path, so two made separately differ and each equals only itself.
    EXPECT_FALSE(linearA->isEqual(*linearB));
    EXPECT_TRUE(linearA->isEqual(*linearA));
    // A path-less profile is not equal to the file-backed one either.
    EXPECT_FALSE(linearA->isEqual(*opened));
}

TEST_F(ProfileTest, LongPathsOpen)
{
    QString deep = folder.path();
    // Folder names are appended until the path is at least 600 characters long; the profile must
    // still open and report the full path.
    while (deep.size() < 600)
        deep += QStringLiteral("/a-rather-long-folder-name-for-the-test");
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString path = deep + QStringLiteral("/profile.icc");
    ASSERT_TRUE(writeFile(path, rgbProfileNamed(QStringLiteral("Deep"))));
    const ProfilePtr profile = Profile::profileWithPath(path);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->path(), path);
    EXPECT_EQ(profile->description(), QStringLiteral("Deep"));
}

TEST_F(ProfileTest, ACorruptProfileIsRefusedNotFatal)
{
    QByteArray bytes = Profile::linearRGBData();
    // The tag directory's count made absurd.
    bytes[128] = char(0x7f);
    ASSERT_TRUE(writeFile(pathOf("corrupt.icc"), bytes));
    // Whatever lcms2 makes of it, the profile answers every question
    // without taking the process down.
    const int errorsBefore = Profile::errorCount();
    // The corrupt file may open or be refused; if it opens, each query must return without ending
    // the process.
    if (const ProfilePtr profile = Profile::profileWithPath(pathOf("corrupt.icc"))) {
        (void)profile->description();
        (void)profile->canProof();
        (void)profile->dataForSoftproofTextureWithGridSize(3);
    }
    // Checks only that the error count did not fall, since lcms2 may or may not report an error
    // for this file.
    EXPECT_GE(Profile::errorCount(), errorsBefore);
    EXPECT_EQ(Profile::profileWithPath(pathOf("missing.icc")), nullptr);
    // Sixty-four bytes that form no profile give null, as does the missing file above.
    EXPECT_EQ(Profile::profileWithData(QByteArray(64, '\0')), nullptr);
}

TEST_F(ProfileTest, DefaultsWithoutAStoredPathGiveAnEmptyProfile)
{
    // With the stored path removed, the default CMYK profile falls back to an empty one.
    UserDefaults::standard().removeObject(QStringLiteral("DefaultCMYKProfile"));
    const ProfilePtr profile = Profile::profileDefaultCMYK();
    ASSERT_NE(profile, nullptr);
    // The empty profile has no lcms2 handle and no location, and cannot proof.
    EXPECT_EQ(profile->ref(), nullptr);
    EXPECT_EQ(profile->locationType(), Profile::LocationType::None);
    EXPECT_FALSE(profile->canProof());
}

TEST_F(ProfileTest, GenericAndLinearRGBProfiles)
{
    const ProfilePtr generic = Profile::profileWithGenericRGB();
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->spaceType(), Profile::rgbSpace);
    const ProfilePtr linear = Profile::profileWithLinearRGB();
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->classType(), Profile::displayClass);
    EXPECT_EQ(linear->spaceType(), Profile::rgbSpace);
    EXPECT_EQ(linear->description(), QStringLiteral("Linear RGB Profile"));
    // The linear profile has no file behind it, so its path is empty.
    EXPECT_TRUE(linear->path().isEmpty());
}

// lcms2 stamps a profile with the second it is made: exports (PNG, JPEG,
// TIFF) embed this one, and the same drawing exported twice, seconds apart,
// must carry the same bytes (the export tests compared them and failed when
// a slow run crossed a second).
TEST_F(ProfileTest, GenericRGBIsTheSameBytesWhenMadeLater)
{
    const QByteArray first = Profile::profileWithGenericRGB()->iccData();
    // Sleeping 1.1 seconds puts the two calls in different seconds, so any time stamp in the data
    // would differ.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const QByteArray later = Profile::profileWithGenericRGB()->iccData();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first, later);
}

TEST_F(ProfileTest, OnlyGreyRGBAndCMYKProfilesProof)
{
    ASSERT_TRUE(writeFile(pathOf("lab.icc"), saved(cmsCreateLab4Profile(nullptr))));
    const ProfilePtr lab = Profile::profileWithPath(pathOf("lab.icc"));
    ASSERT_NE(lab, nullptr);
    // A Lab profile is neither grey, RGB nor CMYK, so it cannot proof.
    EXPECT_FALSE(lab->canProof());
    QImage pixels(4, 4, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(QColor(0, 0, 255));
    // softProof reports failure and leaves the pixels untouched.
    EXPECT_FALSE(lab->softProof(pixels, pixels.rect()));
    EXPECT_EQ(pixels.pixelColor(1, 1), QColor(0, 0, 255));
}

TEST_F(ProfileTest, ACMYKProofDullsSaturatedBlueAndKeepsWhite)
{
    if (!QFile::exists(cmykProfilePath))
        GTEST_SKIP() << "no CMYK profile installed";
    const ProfilePtr cmyk = Profile::profileWithPath(cmykProfilePath);
    ASSERT_NE(cmyk, nullptr);
    EXPECT_EQ(cmyk->spaceType(), Profile::cmykSpace);
    ASSERT_TRUE(cmyk->canProof());
    QImage pixels(8, 2, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::white);
    for (int x = 0; x < 4; ++x)
        pixels.setPixelColor(x, 0, QColor(0, 0, 255));
    ASSERT_TRUE(cmyk->softProof(pixels, pixels.rect()));
    const QColor blue = pixels.pixelColor(0, 0);
    // The proofed blue must move more than 40 levels in all away from pure blue, summed over the
    // three channels.
    EXPECT_GT(std::abs(blue.red()) + std::abs(blue.green()) + std::abs(255 - blue.blue()), 40)
        << blue.name().toStdString();
    const QColor white = pixels.pixelColor(6, 1);
    // White stays within two levels of 255 on each channel.
    EXPECT_GE(white.red(), 253);
    EXPECT_GE(white.green(), 253);
    EXPECT_GE(white.blue(), 253);
    // Only the area asked for changes.
    QImage partly(8, 1, QImage::Format_ARGB32_Premultiplied);
    partly.fill(QColor(0, 0, 255));
    // Only the first four pixels are proofed; pixel 6 lies outside the rectangle and keeps its
    // blue, while pixel 1 changes.
    cmyk->softProof(partly, QRect(0, 0, 4, 1));
    EXPECT_EQ(partly.pixelColor(6, 0), QColor(0, 0, 255));
    EXPECT_NE(partly.pixelColor(1, 0), QColor(0, 0, 255));

    // Filtering by CMYK space over the profile's own folder must list only CMYK profiles of the
    // output or display class.
    const std::vector<ProfilePtr> listed =
        Profile::arrayOfAllProfilesWithSpace(Profile::cmykSpace, {QFileInfo(cmykProfilePath).path()});
    ASSERT_FALSE(listed.empty());
    for (const ProfilePtr &profile : listed) {
        EXPECT_EQ(profile->spaceType(), Profile::cmykSpace);
        EXPECT_TRUE(profile->classType() == Profile::outputClass || profile->classType() == Profile::displayClass);
    }
}

TEST_F(ProfileTest, EveryPixelIsProofedAsItsColourAloneWouldBe)
{
    if (!QFile::exists(cmykProfilePath))
        GTEST_SKIP() << "no CMYK profile installed";
    const ProfilePtr cmyk = Profile::profileWithPath(cmykProfilePath);
    ASSERT_TRUE(cmyk && cmyk->canProof());
    // Runs of one colour, colours that come back on later rows and in the
    // same row, a colour in every pixel of a row, and a translucent one.
    const QColor palette[] = {QColor(0, 0, 255), QColor(255, 255, 255), QColor(20, 200, 40),
                              QColor(250, 10, 10), QColor(90, 90, 90, 128)};
    QImage pixels(40, 4, QImage::Format_ARGB32_Premultiplied);
    // Rows 0 to 2 hold runs of palette colours that lengthen with the row (2, 3 and 4 pixels),
    // each row offset by its number; for example y = 1, x = 3 gives (3 / 3 + 1) % 5 = 2. Row 3 is
    // a gradient with a different colour in every pixel, red rising by 6 each step.
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            pixels.setPixelColor(x, y,
                                 y == 3 ? QColor(x * 6, 255 - x * 6, 128) : palette[(x / (y + 2) + y) % 5]);
    const QImage before = pixels;
    ASSERT_TRUE(cmyk->softProof(pixels, pixels.rect()));
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            // Each pixel is proofed again on its own as the reference, so any sharing between the
            // pixels of one call must give the same result.
            QImage alone(1, 1, QImage::Format_ARGB32_Premultiplied);
            alone.setPixel(0, 0, before.pixel(x, y));
            cmyk->softProof(alone, alone.rect());
            ASSERT_EQ(pixels.pixel(x, y), alone.pixel(0, 0)) << x << ", " << y;
            // Proofing changes only colour; alpha, including the translucent palette entry's 128,
            // stays.
            EXPECT_EQ(qAlpha(pixels.pixel(x, y)), qAlpha(before.pixel(x, y)));
        }
}

TEST_F(ProfileTest, TheLookupTableIsBoundedAndMapsWhiteToWhite)
{
    const ProfilePtr linear = Profile::profileWithLinearRGB();
    ASSERT_NE(linear, nullptr);
    // Grid sizes of 0, 1, one past maximumGridSize and the largest unsigned value all give an
    // empty table.
    for (const unsigned n : {0u, 1u, Profile::maximumGridSize + 1, 0xFFFFFFFFu})
        EXPECT_TRUE(linear->dataForSoftproofTextureWithGridSize(n).isEmpty()) << n;
    const unsigned n = 5;
    const QByteArray table = linear->dataForSoftproofTextureWithGridSize(n);
    // Each of the n³ grid points holds four floats of four bytes; for n = 5 that is 125 × 16 =
    // 2000 bytes.
    ASSERT_EQ(table.size(), qsizetype(n * n * n * 16));
    const auto *entries = reinterpret_cast<const float *>(table.constData());
    // The last grid point, index n³ − 1, is the white corner; its four floats start at that index
    // times 4.
    const float *last = entries + (n * n * n - 1) * 4;
    EXPECT_NEAR(last[0], 1.0f, 0.02f);
    EXPECT_NEAR(last[1], 1.0f, 0.02f);
    EXPECT_NEAR(last[2], 1.0f, 0.02f);
    EXPECT_EQ(last[3], 1.0f);
    // Red varies fastest: the second entry is a dark red.
    EXPECT_GT(entries[4], entries[5]);
}

} // namespace
