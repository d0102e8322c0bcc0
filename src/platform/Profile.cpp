/*
 * Wraps lcms2 colour profiles opened from files, from memory, or built by lcms2, all through
 * LcmsLibrary's shared function table. Every factory ends in fromOpened, which takes ownership of
 * an opened handle, records where it came from, keeps any bytes the handle reads from, and reads
 * the class and space signatures. The folder scan feeds each file through profileWithIterateData
 * and drops repeats with listedAlready. The display name and the soft-proof transform are made on
 * first use, the transform only once even when it fails. softProof runs that transform over image
 * pixels, and dataForSoftproofTextureWithGridSize builds a 3D lookup table of floats with a second
 * proofing transform.
 */
#include "platform/Profile.h"

#include "platform/LcmsLibrary.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <vector>

namespace scrivane {

namespace {

// The library, for an object it made.
const LcmsLibrary &lcms()
{
    return *LcmsLibrary::shared();
}

// A profile file is small; anything much larger is not read.
constexpr qint64 maximumProfileBytes = 64 * 1024 * 1024;

// The ICC bytes of an opened profile; empty when lcms2 cannot write it.
QByteArray savedBytes(cmsHPROFILE profile)
{
    QByteArray bytes;
    cmsUInt32Number size = 0;
    // The first call, with a null buffer, only reports the size. The second writes into a buffer
    // of that size, which is capped by maximumProfileBytes.
    if (profile && lcms().saveProfileToMem(profile, nullptr, &size) && size > 0 &&
        size <= maximumProfileBytes) {
        bytes.resize(qsizetype(size));
        if (!lcms().saveProfileToMem(profile, bytes.data(), &size))
            bytes.clear();
    }
    return bytes;
}

// The linear RGB profile: the colorants and white point of the program's
// data, one tone curve of gamma 1.0.
QByteArray makeLinearRGB()
{
    const LcmsLibrary *cms = LcmsLibrary::shared();
    if (!cms)
        return {};
    // Turns XYZ into chromaticity x, y with Y kept as luminance; e.g. the white 0.9505, 1, 1.0891
    // sums to 3.0396 and gives x ≈ 0.3127, y ≈ 0.3290.
    const auto xyY = [](double X, double Y, double Z) {
        const double sum = X + Y + Z;
        return cmsCIExyY{X / sum, Y / sum, Y};
    };
    const cmsCIExyY white = xyY(0.9505, 1.0, 1.0891);
    const cmsCIExyYTRIPLE primaries{xyY(0.4543, 0.2426, 0.0148), xyY(0.3533, 0.6744, 0.0904),
                                    xyY(0.1566, 0.0834, 0.7195)};
    cmsToneCurve *linear = cms->buildGamma(nullptr, 1.0);
    if (!linear)
        return {};
    cmsToneCurve *curves[3] = {linear, linear, linear};
    cmsHPROFILE profile = cms->createRGBProfile(&white, &primaries, curves);
    cms->freeToneCurve(linear);
    if (!profile)
        return {};
    cms->setProfileVersion(profile, 2.2);
    // If the description cannot be allocated, the profile is saved without one.
    if (cmsMLU *description = cms->mluAlloc(nullptr, 1)) {
        cms->mluSetASCII(description, "en", "US", "Linear RGB Profile");
        cms->writeTag(profile, cmsSigProfileDescriptionTag, description);
        cms->mluFree(description);
    }
    QByteArray bytes = savedBytes(profile);
    cms->closeProfile(profile);
    return bytes;
}

cmsHPROFILE openFile(const QString &path)
{
    // Read by us, so that no path is too long and a special file is never
    // opened by lcms2.
    const QFileInfo info(path);
    const LcmsLibrary *cms = LcmsLibrary::shared();
    // 128 bytes is the size of an ICC header, so a smaller file cannot be a profile.
    if (!cms || !info.isFile() || info.size() > maximumProfileBytes || info.size() < 128)
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    // At most the cap is read, even if the file has grown since its size was checked.
    const QByteArray bytes = file.read(maximumProfileBytes);
    return cms->openProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
}

QString descriptionOf(cmsHPROFILE profile)
{
    if (!profile)
        return {};
    // With a null buffer lcms2 returns the size in bytes the text needs; anything over 1 MiB is
    // refused.
    const cmsUInt32Number needed = lcms().getProfileInfo(profile, cmsInfoDescription, "en", "US", nullptr, 0);
    if (needed == 0 || needed > 1 << 20)
        return {};
    // One extra zeroed wchar_t keeps the text terminated even when lcms2 fills the whole buffer it
    // was given.
    std::vector<wchar_t> text(needed / sizeof(wchar_t) + 1, 0);
    lcms().getProfileInfo(profile, cmsInfoDescription, "en", "US", text.data(), needed);
    return QString::fromWCharArray(text.data()).trimmed();
}

} // namespace

QString Profile::cutName(const QString &name)
{
    if (name.size() <= maximumNameLength)
        return name;
    int end = maximumNameLength;
    // With a limit of 36, a high surrogate at index 35 would leave half a pair, so only 35
    // characters are kept.
    if (name.at(end - 1).isHighSurrogate())
        --end;
    return name.left(end);
}

Profile::Profile() = default;

// The transform is deleted before the profile. m_data is destroyed only after this body has closed
// the handle that reads from it.
Profile::~Profile()
{
    if (m_proof)
        lcms().deleteTransform(static_cast<cmsHTRANSFORM>(m_proof));
    if (m_ref)
        lcms().closeProfile(static_cast<cmsHPROFILE>(m_ref));
}

int Profile::errorCount()
{
    return LcmsLibrary::errorCount();
}

QStringList Profile::profileFolders()
{
    QStringList folders;
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.append(QDir(data).filePath(QStringLiteral("color/icc")));
    folders.append(QDir::home().filePath(QStringLiteral(".color/icc")));
    // removeDuplicates keeps the first occurrence, so the folder order stays as the data locations
    // list it, with ~/.color/icc last.
    folders.removeDuplicates();
    return folders;
}

namespace {

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same profile reached twice (a folder named twice, a link, or one file
// installed under two names) is one profile.
bool listedAlready(const std::vector<ProfilePtr> &profiles, const Profile &profile, QSet<QString> &seenPaths)
{
    // A path that does not resolve gives an empty canonical path, which never counts as seen.
    const QString canonical = QFileInfo(profile.path()).canonicalFilePath();
    if (!canonical.isEmpty() && seenPaths.contains(canonical))
        return true;
    seenPaths.insert(canonical);
    // The bytes of this file are read lazily, at most once, and only when an earlier profile has
    // the same description and file size. Null means not read yet; empty means unreadable, which
    // never matches.
    QByteArray bytes;
    for (const ProfilePtr &earlier : profiles) {
        if (earlier->description() != profile.description() ||
            QFileInfo(earlier->path()).size() != QFileInfo(profile.path()).size())
            continue;
        if (bytes.isNull())
            bytes = contentsOf(profile.path());
        if (!bytes.isEmpty() && contentsOf(earlier->path()) == bytes)
            return true;
    }
    return false;
}

} // namespace

std::vector<ProfilePtr> Profile::arrayOfAllProfiles(const QStringList &folders)
{
    std::vector<ProfilePtr> profiles;
    QSet<QString> seenPaths;
    for (const QString &folder : folders) {
        QStringList paths;
        QDirIterator it(folder,
                        {QStringLiteral("*.icc"), QStringLiteral("*.icm"), QStringLiteral("*.ICC"),
                         QStringLiteral("*.ICM")},
                        QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths.append(it.next());
        // Sorting makes the order independent of the directory listing, so among duplicates the
        // first path in order is the one kept.
        paths.sort();
        for (const QString &path : paths)
            if (ProfilePtr profile = profileWithIterateData(path);
                profile && !listedAlready(profiles, *profile, seenPaths))
                profiles.push_back(std::move(profile));
    }
    return profiles;
}

std::vector<ProfilePtr> Profile::arrayOfAllProfilesWithSpace(uint32_t space, const QStringList &folders)
{
    std::vector<ProfilePtr> result;
    // Profiles are moved out of the temporary vector, which lives until the loop ends.
    for (ProfilePtr &profile : arrayOfAllProfiles(folders))
        if (profile->spaceType() == space && !profile->description().isEmpty() &&
            (profile->classType() == displayClass || profile->classType() == outputClass))
            result.push_back(std::move(profile));
    return result;
}

ProfilePtr Profile::profileDefaultRGB()
{
    // With no stored string the path is empty, which gives an empty profile rather than null.
    return profileWithPath(UserDefaults::standard().string(QStringLiteral("DefaultRGBProfile")));
}

ProfilePtr Profile::profileDefaultGray()
{
    return profileWithPath(UserDefaults::standard().string(QStringLiteral("DefaultGrayProfile")));
}

ProfilePtr Profile::profileDefaultCMYK()
{
    return profileWithPath(UserDefaults::standard().string(QStringLiteral("DefaultCMYKProfile")));
}

// A null handle gives a null profile; otherwise the profile owns the handle and closes it in its
// destructor.
ProfilePtr Profile::fromOpened(void *handle, LocationType type, QString path, QByteArray data)
{
    if (!handle)
        return nullptr;
    auto profile = std::make_shared<Profile>();
    profile->m_locationType = type;
    profile->m_path = std::move(path);
    profile->m_data = std::move(data);
    profile->m_ref = handle;
    profile->readHeader();
    return profile;
}

ProfilePtr Profile::profileWithGenericRGB()
{
    // Made once: lcms2 stamps a new profile with the second it was made, and
    // the same drawing exported twice should carry the same bytes.
    static const QByteArray data = [] {
        const LcmsLibrary *cms = LcmsLibrary::shared();
        cmsHPROFILE made = cms ? cms->createSRGBProfile() : nullptr;
        QByteArray bytes = savedBytes(made);
        if (made)
            cms->closeProfile(made);
        return bytes;
    }();
    if (data.isEmpty())
        return nullptr;
    // Each call opens a fresh handle on the static bytes, which outlive every profile, so the
    // profile keeps no copy of them.
    ProfilePtr profile = fromOpened(lcms().openProfileFromMem(data.constData(), cmsUInt32Number(data.size())),
                                    LocationType::BuiltIn, {}, {});
    if (profile)
        profile->m_name = QStringLiteral("Generic RGB Profile");
    return profile;
}

QByteArray Profile::linearRGBData()
{
    // Made once per process; empty when the library is missing, so profileWithData then returns
    // null.
    static const QByteArray data = makeLinearRGB();
    return data;
}

ProfilePtr Profile::profileWithLinearRGB()
{
    return profileWithData(linearRGBData());
}

ProfilePtr Profile::profileWithData(const QByteArray &data)
{
    const LcmsLibrary *cms = LcmsLibrary::shared();
    if (!cms || data.isEmpty() || data.size() > maximumProfileBytes)
        return nullptr;
    // lcms2 reads tags lazily from the memory it was given: the profile
    // keeps the bytes.
    QByteArray kept = data;
    // detach gives the profile its own buffer, separate from the caller's. Moving it into m_data
    // keeps the same memory the handle points into.
    kept.detach();
    cmsHPROFILE handle = cms->openProfileFromMem(kept.constData(), cmsUInt32Number(kept.size()));
    return fromOpened(handle, LocationType::Buffer, {}, std::move(kept));
}

ProfilePtr Profile::profileWithIterateData(const QString &path)
{
    ProfilePtr profile = profileWithPath(path);
    // An empty path gives a profile of type None, which is refused here like an unreadable file.
    if (!profile || profile->m_locationType != LocationType::Path)
        return nullptr;
    // The name is filled now, so description() does not look it up again later.
    profile->m_name = cutName(descriptionOf(static_cast<cmsHPROFILE>(profile->m_ref)));
    return profile;
}

ProfilePtr Profile::profileWithPath(const QString &path)
{
    if (path.isEmpty())
        return std::make_shared<Profile>();
    return fromOpened(openFile(path), LocationType::Path, path, {});
}

void Profile::readHeader()
{
    auto *handle = static_cast<cmsHPROFILE>(m_ref);
    if (!handle)
        return;
    m_class = uint32_t(lcms().getDeviceClass(handle));
    m_space = uint32_t(lcms().getColorSpace(handle));
}

void *Profile::ref() const
{
    return m_ref;
}

QString Profile::description() const
{
    // The name is computed once and cached even when it is empty; m_name is mutable, so a const
    // call can fill it.
    if (!m_name)
        m_name = cutName(descriptionOf(static_cast<cmsHPROFILE>(m_ref)));
    return *m_name;
}

QByteArray Profile::iccData() const
{
    // Only Buffer profiles return the bytes they were made from; the others are serialised again
    // by lcms2.
    if (m_locationType == LocationType::Buffer)
        return m_data;
    return savedBytes(static_cast<cmsHPROFILE>(m_ref));
}

QColorSpace Profile::colorSpace() const
{
    return QColorSpace::fromIccProfile(iccData());
}

bool Profile::isEqual(const Profile &other) const
{
    if (this == &other)
        return true;
    // A profile without a path is equal only to itself.
    const QString mine = path();
    return !mine.isEmpty() && mine == other.path();
}

void *Profile::proofTransform() const
{
    // A failed build is not retried; a successful transform is kept until the profile is
    // destroyed.
    if (m_proofTried)
        return m_proof;
    m_proofTried = true;
    if (!m_ref || (m_space != rgbSpace && m_space != graySpace && m_space != cmykSpace))
        return nullptr;
    cmsHPROFILE screen = lcms().createSRGBProfile();
    if (!screen)
        return nullptr;
    // The screen's pixels through the device's gamut and back, as the
    // device would print them: relative colorimetric, paper white stays
    // white.  A coarse table is plenty for a preview and is made several
    // times faster.  The pixels are changed in place, so their alpha stays
    // where it is without a pass that copies it.
    m_proof = lcms().createProofingTransform(screen, TYPE_BGRA_8, screen, TYPE_BGRA_8,
                                             static_cast<cmsHPROFILE>(m_ref), INTENT_RELATIVE_COLORIMETRIC,
                                             INTENT_RELATIVE_COLORIMETRIC,
                                             cmsFLAGS_SOFTPROOFING | cmsFLAGS_LOWRESPRECALC);
    lcms().closeProfile(screen);
    return m_proof;
}

bool Profile::canProof() const
{
    return proofTransform() != nullptr;
}

bool Profile::softProof(QImage &image, const QRect &area) const
{
    auto *transform = static_cast<cmsHTRANSFORM>(proofTransform());
    if (!transform)
        return false;
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_RGB32)
        return false;
    // The area is clipped to the image; an empty intersection counts as success with nothing
    // changed.
    const QRect r = area.intersected(image.rect());
    if (r.isEmpty())
        return true;
    // A drawing is mostly runs of one colour (fills, paper), and the same
    // few colours come back row after row: each run of a row is looked up
    // in a small table of colours already proofed, and only the colours
    // not found go through the transform, together, once per row.
    // Little-endian ARGB32 lies in memory as blue, green, red, alpha, the
    // transform's layout; the alpha byte is left as it was.
    constexpr int tableBits = 12;
    // A 4096-slot direct-mapped cache shared by every row. A colour landing on an occupied slot
    // replaces the one stored there, and known keeps a colour of 0 from matching an empty slot.
    std::vector<quint32> keys(size_t(1) << tableBits);
    std::vector<quint32> values(keys.size());
    std::vector<unsigned char> known(keys.size(), 0);
    // Multiplicative hash: the top 12 bits of colour × 2654435761, modulo 2^32.
    const auto slot = [](quint32 colour) { return size_t((colour * 2654435761u) >> (32 - tableBits)); };

    const size_t width = size_t(r.width());
    // width + 1 entries, so the last run has a sentinel end.
    std::vector<int> starts(width + 1);
    std::vector<quint32> colours(width);
    std::vector<quint32> missing(width);
    std::vector<int> missingRun(width);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        quint32 *line = reinterpret_cast<quint32 *>(image.scanLine(y)) + r.x();
        size_t runs = 0;
        // E.g. a row A A B B B C gives runs = 3, starts 0, 2, 5 and the sentinel 6.
        for (size_t x = 0; x < width; ++x)
            if (x == 0 || line[x] != line[x - 1]) {
                starts[runs] = int(x);
                colours[runs++] = line[x];
            }
        starts[runs] = int(width);
        size_t misses = 0;
        for (size_t k = 0; k < runs; ++k) {
            const size_t i = slot(colours[k]);
            if (known[i] && keys[i] == colours[k]) {
                colours[k] = values[i];
            } else {
                missing[misses] = colours[k];
                missingRun[misses++] = int(k);
            }
        }
        if (misses) {
            lcms().doTransform(transform, missing.data(), missing.data(), cmsUInt32Number(misses));
            for (size_t m = 0; m < misses; ++m) {
                const size_t k = size_t(missingRun[m]);
                // colours[k] still holds the original colour here, so the slot matches the one
                // looked up; it is replaced only after the cache is written.
                const size_t i = slot(colours[k]);
                keys[i] = colours[k];
                values[i] = missing[m];
                known[i] = 1;
                colours[k] = missing[m];
            }
        }
        for (size_t k = 0; k < runs; ++k)
            std::fill(line + starts[k], line + starts[k + 1], colours[k]);
    }
    return true;
}

QByteArray Profile::dataForSoftproofTextureWithGridSize(unsigned n) const
{
    // n - 1 is the divisor of the grid steps, so n must be at least 2; n = 64 gives 262144 entries
    // of 16 bytes, 4 MiB.
    if (n < 2 || n > maximumGridSize || !m_ref)
        return {};
    const ProfilePtr linear = profileWithLinearRGB();
    if (!linear)
        return {};
    const size_t entries = size_t(n) * n * n;
    QByteArray data(qsizetype(entries * 4 * sizeof(float)), '\0');
    auto *out = reinterpret_cast<float *>(data.data());
    // Linear RGB to itself through this profile's gamut: perceptual into the device, relative
    // colorimetric for the proof back.
    cmsHTRANSFORM round = lcms().createProofingTransform(
        static_cast<cmsHPROFILE>(linear->m_ref), TYPE_RGB_FLT, static_cast<cmsHPROFILE>(linear->m_ref),
        TYPE_RGB_FLT, static_cast<cmsHPROFILE>(m_ref), INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC,
        cmsFLAGS_SOFTPROOFING | cmsFLAGS_HIGHRESPRECALC);
    if (!round)
        return data;
    std::vector<float> line(size_t(n) * 3);
    for (unsigned b = 0; b < n; ++b)
        for (unsigned g = 0; g < n; ++g) {
            for (unsigned r = 0; r < n; ++r) {
                // Grid values run evenly from 0 to 1, e.g. n = 3 gives 0, 0.5, 1.
                line[r * 3] = float(r) / float(n - 1);
                line[r * 3 + 1] = float(g) / float(n - 1);
                line[r * 3 + 2] = float(b) / float(n - 1);
            }
            lcms().doTransform(round, line.data(), line.data(), n);
            // Entry (r, g, b) starts at float ((b × n + g) × n + r) × 4, so red varies fastest.
            float *row = out + (size_t(b) * n * n + size_t(g) * n) * 4;
            for (unsigned r = 0; r < n; ++r) {
                for (unsigned c = 0; c < 3; ++c)
                    row[r * 4 + c] = std::clamp(line[r * 3 + c], 0.0f, 1.0f);
                row[r * 4 + 3] = 1.0f;
            }
        }
    lcms().deleteTransform(round);
    return data;
}

} // namespace scrivane
