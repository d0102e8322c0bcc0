/*
 * Keeps one process-wide brush library and lists the custom brush documents it can offer. shared()
 * makes the library on first call, unless setShared() has installed one, and looks in a
 * "scrivane/brushes" folder under each generic data location. customBrushes() lists the folders
 * once and keeps the list; each entry is a TDCustomBrush that reads nothing until it is loaded.
 * The default library's reader looks up whatever setDocumentReader() last stored, so the reader
 * may be set before or after shared() is first called.
 */
#include "model/TDBrushLibrary.h"

#include <QDir>
#include <QStandardPaths>

namespace scrivane {

namespace {
// A function-local static, so it exists on first use; it stays empty until shared() or setShared()
// fills it.
std::shared_ptr<TDBrushLibrary> &sharedLibrary()
{
    static std::shared_ptr<TDBrushLibrary> library;
    return library;
}

TDBrushDocumentReader &standardReader()
{
    static TDBrushDocumentReader reader;
    return reader;
}

const QString BrushExtension = QStringLiteral("scrivane");
} // namespace

TDBrushLibrary::TDBrushLibrary(QStringList folders, TDBrushDocumentReader reader)
    : m_folders(std::move(folders)), m_reader(std::move(reader))
{
}

TDBrushLibrary &TDBrushLibrary::shared()
{
    std::shared_ptr<TDBrushLibrary> &library = sharedLibrary();
    if (!library) {
        // The reader is looked up when a document is read, so that one set
        // after the list was made still serves.
        library = std::make_shared<TDBrushLibrary>(standardFolders(), [](const QString &path) {
            const TDBrushDocumentReader &reader = standardReader();
            if (reader)
                return reader(path);
            // Reached only while no reader has been set; each brush read then fails as
            // Unsupported.
            return Outcome<TDBrushDocument>(Failure{
                FailureCode::Unsupported, QStringLiteral("brush documents cannot be read in this program")});
        });
    }
    return *library;
}

void TDBrushLibrary::setShared(std::shared_ptr<TDBrushLibrary> library)
{
    sharedLibrary() = std::move(library);
}

void TDBrushLibrary::setDocumentReader(TDBrushDocumentReader reader)
{
    standardReader() = std::move(reader);
}

QStringList TDBrushLibrary::standardFolders()
{
    QStringList folders;
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString folder = QDir(data).filePath(QStringLiteral("scrivane/brushes"));
        // Two data locations that resolve to the same path give one folder, in the order
        // QStandardPaths lists them.
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

QStringList TDBrushLibrary::setNames()
{
    return {QStringLiteral("Default"), QStringLiteral("Custom")};
}

const std::vector<std::shared_ptr<TDCustomBrush>> &TDBrushLibrary::customBrushes()
{
    // The folders are listed only once, so brush files added after the first call are not picked
    // up.
    if (m_listed)
        return m_brushes;
    m_listed = true;
    for (const QString &folder : m_folders) {
        // A folder that does not exist gives no names.
        const QDir dir(folder);
        const QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot,
                                                QDir::Name);
        for (const QString &name : names) {
            // The suffix is what follows the last dot and is compared case-sensitively:
            // "a.b.scrivane" is kept, "Brush.SCRIVANE" is skipped.
            if (QFileInfo(name).suffix() != BrushExtension)
                continue;
            // The index is the list size before the push, so indices run 0, 1, 2… across all
            // folders in order.
            m_brushes.push_back(
                std::make_shared<TDCustomBrush>(dir.filePath(name), int(m_brushes.size()), m_reader));
        }
    }
    return m_brushes;
}

std::shared_ptr<TDCustomBrush> TDBrushLibrary::customBrushNamed(const QString &name)
{
    // A name found in several folders falls through to the next one when the first fails to load;
    // each candidate's document is read to decide.
    for (const auto &brush : customBrushes())
        if (brush->name() == name && brush->load())
            return brush;
    return nullptr;
}

} // namespace scrivane
