/*
 * Loads an external SVG importer module, checks its function table, and uses it to turn SVG bytes
 * into graphics. The module hands back an archive in chunks through the collect callback. Those
 * bytes are gathered under a size cap and then read as pasteboard archive data. The plugin object
 * holds the module together with the function table it supplied.
 */
#include "document/TDSvgImportPlugin.h"

#include "document/TDDocument.h"
#include "document/TDGraphicsPasteboard.h"
#include "platform/PluginInterface.h"
#include "platform/PluginModule.h"

#include <QDir>
#include <QFileInfo>

namespace scrivane {

namespace {

// What an importer hands back is held in memory before it is read: an
// archive beyond this is refused rather than allowed to exhaust it.
constexpr qsizetype maximumArchiveBytes = 256 * 1024 * 1024;

// Chunks gathered from the importer; tooLarge records that the cap was passed.
struct Collected {
    QByteArray bytes;
    bool tooLarge = false;
};

void collect(void *context, const unsigned char *bytes, std::size_t length)
{
    auto *collected = static_cast<Collected *>(context);
    // Once the cap has been passed, later chunks are dropped, so the bytes stay empty and the
    // import yields nothing.
    if (collected->tooLarge || !bytes)
        return;
    // The subtraction never goes negative because the size never exceeds the cap, and comparing
    // against the room left avoids an addition that could overflow.
    if (length > std::size_t(maximumArchiveBytes - collected->bytes.size())) {
        collected->tooLarge = true;
        collected->bytes.clear();
        return;
    }
    collected->bytes.append(reinterpret_cast<const char *>(bytes), qsizetype(length));
}

} // namespace

const QString TDSvgImportPlugin::FileName = QStringLiteral("SVG.so");

TDSvgImportPlugin::TDSvgImportPlugin(std::unique_ptr<PluginModule> module, const SvgImporterFunctions *functions)
    : m_module(std::move(module)), m_functions(functions), m_path(m_module->path())
{
}

TDSvgImportPlugin::~TDSvgImportPlugin() = default;

std::shared_ptr<TDSvgImportPlugin> TDSvgImportPlugin::find(const QStringList &folders, QString *error)
{
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(FileName);
        // The first folder holding the file decides: if loading it fails, later folders are not
        // tried.
        if (QFileInfo::exists(path))
            return load(path, error);
    }
    return nullptr;
}

std::shared_ptr<TDSvgImportPlugin> TDSvgImportPlugin::load(const QString &path, QString *error)
{
    std::unique_ptr<PluginModule> module = PluginModule::load(path, error);
    if (!module)
        return nullptr;
    auto entry = reinterpret_cast<SvgImporterEntry>(module->symbol(SvgImporterSymbol));
    const SvgImporterFunctions *functions = entry ? entry(SvgImporterInterfaceVersion) : nullptr;
    // All four functions are required because graphicsFromSVG calls each one without checking it.
    if (!functions || functions->version != SvgImporterInterfaceVersion || !functions->create ||
        !functions->loadSVG || !functions->graphics || !functions->release) {
        // The message tells a missing entry point apart from a wrong version or an incomplete
        // table.
        if (error)
            *error = entry ? QStringLiteral("The SVG importer “%1” does not offer interface version %2.")
                                 .arg(path)
                                 .arg(SvgImporterInterfaceVersion)
                           : QStringLiteral("“%1” is no SVG importer: it lacks the entry point %2.")
                                 .arg(path, QLatin1String(SvgImporterSymbol));
        return nullptr;
    }
    return std::shared_ptr<TDSvgImportPlugin>(new TDSvgImportPlugin(std::move(module), functions));
}

TDGraphicArray TDSvgImportPlugin::graphicsFromSVG(const QByteArray &svg) const
{
    void *importer = m_functions->create();
    if (!importer)
        return {};
    Collected collected;
    // graphics is asked for only after loadSVG succeeds, while release runs in every case once
    // create has returned an importer.
    if (m_functions->loadSVG(importer, reinterpret_cast<const unsigned char *>(svg.constData()),
                             std::size_t(svg.size())))
        m_functions->graphics(importer, collect, &collected);
    m_functions->release(importer);
    if (collected.bytes.isEmpty())
        return {};
    // Another program's code wrote this: read as any archive from outside.
    return TDGraphicsPasteboard::graphicsWithArchivedData(collected.bytes);
}

} // namespace scrivane
