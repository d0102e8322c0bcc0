/*
 * Builds the document window's toolbar from item identifiers. Among the items are the drawing-mode
 * item that holds the tool strip, spaces and separators, colour, font, print and customize items
 * that emit signals, and path and alignment command items that run commands registered with
 * setItemCommand. setupToolbar binds a document and a graphic view, lays out the default items and
 * validates them. setItemIdentifiers rebuilds the items from a sanitized list but keeps the
 * drawing-mode action. A command item is enabled only when a command is registered, a view is set
 * and that view's validator accepts the item's tag; this is checked when the view emits
 * validationNeeded and checked again when the item is triggered.
 */
#include "canvas/TDDocumentToolbar.h"

#include "canvas/TDCanvasCommands.h"
#include "canvas/TDGraphicView.h"
#include "canvas/TDToolStrip.h"
#include "document/TDDocument.h"
#include "platform/StringTable.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QWidgetAction>

namespace scrivane {

const QString TDDocumentToolbar::identifier = QStringLiteral("DocumentToolbar");
// Each item's identifier is stored as its action's object name, and itemIdentifiers and
// itemWithIdentifier read it back from there.
const QString TDDocumentToolbar::drawModeItemIdentifier = QStringLiteral("Draw Mode Item Identifier");
const QString TDDocumentToolbar::flexibleSpaceItemIdentifier = QStringLiteral("FlexibleSpace");
const QString TDDocumentToolbar::spaceItemIdentifier = QStringLiteral("Space");
const QString TDDocumentToolbar::separatorItemIdentifier = QStringLiteral("Separator");
const QString TDDocumentToolbar::showColorsItemIdentifier = QStringLiteral("ShowColors");
const QString TDDocumentToolbar::showFontsItemIdentifier = QStringLiteral("ShowFonts");
const QString TDDocumentToolbar::customizeItemIdentifier = QStringLiteral("Customize");
const QString TDDocumentToolbar::printItemIdentifier = QStringLiteral("Print");

namespace {

using Tag = TDCommandValidator::MenuTag;

// One command item: its identifier, the string-table key of its label, and the validator tag it
// needs to be enabled.
struct CommandItem {
    const char *identifier;
    const char *label;
    Tag tag;
};

// The command items: their labels and the tags that say what they need.
constexpr CommandItem commandItems[] = {
    {"union", "Union", Tag::TwoGraphics},
    {"subtract", "Subtract", Tag::TwoGraphics},
    {"intersect", "Intersect", Tag::TwoGraphics},
    {"xor", "XOR", Tag::TwoGraphics},
    {"align-bottom", "Align bottom", Tag::AlignBottom},
    {"align-top", "Align top", Tag::AlignTop},
    {"align-left", "Align left", Tag::AlignLeft},
    {"align-right", "Align right", Tag::AlignRight},
    {"combine", "Combine", Tag::TwoGraphics},
    {"separate", "Separate", Tag::Selection},
};

// The drawing-mode and command labels come from the toolbar string table; the other items use tr.
QString label(const char *key)
{
    return StringTable::lookup(QStringLiteral("ToolbarStrings"), QLatin1String(key));
}

} // namespace

// The tool strip is created hidden and is shown only when the drawing-mode item places it in the
// toolbar.
TDDocumentToolbar::TDDocumentToolbar(QWidget *parent) : QToolBar(parent), m_toolStrip(new TDToolStrip(this))
{
    setObjectName(identifier);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setMovable(false);
    m_toolStrip->hide();
}

TDDocumentToolbar::~TDDocumentToolbar() = default;

QStringList TDDocumentToolbar::toolbarDefaultItemIdentifiers()
{
    return {drawModeItemIdentifier, flexibleSpaceItemIdentifier, showColorsItemIdentifier,
            showFontsItemIdentifier};
}

QStringList TDDocumentToolbar::toolbarAllowedItemIdentifiers()
{
    return {drawModeItemIdentifier,
            customizeItemIdentifier,
            printItemIdentifier,
            separatorItemIdentifier,
            showFontsItemIdentifier,
            showColorsItemIdentifier,
            flexibleSpaceItemIdentifier,
            spaceItemIdentifier,
            QStringLiteral("union"),
            QStringLiteral("subtract"),
            QStringLiteral("intersect"),
            QStringLiteral("xor"),
            QStringLiteral("align-top"),
            QStringLiteral("align-bottom"),
            QStringLiteral("align-left"),
            QStringLiteral("align-right"),
            QStringLiteral("combine"),
            QStringLiteral("separate")};
}

void TDDocumentToolbar::setupToolbar(TDDocument *document, TDGraphicView *view)
{
    // The previous view's connections to this toolbar are dropped, so only the current view's
    // validationNeeded revalidates it.
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    if (view)
        connect(view, &TDGraphicView::validationNeeded, this, &TDDocumentToolbar::validateItems);
    m_toolStrip->setDocument(document);
    m_toolStrip->setGraphicView(view);
    if (view)
        view->setToolStrip(m_toolStrip);
    // Each new view resets the toolbar to the default items, replacing any customised list.
    setItemIdentifiers(toolbarDefaultItemIdentifiers());
    m_toolStrip->changeMode();
    validateItems();
}

void TDDocumentToolbar::insertItem(const QString &id)
{
    // Spaces are plain widgets, a flexible one stretching and a fixed one 16 wide; their action
    // carries the identifier so it can be found again.
    if (id == flexibleSpaceItemIdentifier || id == spaceItemIdentifier) {
        auto *spacer = new QWidget(this);
        if (id == flexibleSpaceItemIdentifier)
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        else
            spacer->setFixedWidth(16);
        QAction *action = addWidget(spacer);
        action->setObjectName(id);
        return;
    }
    if (id == separatorItemIdentifier) {
        addSeparator()->setObjectName(id);
        return;
    }
    // The drawing-mode action is made once and then reused, so the tool strip stays in the same
    // widget action across rebuilds.
    if (id == drawModeItemIdentifier && m_drawModeAction) {
        addAction(m_drawModeAction);
        return;
    }
    QAction *action = itemForItemIdentifier(id);
    if (id == drawModeItemIdentifier) {
        // The strip is the item's widget (as a QWidgetAction it is placed
        // in the toolbar).
        auto *widgetAction = static_cast<QWidgetAction *>(action);
        m_toolStrip->show();
        widgetAction->setDefaultWidget(m_toolStrip);
        m_drawModeAction = action;
    }
    addAction(action);
}

// Every call makes a new action parented to the toolbar. An unknown identifier gets the identifier
// as its text and is connected to nothing.
QAction *TDDocumentToolbar::itemForItemIdentifier(const QString &id)
{
    if (id == drawModeItemIdentifier) {
        auto *action = new QWidgetAction(this);
        action->setObjectName(id);
        action->setText(label("Drawing Mode"));
        return action;
    }
    auto *action = new QAction(this);
    action->setObjectName(id);
    if (id == showColorsItemIdentifier) {
        action->setText(tr("Colors"));
        connect(action, &QAction::triggered, this, &TDDocumentToolbar::showColorsRequested);
        return action;
    }
    if (id == showFontsItemIdentifier) {
        action->setText(tr("Fonts"));
        connect(action, &QAction::triggered, this, &TDDocumentToolbar::showFontsRequested);
        return action;
    }
    if (id == printItemIdentifier) {
        action->setText(tr("Print"));
        connect(action, &QAction::triggered, this, &TDDocumentToolbar::printRequested);
        return action;
    }
    if (id == customizeItemIdentifier) {
        action->setText(itemLabel(id));
        connect(action, &QAction::triggered, this, &TDDocumentToolbar::customizeRequested);
        return action;
    }
    for (const CommandItem &item : commandItems) {
        if (id == QLatin1String(item.identifier)) {
            action->setText(label(item.label));
            action->setData(int(item.tag));
            // The trigger looks the command up and asks the validator again when it fires, so a
            // command registered, replaced or removed later, or a selection changed since, is
            // taken into account.
            connect(action, &QAction::triggered, this, [this, id, tag = item.tag] {
                const auto found = m_commands.find(id);
                if (found != m_commands.end() && found->second && m_view &&
                    m_view->commands().validator().validateToolbarItem(tag))
                    found->second();
            });
            // Initial enabling follows the same rule as validateItems: a registered command, a
            // view, and the validator's approval.
            action->setEnabled(m_commands.count(id) && m_view &&
                               m_view->commands().validator().validateToolbarItem(item.tag));
            return action;
        }
    }
    action->setText(id);
    return action;
}

// For example, [Space, union, Space, union, bogus] gives [Space, union, Space]. Unknown
// identifiers are dropped, spaces and separators may repeat, and any other identifier keeps only
// its first place.
QStringList TDDocumentToolbar::sanitizedItemIdentifiers(const QStringList &identifiers)
{
    const QStringList allowed = toolbarAllowedItemIdentifiers();
    QStringList result;
    for (const QString &id : identifiers) {
        if (!allowed.contains(id))
            continue;
        const bool repeats = id == spaceItemIdentifier || id == flexibleSpaceItemIdentifier ||
                             id == separatorItemIdentifier;
        if (!repeats && result.contains(id))
            continue;
        result.append(id);
    }
    return result;
}

void TDDocumentToolbar::setItemIdentifiers(const QStringList &identifiers)
{
    const QStringList wanted = sanitizedItemIdentifiers(identifiers);
    // All current actions are removed before the wanted ones are inserted, so the order of the
    // list becomes the toolbar's order.
    for (QAction *action : actions()) {
        removeAction(action);
        // The tool strip's item stays for the next time (it holds the
        // strip the canvas changes tools through).
        if (action != m_drawModeAction)
            action->deleteLater();
    }
    for (const QString &id : wanted)
        insertItem(id);
    // Revalidated once the new actions exist.
    validateItems();
}

// Display names for identifiers, matching the texts itemForItemIdentifier gives; an unknown
// identifier labels itself.
QString TDDocumentToolbar::itemLabel(const QString &id)
{
    if (id == drawModeItemIdentifier)
        return label("Drawing Mode");
    if (id == flexibleSpaceItemIdentifier)
        return tr("Flexible Space");
    if (id == spaceItemIdentifier)
        return tr("Space");
    if (id == separatorItemIdentifier)
        return tr("Separator");
    if (id == showColorsItemIdentifier)
        return tr("Colors");
    if (id == showFontsItemIdentifier)
        return tr("Fonts");
    if (id == customizeItemIdentifier)
        return tr("Customize");
    if (id == printItemIdentifier)
        return tr("Print");
    for (const CommandItem &item : commandItems)
        if (id == QLatin1String(item.identifier))
            return label(item.label);
    return id;
}

QMenu *TDDocumentToolbar::makeContextMenu()
{
    auto *menu = new QMenu(this);
    QAction *customize = menu->addAction(tr("Customize Toolbar..."));
    customize->setObjectName(customizeItemIdentifier);
    connect(customize, &QAction::triggered, this, &TDDocumentToolbar::customizeRequested);
    return menu;
}

void TDDocumentToolbar::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeContextMenu();
    // Each right-click makes a new menu, and WA_DeleteOnClose frees it once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

// Read back from object names, so spaces and separators appear under their identifiers, repeats
// included.
QStringList TDDocumentToolbar::itemIdentifiers() const
{
    QStringList result;
    for (QAction *action : actions())
        result.append(action->objectName());
    return result;
}

QAction *TDDocumentToolbar::itemWithIdentifier(const QString &id) const
{
    for (QAction *action : actions())
        if (action->objectName() == id)
            return action;
    return nullptr;
}

// Registering or replacing a command updates enabling at once; an empty function counts as no
// command.
void TDDocumentToolbar::setItemCommand(const QString &identifier, ItemCommand command)
{
    m_commands[identifier] = std::move(command);
    validateItems();
}

// Only command items are touched: each action's object name is matched against the command table,
// and other items keep their state.
void TDDocumentToolbar::validateItems()
{
    for (QAction *action : actions()) {
        for (const CommandItem &item : commandItems) {
            if (action->objectName() != QLatin1String(item.identifier))
                continue;
            const auto found = m_commands.find(action->objectName());
            const bool offered = found != m_commands.end() && found->second;
            action->setEnabled(offered && m_view &&
                               m_view->commands().validator().validateToolbarItem(item.tag));
        }
    }
}

} // namespace scrivane
