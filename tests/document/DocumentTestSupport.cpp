/*
 * These helpers support the document tests. TestShape is a graphic whose path comes from a stored
 * rectangle; it archives that rectangle as a string under "TestRect" and registers a decoder that
 * rebuilds it from a dictionary. FailingFileSystem passes each overridden operation to
 * TDPackageFileSystem after asking fails(). fails() numbers every call in order and injects a
 * failure at failAt, or at failAt and every later call when crashes is set. The remaining
 * functions build package folders, archives, PNG data and rasterised output for comparisons.
 * PackageFixture registers TestShape before any test decodes a package.
 */
#include "DocumentTestSupport.h"

#include "TestEnvironment.h"
#include "platform/KeyedArchiver.h"
#include "model/TDFillStyle.h"
#include "model/TDGroup.h"
#include "model/TDLayer.h"
#include "model/TDModelArchiving.h"
#include "model/TDStrokeStyle.h"
#include "platform/StoredValues.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>

namespace scrivane::doctest {

std::shared_ptr<TestShape> TestShape::make(const Rect &rect, const Color &fill)
{
    // The path is recalculated after construction so it follows the rectangle. The shape is then
    // given a colour fill and no stroke.
    auto shape = std::make_shared<TestShape>(rect);
    shape->recalculatePath();
    shape->fillStyle()->setStyle(TDFillColor);
    shape->fillStyle()->setColor(fill);
    shape->strokeStyle()->setStyle(TDStrokeNone);
    return shape;
}

std::shared_ptr<TDBezierPath> TestShape::bezierPath() const
{
    // Builds a new rectangular path from m_rect on every call.
    return std::make_shared<TDBezierPath>(PathBase::withRect(m_rect));
}

void TestShape::storeValues(StoredValues &values) const
{
    // The base class stores its values first, and then the rectangle is added as a string under
    // "TestRect".
    TDGraphic::storeValues(values);
    values.put(QStringLiteral("TestRect"), m_rect.toString());
}

void TestShape::initWithDictionary(const PropertyList &dictionary)
{
    // If "TestRect" is missing or cannot be parsed, the current rectangle is kept; after decode()
    // that is the default 0,0,10,10.
    if (const auto rect = Rect::fromString(dictionary.value(QStringLiteral("TestRect")).toString()))
        m_rect = *rect;
    TDGraphic::initWithDictionary(dictionary);
}

QStringList TestShape::archiveClassHierarchy() const
{
    // The class hierarchy is listed from the most specific class to the root.
    return {QStringLiteral("TestShape"), QStringLiteral("TDGraphic"), QStringLiteral("NSObject")};
}

std::shared_ptr<Archivable> TestShape::decode(KeyedUnarchiver &unarchiver)
{
    // decode() starts from a default shape and lets initWithDictionary overwrite its rectangle and
    // base values.
    auto shape = std::make_shared<TestShape>();
    shape->initWithDictionary(unarchiver.decodeObject());
    return shape;
}

void TestShape::registerClass()
{
    // The model classes are registered before "TestShape" is added to the same unarchiver
    // registry.
    TDModelArchiving::registerClasses();
    KeyedUnarchiver::registerClass(QStringLiteral("TestShape"), &TestShape::decode);
}

void TestCanvas::deselectGraphic(TDGraphic *graphic)
{
    // Removes every entry holding that exact graphic, compared by pointer. Nothing changes if the
    // graphic is not selected.
    selection.erase(std::remove_if(selection.begin(), selection.end(),
                                   [graphic](const TDGraphicPtr &g) { return g.get() == graphic; }),
                    selection.end());
}

// Each call takes the next number, counting from 0. Only the call numbered failAt records the
// operation and path. With crashes, later calls fail too but record nothing. For example, with
// failAt = 2 and crashes set, calls 0 and 1 pass, call 2 fails and is recorded, and calls 3
// onwards fail silently. When failAt is -1, nothing ever fails.
std::optional<Failure> FailingFileSystem::fails(const char *operation, const QString &path)
{
    const int number = operations++;
    if (number == failAt || (crashes && failAt >= 0 && number > failAt)) {
        if (number == failAt) {
            failedOperation = QLatin1String(operation);
            failedPath = path;
        }
        return Failure{FailureCode::Unwritable,
                       QStringLiteral("injected failure of %1").arg(QLatin1String(operation))};
    }
    return std::nullopt;
}

Outcome<void> FailingFileSystem::makeDirectory(const QString &path, int mode)
{
    if (auto failure = fails("makeDirectory", path))
        return *failure;
    return TDPackageFileSystem::makeDirectory(path, mode);
}

Outcome<void> FailingFileSystem::writeFile(const QString &path, const QByteArray &data, int mode, Flush flush)
{
    if (auto failure = fails("writeFile", path))
        return *failure;
    return TDPackageFileSystem::writeFile(path, data, mode, flush);
}

Outcome<void> FailingFileSystem::writeFileInParts(const QString &path,
                                                  const std::function<bool(const PartWriter &)> &fill,
                                                  int mode, Flush flush)
{
    // A file written in parts counts as one "writeFile" operation, the same as a whole write.
    if (auto failure = fails("writeFile", path))
        return *failure;
    // Parts may be written from two threads at once.
    std::atomic<int> parts = 0;
    // Wraps the caller's fill so that every part passes through a shared counter before it is
    // written.
    const auto failing = [&](const PartWriter &write) {
        return fill([&](uint64_t offset, const char *bytes, size_t size) {
            // The post-increment gives parts the indices 0, 1, 2 and so on. The part equal to
            // failPartAt returns false instead of writing, and -1 never matches.
            if (parts++ != failPartAt)
                return write(offset, bytes, size);
            failedOperation = QStringLiteral("writePart");
            failedPath = path;
            return false;
        });
    };
    return TDPackageFileSystem::writeFileInParts(path, failing, mode, flush);
}

Outcome<void> FailingFileSystem::syncFile(const QString &path)
{
    if (auto failure = fails("syncFile", path))
        return *failure;
    return TDPackageFileSystem::syncFile(path);
}

Outcome<void> FailingFileSystem::copyFile(const QString &from, const QString &to)
{
    // A copy is counted and recorded under its source path.
    if (auto failure = fails("copyFile", from))
        return *failure;
    return TDPackageFileSystem::copyFile(from, to);
}

Outcome<void> FailingFileSystem::rename(const QString &from, const QString &to)
{
    if (auto failure = fails("rename", from))
        return *failure;
    return TDPackageFileSystem::rename(from, to);
}

Outcome<void> FailingFileSystem::exchange(const QString &first, const QString &second)
{
    // An exchange the file system cannot do is refused before fails() runs, so it does not use up
    // an operation number.
    if (!canExchange)
        return Failure{FailureCode::Unsupported, QStringLiteral("this file system cannot swap entries")};
    if (auto failure = fails("exchange", first))
        return *failure;
    return TDPackageFileSystem::exchange(first, second);
}

Outcome<void> FailingFileSystem::setPermissions(const QString &path, int mode)
{
    if (auto failure = fails("setPermissions", path))
        return *failure;
    return TDPackageFileSystem::setPermissions(path, mode);
}

Outcome<void> FailingFileSystem::removeRecursively(const QString &path)
{
    if (auto failure = fails("removeRecursively", path))
        return *failure;
    return TDPackageFileSystem::removeRecursively(path);
}

Outcome<void> FailingFileSystem::syncDirectory(const QString &path)
{
    if (auto failure = fails("syncDirectory", path))
        return *failure;
    return TDPackageFileSystem::syncDirectory(path);
}

QString freshFolder()
{
    return QString::fromStdString(test::temporaryFolder());
}

QByteArray solidPng(int width, int height, const QColor &color)
{
    // ARGB32 keeps the colour's alpha in the saved PNG.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

QColor pixel(const QImage &image, int x, int y)
{
    // Converting first means pixelColor always reads 8-bit RGBA, whatever format the image was
    // loaded in.
    return image.convertToFormat(QImage::Format_ARGB32).pixelColor(x, y);
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    // All four channels, alpha included, must differ by no more than the tolerance.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// Returns a null image if Ghostscript is not found, the input cannot be written in full, the run
// takes more than 60 seconds, or Ghostscript exits with an error. The output is loaded before the
// temporary folder is removed at the end of the function.
QImage rasterise(const QByteArray &data, bool eps, int dpi, bool alpha)
{
    const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    if (gs.isEmpty())
        return QImage();
    QTemporaryDir dir;
    const QString input = dir.filePath(eps ? QStringLiteral("in.eps") : QStringLiteral("in.pdf"));
    const QString output = dir.filePath(QStringLiteral("out.png"));
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return QImage();
    file.close();
    // pngalpha gives a transparent background and png16m an opaque one. TextAlphaBits=4 smooths
    // text, while GraphicsAlphaBits=1 leaves vector graphics unsmoothed.
    QStringList arguments = {QStringLiteral("-q"),
                             QStringLiteral("-dNOPAUSE"),
                             QStringLiteral("-dBATCH"),
                             QStringLiteral("-dSAFER"),
                             alpha ? QStringLiteral("-sDEVICE=pngalpha") : QStringLiteral("-sDEVICE=png16m"),
                             QStringLiteral("-r%1").arg(dpi),
                             QStringLiteral("-dTextAlphaBits=4"),
                             QStringLiteral("-dGraphicsAlphaBits=1"),
                             QStringLiteral("-sOutputFile=") + output};
    if (eps)
        arguments.append(QStringLiteral("-dEPSCrop"));
    arguments.append(input);
    QProcess process;
    process.start(gs, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QImage();
    return QImage(output);
}

QStringList folderEntries(const QString &folder)
{
    // Hidden and system entries are included, "." and ".." are left out, and the list is sorted by
    // name.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // If the file cannot be opened, the test records a fatal failure and this function returns.
    // Short writes are not checked.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A package folder with the given files.
QString makePackage(const QString &path, const std::map<QString, QByteArray> &files)
{
    // mkpath creates any missing parent folders. Opening write-only truncates existing files, so a
    // package can be rebuilt in place.
    QDir().mkpath(path);
    for (const auto &[name, data] : files)
        writeFile(QDir(path).filePath(name), data);
    return path;
}

QByteArray archive(const PropertyList &dictionary)
{
    // If archiving fails, the result is empty data.
    return KeyedArchiver::archivedData(dictionary).value_or(QByteArray());
}

PropertyList layersOf(std::initializer_list<std::shared_ptr<TDLayer>> layers)
{
    PropertyList array{PropertyList::Array()};
    for (const auto &layer : layers)
        array.append(PropertyList(layer));
    return array;
}

// The dictionary of a minimal document with one named layer.
PropertyList minimalDictionary(const QString &layerName)
{
    PropertyList d{PropertyList::Dictionary()};
    // The layer is created without a document.
    d.insert("Layers", layersOf({TDLayer::layerWithName(layerName, nullptr)}));
    return d;
}

// Names of the top-level graphics of each layer, for comparing contents.
QStringList contents(const TDDocument &document)
{
    // Each layer's name is followed by the names of its graphics, each indented by two spaces, for
    // example {"Only", "  shape 0"}.
    QStringList names;
    for (const auto &layer : document.layers()) {
        names.append(layer->name());
        for (const auto &graphic : layer->graphics())
            names.append("  " + graphic->name());
    }
    return names;
}

QStringList leftovers(const QString &folder)
{
    // A previous copy still being removed after a save is not left over.
    TDDocument::finishRemovingPreviousCopies();
    QStringList found;
    // A name counts if either marker appears anywhere in it.
    for (const QString &name : folderEntries(folder))
        if (name.contains(".scrivanetmp") || name.contains(".scrivanebak"))
            found.append(name);
    return found;
}

QStringList contentsOfPackage(const QString &path)
{
    TDDocument reader;
    // If the package cannot be read, the result is a single line starting "unreadable: " followed
    // by the reason.
    if (const auto read = reader.readFromFile(path, Type); !read)
        return {QStringLiteral("unreadable: ") + read.message()};
    return contents(reader);
}

QString packageUsingImage(const QString &path, const QString &key, const QByteArray &png)
{
    auto layer = TDLayer::layerWithName("Layer 1", nullptr);
    auto shape = TestShape::make(Rect(0, 0, 4, 4), Color::black());
    shape->fillStyle()->setStyle(TDFillImage);
    shape->fillStyle()->setImageKey(key);
    layer->addGraphic(shape);
    PropertyList d{PropertyList::Dictionary()};
    d.insert("Layers", layersOf({layer}));
    std::map<QString, QByteArray> files{{"data", archive(d)}};
    // A default-constructed QByteArray leaves the image file out. Empty but non-null data still
    // writes an empty "key.png".
    if (!png.isNull())
        files[key + ".png"] = png;
    return makePackage(path, files);
}

PackageFixture::PackageFixture()
{
    // Registration happens before any test decodes a package that holds TestShape entries.
    TestShape::registerClass();
    folder = freshFolder();
    document.undoManager()->setGroupsByEvent(false);
}

std::shared_ptr<TestShape> PackageFixture::add(TDDocument &doc, const QString &name, const Rect &rect)
{
    // Every added shape is filled red.
    auto shape = TestShape::make(rect, Color::calibratedRGB(1, 0, 0));
    shape->setName(name);
    doc.addGraphic(shape);
    return shape;
}

void PackageFixture::addMany(TDDocument &doc, int count, bool distinct)
{
    for (int i = 0; i < count; ++i) {
        // The shapes are laid out in rows of 97: x = i % 97, y = i / 97, width 5 + i % 7, height
        // 3. For example, i = 200 gives x 6, y 2 and width 9.
        auto shape = add(doc, QStringLiteral("shape %1").arg(i), Rect(i % 97, i / 97, 5 + i % 7, 3));
        if (!distinct)
            continue;
        shape->strokeStyle()->setStyle(TDStrokeLine);
        // Every style value moves with i, so no two graphics share a line, colour or shadow. Alpha
        // runs from 0.5 up to just under 0.75.
        shape->strokeStyle()->setStrokeWidth(1 + float(i) / 1024);
        shape->fillStyle()->setColor(Color::calibratedRGB(float(i) / float(count), 0.5f, 0.25f));
        shape->compositing().setHasShadow(true);
        shape->compositing().setShadowRadius(2 + float(i) / 1024);
        shape->compositing().setShadowDistance(3 + float(i) / 2048);
        shape->compositing().setAlphaValue(0.5f + float(i) / float(4 * count));
    }
}

std::shared_ptr<TestShape> PackageFixture::addImageShape(TDDocument &doc, const QByteArray &png)
{
    auto shape = add(doc, "picture", Rect(0, 0, 8, 8));
    shape->fillStyle()->setStyle(TDFillImage);
    // The key that addImage returns goes into the fill, and the fill is stretched over the shape's
    // bounds.
    shape->fillStyle()->setImageKey(doc.addImage(png, "png"));
    shape->setFillTransformation(TDGraphic::transformForBounds(shape->rect()));
    return shape;
}
} // namespace scrivane::doctest
