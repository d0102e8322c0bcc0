#include "document/TDDocument.h"
#include "document/TDDXFImport.h"
#include "document/TDFileIdentity.h"
#include "document/TDFolderIcon.h"
#include "document/TDGlobalImageStore.h"
#include "document/TDGraphicsRendering.h"
#include "document/TDPackageFileSystem.h"
#include "document/TDPackageWrapper.h"
#include "document/TDPageSetup.h"
#include "model/TDApplicationServices.h"
#include "model/TDBezierGraphic.h"
#include "model/TDFillStyle.h"
#include "model/TDGraphicPrefetch.h"
#include "model/TDGraphicViewInterface.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "model/TDModelArchiving.h"
#include "model/TDOval.h"
#include "model/TDRectangle.h"
#include "model/TDStrokeStyle.h"
#include "platform/ArchivedColor.h"
#include "platform/EncodedDictionary.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/Numbers.h"
#include "platform/PackageDictionary.h"
#include "platform/WorkBudget.h"
#include "platform/WorkerThreads.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <typeinfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace scrivane {

namespace {
// A step of the file system as a link of a chain of steps that stops at
// the first failure, whose reason goes to `reason`.
bool kept(const Outcome<void> &step, QString *reason)
{
    if (!step && reason)
        *reason = step.message();
    return step.ok();
}

TDDocument::IconWriter &iconWriter()
{
    static TDDocument::IconWriter writer;
    return writer;
}

Failure unopenableType(const QString &type)
{
    return Failure{FailureCode::Unsupported,
                   QStringLiteral("Documents of the type “%1” cannot be opened.").arg(type)};
}

const QString DataEntry = QStringLiteral("data");
const QString YamlEntry = QStringLiteral("data.yaml");

// "name.ext" → ("name", "ext"); a name without a dot (or only a leading
// one) has no extension.
std::pair<QString, QString> splitExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {fileName, QString()};
    return {fileName.left(dot), fileName.mid(dot + 1)};
}

PropertyList numberArray(const std::vector<float> &values)
{
    PropertyList array{PropertyList::Array()};
    for (float v : values)
        array.append(double(v));
    return array;
}

// Reads values of the document dictionary, checking their kinds: a value
// of the wrong kind is reported and skipped.
class DocumentReader {
public:
    explicit DocumentReader(const PropertyList &dictionary) : m_d(dictionary) {}

    std::optional<double> number(const QString &key) const
    {
        const PropertyList value = m_d.value(key);
        if (value.isNull())
            return std::nullopt;
        std::optional<double> result;
        if (value.isNumber())
            result = value.toReal();
        else if (value.isString())
            result = Numbers::parseDouble(value.toString());
        if (!result || !std::isfinite(*result)) {
            skip(key, "a number");
            return std::nullopt;
        }
        return result;
    }
    std::optional<int> integer(const QString &key) const
    {
        const auto value = number(key);
        if (!value)
            return std::nullopt;
        if (*value < -2147483648.0 || *value > 2147483647.0) {
            skip(key, "a whole number in range");
            return std::nullopt;
        }
        return int(*value);
    }
    std::optional<bool> boolean(const QString &key) const
    {
        const PropertyList value = m_d.value(key);
        if (value.isNull())
            return std::nullopt;
        if (!value.isNumber() && !value.isString()) {
            skip(key, "a boolean");
            return std::nullopt;
        }
        return value.toBool();
    }
    std::optional<PropertyList> dictionary(const QString &key) const
    {
        const PropertyList value = m_d.value(key);
        if (value.isNull())
            return std::nullopt;
        if (!value.isDictionary()) {
            skip(key, "a dictionary");
            return std::nullopt;
        }
        return value;
    }
    std::optional<std::vector<float>> numbers(const QString &key) const
    {
        const PropertyList value = m_d.value(key);
        if (value.isNull())
            return std::nullopt;
        if (!value.isArray()) {
            skip(key, "a list of numbers");
            return std::nullopt;
        }
        std::vector<float> result;
        for (const PropertyList &element : value.toArray()) {
            const double real = element.toReal();
            if (element.isNumber() && std::isfinite(real) && std::fabs(real) < 1e7)
                result.push_back(float(real));
            else
                skip(key, "a list of numbers (an element)");
        }
        return result;
    }
    void skip(const QString &key, const char *expected) const
    {
        qWarning().noquote() << QStringLiteral("The document's “%1” is not %2; it was skipped")
                                    .arg(key, QLatin1String(expected));
    }

private:
    PropertyList m_d;
};

void collectImageFills(const TDGraphicArray &graphics, const std::function<void(TDFillStyle &)> &visit)
{
    // Every save walks every graphic: by plain pointers, which the
    // graphics outlive, instead of copies of shared ones.
    std::vector<const TDGraphic *> work;
    work.reserve(graphics.size());
    for (const TDGraphicPtr &graphic : graphics)
        work.push_back(graphic.get());
    for (size_t i = 0; i < work.size(); ++i) {
        const TDGraphic *graphic = work[i];
        if (const auto *group = dynamic_cast<const TDGroup *>(graphic)) {
            for (const TDGraphicPtr &child : group->graphics())
                work.push_back(child.get());
            continue;
        }
        const auto &fill = graphic->fillStyle();
        if (fill && fill->style() == TDFillImage && !fill->imageKey().isEmpty())
            visit(*fill);
    }
}

// A name beside `folder/base` that nothing uses yet.
QString unusedSibling(const TDPackageFileSystem &fs, const QString &folder, const QString &stem)
{
    for (;;) {
        const QString candidate = QDir(folder).filePath(
            stem + QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 36));
        if (!fs.exists(candidate))
            return candidate;
    }
}
} // namespace

struct TDDocument::LoadedState {
    PropertyList dictionary;
    std::vector<std::shared_ptr<TDLayer>> layers;
    bool filtersLost = false;
    struct Image {
        QString name; // the file's name without its extension
        QString extension;
        QByteArray data;
    };
    std::vector<Image> images;
};

// --- File system seam, icon writer ----------------------------------------------------------------

namespace {
// A hidden sibling folder a save is building or a removal is emptying,
// locked (flock) while that goes on, so that the sweep of another save, in
// this program or another, leaves it alone.  The kernel drops the lock with
// the process: what a killed save left is free for the next one to remove.
class FolderLock {
public:
    enum class Taken { Yes, Busy, NoFolder };

    FolderLock() = default;
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    ~FolderLock() { release(); }

    Taken take(const QString &path)
    {
        release();
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return Taken::NoFolder;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return Taken::Busy;
        }
        m_fd = fd;
        return Taken::Yes;
    }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};
} // namespace

namespace {
// Previous copies of packages that saves set aside and remove on threads
// of their own: removing a large package is mostly the kernel freeing its
// files, which the save need not wait for once the new package stands at
// the path.
class PreviousCopyRemovals {
public:
    void start(const TDDocument *owner, const QString &target, const QString &copy, TDPackageFileSystem &fs)
    {
        const auto remove =
            [&fs, copy] {
                // Another save's sweep may be removing it already.
                FolderLock removing;
                if (removing.take(copy) == FolderLock::Taken::Busy)
                    return;
                if (const Outcome<void> removed = fs.removeRecursively(copy); !removed)
                    qWarning().noquote() << QStringLiteral("The previous copy could not be removed: %1")
                                                .arg(removed.message());
            };
        Job<void> done = Job<void>::start(remove);
        if (!done.valid()) {
            // No thread to spare: removed now.
            remove();
            return;
        }
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_removals.push_back(Removal{owner, target, std::move(done)});
    }
    void finish(const TDDocument *owner, const QString &target)
    {
        finish([&](const Removal &removal) { return removal.owner == owner || removal.target == target; });
    }
    void finishAll()
    {
        finish([](const Removal &) { return true; });
    }

private:
    struct Removal {
        const TDDocument *owner;
        QString target;
        Job<void> done;
    };

    template <typename Matches> void finish(const Matches &matches)
    {
        std::vector<Removal> waited;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            const auto kept =
                std::stable_partition(m_removals.begin(), m_removals.end(),
                                      [&](const Removal &removal) { return !matches(removal); });
            std::move(kept, m_removals.end(), std::back_inserter(waited));
            m_removals.erase(kept, m_removals.end());
        }
        // Waited for outside the lock: a removal may take a while, and
        // others may start or finish meanwhile.
        for (Removal &removal : waited)
            removal.done.wait();
    }

    std::mutex m_mutex;
    std::vector<Removal> m_removals;
};

PreviousCopyRemovals &previousCopyRemovals()
{
    // Never destroyed, since documents destroyed at the program's exit
    // still ask it; the exit waits for the removals, so that no hidden
    // copy is left behind.  The machine's file system is made first, to
    // outlive them.
    static PreviousCopyRemovals *removals = [] {
        TDPackageFileSystem::standard();
        auto *made = new PreviousCopyRemovals;
        std::atexit([] { previousCopyRemovals().finishAll(); });
        return made;
    }();
    return *removals;
}
} // namespace

void TDDocument::setFileSystem(TDPackageFileSystem *fileSystem)
{
    previousCopyRemovals().finishAll();
    m_fileSystem = fileSystem;
}

void TDDocument::finishRemovingPreviousCopies()
{
    previousCopyRemovals().finishAll();
}

void TDDocument::finishRemovingPreviousCopies(const QString &target) const
{
    previousCopyRemovals().finish(this, target);
}

void TDDocument::removePreviousCopy(const QString &target, const QString &copy)
{
    previousCopyRemovals().start(this, target, copy, fileSystem());
}

TDPackageFileSystem &TDDocument::fileSystem() const
{
    return m_fileSystem ? *m_fileSystem : TDPackageFileSystem::standard();
}

void TDDocument::setIconWriter(IconWriter writer)
{
    iconWriter() = std::move(writer);
}

const TDFileWrapper *TDDocument::fileWrapper() const
{
    return m_fileWrapper.get();
}

// --- The document dictionary ---------------------------------------------------------------------------

PropertyList TDDocument::drawDocumentDictionaryForGraphics(const TDGraphicArray &) const
{
    PropertyList d{PropertyList::Dictionary()};
    PropertyList layers{PropertyList::Array()};
    for (const auto &layer : m_layers)
        layers.append(PropertyList(layer));
    d.insert(QStringLiteral("Layers"), layers);
    d.insert(QStringLiteral("GridSpacing"), double(m_grid.gridSpacing()));
    d.insert(QStringLiteral("SubGrids"), m_grid.numberOfSubGrids());
    d.insert(QStringLiteral("DrawsGrid"), m_grid.drawsGrid());
    d.insert(QStringLiteral("SnapsGrid"), m_grid.snapToGrid());
    d.insert(QStringLiteral("GridInFront"), m_grid.drawsGridInFront());
    d.insert(QStringLiteral("GridPixelAligned"), m_grid.gridPixelAligned());
    d.insert(QStringLiteral("GridColor"), ArchivedColor::value(m_grid.gridColor()));
    d.insert(QStringLiteral("Graphic Number"), m_graphicNumber);
    d.insert(QStringLiteral("Info"), m_infoDictionary);
    // Without a window the guides read from the file are written back.
    d.insert(QStringLiteral("Horizontal Markers"),
             numberArray(m_graphicView ? m_graphicView->hMarkers() : m_hMarkers));
    d.insert(QStringLiteral("Vertical Markers"),
             numberArray(m_graphicView ? m_graphicView->vMarkers() : m_vMarkers));
    d.insert(QStringLiteral("Show Rulers"),
             m_graphicView ? m_graphicView->rulersVisible() : m_shouldShowRulers);
    const int current = indexOfLayer(m_currentLayer);
    d.insert(QStringLiteral("Current Layer"), current);
    d.insert(QStringLiteral("DrawDocumentVersion"), Numbers::formatInt(Version));
    d.insert(QStringLiteral("App Version"), QCoreApplication::applicationVersion());
    d.insert(QStringLiteral("PrintInfo"), m_page.printInfo().dictionary());
    d.insert(QStringLiteral("pages wide"), m_page.pagesWide());
    d.insert(QStringLiteral("pages high"), m_page.pagesHigh());
    d.insert(QStringLiteral("custom width"), double(m_page.customSize().width));
    d.insert(QStringLiteral("custom height"), double(m_page.customSize().height));
    d.insert(QStringLiteral("sizeInPages"), m_page.sizeInPages());
    d.insert(QStringLiteral("user preferences"), m_userPreferences);
    return d;
}

namespace {
// What the last drawing archived held, with its number of graphics: the
// next save starts its archiver's tables at that size, scaled to its own
// drawing, instead of growing them step by step.  Only a guess: a wrong
// one costs time or memory, never a byte of what is written.
struct ArchiveSizes {
    std::mutex mutex;
    KeyedArchiver::Sizes sizes;
    size_t graphics = 0;
};
ArchiveSizes &lastArchiveSizes()
{
    static ArchiveSizes last;
    return last;
}

// The exact types a save tells apart among graphics (a cast of each of
// tens of thousands of graphics shows in the time of a save).
enum class GraphicKind { Group, PlainShape, Other };
GraphicKind graphicKind(const TDGraphic &graphic)
{
    const std::type_info &type = typeid(graphic);
    // By the address of the type's description first: comparing
    // descriptions that differ compares their names, a few times per graphic.
    // The comparison by name still finds a type described twice over.
    if (&type == &typeid(TDRectangle) || &type == &typeid(TDOval) || &type == &typeid(TDBezierGraphic))
        return GraphicKind::PlainShape;
    if (&type == &typeid(TDGroup) || &type == &typeid(TDLayer))
        return GraphicKind::Group;
    if (type == typeid(TDGroup) || type == typeid(TDLayer))
        return GraphicKind::Group;
    if (type == typeid(TDRectangle) || type == typeid(TDOval) || type == typeid(TDBezierGraphic))
        return GraphicKind::PlainShape;
    return GraphicKind::Other;
}

size_t graphicCount(const TDGraphicArray &graphics)
{
    size_t count = graphics.size();
    for (const TDGraphicPtr &graphic : graphics) {
        if (graphicKind(*graphic) == GraphicKind::Group)
            count += graphicCount(static_cast<const TDGroup &>(*graphic).graphics());
    }
    return count;
}

// What one graphic of a drawing of plain shapes (a filled and stroked
// rectangle, oval or path) adds to an archive: the first save of a
// session, with no archive to go by, starts its tables near their final
// size instead of growing them step by step, copying and rehashing as they
// go.  The hash tables, zeroed when made, are asked for a little below
// what such a graphic adds; the lists by object, whose room is not touched
// until used, a little above.  A drawing that holds less grows nothing.
KeyedArchiver::Sizes plainShapeSizes()
{
    KeyedArchiver::Sizes sizes;
    sizes.list.objects = 38;
    sizes.list.texts = 1;
    sizes.list.singles = 10;
    sizes.list.uids = 12;
    sizes.objects = 12;
    sizes.archived = 3;
    return sizes;
}

void reserveForGraphics(KeyedArchiver &archiver, size_t graphics)
{
    ArchiveSizes &last = lastArchiveSizes();
    KeyedArchiver::Sizes sizes;
    size_t from = 0;
    {
        const std::lock_guard<std::mutex> lock(last.mutex);
        sizes = last.sizes;
        from = last.graphics;
    }
    if (graphics == 0)
        return;
    if (from == 0) {
        sizes = plainShapeSizes();
        from = 1;
    }
    const auto scale = [&](size_t &n) { n = size_t(double(n) * double(graphics) / double(from)); };
    BinaryPlistWriter::Sizes &list = sizes.list;
    for (size_t *n : {&list.objects, &list.texts, &list.integers, &list.reals, &list.singles,
                      &list.containers, &list.uids, &sizes.objects, &sizes.strings, &sizes.archived})
        scale(*n);
    archiver.reserve(sizes);
}

void rememberSizes(const KeyedArchiver &archiver, size_t graphics)
{
    ArchiveSizes &last = lastArchiveSizes();
    const std::lock_guard<std::mutex> lock(last.mutex);
    last.sizes = archiver.sizes();
    last.graphics = graphics;
}

bool prepareDrawing(KeyedArchiver &archiver, const PropertyList &dictionary)
{
    QString error;
    if (archiver.prepare(dictionary, &error))
        return true;
    qWarning().noquote() << QStringLiteral("The document could not be archived: %1").arg(error);
    return false;
}

std::optional<QByteArray> archiveDrawing(KeyedArchiver &archiver, const PropertyList &dictionary)
{
    QString error;
    auto data = archiver.archive(dictionary, &error);
    if (!data)
        qWarning().noquote() << QStringLiteral("The document could not be archived: %1").arg(error);
    return data;
}
} // namespace

std::optional<QByteArray> TDDocument::drawDocumentDataForGraphics(const TDGraphicArray &graphics) const
{
    KeyedArchiver archiver;
    return archiveDrawing(archiver, drawDocumentDictionaryForGraphics(graphics));
}

std::optional<QByteArray> TDDocument::dataRepresentationOfType(const QString &) const
{
    return drawDocumentDataForGraphics(graphics());
}

Outcome<PropertyList> TDDocument::drawDocumentFromData(const QByteArray &data)
{
    return PackageDictionary::fromYamlText(data, PropertyListLimits());
}

TDGraphicArray TDDocument::graphicsFromDrawDocument(const QByteArray &data)
{
    TDGraphicArray graphics;
    const auto dictionary = drawDocumentFromData(data);
    if (!dictionary)
        return graphics;
    for (const PropertyList &value : dictionary->value(QStringLiteral("GraphicsList")).toArray()) {
        if (auto graphic = value.objectAs<TDGraphic>())
            graphics.push_back(std::move(graphic));
        else if (value.isDictionary())
            graphics.push_back(value.contains(QStringLiteral("Graphics")) ? TDGroup::objectWithYAML(value)
                                                                          : TDGraphic::objectWithYAML(value));
    }
    return graphics;
}

QStringList TDDocument::getAllImages() const
{
    QStringList keys;
    collectImageFills(graphics(), [&keys](TDFillStyle &fill) {
        if (!keys.contains(fill.imageKey()))
            keys.append(fill.imageKey());
    });
    return keys;
}

// --- Saving ---------------------------------------------------------------------------------------------

namespace {
const QString TemporaryInfix = QStringLiteral(".scrivanetmp-");
const QString BackupInfix = QStringLiteral(".scrivanebak-");
// Hidden folders of a package nested deeper than this are not carried
// over by a save (a received package could nest them without end).
constexpr int MaximumKeptDepth = 32;

// Whether the package's picture of `graphics` may be drawn on another
// thread while this one archives them.  Drawing reads the model and keeps
// what it works out in caches the archive never reads, once the caches that
// drawing would otherwise build through the model's change notifications
// (paths, bounds) are built here.  Only kinds of graphics whose drawing was
// checked for that qualify: shapes and paths in plain colours and lines,
// without effects or text, in groups and layers; anything else (text
// layout, images from the shared store, effect caches, brushes) is drawn on
// the saving thread.  So a drawing that qualifies uses no stored image.
// Adds to `count` the graphics it meets, those of groups and layers too:
// where it answers true, what graphicCount answers, found without another
// walk over every graphic.
bool drawsAlongsideArchive(const TDGraphicArray &graphics, size_t &count)
{
    count += graphics.size();
    for (size_t i = 0; i < graphics.size(); ++i) {
        // The walk waits on memory for every graphic, as drawing does.
        prefetchGraphicsAhead(graphics, i + GraphicsAhead, i + StylesAhead);
        const TDGraphicPtr &graphic = graphics[i];
        const GraphicKind kind = graphicKind(*graphic);
        if (!graphic->effects().filterArray().empty() || graphic->effects().usesFilters())
            return false;
        if (kind == GraphicKind::Group) {
            if (!drawsAlongsideArchive(static_cast<const TDGroup &>(*graphic).graphics(), count))
                return false;
            graphic->drawingBounds();
            continue;
        }
        if (kind != GraphicKind::PlainShape)
            return false;
        const int fill = graphic->fillStyle()->style();
        const int stroke = graphic->strokeStyle()->style();
        if ((fill != TDFillNone && fill != TDFillColor) || (stroke != TDStrokeNone && stroke != TDStrokeLine))
            return false;
        // Looked at without taking a reference: counting one up and down
        // again touches the path's memory for nothing.
        if (!graphic->hasCachedBezierPath())
            graphic->cachedBezierPath();
        graphic->drawingBounds();
    }
    return true;
}

// What a save writes at `path` goes to the package a link there names: a
// link is never replaced.  Nothing, with a message, for a link that leads
// nowhere.
std::optional<QString> packageTarget(const TDPackageFileSystem &fs, const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (fs.kind(info.absoluteFilePath()) != TDPackageFileSystem::EntryKind::Link)
        return info.absoluteFilePath();
    const QString resolved = info.canonicalFilePath();
    if (resolved.isEmpty()) {
        if (error)
            *error = QStringLiteral("“%1” is a link to “%2”, which does not exist; nothing was saved there.")
                         .arg(info.fileName(), info.symLinkTarget());
        return std::nullopt;
    }
    return resolved;
}

// Removes what earlier saves of the package `name` left beside it: a save
// or a removal of its previous copy that was killed or crashed leaves a
// whole hidden copy, which nothing else would ever remove.  Folders that a
// save or a removal still works on are locked, and left alone.
void removeLeftovers(TDPackageFileSystem &fs, const QString &parent, const QString &name)
{
    const QString temporary = QStringLiteral(".") + name + TemporaryInfix;
    const QString backup = QStringLiteral(".") + name + BackupInfix;
    for (const QString &entry : fs.entries(parent)) {
        if (!entry.startsWith(temporary) && !entry.startsWith(backup))
            continue;
        const QString path = QDir(parent).filePath(entry);
        FolderLock leftover;
        if (!fs.isDirectory(path) || leftover.take(path) != FolderLock::Taken::Yes)
            continue;
        if (const Outcome<void> removed = fs.removeRecursively(path); !removed)
            qWarning().noquote() << QStringLiteral(
                                        "What an earlier save left in “%1” could not be removed: %2")
                                        .arg(path, removed.message());
    }
}
} // namespace

Outcome<void> TDDocument::writeToFile(const QString &path, const QString &type, const QString &originalFile,
                                      SaveOperation operation)
{
    if (operation == SaveOperation::Save && type == DxfType)
        return Failure{
            FailureCode::Unsupported,
            QStringLiteral("A drawing read from a DXF file is saved as a new document, under a new name.")};
    QString error;
    const std::optional<QString> target = packageTarget(fileSystem(), path, &error);
    if (!target)
        return Failure{FailureCode::Unwritable, error};
    const std::optional<QString> original =
        originalFile.isEmpty() ? std::nullopt : packageTarget(fileSystem(), originalFile, nullptr);
    const bool inPlace = operation == SaveOperation::Save && original == target;
    // The package's picture is drawn while the drawing is archived when its
    // drawing only reads the model (see drawsAlongsideArchive); the job's
    // end waits for it on every path out of here.
    const TDGraphicArray all = graphics();
    const Rect bounds = TDGraphicsRendering::drawingBoundsForGraphics(all);
    Job<PackagePicture> drawing;
    size_t count = 0;
    const bool plain = drawsAlongsideArchive(all, count);
    if (!plain)
        count = graphicCount(all);
    // A plain drawing fills in colours only: no image of the store is in
    // use, and another walk over every graphic to find none is saved.
    const QStringList images = plain ? QStringList() : getAllImages();
    // Without a thread to spare, drawn below, in turn.
    if (plain)
        drawing = Job<PackagePicture>::start([all, bounds] { return packagePicture(all, bounds); });
    PackagePicture picture;
    bool drawn = false;
    const auto pictureNow = [&]() -> const PackagePicture & {
        if (!drawn) {
            picture = drawing.valid() ? drawing.get() : packagePicture(all, bounds);
            drawn = true;
        }
        return picture;
    };
    const auto pictureAtHand = [&] {
        return drawn ||
               (drawing.valid() && drawing.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    };
    if (!writePackage(*target, inPlace ? *target : QString(), inPlace, count, images, pictureNow,
                      pictureAtHand, &error))
        return Failure{FailureCode::Unwritable, error};
    pictureNow();
    if (operation != SaveOperation::Autosave && iconWriter())
        iconWriter()(*target, picture.image);
    if (operation != SaveOperation::Save && operation != SaveOperation::Autosave)
        m_docHasWarnedAboutCI = false;
    return {};
}

bool TDDocument::writePackage(const QString &target, const QString &originalFile, bool keepHiddenEntries,
                              size_t graphics, const QStringList &images,
                              const std::function<const PackagePicture &()> &picture,
                              const std::function<bool()> &pictureAtHand, QString *why)
{
    TDPackageFileSystem &fs = fileSystem();
    using EntryKind = TDPackageFileSystem::EntryKind;
    const QFileInfo targetInfo(target);
    const QString parent = targetInfo.absolutePath();
    const QString name = targetInfo.fileName();
    QString error;
    auto fail = [why](const QString &message) {
        *why = message;
        qWarning().noquote() << message;
        return false;
    };

    // Everything that can fail without touching the disk comes first.  What
    // is written must open again: a drawing read with its parts shared
    // could otherwise be written out far beyond what the reader takes, and
    // replace the only copy that opens.
    // Freed as soon as the drawing is written, below.
    std::optional<KeyedArchiver> archiving(std::in_place);
    KeyedArchiver &archiver = *archiving;
    reserveForGraphics(archiver, graphics);
    // Archived all but its bytes, which go straight to the file, as they
    // are written, once the archiver's count shows that they open again.
    // Where only the reader's check of the bytes can tell, they are made
    // whole and judged so.
    enum class Archived { Yes, Failed, Refused };
    std::optional<QByteArray> data;
    QString refusal;
    const auto prepared = [&] {
        if (!prepareDrawing(archiver, drawDocumentDictionaryForGraphics(this->graphics())))
            return false;
        rememberSizes(archiver, graphics);
        return true;
    };
    const auto judged = [&] {
        data = archiver.finish();
        const Outcome<void> within = archiver.checkLimits(*data, PropertyListLimits());
        refusal = within.message();
        return within ? Archived::Yes : Archived::Refused;
    };
    const auto failToArchive = [&](Archived archived, const std::function<bool(const QString &)> &failWith) {
        if (archived == Archived::Failed)
            return failWith(QStringLiteral("The drawing could not be archived."));
        return failWith(
            QStringLiteral("The drawing cannot be saved: it would be written in a form that cannot "
                           "be opened again (%1). The previous copy was left as it was.")
                .arg(refusal));
    };
    // A large drawing's bytes go to the disk while it is archived, so that
    // the disk's part of the save is done alongside the archive's, not
    // after it: its package's folder is made first.  Anything else touches
    // the disk only once it is archived.
    const bool streamed = archiver.streamForetold();
    if (!streamed) {
        if (!prepared())
            return failToArchive(Archived::Failed, fail);
        if (!archiver.withinLimitsByCount(PropertyListLimits()) && judged() == Archived::Refused)
            return failToArchive(Archived::Refused, fail);
    }
    // Not before: the removal of a previous copy runs alongside the
    // archiving.  (A drawing archived as it is written waits for it once
    // written: the removal touches nothing of the new package, and is over
    // before anything is put in place.)
    if (!streamed)
        finishRemovingPreviousCopies(target);
    if (!fs.isDirectory(parent))
        return fail(QStringLiteral("The folder “%1” does not exist.").arg(parent));
    const EntryKind existing = fs.kind(target);
    if (existing == EntryKind::Other)
        return fail(QStringLiteral("“%1” is neither a document package nor a file; nothing was saved there.")
                        .arg(name));
    // The previous package is removed once the new one stands in its place:
    // a folder the user may not change would stay behind, one more with
    // every save.
    if (existing == EntryKind::Directory && !fs.isWritable(target))
        return fail(QStringLiteral("“%1” cannot be changed: you have no permission to write in it.").arg(name));

    // What is written is never more open than what it replaces.
    int folderMode = TDPackageFileSystem::UsualFolderMode;
    int fileMode = TDPackageFileSystem::UsualFileMode;
    if (const auto old = fs.mode(target)) {
        // A plain file's readers may list the folder that takes its place.
        folderMode &= existing == EntryKind::Directory ? *old : *old | ((*old & 0444) >> 2);
        // The drawing of an older package may be only its "data.yaml".
        auto oldData = old;
        if (existing == EntryKind::Directory) {
            oldData = fs.mode(QDir(target).filePath(DataEntry));
            if (!oldData)
                oldData = fs.mode(QDir(target).filePath(YamlEntry));
        }
        fileMode &= oldData ? *oldData : *old;
    }

    removeLeftovers(fs, parent, name);
    // The new package is built in a fresh hidden sibling folder, locked
    // against the sweeps of other saves until it is done.
    FolderLock building;
    QString temporary;
    for (int attempt = 0; attempt < 16 && temporary.isEmpty(); ++attempt) {
        const QString candidate = unusedSibling(fs, parent, QStringLiteral(".") + name + TemporaryInfix);
        if (kept(fs.makeDirectory(candidate, folderMode), &error))
            temporary = candidate;
        else if (!fs.exists(candidate))
            return fail(QStringLiteral("The document could not be saved: %1").arg(error));
    }
    if (temporary.isEmpty())
        return fail(QStringLiteral("The document could not be saved: no temporary folder could be made."));
    building.take(temporary);
    auto abandon = [&](const QString &message) {
        if (const Outcome<void> removed = fs.removeRecursively(temporary); !removed)
            qWarning().noquote() << removed.message();
        return fail(message);
    };
    const QDir temporaryDir(temporary);

    // The picture file managers show for the package goes in with it; a
    // save never fails for it.
    using Flush = TDPackageFileSystem::Flush;
    bool pictureWritten = false;
    bool pictured = false;
    QString iconError;
    const auto writePicture = [&] {
        const PackagePicture &drawn = picture();
        // A picture that could not be encoded says why itself.
        const Outcome<void> written =
            drawn.png.isEmpty() && !drawn.error.isEmpty()
                ? Outcome<void>(Failure{FailureCode::Failed, drawn.error})
                : TDFolderIcon::write(fs, temporary, drawn.png, fileMode, Flush::Later);
        pictured = written.ok();
        iconError = written.message();
        if (!pictured)
            qWarning().noquote()
                << QStringLiteral("The document's picture was not saved with it: %1").arg(iconError);
        pictureWritten = true;
    };
    // A picture at hand already goes first, so that the drawing's flush
    // commits the file system's journal for its files too.
    if (pictureAtHand())
        writePicture();

    // The drawing is written before the rest, and its flush starts at once
    // (see TDPackageFileSystem::Flush): the disk is busy with it while the
    // rest is gathered, the picture may still be drawing, and the archive's
    // memory is freed.  The files written after it are flushed together
    // once it is, so that one more flush commits the journal for all.
    const QString dataFile = temporaryDir.filePath(DataEntry);
    const auto writeFinished = [&] {
        return data ? kept(fs.writeFile(dataFile, *data, fileMode, Flush::Soon), &error)
                    : kept(fs.writeFileInParts(
                               dataFile,
                               [&](const TDPackageFileSystem::PartWriter &write) {
                                   return archiver.finish(write);
                               },
                               fileMode, Flush::Soon),
                           &error);
    };
    // A picture drawn while the drawing was archived goes in before the
    // drawing's file is closed, its bytes already on their way to the disk
    // (Flush::Later starts them): the drawing's flush, started as the file
    // closes, then commits the file system's journal for the picture's
    // files too, instead of one more commit waited for after it.
    const auto pictureIfDrawn = [&] {
        if (!pictureWritten && pictureAtHand())
            writePicture();
        return true;
    };
    bool dataWritten = false;
    if (streamed) {
        bool failed = false;
        bool toJudge = false;
        bool startOver = false;
        dataWritten = kept(fs.writeFileInParts(
                               dataFile,
                               [&](const TDPackageFileSystem::PartWriter &write) {
                                   const bool streaming = archiver.startStreaming(write);
                                   failed = !prepared();
                                   toJudge = !failed && !archiver.withinLimitsByCount(PropertyListLimits());
                                   if (failed || toJudge) {
                                       archiver.stopStreaming();
                                       return false;
                                   }
                                   if (!streaming)
                                       return archiver.finish(write) && pictureIfDrawn();
                                   switch (archiver.finishStreaming()) {
                                   case KeyedArchiver::Streamed::Whole:
                                       return pictureIfDrawn();
                                   case KeyedArchiver::Streamed::LaidOutOtherwise:
                                       startOver = true;
                                       return false;
                                   case KeyedArchiver::Streamed::Refused:
                                       break;
                                   }
                                   return false;
                               },
                               fileMode, Flush::Soon),
                           &error);
        if (failed)
            return failToArchive(Archived::Failed, abandon);
        // Judged by the reader's check of the bytes made whole.
        if (toJudge && judged() == Archived::Refused)
            return failToArchive(Archived::Refused, abandon);
        // What went to the file is not the list: it is written anew.
        if (toJudge || startOver)
            dataWritten = kept(fs.removeRecursively(dataFile), &error) && writeFinished();
        finishRemovingPreviousCopies(target);
    } else {
        dataWritten = writeFinished();
    }
    if (!dataWritten)
        return abandon(QStringLiteral("The drawing could not be written: %1").arg(error));
    archiving.reset();
    data.reset();

    // Only regular files are carried over from the package being replaced:
    // a received package may hold links to private files or to devices,
    // pipes and folders, none of which may be read into the new one.
    auto carriable = [&fs](const QString &path) {
        const EntryKind kind = fs.kind(path);
        if (kind == EntryKind::File || kind == EntryKind::Directory)
            return true;
        qWarning().noquote() << QStringLiteral("“%1” is %2; it was not kept in the saved document")
                                    .arg(path, kind == EntryKind::Link ? QStringLiteral("a link")
                                                                       : QStringLiteral("not a regular file"));
        return false;
    };

    QStringList unflushedImages;

    // Images in use, under their keys.
    const TDGlobalImageStore &store = TDGlobalImageStore::instance();
    const QStringList originalEntries = originalFile.isEmpty() ? QStringList() : fs.entries(originalFile);
    for (const QString &key : images) {
        if (!TDGlobalImageStore::isSafeKey(key)) {
            qWarning().noquote()
                << QStringLiteral("The image key “%1” is not a file name; its image is not written").arg(key);
            continue;
        }
        if (const TDGlobalImageStore::Entry *entry = store.entry(key)) {
            QString extension = entry->extension;
            if (!TDGlobalImageStore::isSafeExtension(extension))
                extension = TDGlobalImageStore::sniffExtension(entry->data);
            if (extension.isEmpty())
                extension = QStringLiteral("png");
            const QString file = temporaryDir.filePath(key + QLatin1Char('.') + extension);
            if (fs.exists(file))
                continue;
            if (!kept(fs.writeFile(file, entry->data, fileMode, Flush::Later), &error))
                return abandon(
                    QStringLiteral("An image of the document could not be written: %1").arg(error));
            unflushedImages.append(file);
            continue;
        }
        // An image the store does not hold (its data could not be read as
        // an image) is carried over from the package being replaced.
        bool carried = false;
        for (const QString &entryName : originalEntries) {
            const QString from = QDir(originalFile).filePath(entryName);
            if (splitExtension(entryName).first != key || entryName.startsWith(QLatin1Char('.')) ||
                fs.kind(from) != EntryKind::File)
                continue;
            if (!kept(fs.copyFile(from, temporaryDir.filePath(entryName)), &error))
                return abandon(QStringLiteral("An image of the document could not be copied: %1").arg(error));
            carried = true;
            break;
        }
        if (!carried)
            qWarning().noquote()
                << QStringLiteral("The image “%1” is not in the image store; it is not written").arg(key);
    }

    // Hidden entries of the package being replaced stay with it.
    if (keepHiddenEntries) {
        std::function<bool(const QString &, const QString &, int)> copyTree = [&](const QString &from,
                                                                                  const QString &to, int depth) {
            if (!carriable(from))
                return true;
            if (!fs.isDirectory(from)) {
                if (!QFileInfo(from).isReadable()) {
                    qWarning().noquote()
                        << QStringLiteral("“%1” cannot be read; it was not kept in the saved document").arg(from);
                    return true;
                }
                return kept(fs.copyFile(from, to), &error);
            }
            if (depth > MaximumKeptDepth) {
                qWarning().noquote()
                    << QStringLiteral("“%1” lies too deep; it was not kept in the saved document").arg(from);
                return true;
            }
            // Filled while only the user may write it, then given the
            // source's permissions (a read-only folder stays read-only).
            if (!kept(fs.makeDirectory(to, 0700), &error))
                return false;
            for (const QString &inner : fs.entries(from))
                if (!copyTree(QDir(from).filePath(inner), QDir(to).filePath(inner), depth + 1))
                    return false;
            // Its files are on the disk, but a crash could still lose their
            // names until the folder itself is; synced before its
            // permissions may take away the right to open it.
            return kept(fs.syncDirectory(to), &error) &&
                   kept(fs.setPermissions(to, folderMode & fs.mode(from).value_or(0)), &error);
        };
        for (const QString &entryName : originalEntries) {
            // The package's picture is drawn anew below.
            if (!entryName.startsWith(QLatin1Char('.')) || TDFolderIcon::entryNames().contains(entryName))
                continue;
            if (!copyTree(QDir(originalFile).filePath(entryName), temporaryDir.filePath(entryName), 1))
                return abandon(
                    QStringLiteral("A hidden file of the document could not be kept: %1").arg(error));
        }
    }

    // Waited for, or drawn, only now: the drawing's flush goes on meanwhile.
    if (!pictureWritten)
        writePicture();
    // The other files are flushed while the drawing's flush still runs,
    // which is then waited for: each flush waits for the disk, and one
    // after the other they would add up.
    for (const QString &file : std::as_const(unflushedImages))
        if (!kept(fs.syncFile(file), &error))
            return abandon(QStringLiteral("An image of the document could not be written: %1").arg(error));
    if (pictured) {
        for (const QString &entry : TDFolderIcon::entryNames()) {
            if (!kept(fs.syncFile(temporaryDir.filePath(entry)), &iconError)) {
                qWarning().noquote()
                    << QStringLiteral("The document's picture was not saved with it: %1").arg(iconError);
                break;
            }
        }
    }
    if (!kept(fs.syncFile(dataFile), &error))
        return abandon(QStringLiteral("The drawing could not be written: %1").arg(error));
    if (!kept(fs.syncDirectory(temporary), &error))
        return abandon(QStringLiteral("The drawing could not be written: %1").arg(error));

    // Into place.  The new package and whatever stood at the target trade
    // places in one step, so that no crash leaves the path empty; the old
    // one, now under the temporary name, is removed afterwards.
    QString previous;
    if (existing == EntryKind::Missing) {
        if (!kept(fs.rename(temporary, target), &error))
            return abandon(QStringLiteral("The document could not be saved: %1").arg(error));
    } else {
        if (const Outcome<void> swapped = fs.exchange(temporary, target)) {
            previous = temporary;
        } else {
            if (swapped.code() != FailureCode::Unsupported)
                return abandon(QStringLiteral("The document could not be saved: %1").arg(swapped.message()));
            auto aside = moveIntoPlaceWithBackup(fs, temporary, target);
            if (!aside)
                return abandon(aside.message());
            previous = std::move(*aside);
        }
    }
    if (const Outcome<void> synced = fs.syncDirectory(parent); !synced)
        qWarning().noquote() << synced.message();
    // The save is done: the new package stands at the path, and the path's
    // change is on the disk.
    // The previous copy's removal locks it in turn.
    building.release();
    if (!previous.isEmpty() && fs.exists(previous))
        removePreviousCopy(target, previous);
    return true;
}

// Where the file system cannot swap two entries, what stands at the target
// is renamed to a hidden backup first and the new package renamed into its
// place; a crash between the two leaves the path empty, which opening it
// mends (restoreInterruptedSave).
Outcome<QString> TDDocument::moveIntoPlaceWithBackup(TDPackageFileSystem &fs, const QString &temporary,
                                                     const QString &target)
{
    const QFileInfo targetInfo(target);
    const QString backup = unusedSibling(fs, targetInfo.absolutePath(),
                                         QStringLiteral(".") + targetInfo.fileName() + BackupInfix);
    // Locked before it is set aside, so that no other save's sweep takes
    // it while it may still have to be put back.
    FolderLock aside;
    aside.take(target);
    if (const Outcome<void> setAside = fs.rename(target, backup); !setAside)
        return Failure{
            FailureCode::Unwritable,
            QStringLiteral("The previous copy could not be set aside: %1").arg(setAside.message())};
    if (const Outcome<void> moved = fs.rename(temporary, target); !moved) {
        if (!fs.rename(backup, target))
            return Failure{FailureCode::Unwritable,
                           QStringLiteral("The document could not be saved (%1), and the previous copy could "
                                          "not be put back: it is at “%2”.")
                               .arg(moved.message(), backup)};
        return Failure{FailureCode::Unwritable,
                       QStringLiteral("The document could not be saved: %1").arg(moved.message())};
    }
    return backup;
}

// --- Opening --------------------------------------------------------------------------------------------

void TDDocument::setWorkBudget(std::shared_ptr<WorkBudget> budget)
{
    m_workBudget = std::move(budget);
}

bool TDDocument::restoreInterruptedSave(const QString &path, TDPackageFileSystem &fs)
{
    const QFileInfo info(path);
    // A previous copy being removed is no package to put back.
    finishRemovingPreviousCopies();
    const QString parent = info.absolutePath();
    const QString hidden = QStringLiteral(".") + info.fileName();
    // A save interrupted after it finished its new package but before that
    // stood at the path (a first save, or the two renames of a file system
    // that cannot swap) left it, or the previous package, in a hidden
    // sibling.  The newest one whose drawing is whole takes the path.
    QString best;
    qint64 newest = -1;
    for (const QString &entry : fs.entries(parent)) {
        if (!entry.startsWith(hidden + TemporaryInfix) && !entry.startsWith(hidden + BackupInfix))
            continue;
        const QString candidate = QDir(parent).filePath(entry);
        // Read as opening it would read it ("data.yaml" of an older
        // package included): a drawing cut short is no candidate.
        if (!fs.isDirectory(candidate))
            continue;
        const auto package = PackageFolder::open(candidate);
        if (!package || !PackageDictionary::read(*package, nullptr))
            continue;
        const auto identity = TDFileIdentity::of(candidate);
        if (identity && identity->modified > newest) {
            newest = identity->modified;
            best = candidate;
        }
    }
    if (best.isEmpty() || !fs.rename(best, path))
        return false;
    qWarning().noquote()
        << QStringLiteral("“%1” was missing after an interrupted save; it was restored from “%2”.")
               .arg(path, QFileInfo(best).fileName());
    return true;
}

Outcome<void> TDDocument::readFromPath(const QString &path, const QString &type)
{
    if (type == DxfType)
        return TDDXFImport::importFile(path, *this);
    if (type != ScrivaneType && type != VerdaneType && type != TypeIdentifier)
        return unopenableType(type);
    if (!fileSystem().exists(path))
        restoreInterruptedSave(path, fileSystem());
    const auto wrapper = TDPackageWrapper::read(path);
    if (!wrapper)
        return wrapper.failure();
    return loadFileWrapperRepresentation(*wrapper, type);
}

Outcome<TDDocument::LoadedState> TDDocument::readPackage(const TDPackageWrapper &wrapper)
{
    LoadedState state;
    WorkBudget *budget = wrapper.budget();
    EncodedDictionary::setFiltersLost(false);
    TDModelArchiving::registerClasses();
    auto contents = PackageDictionary::read(wrapper.folder(), budget);
    if (!contents)
        return contents.failure();
    const bool yaml = contents->fromYaml;
    for (const PropertyList &value : contents->dictionary.value(QStringLiteral("Layers")).toArray()) {
        std::shared_ptr<TDLayer> layer = value.objectAs<TDLayer>();
        if (!layer && yaml && value.isDictionary())
            layer = TDLayer::objectWithYAML(value);
        // A layer stands in the list once.
        if (!layer || std::find(state.layers.begin(), state.layers.end(), layer) != state.layers.end()) {
            qWarning("An element of the document's layers is not a layer; it was skipped");
            continue;
        }
        state.layers.push_back(std::move(layer));
    }
    state.dictionary = std::move(contents->dictionary);
    state.filtersLost = EncodedDictionary::filtersLost();
    if (auto images = readImages(wrapper, state); !images)
        return images.failure();
    return state;
}

Outcome<void> TDDocument::readImages(const TDPackageWrapper &wrapper, LoadedState &state)
{
    const auto isDrawingEntry = [](const QString &entryName) {
        return entryName == DataEntry || entryName == YamlEntry || entryName == QStringLiteral("Icon\r") ||
               entryName == QStringLiteral("Icon");
    };
    const QStringList entryNames = wrapper.entryNames();
    // A package of the drawing alone needs no walk over its graphics.
    if (std::all_of(entryNames.begin(), entryNames.end(), isDrawingEntry))
        return {};
    // Only the images the drawing uses are read: a package may hold any
    // number of large files nothing refers to.
    QSet<QString> used;
    collectImageFills(TDGraphicArray(state.layers.begin(), state.layers.end()),
                      [&used](TDFillStyle &fill) { used.insert(fill.imageKey()); });
    WorkBudget *budget = wrapper.budget();
    auto overBudget = [&] {
        return Failure{FailureCode::Refused,
                       QStringLiteral("The document cannot be read: %1.").arg(budget->failure())};
    };
    for (const QString &entryName : entryNames) {
        if (isDrawingEntry(entryName))
            continue;
        const auto [base, extension] = splitExtension(entryName);
        if (!used.contains(base))
            continue;
        auto data = wrapper.folder().read(entryName, TDPackageWrapper::MaximumImageFileSize, budget);
        if (budget && budget->exhausted())
            return overBudget();
        if (!data) {
            qWarning().noquote()
                << QStringLiteral("An image of the document was not read: %1").arg(data.message());
            continue;
        }
        if (budget) {
            const QSize size = TDGlobalImageStore::declaredSize(*data);
            if (size.isValid() && !budget->chargeImagePixels(qint64(size.width()) * size.height()))
                return overBudget();
        }
        state.images.push_back(LoadedState::Image{base, extension, std::move(*data)});
    }
    return {};
}

Outcome<void> TDDocument::loadFileWrapperRepresentation(const TDPackageWrapper &wrapper, const QString &type)
{
    if (type != ScrivaneType && type != VerdaneType && type != TypeIdentifier)
        return unopenableType(type);
    TDPackageWrapper budgeted = wrapper;
    budgeted.setBudget(m_workBudget);
    // Nothing read is registered for undo, and the dropping ends on every
    // way out of here.
    TDUndoManager::CreateGraphicsScope dropUndo;
    Outcome<LoadedState> state = readPackage(budgeted);
    if (!state)
        return state.failure();
    applyLoadedState(*state, budgeted);
    return {};
}

void TDDocument::applyLoadedState(LoadedState &state, const TDPackageWrapper &wrapper)
{
    TDGlobalImageStore &store = TDGlobalImageStore::instance();
    if (m_fileWrapper) {
        m_undoManager->removeAllActions();
        releaseDocumentImages(this);
    }
    for (const auto &old : m_layers)
        old->setDocument(nullptr);
    m_layers.clear();
    m_currentLayer = nullptr;
    m_fileWrapper = std::make_unique<TDPackageWrapper>(wrapper);

    // The store may answer another key than the file's name (the same
    // picture is there already under another key, or the name cannot be a
    // key): the fills follow the key it answers.
    QHash<QString, QString> renamed;
    for (const LoadedState::Image &image : state.images) {
        const QString key = store.addGlobalImage(image.data, image.name, image.extension, imageStoreRef());
        if (key != image.name && key != QStringLiteral("!"))
            renamed.insert(image.name, key);
    }
    if (!renamed.isEmpty()) {
        collectImageFills(
            TDGraphicArray(state.layers.begin(), state.layers.end()), [&renamed](TDFillStyle &fill) {
                if (const auto it = renamed.constFind(fill.imageKey()); it != renamed.constEnd())
                    fill.setImageKey(*it);
            });
    }

    m_docHasWarnedAboutCI = state.filtersLost;
    setLayers(state.layers);

    const DocumentReader r(state.dictionary);
    if (const auto current = r.integer(QStringLiteral("Current Layer")); current && *current != TDNotFound)
        setCurrentLayerIndex(*current);
    if (const auto v = r.integer(QStringLiteral("Graphic Number")))
        m_graphicNumber = std::max(1, *v);
    TDPageSetup page(*this);
    if (const auto v = r.number(QStringLiteral("GridSpacing")))
        page.setGridSpacing(float(*v));
    if (const auto v = r.integer(QStringLiteral("SubGrids")))
        page.setNumberOfSubGrids(*v);
    if (const auto v = r.boolean(QStringLiteral("DrawsGrid")))
        page.setDrawsGrid(*v);
    if (const auto v = r.boolean(QStringLiteral("SnapsGrid")))
        page.setGridSnap(*v);
    if (const auto v = r.boolean(QStringLiteral("GridInFront")))
        page.setDrawsGridInFront(*v);
    const PropertyList gridColor = state.dictionary.value(QStringLiteral("GridColor"));
    if (!gridColor.isNull()) {
        if (const auto color = ArchivedColor::fromValue(gridColor))
            page.setGridColor(*color);
        else
            r.skip(QStringLiteral("GridColor"), "a colour");
    }
    if (const auto v = r.boolean(QStringLiteral("GridPixelAligned")))
        page.setGridPixelAligned(*v);
    if (const auto v = r.numbers(QStringLiteral("Horizontal Markers")))
        m_hMarkers = *v;
    if (const auto v = r.numbers(QStringLiteral("Vertical Markers")))
        m_vMarkers = *v;
    if (const auto v = r.boolean(QStringLiteral("Show Rulers")))
        m_shouldShowRulers = *v;
    if (const auto v = r.integer(QStringLiteral("pages wide")))
        page.setPagesWide(*v);
    if (const auto v = r.integer(QStringLiteral("pages high")))
        page.setPagesHigh(*v);
    if (const auto v = r.number(QStringLiteral("custom width")))
        page.setWidth(float(*v));
    if (const auto v = r.number(QStringLiteral("custom height")))
        page.setHeight(float(*v));
    if (const auto v = r.boolean(QStringLiteral("sizeInPages")))
        page.setSizeInPages(*v);
    if (const auto v = r.dictionary(QStringLiteral("Info")))
        m_infoDictionary = *v;
    if (const auto v = r.dictionary(QStringLiteral("user preferences")))
        setUserPreferences(*v);
    if (const auto v = r.dictionary(QStringLiteral("PrintInfo")))
        page.setPrintInfo(TDPrintInfo::fromDictionary(*v));

    m_undoManager->removeAllActions();
    if (TDLayerControllerInterface *controller = services().layerController)
        controller->invalidate();
    if (TDInspectorInterface *inspector = services().inspector)
        inspector->graphicChanged(nullptr);
    TDDocumentBase::updateChangeCount(ChangeKind::Cleared);
}

// --- Thumbnail ------------------------------------------------------------------------------------------

QImage TDDocument::thumbnailIcon() const
{
    const TDGraphicArray all = graphics();
    return iconOfGraphics(all, TDGraphicsRendering::drawingBoundsForGraphics(all));
}

TDDocument::PackagePicture TDDocument::packagePicture(const TDGraphicArray &all, const Rect &bounds)
{
    PackagePicture picture;
    picture.image = iconOfGraphics(all, bounds);
    picture.png = TDFolderIcon::encoded(picture.image, &picture.error);
    return picture;
}

QImage TDDocument::iconOfGraphics(const TDGraphicArray &all, const Rect &bounds)
{
    // The document picture, a sheet with a folded corner, is the same under
    // every drawing: drawn once, each icon starts from it.  Icons are drawn
    // on more than one thread (a save draws its own beside the archive):
    // the first to come draws the sheet while any other waits, and each
    // icon's painter detaches its copy from the sheet.
    static const QImage blankSheet = [] {
        QImage sheet(128, 128, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::transparent);
        QPainter painter(&sheet);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outline;
        outline.moveTo(18.5, 6.5);
        outline.lineTo(92.5, 6.5);
        outline.lineTo(110.5, 24.5);
        outline.lineTo(110.5, 121.5);
        outline.lineTo(18.5, 121.5);
        outline.closeSubpath();
        painter.fillPath(outline, Qt::white);
        painter.setPen(QPen(QColor(120, 120, 120), 1));
        painter.drawPath(outline);
        painter.drawPolyline(QPolygonF({QPointF(92.5, 6.5), QPointF(92.5, 24.5), QPointF(110.5, 24.5)}));
        return sheet;
    }();

    QImage icon = blankSheet;
    if (bounds.isEmpty())
        return icon;
    // The drawing fits the 76 × 69 area of the sheet whichever side is
    // longer.
    const float scale = std::min(76.0f / bounds.width(), 69.0f / bounds.height());
    const QImage thumbnail = TDGraphicsRendering::imageForGraphics(all, scale, false, bounds);
    if (thumbnail.isNull())
        return icon;
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    const double x = 27 + (76 - thumbnail.width()) / 2.0;
    const double yFromBottom = 13 + (69 - thumbnail.height()) / 2.0;
    painter.drawImage(QPointF(x, 128 - yFromBottom - thumbnail.height()), thumbnail);
    painter.end();
    return icon;
}

} // namespace scrivane
