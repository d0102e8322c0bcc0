/*
 * Keeps one copy of each image's bytes under a string key, found again by the MD5 digest of the
 * bytes, with the list of documents using it; addGlobalImage checks and decodes new data and
 * chooses its key, and releaseDocumentImages removes an entry once its last user lets go. Raster
 * images are decoded once, on adding, and drawn directly. PDF and EPS pictures are made only when
 * first drawn. Inside a DrawLater on a thread with a Qt application, drawImage queues the key, and
 * startQueuedPictures hands at most MaximumPicturesAtOnce of them to worker threads, each tracked
 * by a shared future in m_making. A worker posts pictureFinished to the application's thread,
 * which settles the entry and starts the next queued key; drawing outside a DrawLater, or pdfData,
 * calls takePicture, which waits on a running worker or makes the picture itself.
 */
#include "document/TDGlobalImageStore.h"

#include "document/TDGhostscript.h"
#include "platform/DataHash.h"
#include "platform/NotificationCenter.h"
#include "platform/WorkerThreads.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QDebug>
#include <QUuid>

#include <algorithm>

namespace scrivane {

namespace {
// DrawLater scopes alive on this thread: a scope is a stretch of one
// thread's work, and a picture made on another thread is not inside it.
int &drawingLater()
{
    // A per-thread count rather than a flag, so nested scopes work: the inner destructor leaves 1,
    // and drawing stays deferred until the outer one ends.
    thread_local int depth = 0;
    return depth;
}
} // namespace

const QString TDGlobalImageStore::pictureMadeNotification = QStringLiteral("TDImageStorePictureMade");

TDGlobalImageStore::DrawLater::DrawLater()
{
    ++drawingLater();
}

TDGlobalImageStore::DrawLater::~DrawLater()
{
    --drawingLater();
}

TDGlobalImageStore::~TDGlobalImageStore()
{
    // Only uninstalls itself: another store installed as shared is left in place.
    if (TDImageStore::shared() == this)
        TDImageStore::setShared(nullptr);
    // The workers report to this store: they end first (within the
    // pictures' budgets).
    for (const auto &[key, making] : m_making)
        making.wait();
}

TDGlobalImageStore &TDGlobalImageStore::instance()
{
    // Runs once, on the first call, and installs the store as shared before any caller receives
    // it.
    static TDGlobalImageStore *store = [] {
        auto *made = new TDGlobalImageStore; // lives as long as the process
        TDImageStore::setShared(made);
        return made;
    }();
    return *store;
}

std::optional<TDImageStore::Image> TDGlobalImageStore::image(const QString &key) const
{
    const Entry *found = entry(key);
    if (!found)
        return std::nullopt;
    // Only the stored bytes and their description; the decoded image and the picture stay in the
    // store.
    return Image{found->key, found->data, found->extension, found->size};
}

bool TDGlobalImageStore::drawImage(const QString &key, GraphicsContext &context,
                                   const Rect &destination) const
{
    const Entry *found = entry(key);
    if (!found)
        return false;
    if (!found->image.isNull())
        return context.drawImage(found->image, destination, Rect());
    // Entries with no decoded image and no vector extension (PICT) draw nothing.
    if (!isVectorExtension(found->extension))
        return false;
    // A PDF or EPS picture draws its first page, made once.
    if (!found->pictureTried) {
        // Deferring needs the application: the worker's result reaches the main thread through a
        // queued call on it. Returning false draws nothing for now; pictureFinished later posts
        // pictureMadeNotification so the window redraws.
        if (drawingLater() > 0 && QCoreApplication::instance()) {
            requestPicture(*found);
            return false;
        }
        // Outside a DrawLater the caller waits, either for a worker already on this key or for the
        // picture made here.
        takePicture(*found);
    }
    // pictureTried stays set after a failure, so a picture that could not be made is not tried
    // again on each redraw.
    return found->picture && context.drawImage(found->picture.get(), destination, Rect());
}

TDGlobalImageStore::MadePicture TDGlobalImageStore::makePicture(const QByteArray &data,
                                                                const QByteArray &knownPdf)
{
    // Static and working only on its arguments, so a worker thread can run it without touching the
    // store.
    MadePicture made;
    std::optional<QByteArray> pdf;
    // Picks the PDF in this order: data that is PDF already, a PDF made earlier, then Ghostscript.
    // Only Ghostscript's result goes into made.pdf, so settle stores new output and nothing it
    // already has.
    if (data.startsWith("%PDF"))
        pdf = data;
    else if (!knownPdf.isEmpty())
        pdf = knownPdf;
    else if ((pdf = TDGhostscript::pdfFromEPS(data, &made.error)))
        made.pdf = *pdf;
    // On a Ghostscript failure pdf stays empty and Ghostscript's message is kept as the error.
    if (pdf)
        made.picture = readPdfPicture(*pdf, &made.error);
    return made;
}

void TDGlobalImageStore::settle(const Entry &entry, const MadePicture &made)
{
    // Writes only mutable fields, so it can settle an entry reached through a const pointer. An
    // existing pdf is kept when made.pdf is empty.
    entry.pictureTried = true;
    entry.picture = made.picture;
    if (!made.pdf.isEmpty())
        entry.pdf = made.pdf;
    entry.pictureError = made.error;
    if (!entry.picture)
        qWarning().noquote() << made.error;
}

void TDGlobalImageStore::takePicture(const Entry &entry) const
{
    // get() blocks until the worker has set its value. Erasing the key here makes the later
    // pictureFinished for it return at once, and the freed slot goes to the next queued key.
    if (const auto making = m_making.find(entry.key); making != m_making.end()) {
        const MadePicture made = making->second.get();
        m_making.erase(making);
        settle(entry, made);
        startQueuedPictures();
        return;
    }
    // Drops the key from the queue, since the picture is made here and now.
    m_queued.erase(std::remove(m_queued.begin(), m_queued.end(), entry.key), m_queued.end());
    settle(entry, makePicture(entry.data, entry.pdf));
}

void TDGlobalImageStore::requestPicture(const Entry &entry) const
{
    // A key already being made or waiting is not queued twice.
    if (m_making.count(entry.key) > 0 ||
        std::find(m_queued.begin(), m_queued.end(), entry.key) != m_queued.end())
        return;
    m_queued.push_back(entry.key);
    startQueuedPictures();
}

void TDGlobalImageStore::startQueuedPictures() const
{
    // Keys whose entry has left, or whose picture was settled meanwhile, are skipped without using
    // a slot.
    while (m_making.size() < size_t(MaximumPicturesAtOnce) && !m_queued.empty()) {
        const QString key = m_queued.front();
        m_queued.pop_front();
        const Entry *found = entry(key);
        if (!found || found->pictureTried)
            continue;
        auto promise = std::make_shared<std::promise<MadePicture>>();
        // The future is registered before the worker starts, so a draw or pdfData arriving
        // meanwhile waits on this worker instead of making the picture a second time.
        m_making.emplace(key, promise->get_future().share());
        // The worker gets its own data and pdf, not the entry, so the entry may leave the store
        // while it runs.
        const bool started = WorkerThreads::start([this, promise, key, data = found->data, pdf = found->pdf] {
            promise->set_value(makePicture(data, pdf));
            // The queued invocation runs pictureFinished on the application's thread, where the
            // maps may be changed.
            if (QCoreApplication *application = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    application, [this, key] { pictureFinished(key); }, Qt::QueuedConnection);
        });
        // If no thread could be started, the picture is made synchronously and the loop goes on
        // with the next key.
        if (!started) {
            // No thread to spare: made here.
            m_making.erase(key);
            settle(*found, makePicture(found->data, found->pdf));
        }
    }
}

void TDGlobalImageStore::pictureFinished(const QString &key) const
{
    // Taken already by a drawing that could not wait for it.
    const auto making = m_making.find(key);
    if (making == m_making.end())
        return;
    // Returns at once: the value was set before this call was posted.
    const MadePicture made = making->second.get();
    m_making.erase(making);
    // The entry may have left the store meanwhile, with its documents.
    const Entry *found = entry(key);
    // Settles only an entry still present and not yet settled; the result of an entry that has
    // left is discarded.
    if (found && !found->pictureTried)
        settle(*found, made);
    startQueuedPictures();
    // Posted only when there is something new to draw; a failure posts nothing.
    if (found && found->picture)
        NotificationCenter::defaultCenter().post(pictureMadeNotification);
}

QString TDGlobalImageStore::addGlobalImage(const QByteArray &data, const QString &name,
                                           const QString &extension, DocumentRef document)
{
    // "!" is the answer for every refusal: empty data, too many declared pixels, or undecodable
    // data.
    if (data.isEmpty()) {
        qWarning("Bad Image Data");
        return QStringLiteral("!");
    }
    const QByteArray hash = DataHash::md5Digest(data);
    // The same bytes added again reuse the existing entry and key; the document is only added to
    // its users.
    if (const auto known = m_byHash.constFind(hash); known != m_byHash.constEnd()) {
        addImage(*known, document);
        return *known;
    }

    QString ext = extension.toLower();
    // A given extension that is not plain letters and digits is replaced by one sniffed from the
    // bytes, for example "jp g" by "jpg".
    if (!isSafeExtension(ext))
        ext = sniffExtension(data);
    // What the file says of its size is read before any pixel is decoded.
    const QSize declared = declaredSize(data);
    // The product is taken in 64 bits. 10000 × 10000 = 100,000,000 exceeds 67,108,864 and is
    // refused; 8192 × 8192 passes. Data Qt cannot read gives −1 × −1 = 1 and passes to the
    // decoder.
    if (qint64(declared.width()) * declared.height() > MaximumPixels) {
        qWarning().noquote() << QStringLiteral("The image%1 of %2 × %3 pixels is too large to be read")
                                    .arg(name.isEmpty() ? QString() : QStringLiteral(" “%1”").arg(name))
                                    .arg(declared.width())
                                    .arg(declared.height());
        return QStringLiteral("!");
    }
    QImage picture = QImage::fromData(data);
    // Vector and PICT data are kept even though Qt does not decode them.
    const bool vector = isVectorExtension(ext) || ext == QLatin1String("pict") || ext == QLatin1String("pct");
    if (picture.isNull() && !vector) {
        qWarning().noquote() << QStringLiteral("The image data (%1 bytes%2) cannot be read as an image")
                                    .arg(data.size())
                                    .arg(name.isEmpty() ? QString() : QStringLiteral(", “%1”").arg(name));
        return QStringLiteral("!");
    }
    // Reached with an empty extension only when Qt decoded the data; the bytes are stored as they
    // are.
    if (ext.isEmpty())
        ext = QStringLiteral("png");
    // One pixel is one point, whatever resolution the file declares.
    if (!picture.isNull()) {
        picture.setDevicePixelRatio(1);
        // 2835 dots per metre is 72 per inch (2835 × 0.0254 ≈ 72.0).
        picture.setDotsPerMeterX(2835);
        picture.setDotsPerMeterY(2835);
        // Kept in the pixel format cairo draws from, so that no redraw
        // converts it again.
        if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32_Premultiplied)
            picture = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                        : QImage::Format_RGB32);
    }

    // A name becomes the key only when it is long (an earlier key read back
    // from a package), safe as a file name, and not taken by other data:
    // replacing that entry would take the image from the documents using it.
    QString key;
    // makeUniqueKey gives 54 characters, so keys it made pass the length test when read back from
    // a package. A name that matches another entry's key gets a fresh key instead.
    if (name.size() > KeptNameLength && isSafeKey(name) && m_entries.find(name) == m_entries.end())
        key = name;
    else
        key = makeUniqueKey();

    Entry made;
    made.key = key;
    made.data = data;
    made.hash = hash;
    made.extension = ext;
    // Raster entries measure in pixels. PDF and AI entries use their first page, and other vector
    // entries their bounding box. A failed reading, like PICT data, leaves the default Size.
    if (!picture.isNull())
        made.size = Size(float(picture.width()), float(picture.height()));
    else if (ext == QLatin1String("pdf") || ext == QLatin1String("ai"))
        made.size = readPdfPageSize(data).value_or(Size());
    else if (isVectorExtension(ext))
        made.size = TDGhostscript::boundingBoxSize(data).value_or(Size());
    made.image = std::move(picture);
    if (document)
        made.documents.push_back(document);
    m_entries.emplace(key, std::move(made));
    // Maps the digest to the key so that later additions of the same bytes find this entry.
    m_byHash.insert(hash, key);
    return key;
}

void TDGlobalImageStore::addImage(const QString &key, DocumentRef document)
{
    // A null document or an unknown key changes nothing; a document is listed at most once.
    if (!document)
        return;
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    auto &documents = it->second.documents;
    if (std::find(documents.begin(), documents.end(), document) == documents.end())
        documents.push_back(document);
}

void TDGlobalImageStore::releaseDocumentImages(DocumentRef document)
{
    // Entries added without any document have no user to drop and stay until clear().
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        auto &documents = it->second.documents;
        const auto user = std::find(documents.begin(), documents.end(), document);
        if (user == documents.end()) {
            ++it;
            continue;
        }
        // The document found is then the entry's only user, so the entry and its digest mapping
        // leave together. A worker still making its picture is settled as missing in
        // pictureFinished.
        if (documents.size() == 1) {
            m_byHash.remove(it->second.hash);
            it = m_entries.erase(it);
        } else {
            documents.erase(user);
            ++it;
        }
    }
}

const TDGlobalImageStore::Entry *TDGlobalImageStore::entry(const QString &key) const
{
    const auto it = m_entries.find(key);
    // The pointer stays valid until that entry is erased; std::map does not move its nodes.
    return it == m_entries.end() ? nullptr : &it->second;
}

QStringList TDGlobalImageStore::keys() const
{
    QStringList result;
    // In the map's order: sorted by key.
    for (const auto &[key, entry] : m_entries)
        result.append(key);
    return result;
}

void TDGlobalImageStore::clear()
{
    // Workers still running report afterwards; their keys find no entry, and nothing is settled.
    m_entries.clear();
    m_byHash.clear();
}

QSize TDGlobalImageStore::declaredSize(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // QImageReader reads only the header here; unreadable data gives an invalid size of −1 × −1.
    return reader.canRead() ? reader.size() : QSize();
}

bool TDGlobalImageStore::isSafeKey(const QString &name)
{
    // For example "a/b", ".x" and "a..b" are refused, as is any name over 200 characters.
    if (name.isEmpty() || name.size() > MaximumKeyLength || name.startsWith(QLatin1Char('.')) ||
        name.contains(QLatin1String("..")))
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        // Control characters below 0x20 and DEL are refused along with both path separators.
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f;
    });
}

bool TDGlobalImageStore::isSafeExtension(const QString &extension)
{
    // For example "tar.gz" fails on its dot.
    if (extension.isEmpty() || extension.size() > 16)
        return false;
    return std::all_of(extension.begin(), extension.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    });
}

QString TDGlobalImageStore::sniffExtension(const QByteArray &data)
{
    // The signatures are tested in this order and the first match wins; data matching none gets an
    // empty extension.
    if (data.startsWith("\x89PNG"))
        return QStringLiteral("png");
    if (data.startsWith("\xff\xd8\xff"))
        return QStringLiteral("jpg");
    if (data.startsWith("GIF8"))
        return QStringLiteral("gif");
    // Built with an explicit length of 4, since these signatures contain a zero byte, which would
    // end a C string.
    if (data.startsWith(QByteArray("II*\0", 4)) || data.startsWith(QByteArray("MM\0*", 4)))
        return QStringLiteral("tiff");
    if (data.startsWith("BM"))
        return QStringLiteral("bmp");
    if (data.startsWith("%PDF"))
        return QStringLiteral("pdf");
    if (data.startsWith("%!PS") || data.startsWith("\xc5\xd0\xd3\xc6"))
        return QStringLiteral("eps");
    return QString();
}

bool TDGlobalImageStore::isVectorExtension(const QString &extension)
{
    static const QStringList extensions{QStringLiteral("pdf"), QStringLiteral("ai"),   QStringLiteral("eps"),
                                        QStringLiteral("epsf"), QStringLiteral("epsi"), QStringLiteral("ps")};
    // Case does not matter: "EPS" and "eps" both count.
    return extensions.contains(extension.toLower());
}

std::optional<QByteArray> TDGlobalImageStore::pdfData(const QString &key, QString *error)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end() || !isVectorExtension(it->second.extension)) {
        if (error)
            *error = QStringLiteral("The picture is no PDF or EPS picture.");
        return std::nullopt;
    }
    // A worker making the picture makes the PDF of EPS data on the way;
    // where Ghostscript failed at it, it is not run again.
    const Entry &found = it->second;
    // If a worker is converting this entry, it is waited for, so Ghostscript does not run a second
    // time in parallel.
    if (m_making.count(key) > 0)
        takePicture(found);
    // After a failed attempt, EPS data with no PDF returns the stored reason instead of running
    // Ghostscript again.
    if (found.pictureTried && !found.data.startsWith("%PDF") && found.pdf.isEmpty()) {
        if (error)
            *error = found.pictureError;
        return std::nullopt;
    }
    return pdfOf(found, error);
}

std::optional<QByteArray> TDGlobalImageStore::pdfOf(const Entry &found, QString *error)
{
    if (found.data.startsWith("%PDF"))
        return found.data;
    if (found.pdf.isEmpty()) {
        // The result is cached in the mutable pdf, so later calls return it without Ghostscript.
        // error is filled on failure.
        const std::optional<QByteArray> pdf = TDGhostscript::pdfFromEPS(found.data, error);
        if (!pdf)
            return std::nullopt;
        found.pdf = *pdf;
    }
    return found.pdf;
}

QString TDGlobalImageStore::makeUniqueKey()
{
    // The counter is only touched on the main thread, like the rest of the store.
    static quint32 counter = 0;
    // A 36-character UUID, the process id and a counter as 8 hex digits each, and two dashes: 54
    // characters, all in upper case.
    return QStringLiteral("%1-%2-%3")
        .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
        .arg(quint32(QCoreApplication::applicationPid()), 8, 16, QLatin1Char('0'))
        .arg(++counter, 8, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace scrivane
