/*
 * Finds libhyphen dictionaries and reports where a word may be hyphenated. forLanguage picks a
 * file for a language, tries the language without its region and then en_US, and keeps the result
 * per requested name, a null one included, for the rest of the process. breaks lowercases the
 * word, passes its UTF-8 bytes to the library, and turns the byte offsets it gets back into
 * positions in the word. The library's functions come from Hyphen::shared, which is null when the
 * library cannot be had.
 */
#include "platform/Hyphenator.h"

#include "platform/LoadedLibrary.h"

#include <hyphen.h>

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QStandardPaths>

#include <cstdlib>
#include <map>

namespace scrivane {

namespace {

QStringList dictionaryFolders()
{
    // Each generic data location gets a hyphen folder, with /usr/share/hyphen added unless it is
    // already listed.
    QStringList folders;
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.append(data + QStringLiteral("/hyphen"));
    if (!folders.contains(QStringLiteral("/usr/share/hyphen")))
        folders.append(QStringLiteral("/usr/share/hyphen"));
    return folders;
}

QString findDictionary(const QStringList &names)
{
    // Names form the outer loop, so a specific name found in any folder wins over a general name:
    // de_DE before de.
    for (const QString &name : names)
        for (const QString &folder : dictionaryFolders()) {
            const QString path = folder + QStringLiteral("/hyph_") + name + QStringLiteral(".dic");
            if (QFileInfo(path).isFile())
                return path;
        }
    return QString();
}

// libhyphen, loaded the first time a text is hyphenated: most drawings
// have none, and most processes that read drawings draw no text.
struct Hyphen {
    decltype(&hnj_hyphen_load) load = nullptr;
    decltype(&hnj_hyphen_free) free = nullptr;
    decltype(&hnj_hyphen_hyphenate3) hyphenate3 = nullptr;

    // Null where the library cannot be had: texts are then not hyphenated.
    static const Hyphen *shared()
    {
        return LoadedLibrary::functions<Hyphen>(
            SCRIVANE_HYPHEN_LIBRARY, "Texts are not hyphenated", [](LoadedLibrary &library, Hyphen &f) {
                return library.resolve(f.load, "hnj_hyphen_load") &&
                       library.resolve(f.free, "hnj_hyphen_free") &&
                       library.resolve(f.hyphenate3, "hnj_hyphen_hyphenate3");
            });
    }
};

} // namespace

Hyphenator::~Hyphenator()
{
    // A dictionary was loaded by the library.
    if (m_dictionary)
        Hyphen::shared()->free(m_dictionary);
}

std::unique_ptr<Hyphenator> Hyphenator::load(const QString &path)
{
    const Hyphen *hyphen = Hyphen::shared();
    if (!hyphen || !QFileInfo(path).isFile())
        return nullptr;
    // encodeName gives the path in the file system's encoding for the C call.
    HyphenDict *dictionary = hyphen->load(QFile::encodeName(path).constData());
    if (!dictionary)
        return nullptr;
    return std::unique_ptr<Hyphenator>(new Hyphenator(dictionary));
}

const Hyphenator *Hyphenator::forLanguage(const QString &language)
{
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<Hyphenator>> loaded;
    // An empty language falls back to the default locale's name, such as "de_DE".
    const QString wanted = language.isEmpty() ? QLocale().name() : language;
    // The lock covers the search and the load too, so each name is looked up once.
    const QMutexLocker lock(&mutex);
    if (const auto it = loaded.find(wanted); it != loaded.end())
        return it->second.get();
    QStringList names{wanted};
    // "pt_BR" gives pt_BR, then pt, then en_US. A leading underscore (cut 0) adds no name.
    if (const qsizetype cut = wanted.indexOf(QLatin1Char('_')); cut > 0)
        names.append(wanted.left(cut));
    names.append(QStringLiteral("en_US"));
    // The slot is made before the search, so a name with no dictionary stays null and is not
    // searched again.
    std::unique_ptr<Hyphenator> &slot = loaded[wanted];
    if (const QString path = findDictionary(names); !path.isEmpty())
        slot = load(path);
    return slot.get();
}

std::vector<int> Hyphenator::breaks(QStringView word) const
{
    std::vector<int> answer;
    const int length = int(word.size());
    // Words too short to leave the minimum on both sides, or too long, get no breaks.
    if (!m_dictionary || length < MinimumBefore + MinimumAfter || length > MaximumWord)
        return answer;
    for (const QChar c : word)
        if (!c.isLetter())
            return answer;
    const QString lower = word.toString().toLower();
    // Byte offsets are mapped unit for unit, so lowercasing must not change the length.
    if (lower.size() != word.size())
        return answer;
    const QByteArray bytes = lower.toUtf8();
    // The byte each UTF-16 unit ends at, to turn the patterns' byte
    // offsets into the word's.
    std::vector<int> unitOfByte(size_t(bytes.size()), -1);
    {
        int byte = 0;
        // For "aé", a ends at byte 0 and é at byte 2, so unitOfByte is [0, -1, 1]. Bytes inside a
        // character stay -1.
        for (int unit = 0; unit < length; ++unit) {
            const QChar c = lower.at(unit);
            int size;
            if (c.isHighSurrogate())
                size = 0; // the pair is counted at its low half
            else if (c.isLowSurrogate())
                size = 4;
            else if (c.unicode() < 0x80)
                size = 1;
            else if (c.unicode() < 0x800)
                size = 2;
            else
                size = 3;
            byte += size;
            if (size > 0 && byte - 1 < bytes.size())
                unitOfByte[size_t(byte - 1)] = unit;
        }
        // Any disagreement with the real UTF-8 length leaves the word unbroken.
        if (byte != bytes.size())
            return answer;
    }
    // libhyphen expects the hyphens buffer to hold five bytes more than the word.
    std::vector<char> hyphens(size_t(bytes.size()) + 5, 0);
    char **rep = nullptr;
    int *pos = nullptr;
    int *cut = nullptr;
    // The same minimums are passed for both pairs of limits the call takes.
    const int failed = Hyphen::shared()->hyphenate3(m_dictionary, bytes.constData(), int(bytes.size()),
                                                    hyphens.data(), nullptr, &rep, &pos, &cut, MinimumBefore,
                                                    MinimumAfter, MinimumBefore, MinimumAfter);
    if (!failed) {
        for (qsizetype byte = 0; byte < bytes.size(); ++byte) {
            // An odd value marks a break after that byte. Breaks with a replacement are skipped,
            // since a plain offset cannot show the changed spelling.
            if (!(hyphens[size_t(byte)] & 1) || (rep && rep[byte]))
                continue;
            const int unit = unitOfByte[size_t(byte)];
            // Offsets count the letters before the break.
            const int after = unit + 1;
            if (unit >= 0 && after >= MinimumBefore && length - after >= MinimumAfter)
                answer.push_back(after);
        }
    }
    // The replacement lists are allocated by the library and freed here with each of their
    // strings.
    if (rep) {
        for (qsizetype i = 0; i < bytes.size(); ++i)
            std::free(rep[i]);
        std::free(rep);
    }
    std::free(pos);
    std::free(cut);
    return answer;
}

} // namespace scrivane
