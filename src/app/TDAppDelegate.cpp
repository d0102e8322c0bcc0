/*
 * Carries the program-wide duties: on construction it registers itself and its units transformer
 * with the document controller's services, and it feeds the canvas proof renderer through a global
 * pointer. It drives launch (defaults, autosave recovery, opening files, inspector palettes, a
 * scripting service on the session bus, the link server) and quit (producing promised pasteboard
 * data). It also covers help and the website, menu shortcuts that switch while text is being
 * edited, checked menu states, the soft-proof profile list, and an export pane made on first need.
 * The destructor undoes each registration only while it still points at this delegate.
 */
#include "app/TDAppDelegate.h"
#include "app/TDAboutPanel.h"

#include "app/TDDocumentController.h"
#include "app/TDDocumentWindow.h"
#include "app/TDExportPane.h"
#include "app/TDScriptingService.h"
#include "app/TDInspectorController.h"
#include "app/TDPaletteGroup.h"
#include "app/UnitsTransformer.h"
#include "app/UnitsTransformerService.h"
#include "canvas/TDCanvasCommands.h"
#include "canvas/TDFirstClickGate.h"
#include "canvas/TDGraphicView.h"
#include "canvas/TDProofRenderer.h"
#include "document/TDDocument.h"
#include "document/TDSvgImportPlugin.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <QAction>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

// Where the installed program's plug-ins lie, from the program's folder.
#ifndef SCRIVANE_INSTALLED_PLUGIN_DIR
#define SCRIVANE_INSTALLED_PLUGIN_DIR "../lib/scrivane/plugins"
#endif

namespace scrivane {

namespace {
// The delegate that the static shared() and the proof renderer's callback reach; null before
// construction and after destruction.
TDAppDelegate *g_shared = nullptr;

// Name of the notification posted by changeUnits; listeners must match this exact string.
const QString RulerUnitsDidChange = QStringLiteral("Ruler units did change");
} // namespace

TDAppDelegate::TDAppDelegate(QObject *parent)
    : QObject(parent), m_units(std::make_unique<UnitsTransformerService>()),
      m_firstClickGate(std::make_shared<TDFirstClickGate>())
{
    g_shared = this;
    TDDocumentController::services().appDelegate = this;
    TDDocumentController::services().unitsTransformer = m_units.get();
    // Every canvas's soft proof shows the profile chosen here.
    TDProofRenderer::setProfileSource([] {
        // The lambda reads g_shared at each call instead of capturing this, so once the delegate
        // is gone it yields no profile rather than touching a dead object.
        return g_shared ? g_shared->proofProfile() : nullptr;
    });
}

TDAppDelegate::~TDAppDelegate()
{
    // Each service slot is cleared only if it still holds this delegate's own object, so a newer
    // delegate's registration survives the older one's destruction.
    if (TDDocumentController::services().appDelegate == this)
        TDDocumentController::services().appDelegate = nullptr;
    if (TDDocumentController::services().unitsTransformer == m_units.get())
        TDDocumentController::services().unitsTransformer = nullptr;
    if (g_shared == this) {
        g_shared = nullptr;
        // An empty function replaces the callback, so the renderer keeps no reference to this
        // delegate.
        TDProofRenderer::setProfileSource({});
    }
}

TDAppDelegate *TDAppDelegate::shared()
{
    return g_shared;
}

// --- Program entry ---------------------------------------------------------------

const QString TDAppDelegate::LumenfoldFileName = QStringLiteral("Lumenfold.so");

QStringList TDAppDelegate::plugInFolders(const QString &applicationDirPath)
{
    QStringList folders;
    const QString fromEnvironment = qEnvironmentVariable("SCRIVANE_PLUGIN_PATH");
    if (!fromEnvironment.isEmpty())
        folders << fromEnvironment;
    // Search order: SCRIVANE_PLUGIN_PATH when it is set, then "plugins" beside the program, then
    // "../plugins", then the install folder. With the default install folder and a program in
    // /opt/x/bin, this gives /opt/x/bin/plugins, /opt/x/plugins, /opt/x/lib/scrivane/plugins.
    const QDir program(applicationDirPath);
    folders << program.filePath(QStringLiteral("plugins"))
            << QDir::cleanPath(program.filePath(QStringLiteral("../plugins")))
            << QDir::cleanPath(program.filePath(QStringLiteral(SCRIVANE_INSTALLED_PLUGIN_DIR)));
    return folders;
}

std::optional<EffectPluginLoad> TDAppDelegate::loadBuiltInPlugIns(const QStringList &folders)
{
    // Only the first folder that holds the plug-in file is tried. A failed load there is logged
    // and returned, not retried in later folders; nullopt means no folder had the file.
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(LumenfoldFileName);
        if (!QFileInfo::exists(path))
            continue;
        EffectPluginLoad load = EffectRegistry::shared().loadPlugin(path);
        if (!load.ok())
            qWarning().noquote() << QStringLiteral("The filter plug-in “%1” could not be loaded: %2")
                                        .arg(path, load.error);
        return load;
    }
    return std::nullopt;
}

bool TDAppDelegate::loadSvgImporter(const QStringList &folders)
{
    QString error;
    // The finder may fill in an error and still return an importer, so the error is logged either
    // way; only a null importer counts as failure.
    std::shared_ptr<TDSvgImportPlugin> importer = TDSvgImportPlugin::find(folders, &error);
    if (!error.isEmpty())
        qWarning().noquote() << error;
    if (!importer)
        return false;
    // The lambda holds a copy of the shared_ptr, which keeps the importer alive for as long as the
    // clipboard commands keep the function.
    TDClipboardCommands::setSVGImporter(
        [importer](const QByteArray &svg) { return importer->graphicsFromSVG(svg); });
    return true;
}

bool TDAppDelegate::applicationWasActive() const
{
    return m_firstClickGate->applicationWasActive();
}

void TDAppDelegate::setApplicationWasActive(bool active)
{
    // The canvases read it: a press that activates the application does
    // not reach their tools.
    m_firstClickGate->setApplicationWasActive(active);
}

// --- Launch and quit ---------------------------------------------------------------

QVariantMap TDAppDelegate::defaultsTable()
{
    // Boolean defaults are stored as the strings YES and NO, not as bools, so readers must compare
    // against these words.
    const QString yes = QStringLiteral("YES");
    const QString no = QStringLiteral("NO");
    QVariantMap d;
    d.insert(QStringLiteral("fill visible"), yes);
    d.insert(QStringLiteral("stroke visible"), yes);
    d.insert(QStringLiteral("layers visible"), yes);
    d.insert(QStringLiteral("effects visible"), yes);
    d.insert(QStringLiteral("layout visible"), yes);
    d.insert(QStringLiteral("grid visible"), yes);
    d.insert(QStringLiteral("transform visible"), no);
    d.insert(QStringLiteral("fill toggle"), yes);
    d.insert(QStringLiteral("stroke toggle"), yes);
    d.insert(QStringLiteral("layers toggle"), yes);
    d.insert(QStringLiteral("effects toggle"), no);
    d.insert(QStringLiteral("layout toggle"), no);
    d.insert(QStringLiteral("grid toggle"), no);
    d.insert(QStringLiteral("transform toggle"), yes);
    d.insert(QStringLiteral("filters toggle"), yes);
    d.insert(QStringLiteral("filters visible"), no);
    d.insert(QStringLiteral("autolockTools"), yes);
    d.insert(QStringLiteral("auto center"), yes);
    d.insert(QStringLiteral("measurementUnits"), QStringLiteral("0"));
    d.insert(QStringLiteral("stroke scale key"), QStringLiteral("Z"));
    d.insert(QStringLiteral("shape scale key"), QStringLiteral("`~"));
    d.insert(QStringLiteral("select new graphics"), yes);
    d.insert(QStringLiteral("use pressure"), no);
    d.insert(QStringLiteral("NSWindow Frame fill"), QStringLiteral("11 1024 220 146 0 0 1920 1178 "));
    QVariantMap links;
    links.insert(QStringLiteral("effects"), QStringLiteral("stroke"));
    links.insert(QStringLiteral("grid"), QStringLiteral("layout"));
    links.insert(QStringLiteral("layers"), QStringLiteral("effects"));
    links.insert(QStringLiteral("layout"), QStringLiteral("layers"));
    links.insert(QStringLiteral("stroke"), QStringLiteral("fill"));
    links.insert(QStringLiteral("transform"), QStringLiteral("filters"));
    links.insert(QStringLiteral("text"), QStringLiteral("transform"));
    d.insert(QStringLiteral("inspector links"), links);
    d.insert(QStringLiteral("proof color space"), QStringLiteral("Generic CMYK Profile"));
    // Whether to copy an opaque background defaults to YES only when a certain preferences file
    // exists under the home folder.
    const QString word = QDir::home().filePath(QStringLiteral("Library/Preferences/com.microsoft.Word.plist"));
    d.insert(QStringLiteral("copy opaque background"), QFileInfo::exists(word) ? yes : no);
    return d;
}

void TDAppDelegate::applicationWillFinishLaunching()
{
    // Registered before launch opens any document, so every read made while opening sees these
    // defaults.
    UserDefaults::standard().registerDefaults(defaultsTable());
    // A stored value, not a registered default.
    UserDefaults::standard().setInteger(QStringLiteral("AppleAntiAliasingThreshold"), 1);
}

void TDAppDelegate::launch(const QStringList &documentPaths)
{
    // The order matters: defaults first, then documents, then palettes and services, and last the
    // placement of new windows, which must wait until the palettes are out.
    applicationWillFinishLaunching();
    if (TDDocumentController *controller = TDDocumentController::shared()) {
        // What a session that ended without closing its documents left
        // is offered back before anything else opens.
        bool opened = controller->recoverAutosavedDocuments() > 0;
        // openDocument sits on the left of ||, so it still runs once opened is true. Every path is
        // tried, and an empty document is made only when neither recovery nor any path opened
        // something.
        for (const QString &path : documentPaths)
            opened = controller->openDocument(path) != nullptr || opened;
        if (!opened)
            controller->newDocument();
    }
    // Runs after the documents open, so showInspector can find a front window and a current
    // document.
    applicationDidFinishLaunching();
    // The palettes are out now: new windows keep clear of them.
    if (TDDocumentController *controller = TDDocumentController::shared())
        for (TDDocumentWindow *window : controller->windows())
            if (window->isPlacedAsNew())
                window->placeNewWindow();
}

void TDAppDelegate::applicationDidFinishLaunching()
{
    showInspector();
    // showInspector has just made the inspector if it was missing, so m_inspector is never null
    // here.
    m_inspector->paletteGroup().finishLoading();
    if (TDDocumentController *controller = TDDocumentController::shared())
        controller->setAutosavingDelay(TDDocumentBase::autosaveDelay);
    // The scripting service's list puts the current document first, followed by the others in the
    // controller's order; the list is empty without a controller.
    m_scripting = std::make_unique<TDScriptingService>([] {
        std::vector<TDDocument *> documents;
        if (TDDocumentController *controller = TDDocumentController::shared()) {
            documents = controller->documents();
            if (TDDocument *current = controller->currentDocument()) {
                // Erasing and then inserting moves the current document to the front without
                // listing it twice.
                std::erase(documents, current);
                documents.insert(documents.begin(), current);
            }
        }
        return documents;
    });
    m_scripting->registerOn(QDBusConnection::sessionBus());
    // Other programs send items made here back for editing.
    if (LinkService *links = LinkService::shared())
        links->publishServer(LinkService::ScrivaneServerName, this);
    // Called here for its side effect: the profile list is built once, and the stored proof choice
    // is resolved against it.
    proofProfiles();
    m_launched = true;
}

void TDAppDelegate::linkClientDidRequestEdit(const std::shared_ptr<Link> &link)
{
    TDDocumentController *controller = TDDocumentController::shared();
    if (!controller || !link)
        return;
    // An open document for the link is reused; otherwise one is opened. If both give null, there
    // is no window to raise.
    TDDocument *document = controller->documentForLink(link.get());
    if (!document)
        document = controller->openLinkedDocument(link);
    if (TDDocumentWindow *window = document ? controller->windowForDocument(document) : nullptr) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void TDAppDelegate::linkDidClose(const std::shared_ptr<Link> &link)
{
    TDDocumentController *controller = TDDocumentController::shared();
    TDDocument *document = controller ? controller->documentForLink(link.get()) : nullptr;
    // A link with no open document, or no controller, leaves nothing to close.
    if (!document)
        return;
    // The item's owner let it go: what was not sent back has nowhere to go.
    document->linkedEditing().closeLinkIfNeeded();
    // closeLinkIfNeeded runs before the document closes, so the link ends while the document still
    // exists.
    controller->closeDocument(document);
}

void TDAppDelegate::applicationWillTerminate()
{
    // Guarded because the inspector exists only after showInspector has run.
    if (m_inspector)
        m_inspector->setMainWindow(nullptr);
    //
    // The pictures the general pasteboard promised for copied graphics are
    // made now, while the documents and the image store still live: the
    // desktop's clipboard keeper asks for them as the program ends.
    Pasteboard &general = Pasteboard::general();
    // Only when copied graphics are on the pasteboard: asking for each type's data makes every
    // promised form now. The returned data is discarded.
    if (general.hasType(Pasteboard::GraphicsType))
        for (const QString &type : general.types())
            general.dataForType(type);
}

void TDAppDelegate::showInspector()
{
    // Made on first use; later calls only update the owner window and the main window.
    if (!m_inspector)
        m_inspector = std::make_unique<TDInspectorController>();
    if (TDDocumentController *controller = TDDocumentController::shared()) {
        // Made after a window came to the front, the palettes still stand
        // above it.
        m_inspector->paletteGroup().setOwnerWindow(controller->frontWindow());
        if (TDDocument *document = controller->currentDocument())
            m_inspector->setMainWindow(controller->windowForDocument(document));
    }
}

const QString TDAppDelegate::WebsiteAddress = QStringLiteral("https://scrivane.quelmont.com/");

QString TDAppDelegate::applicationVersion()
{
    // The build must define SCRIVANE_VERSION as a string literal, because QStringLiteral accepts
    // only a literal.
    return QStringLiteral(SCRIVANE_VERSION);
}

void TDAppDelegate::showAboutPanel()
{
    TDAboutPanel::showPanel();
}

const QString TDAppDelegate::ManualFileName = QStringLiteral("Scrivane Manual.html");

QString TDAppDelegate::manualPath(const QString &applicationDirPath)
{
    // First the shared data folders' doc/scrivane, then three folders relative to the program, in
    // order. When none holds the file, the install location is returned anyway (for a program in
    // /usr/bin, /usr/share/doc/scrivane/ plus the manual's name), so callers must check that it
    // exists, as showHelp does.
    const QString installed = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                     QStringLiteral("doc/scrivane/") + ManualFileName);
    if (!installed.isEmpty())
        return installed;
    const QDir program(applicationDirPath);
    for (const QString &folder : {QStringLiteral("../share/doc/scrivane"), QStringLiteral("../doc"), QStringLiteral("doc")}) {
        const QString candidate =
            QDir::cleanPath(program.filePath(folder + QLatin1Char('/') + ManualFileName));
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    // Where an installation puts it.
    return QDir::cleanPath(program.filePath(QStringLiteral("../share/doc/scrivane/") + ManualFileName));
}

void TDAppDelegate::showHelp(QWidget *parent)
{
    const QString path = manualPath(QCoreApplication::applicationDirPath());
    QString message;
    // A missing file and a missing opener give different messages but share one detail text, which
    // shows the path so the user can open the page by hand.
    if (!QFileInfo(path).isFile())
        message = QStringLiteral("The manual is not installed.");
    else if (!Workspace::openFile(path))
        message = QStringLiteral("No application to show the manual is installed.");
    if (message.isEmpty())
        return;
    const QString details =
        QStringLiteral("The manual is a web page; open it in a web browser from its place:\n%1").arg(path);
    // Without a controller, a plain message box stands in for the controller's prompter.
    if (TDDocumentController *controller = TDDocumentController::shared())
        controller->prompter().showError(parent, message, details);
    else
        QMessageBox::information(parent, QStringLiteral("Scrivane Help"),
                                 message + QLatin1Char('\n') + details);
}

void TDAppDelegate::gotoWebsite()
{
    Workspace::openURL(QUrl(WebsiteAddress));
}

void TDAppDelegate::showMediaBrowser()
{
    // Falls back to the home folder when the platform names no pictures folder, or names one that
    // does not exist.
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty() || !QFileInfo(pictures).isDir())
        pictures = QDir::homePath();
    Workspace::openFile(pictures);
}

void TDAppDelegate::showInspectorPanelAction(int tag)
{
    // showInspector makes the inspector when needed, so the dereference below has an object.
    if (!m_inspector)
        showInspector();
    m_inspector->showInspector(tag);
}

void TDAppDelegate::applicationDidResignActive()
{
    // Cleared so that the press which brings the program back to the front is held back from the
    // canvas tools.
    setApplicationWasActive(false);
}

// --- Menus ------------------------------------------------------------------------------

template <size_t N>
void TDAppDelegate::prune(std::array<std::vector<QPointer<QAction>>, N> &lists)
{
    // A QPointer turns null when its action is deleted; dropping those entries keeps the lists
    // from reaching destroyed actions.
    for (auto &list : lists)
        std::erase_if(list, [](const QPointer<QAction> &action) { return action.isNull(); });
}

void TDAppDelegate::registerMenuItem(MenuItem item, QAction *action)
{
    // Count only marks the enum's size; used as an index it would run past the array.
    if (!action || item == MenuItem::Count)
        return;
    prune(m_menuItems);
    m_menuItems[size_t(item)].push_back(action);
    // A newly registered action takes the shortcut for the current editing state at once.
    action->setShortcuts(keyEquivalents(item, m_editingText));
}

void TDAppDelegate::registerCheckItem(CheckItem item, QAction *action)
{
    if (!action || item == CheckItem::Count)
        return;
    prune(m_checkItems);
    action->setCheckable(true);
    m_checkItems[size_t(item)].push_back(action);
}

QKeySequence TDAppDelegate::keyEquivalent(MenuItem item, bool editingText)
{
    // Ctrl is always held; Shift and Alt only where named.
    const int ctrl = Qt::CTRL;
    const int ctrlShift = Qt::CTRL | Qt::SHIFT;
    const int ctrlAlt = Qt::CTRL | Qt::ALT;
    // when returns the key only in the mode it belongs to. This is how pairs such as ZoomIn and
    // BiggerText share Ctrl++ without both holding it at once.
    auto when = [editingText](bool editing, int key) {
        return editing == editingText ? QKeySequence(key) : QKeySequence();
    };
    switch (item) {
    case MenuItem::ZoomIn:
        return when(false, ctrl | Qt::Key_Plus);
    case MenuItem::ZoomOut:
        return when(false, ctrl | Qt::Key_Minus);
    case MenuItem::BiggerText:
        return when(true, ctrl | Qt::Key_Plus);
    case MenuItem::SmallerText:
        return when(true, ctrl | Qt::Key_Minus);
    case MenuItem::CenterObjects:
        return when(false, ctrlShift | Qt::Key_Backslash);
    case MenuItem::CenterText:
        return when(true, ctrlShift | Qt::Key_Backslash);
    case MenuItem::Group:
        return when(false, ctrl | Qt::Key_G);
    case MenuItem::Ungroup:
        return when(false, ctrlShift | Qt::Key_G);
    case MenuItem::FindNext:
        return when(true, ctrl | Qt::Key_G);
    case MenuItem::FindPrevious:
        return when(true, ctrlShift | Qt::Key_G);
    case MenuItem::PasteAlternative:
        return when(false, ctrlAlt | Qt::Key_V);
    case MenuItem::PasteStyle:
        return when(true, ctrlAlt | Qt::Key_V);
    // Count has no key; it falls through to the empty sequence below.
    case MenuItem::Count:
        break;
    }
    return QKeySequence();
}

QList<QKeySequence> TDAppDelegate::keyEquivalents(MenuItem item, bool editingText)
{
    const QKeySequence key = keyEquivalent(item, editingText);
    if (key.isEmpty())
        return {};
    // Ctrl+= is added beside Ctrl++, so the item answers whether or not Shift was used to type the
    // plus.
    if (key == QKeySequence(Qt::CTRL | Qt::Key_Plus))
        return {key, QKeySequence(Qt::CTRL | Qt::Key_Equal)};
    // Shift with "\" types "|" on most keyboards, which is what arrives
    // (with Shift still held, or not, as the keyboard's mapping says).
    if (key == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backslash))
        return {key, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Bar), QKeySequence(Qt::CTRL | Qt::Key_Bar)};
    return {key};
}

void TDAppDelegate::setEditingText(bool editing)
{
    if (editing == m_editingText)
        return;
    m_editingText = editing;
    applyKeyEquivalents();
}

void TDAppDelegate::applyKeyEquivalents()
{
    prune(m_menuItems);
    // Shortcuts are cleared before they are set, so that one key never
    // belongs to two items at once.
    for (size_t i = 0; i < m_menuItems.size(); ++i) {
        // First pass, covering every item: an item with no key in the new mode loses its shortcut.
        // For example, entering text editing clears ZoomIn's Ctrl++ before the second pass gives
        // that key to BiggerText.
        if (keyEquivalent(MenuItem(i), m_editingText).isEmpty())
            for (const auto &action : m_menuItems[i])
                action->setShortcuts({});
    }
    // Second pass: each item with keys in the current mode gets all of them, including the
    // alternates from keyEquivalents.
    for (size_t i = 0; i < m_menuItems.size(); ++i) {
        const QList<QKeySequence> keys = keyEquivalents(MenuItem(i), m_editingText);
        if (!keys.isEmpty())
            for (const auto &action : m_menuItems[i])
                action->setShortcuts(keys);
    }
}

void TDAppDelegate::setMenuStates(bool cmykPreview, bool outlineView, bool isolation)
{
    prune(m_checkItems);
    // The array's order must follow CheckItem's: index 0 is CMYK preview, 1 outline view, 2
    // isolation.
    const bool states[] = {cmykPreview, outlineView, isolation};
    for (size_t i = 0; i < m_checkItems.size(); ++i)
        for (const auto &action : m_checkItems[i])
            action->setChecked(states[i]);
}

void TDAppDelegate::changeUnits()
{
    NotificationCenter::defaultCenter().post(RulerUnitsDidChange, this);
}

void TDAppDelegate::setMeasurementUnits(int units)
{
    // Stored first, then posted, so a listener of RulerUnitsDidChange reads the new value.
    UserDefaults::standard().setInteger(QStringLiteral("measurementUnits"), units);
    changeUnits();
}

// --- Soft proof -----------------------------------------------------------------------------------

const std::vector<ProfilePtr> &TDAppDelegate::proofProfiles()
{
    // Built only once, on first call. Only gray, RGB and CMYK profiles are kept; they are moved
    // out of the list Profile returns.
    if (!m_proofProfiles) {
        std::vector<ProfilePtr> listed;
        for (ProfilePtr &profile : Profile::arrayOfAllProfiles()) {
            const uint32_t space = profile->spaceType();
            if (space == Profile::graySpace || space == Profile::rgbSpace || space == Profile::cmykSpace)
                listed.push_back(std::move(profile));
        }
        setProofProfiles(std::move(listed));
    }
    return *m_proofProfiles;
}

void TDAppDelegate::setProofProfiles(std::vector<ProfilePtr> profiles)
{
    m_proofProfiles = std::move(profiles);
    // Reset, then chosen by matching each description against the stored default. The loop does
    // not stop early, so with duplicate descriptions the last match wins.
    m_proofIndex = -1;
    const QString chosen = UserDefaults::standard().string(QStringLiteral("proof color space"));
    for (size_t i = 0; i < m_proofProfiles->size(); ++i)
        if ((*m_proofProfiles)[i]->description() == chosen)
            m_proofIndex = int(i);
    // The registered name is another system's: without it, the first
    // CMYK profile installed stands in.
    if (m_proofIndex < 0)
        for (size_t i = 0; i < m_proofProfiles->size() && m_proofIndex < 0; ++i)
            if ((*m_proofProfiles)[i]->spaceType() == Profile::cmykSpace)
                m_proofIndex = int(i);
}

void TDAppDelegate::setProofProfile(int index)
{
    const std::vector<ProfilePtr> &profiles = proofProfiles();
    // An index outside the list turns proofing off (-1) and leaves the stored default as it was.
    // The notification is posted in both cases.
    m_proofIndex = index >= 0 && size_t(index) < profiles.size() ? index : -1;
    if (m_proofIndex >= 0)
        UserDefaults::standard().setString(QStringLiteral("proof color space"), profiles[size_t(m_proofIndex)]->description());
    NotificationCenter::defaultCenter().post(QStringLiteral("color proof did change"), this);
}

ProfilePtr TDAppDelegate::proofProfile() const
{
    // Null when the list was never built, when proofing is off, or when the index lies outside the
    // current list.
    if (!m_proofProfiles || m_proofIndex < 0 || size_t(m_proofIndex) >= m_proofProfiles->size())
        return nullptr;
    return (*m_proofProfiles)[size_t(m_proofIndex)];
}

void TDAppDelegate::changeCentering()
{
    // With no controller, the change of the centering preference has nothing to recenter.
    if (TDDocumentController *controller = TDDocumentController::shared())
        controller->recenterCanvases();
}

// --- Export accessory -----------------------------------------------------------------------

TDExportPane *TDAppDelegate::exportPane()
{
    // Only the setters make the pane. The getters below fall back instead of making it: PNG, scope
    // tag 1, 72 dpi, and no transparency.
    if (!m_exportPane)
        m_exportPane = std::make_unique<TDExportPane>();
    return m_exportPane.get();
}

ExportFileFormat TDAppDelegate::exportFormat() const
{
    return m_exportPane ? m_exportPane->format() : ExportFileFormat::Png;
}

int TDAppDelegate::exportDocumentBounds() const
{
    return m_exportPane ? m_exportPane->scopeTag() : 1;
}

void TDAppDelegate::enableSelectionBounds(bool enable)
{
    exportPane()->enableSelectionBounds(enable);
}

void TDAppDelegate::enableResolution(bool enable)
{
    exportPane()->enableResolution(enable);
}

void TDAppDelegate::enableTransparent(bool enable)
{
    exportPane()->enableTransparent(enable);
}

int TDAppDelegate::exportDPI() const
{
    return m_exportPane ? m_exportPane->dpi() : 72;
}

bool TDAppDelegate::exportTransparent() const
{
    return m_exportPane && m_exportPane->transparent();
}

void TDAppDelegate::setExportFormatTitle(ExportFileFormat format, const QString &title)
{
    exportPane()->setFormatTitle(format, title);
}

} // namespace scrivane
