// The application delegate: the registered defaults, the launch steps, the
// filter plug-in loaded at start, the menu key assignments while text is
// edited, and the export accessory the exporters read.

#include "AppTestSupport.h"

#include "BusCall.h"
#include "TestEnvironment.h"
#include "app/TDAboutPanel.h"

#include "app/TDExportPane.h"
#include "canvas/TDCanvasCommands.h"
#include "canvas/TDFirstClickGate.h"
#include "canvas/TDGraphicView.h"
#include "document/TDDocumentExport.h"
#include "document/TDGraphicsPasteboard.h"
#include "model/TDRectangle.h"
#include "platform/KeyedArchiver.h"
#include "platform/LinkService.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/Profile.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "platform/effects/EffectRegistry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QUrl>

#include <functional>

using namespace scrivane;
using namespace scrivane::apptest;

namespace {
using DelegateTest = AppFixture;
using Item = TDAppDelegate::MenuItem;
} // namespace

// Checks a sample of registered defaults through their string form, with booleans read back as
// "YES" or "NO" and numbers as decimal text; the table itself must hold 27 entries, so adding or
// removing a default also means changing the count checked below.
TEST_F(DelegateTest, RegistersTheDefaultsTable)
{
    // Pairs a defaults key with the exact string the store must return for it, spaces and trailing
    // characters included.
    struct Case {
        const char *key;
        const char *value;
    };
    const Case cases[] = {
        {"fill visible", "YES"},       {"transform visible", "NO"},   {"effects toggle", "NO"},
        {"transform toggle", "YES"},   {"filters visible", "NO"},     {"autolockTools", "YES"},
        {"auto center", "YES"},        {"measurementUnits", "0"},     {"stroke scale key", "Z"},
        {"shape scale key", "`~"},     {"select new graphics", "YES"}, {"use pressure", "NO"},
        {"proof color space", "Generic CMYK Profile"},
        {"NSWindow Frame fill", "11 1024 220 146 0 0 1920 1178 "},
    };
    // No launch step runs in this test, so every value read here must already be in place once the
    // fixture has built the delegate.
    UserDefaults &defaults = UserDefaults::standard();
    // The key is streamed after each check, so a failure names the default that broke rather than
    // just the two differing strings.
    for (const Case &c : cases)
        EXPECT_EQ(defaults.string(QString::fromUtf8(c.key)), QString::fromUtf8(c.value)) << c.key;
    // The sample above is only part of the table: this count covers every registered entry, the
    // ones left unchecked included.
    EXPECT_EQ(TDAppDelegate::defaultsTable().size(), 27);

    // This default is a dictionary, not a string, so it is read as a map; the two pairs checked
    // each link one inspector's name to another's.
    const QVariantMap links = defaults.dictionary(QStringLiteral("inspector links"));
    EXPECT_EQ(links.size(), 7);
    EXPECT_EQ(links.value(QStringLiteral("text")).toString(), QStringLiteral("transform"));
    EXPECT_EQ(links.value(QStringLiteral("layers")).toString(), QStringLiteral("effects"));

    // Stored, not merely registered.
    EXPECT_EQ(defaults.integer(QStringLiteral("AppleAntiAliasingThreshold")), 1);
}

// A value the user stored must survive the launch step's registration; once that value is removed,
// the registered one shows through again.
TEST_F(DelegateTest, AValueTheUserStoredOverridesTheRegisteredOne)
{
    UserDefaults &defaults = UserDefaults::standard();
    // Stored before applicationWillFinishLaunching runs, so registration meets a value that
    // already exists and must leave it in place.
    defaults.setString(QStringLiteral("copy opaque background"), QStringLiteral("YES"));
    delegate->applicationWillFinishLaunching();
    EXPECT_EQ(defaults.string(QStringLiteral("copy opaque background")), QStringLiteral("YES"));
    // Removing the user's value is what exposes the registered one underneath; nothing is
    // registered again after this.
    defaults.removeObject(QStringLiteral("copy opaque background"));
    // The registered value follows the preferences file of the home folder,
    // which the test machine does not have.
    const bool word = QFileInfo::exists(
        QDir::home().filePath(QStringLiteral("Library/Preferences/com.microsoft.Word.plist")));
    // The expectation branches on the same file test, so it holds both on machines that have that
    // file and on machines that lack it.
    EXPECT_EQ(defaults.string(QStringLiteral("copy opaque background")),
              word ? QStringLiteral("YES") : QStringLiteral("NO"));
}

// Launching with no paths must leave the controller with exactly one visible window, an autosave
// delay and the export formats enabled.
TEST_F(DelegateTest, LaunchOpensAWindowAndAutosavesEveryFiveMinutes)
{
    // Both services are checked before launch() is called, so they are set when the fixture builds
    // the delegate, not by the launch itself.
    EXPECT_EQ(TDDocumentController::services().appDelegate, delegate.get());
    EXPECT_NE(TDDocumentController::services().unitsTransformer, nullptr);
    // An empty path list: nothing was asked to be opened, so the launch has to make a document of
    // its own.
    delegate->launch({});
    EXPECT_TRUE(delegate->didFinishLaunching());
    // ASSERT rather than EXPECT, because front() on the line after would be undefined if no window
    // had been made.
    ASSERT_EQ(controller->documents().size(), 1u);
    EXPECT_TRUE(controller->windows().front()->isVisible());
    // The delay is counted in seconds: 300 seconds is the five minutes in the test's name.
    EXPECT_EQ(controller->autosavingDelay(), 300);
    // Both formats must already be enabled in the export pane by the time launch() returns.
    EXPECT_TRUE(delegate->exportPane()->isFormatEnabled(ExportFileFormat::Svg));
    EXPECT_TRUE(delegate->exportPane()->isFormatEnabled(ExportFileFormat::Png));
}

TEST_F(DelegateTest, LaunchOpensTheDocumentsNamedAndNoUntitledOneBeside)
{
    // Builds a package with one rectangle and closes it again, so the launch has to read it from
    // disk rather than find it already open.
    TDDocument *document = controller->newDocument();
    addRectangle(document, Rect(10, 10, 50, 40));
    // The scripted prompter answers the save dialog with this path; with an empty answer queue the
    // save would be treated as cancelled.
    prompter->savePathAnswers.push_back(pathIn(QStringLiteral("Named.scrivane")));
    ASSERT_TRUE(controller->saveDocument(document));
    ASSERT_TRUE(controller->closeDocument(document));
    // Runs the events the close left queued, so the closed document is fully gone before launch
    // starts counting documents.
    QCoreApplication::processEvents();

    // One path exists and one does not; both go to launch in a single list.
    delegate->launch({pathIn(QStringLiteral("Named.scrivane")), pathIn(QStringLiteral("Missing.scrivane"))});
    // One document only: the named one is opened, and no untitled document is added beside it
    // because paths were given.
    ASSERT_EQ(controller->documents().size(), 1u);
    EXPECT_EQ(graphicCount(controller->documents().front()), 1u);
    // The missing one was reported.
    EXPECT_EQ(prompter->errors.size(), 2);
}

// plugInFolders derives its search folders from the program's folder; the folder holding the built
// plug-in must be among them, and loading from them must register both filters.
TEST(TDAppDelegateProgramEntry, FindsTheFilterPlugInWhereTheBuildPutsIt)
{
    // The program lies in src/ of the build tree, the plug-in in plugins/.
    const QString program = QStringLiteral(SCRIVANE_BINARY_DIR "/src");
    // The expected folder is the directory part of the plug-in path the build gives.
    const QString pluginFolder = QFileInfo(QStringLiteral(LUMENFOLD_PLUGIN)).absolutePath();
    QStringList folders;
    for (const QString &folder : TDAppDelegate::plugInFolders(program))
        folders << QFileInfo(folder).absoluteFilePath();
    EXPECT_TRUE(folders.contains(pluginFolder)) << folders.join(QLatin1Char(' ')).toStdString();

    // A value means a plug-in was found in one of the folders, whatever then came of loading it;
    // no value means none was found.
    const std::optional<EffectPluginLoad> load = TDAppDelegate::loadBuiltInPlugIns(TDAppDelegate::plugInFolders(program));
    ASSERT_TRUE(load.has_value());
    // Loading twice (the effect tests may have loaded it) registers nothing
    // new but must not fail the program's start.
    if (load->ok()) {
        // Only a load that succeeded has to report the filters it added to the registry.
        EXPECT_FALSE(load->registered.isEmpty());
    }
    // Whichever load did the registering, this one or an earlier test's, both filters must be in
    // the shared registry afterwards.
    EXPECT_TRUE(EffectRegistry::shared().contains(QStringLiteral("QVDropShadow")));
    EXPECT_TRUE(EffectRegistry::shared().contains(QStringLiteral("QVReflection")))
        << EffectRegistry::shared().filterNames().join(QLatin1Char(' ')).toStdString();
}

TEST(TDAppDelegateProgramEntry, AMissingPlugInIsSkipped)
{
    // A folder list holding no plug-in yields no load result at all, rather than a failed one.
    EXPECT_FALSE(TDAppDelegate::loadBuiltInPlugIns({QStringLiteral("/nonexistent/plugins")}).has_value());
}

// The SVG importer found at start takes what the canvas is given as SVG;
// without one SVG adds nothing.
TEST_F(DelegateTest, TheSvgImporterFoundAtStartTakesTheSvgThatIsPasted)
{
    // With only a folder that does not exist, no importer is found and the call returns false.
    EXPECT_FALSE(TDAppDelegate::loadSvgImporter({QStringLiteral("/nonexistent/plugins")}));
    // The folders are searched in turn: a nonexistent folder listed first does not stop the real
    // folder after it from being found.
    ASSERT_TRUE(TDAppDelegate::loadSvgImporter({QStringLiteral("/nonexistent/plugins"),
                                                QStringLiteral(SVG_IMPORTER_FOLDER)}));
    // The importer is process-wide; this guard clears it on every way out of the test, failed
    // ASSERTs included, so later tests paste without it.
    struct Reset {
        ~Reset() { TDClipboardCommands::setSVGImporter(nullptr); }
    } reset;

    TDDocument *document = controller->newDocument();
    TDGraphicView *view = controller->windowForDocument(document)->graphicView();
    // A single rectangle placed at (10, 20), 30 wide and 40 high, is archived as a one-element
    // array of graphics.
    auto rectangle = std::make_shared<TDRectangle>();
    rectangle->setInitialTransformation(TDGraphic::transformForBounds(Rect(10, 20, 30, 40)));
    const auto archive =
        KeyedArchiver::archivedData(PropertyList(PropertyList::Array{PropertyList(TDGraphicPtr(rectangle))}));
    ASSERT_TRUE(archive);
    // The test importer hands back what it is given.
    const auto svg = Pasteboard::withUniqueName();
    svg->declareTypes({Pasteboard::SVGType});
    // The archive is stored under the SVG type only, so the paste has no other type to fall back
    // on.
    svg->setData(*archive, Pasteboard::SVGType);
    // The paste goes through the canvas's own clipboard commands, the same path a user's paste
    // takes.
    view->commands().clipboard().paste(*svg, nullptr, true, false);
    // One graphic shows the importer ran; with no importer set, the count would have stayed at
    // zero.
    EXPECT_EQ(graphicCount(document), 1u);
}

TEST_F(DelegateTest, EditingTextSwapsKeyEquivalentsAndBack)
{
    // The test owns the actions and the delegate is given only pointers to them, one for every
    // menu item from 0 up to Item::Count.
    std::vector<std::unique_ptr<QAction>> actions;
    for (int i = 0; i < int(Item::Count); ++i) {
        actions.push_back(std::make_unique<QAction>());
        // Item(i) relies on the menu items being numbered from 0 to Count minus 1 without gaps.
        delegate->registerMenuItem(Item(i), actions.back().get());
    }
    // Reads the shortcuts in item order as portable text, so the expected lists do not depend on
    // the platform's key names.
    auto shortcuts = [&] {
        QStringList keys;
        for (const auto &action : actions)
            keys << action->shortcut().toString(QKeySequence::PortableText);
        return keys;
    };
    // Twelve items, one entry each. In text mode every shortcut moves to another item: Ctrl++ goes
    // from item 0 to item 2, Ctrl+G from item 6 to item 8, Ctrl+Alt+V from item 10 to item 11.
    const QStringList graphics = {"Ctrl++", "Ctrl+-", "", "", "Ctrl+Shift+\\", "", "Ctrl+G", "Ctrl+Shift+G", "", "",
                                  "Ctrl+Alt+V", ""};
    const QStringList text = {"", "", "Ctrl++", "Ctrl+-", "", "Ctrl+Shift+\\", "", "", "Ctrl+G", "Ctrl+Shift+G", "",
                              "Ctrl+Alt+V"};
    // Registering the items alone gives the graphics assignment.
    EXPECT_EQ(shortcuts(), graphics);
    delegate->setEditingText(true);
    EXPECT_EQ(shortcuts(), text);
    // Setting the same mode a second time must leave the assignment as it is; a toggle would have
    // swapped the keys back here.
    delegate->setEditingText(true);
    EXPECT_EQ(shortcuts(), text);
    // Leaving text mode restores the graphics assignment exactly, every empty slot included.
    delegate->setEditingText(false);
    EXPECT_EQ(shortcuts(), graphics);
}

TEST_F(DelegateTest, ExportAccessoryAnswersTheExporters)
{
    TDExportPane *pane = delegate->exportPane();
    struct Case {
        const char *typed;
        int dpi;
    };
    // Empty, zero and non-numeric text all fall back to 72 dpi; any positive number is taken
    // exactly as typed, down to 1.
    for (const Case c : {Case{"", 72}, Case{"0", 72}, Case{"abc", 72}, Case{"300", 300}, Case{"1", 1}}) {
        pane->resolutionField()->setText(QString::fromUtf8(c.typed));
        // The resolution is checked right after setText, with no event processing in between.
        EXPECT_EQ(delegate->exportDPI(), c.dpi) << c.typed;
    }

    // Turning the selection scope off leaves the document scope chosen.
    pane->setScopeTag(0);
    // With tag 0 chosen, the selection scope, the delegate reports 0.
    EXPECT_EQ(delegate->exportDocumentBounds(), 0);
    delegate->enableSelectionBounds(false);
    // Disabling the selection cell moves the choice over to tag 1.
    EXPECT_EQ(delegate->exportDocumentBounds(), 1);
    EXPECT_FALSE(pane->selectionCell()->isEnabled());
    delegate->enableSelectionBounds(true);
    // Enabling the cell again does not move the choice back: the value stays at 1.
    EXPECT_EQ(delegate->exportDocumentBounds(), 1);

    // The document follows the chosen format: JPEG has no transparency,
    // PDF no resolution.
    TDDocument *document = controller->newDocument();
    // One call to setFormat both sets the pane's controls and changes what TDDocumentExport
    // reports for a document.
    pane->setFormat(ExportFileFormat::Jpeg);
    EXPECT_TRUE(delegate->exportFormat() == ExportFileFormat::Jpeg);
    // JPEG offers both spellings of its extension, with "jpg" first.
    EXPECT_EQ(TDDocumentExport(*document).exportFormat(), (QStringList{"jpg", "jpeg"}));
    EXPECT_FALSE(pane->transparentBox()->isEnabled());
    EXPECT_TRUE(pane->resolutionField()->isEnabled());
    pane->setFormat(ExportFileFormat::Pdf);
    EXPECT_EQ(TDDocumentExport(*document).exportFormat(), QStringList{"pdf"});
    // PDF turns both controls the other way round: the transparency box on, the resolution field
    // off.
    EXPECT_TRUE(pane->transparentBox()->isEnabled());
    EXPECT_FALSE(pane->resolutionField()->isEnabled());
    pane->transparentBox()->setChecked(true);
    // exportTransparent follows the box's checked state.
    EXPECT_TRUE(delegate->exportTransparent());
}

TEST_F(DelegateTest, ResigningActiveClearsTheFirstClickFlag)
{
    // The flag is set first, so the check below sees resigning clear it rather than a default of
    // false.
    delegate->setApplicationWasActive(true);
    delegate->applicationDidResignActive();
    EXPECT_FALSE(delegate->applicationWasActive());
    // Read through the gate as well as through the delegate, so a separate copy of the flag in
    // either place would fail here.
    EXPECT_FALSE(delegate->firstClickGate()->applicationWasActive()) << "the canvases share the flag";
}

// The help and web items hand an address to the desktop: the manual (built
// with the program) to its viewer, the web page to the browser, the
// pictures folder to the file manager.
TEST_F(DelegateTest, HelpWebsiteAndMediaBrowserOpenWhatTheDesktopShows)
{
    QList<QUrl> opened;
    // The opener stands in for the desktop: it records each address it is handed and reports
    // success, so nothing is really opened.
    Workspace::setOpener([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    // Clears the replacement opener on every way out of the test, failed ASSERTs included.
    struct Reset {
        ~Reset() { Workspace::setOpener(nullptr); }
    } reset;
    // The items are looked up on a document window, so a document and its window are made first.
    TDDocumentWindow *window = controller->windowForDocument(controller->newDocument());
    ASSERT_TRUE(window);

    // Pairs an action's name with a check on the single address that triggering it must hand to
    // the opener.
    struct Row {
        const char *item;
        std::function<bool(const QUrl &)> expected;
    };
    const Row rows[] = {
        {"showHelp",
         [](const QUrl &url) {
             // The address must be a local file with the manual's name, and that file must really
             // exist on disk.
             return url.isLocalFile() &&
                    QFileInfo(url.toLocalFile()).fileName() == TDAppDelegate::ManualFileName &&
                    QFileInfo(url.toLocalFile()).isFile();
         }},
        {"gotoWebsite",
         [](const QUrl &url) {
             // Both the exact address and an https scheme are required.
             return url == QUrl(TDAppDelegate::WebsiteAddress) && url.scheme() == "https";
         }},
        {"showMediaBrowser",
         [](const QUrl &url) { return url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir(); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.item);
        // Cleared for each row, so every item is checked against its own single address only.
        opened.clear();
        QAction *item = window->action(QString::fromLatin1(row.item));
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        // Exactly one address for each trigger.
        ASSERT_EQ(opened.size(), 1);
        EXPECT_TRUE(row.expected(opened.front())) << opened.front().toString().toStdString();
    }
    // Help takes the platform's standard key for help contents.
    EXPECT_EQ(window->action(QStringLiteral("showHelp"))->shortcut(), QKeySequence(QKeySequence::HelpContents));
}

// Without a viewer, or without the manual, Help says where the manual is
// (or belongs) instead of failing in silence.
TEST_F(DelegateTest, HelpWithoutAViewerOrAManualSaysWhereTheManualIs)
{
    // An opener that always fails, as on a desktop where no viewer is installed.
    Workspace::setOpener([](const QUrl &) { return false; });
    struct Reset {
        ~Reset() { Workspace::setOpener(nullptr); }
    } reset;
    // The manual is looked up from the test program's folder; the build must have put it where
    // this lookup finds it.
    const QString manual = TDAppDelegate::manualPath(QCoreApplication::applicationDirPath());
    ASSERT_TRUE(QFileInfo(manual).isFile()) << "the build makes the manual: " << manual.toStdString();
    // showHelp is static, so it works without a window and without a launch.
    TDAppDelegate::showHelp();
    // Two entries make up one alert, its message and its details; the details carry the manual's
    // path.
    ASSERT_EQ(prompter->errors.size(), 2);
    EXPECT_EQ(prompter->errors[0], QStringLiteral("No application to show the manual is installed."));
    EXPECT_TRUE(prompter->errors[1].contains(manual)) << prompter->errors[1].toStdString();

    // The manual itself is a page with the program's own sections.
    QFile page(manual);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // The whole page is read as bytes for the checks below.
    const QByteArray html = page.readAll();
    // Plain substring checks on the raw bytes; the title has to match whole, its tags included.
    for (const char *section :
         {"<title>Scrivane Manual</title>", "Tools", "Linked items", "Text along a path"})
        EXPECT_TRUE(html.contains(section)) << section;
}

// The About panel shows the name and the version the build gives.
TEST_F(DelegateTest, TheAboutPanelShowsTheVersionOfTheBuild)
{
    TDDocumentWindow *window = controller->windowForDocument(controller->newDocument());
    ASSERT_TRUE(window);
    // Triggering the window's "about" action is what opens the panel.
    window->action(QStringLiteral("about"))->trigger();
    // The panel is looked for first as the active modal widget, then among the visible top-level
    // widgets, so the test passes whether or not the panel is shown modally.
    auto *panel = qobject_cast<TDAboutPanel *>(
        QApplication::activeModalWidget() ? QApplication::activeModalWidget() : nullptr);
    if (!panel)
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *about = qobject_cast<TDAboutPanel *>(top); about && about->isVisible())
                panel = about;
    ASSERT_NE(panel, nullptr);
    // The version the program reports is the project version the build gives.
    EXPECT_EQ(TDAppDelegate::applicationVersion(), QStringLiteral(SCRIVANE_PROJECT_VERSION));
    // The text box shows that version behind the word "Version ".
    EXPECT_EQ(panel->versionTextBox()->text(),
              QStringLiteral("Version ") + QStringLiteral(SCRIVANE_PROJECT_VERSION));
    // Closed so it does not stay among the top-level widgets seen by later tests.
    panel->close();
}

TEST(TDAppDelegateProgramEntry, TheManualIsFoundBesideTheProgramOrWhereItIsInstalled)
{
    const QDir root(QString::fromStdString(test::temporaryFolder()));
    // A small tree in a temporary folder: the program in bin, the manual's place under
    // share/doc/scrivane beside it.
    ASSERT_TRUE(root.mkpath(QStringLiteral("bin")) && root.mkpath(QStringLiteral("share/doc/scrivane")));
    const QString program = root.filePath(QStringLiteral("bin"));
    const QString installed =
        root.filePath(QStringLiteral("share/doc/scrivane/") + TDAppDelegate::ManualFileName);
    // Missing: the installed place, for the desktop to report.
    EXPECT_EQ(TDAppDelegate::manualPath(program), installed);
    // Writing a manual there must not change the answer: with none beside the program, the
    // installed place is returned whether or not a file exists there.
    QFile manual(installed);
    ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
    manual.write("<!DOCTYPE html>\n");
    manual.close();
    EXPECT_EQ(TDAppDelegate::manualPath(program), installed);
}

// The soft proof's profile: the one named in the defaults, else the first
// CMYK profile; a choice is remembered by name and announced.
TEST_F(DelegateTest, TheProofProfileIsChosenByItsNameAndAnnounced)
{
    // A system CMYK profile read from a fixed path; the test is skipped where it is not installed.
    const QString cmykPath = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
    const ProfilePtr cmyk = Profile::profileWithPath(cmykPath);
    if (!cmyk)
        GTEST_SKIP() << "no CMYK profile installed";
    const ProfilePtr rgb = Profile::profileWithGenericRGB();
    ASSERT_TRUE(rgb);
    // The descriptions must differ, because profiles are matched to the stored default by their
    // description.
    ASSERT_NE(rgb->description(), cmyk->description());
    UserDefaults &defaults = UserDefaults::standard();
    // Captures the stored name when it is built and writes it back when the test ends, on every
    // way out.
    struct Restore {
        QString was = UserDefaults::standard().string(QStringLiteral("proof color space"));
        ~Restore() { UserDefaults::standard().setString(QStringLiteral("proof color space"), was); }
    } restore;
    int announced = 0;
    // Counts every "color proof did change" notification; the observer is removed at the end of
    // the test.
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("color proof did change"), nullptr,
                                                    [&announced](const Notification &) { ++announced; });

    // A name matching no profile: of the list {rgb, cmyk}, index 1 is chosen, as the first CMYK
    // profile.
    defaults.setString(QStringLiteral("proof color space"), QStringLiteral("No such profile"));
    delegate->setProofProfiles({rgb, cmyk});
    EXPECT_EQ(delegate->proofProfileIndex(), 1) << "the first CMYK profile stands in";
    defaults.setString(QStringLiteral("proof color space"), rgb->description());
    // Now the stored name matches rgb's description, so rgb is chosen; neither call to
    // setProofProfiles sends the notification.
    delegate->setProofProfiles({rgb, cmyk});
    EXPECT_EQ(delegate->proofProfile(), rgb);
    EXPECT_EQ(announced, 0);

    // Choosing by index stores the chosen profile's description and announces the change once.
    delegate->setProofProfile(1);
    EXPECT_EQ(delegate->proofProfile(), cmyk);
    EXPECT_EQ(defaults.string(QStringLiteral("proof color space")), cmyk->description());
    EXPECT_EQ(announced, 1);
    // Out of the list: none, the stored name kept.
    delegate->setProofProfile(2);
    EXPECT_EQ(delegate->proofProfile(), nullptr);
    EXPECT_EQ(defaults.string(QStringLiteral("proof color space")), cmyk->description());
    // The choice out of the list is still announced, taking the count from 1 to 2.
    EXPECT_EQ(announced, 2);
    NotificationCenter::defaultCenter().removeObserver(this);
}

// The delegate serves the link server: a request opens the item in a
// window of its own, a request for the same item shows that window again,
// and the client's close closes the document.
TEST_F(DelegateTest, ALinkEditOpensOneWindowThatTheLinksCloseCloses)
{
    // Two separate named connections to the session bus, so server and client talk over the bus as
    // two peers.
    QDBusConnection serverBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "delegate-link-server");
    QDBusConnection clientBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "delegate-link-client");
    // Both connections are dropped on every way out of the test, skips and failed ASSERTs
    // included.
    struct Disconnect {
        ~Disconnect()
        {
            QDBusConnection::disconnectFromBus("delegate-link-server");
            QDBusConnection::disconnectFromBus("delegate-link-client");
        }
    } disconnect;
    if (!serverBus.isConnected() || !clientBus.isConnected())
        GTEST_SKIP() << "no session bus (run the tests inside dbus-run-session)";
    // The client ignores the server's calls back; the test watches the controller's documents
    // instead.
    struct Client : LinkClientDelegate {
        void linkServerDidSendEdit(Link &) override {}
        void linkDidClose(Link &) override {}
    } client;
    {
        // Unique on the bus, so that test processes side by side do not
        // answer each other.
        const QString name = QStringLiteral("delegatetest%1").arg(QCoreApplication::applicationPid());
        LinkService server(serverBus);
        LinkService clientService(clientBus);
        // The delegate is published as the server's handler under the process's own name.
        ASSERT_TRUE(server.publishServer(name, delegate.get()));

        // The link data describes one 40 by 20 rectangle in a document the test keeps to itself.
        TDDocument source;
        auto item = std::make_shared<TDRectangle>();
        item->setTransformation(TDGraphic::transformForBounds(Rect(0, 0, 40, 20)));
        source.addGraphic(item);
        const auto bytes = TDGraphicsPasteboard::linkDataForGraphics({item});
        ASSERT_TRUE(bytes);
        // The graphics' bytes are wrapped as app data under the server's name, so the request
        // reaches this delegate.
        const PropertyList data =
            LinkService::linkDataWithServerName(name, LinkService::appData(*PropertyList::fromData(*bytes)));
        // The count is taken first, so the test can wait for exactly one more document.
        const size_t before = controller->documents().size();
        // One key, reused for both requests; it is what makes the second request name the same
        // item.
        const QString key = LinkService::uniqueItemKey();

        const auto link = clientService.editLinkData(data, QStringLiteral("Client drawing"), &client, key);
        ASSERT_TRUE(link);
        // The document is made only when the request arrives over the bus, so the test waits up to
        // 5000 ms for it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->documents().size() == before + 1; }, 5000));
        TDDocument *editing = controller->documents().back();
        ASSERT_TRUE(editing->linkedEditing().link());
        EXPECT_EQ(graphicCount(editing), 1u);
        ASSERT_TRUE(controller->windowForDocument(editing));
        EXPECT_TRUE(controller->windowForDocument(editing)->isVisible());

        // Asked again for the same item: the same document, no second one.
        const auto again = clientService.editLinkData(data, QStringLiteral("Client drawing"), &client, key);
        ASSERT_TRUE(again);
        // The bus keeps one sender's messages in order, so the ping's reply comes after the server
        // has received the second edit; the short wait then lets that edit be handled.
        QDBusMessage ping = QDBusMessage::createMethodCall(serverBus.baseService(), LinkService::ObjectPath,
                                                           QStringLiteral("org.freedesktop.DBus.Peer"),
                                                           QStringLiteral("Ping"));
        testsupport::callAndWait(clientBus, ping);
        QTest::qWait(20);
        // Still exactly one more than at the start: the second request reused the open document.
        EXPECT_EQ(controller->documents().size(), before + 1);

        // The client's close travels over the bus, so the test waits up to 5000 ms for the
        // document to go.
        again->closeLink();
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->documents().size() == before; }, 5000));
    }
}
