/*
 * Makes a frameless tool window into a snapping palette. The constructor joins the group, installs
 * the shared key filter, takes the content, and restores the height, frame and rolled state from
 * the user defaults. After a move, windowMoved describes every palette of the group as
 * TDSnapGeometry::Palette entries, asks TDSnapGeometry::snap where this one goes, updates the
 * links and moves the chain. The m_parent and m_child pointers form each chain, and
 * setParentPalette mirrors them into the stored links dictionary. Rolling, resizing and closing
 * change heights and then ask the group to fit the chains again.
 */
#include "app/TDSnapPanel.h"

#include "app/TDDocumentWindow.h"
#include "app/TDPaletteGroup.h"
#include "app/TDResizeView.h"
#include "app/TDSnapGeometry.h"
#include "app/TDSnapTitleBar.h"
#include "platform/UserDefaults.h"
#include "platform/WindowStacking.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStringList>
#include <QVariantMap>
#include <QWindow>

#include <algorithm>

namespace scrivane {

namespace {

constexpr int DefaultWidth = 240;

QRect primaryArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

TDSnapPanel::TDSnapPanel(TDPaletteGroup &group, const QString &name, const QString &title, QWidget *content)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), m_group(group), m_name(name)
{
    setWindowTitle(title);
    setObjectName(name);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    m_titleBar = new TDSnapTitleBar(this);
    m_group.add(this);
    installKeyRules();
    setContent(content);
    // A stored size counts only when it is taller than the title strip; otherwise the content's
    // preferred height plus the strip is used, or 120 plus the strip without content.
    const double size = UserDefaults::standard().real(key(" size"));
    int height = size > TDSnapGeometry::TitleHeight ? int(size) : 0;
    if (height <= 0)
        height = (m_content ? m_content->sizeHint().height() : 120) + TDSnapGeometry::TitleHeight;
    // Never taller than the primary screen's available area.
    height = std::min(height, primaryArea().height());
    const int width = std::max(DefaultWidth, m_content ? m_content->sizeHint().width() : 0);
    resize(width, height);
    // The first height is the open height, so a later roll-down has something to return to.
    m_oldHeight = height;
    restoreFrame();
    // Rolled up only when "N toggle" is stored and false; an absent key leaves the palette open.
    if (!UserDefaults::standard().object(key(" toggle")).isNull() && !UserDefaults::standard().boolean(key(" toggle"))) {
        shrinkNow();
        m_titleBar->shrinkNow();
    }
    m_group.setActive(this);
}

namespace {

// A text field of a palette keeps the keys it edits with, but undo and
// redo only while it has typing of its own to take back: otherwise they
// are the document's, as everywhere else in the palette.
class PaletteKeyRules : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Ignoring a ShortcutOverride lets the key go on to become the application's shortcut
        // instead of an edit in the field.
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto *field = qobject_cast<QLineEdit *>(watched);
        if (!field) {
            // A spin box edits through its inner line edit, whose undo stack decides.
            if (auto *spin = qobject_cast<QAbstractSpinBox *>(watched))
                field = spin->findChild<QLineEdit *>();
        }
        if (!field || !qobject_cast<TDSnapPanel *>(field->window()))
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const bool undo = key->matches(QKeySequence::Undo);
        const bool redo = key->matches(QKeySequence::Redo);
        // Undo with nothing to undo in the field, or redo likewise, is ignored and filtered, so
        // the shortcut gets it; otherwise the field keeps the key.
        if ((undo && !field->isUndoAvailable()) || (redo && !field->isRedoAvailable())) {
            event->ignore();
            return true;
        }
        return false;
    }
};

} // namespace

void TDSnapPanel::installKeyRules()
{
    // The QPointer becomes null once qApp deletes the filter, letting a later call install a new
    // one.
    static QPointer<PaletteKeyRules> rules;
    if (rules || !qApp)
        return;
    rules = new PaletteKeyRules(qApp);
    qApp->installEventFilter(rules);
}

void TDSnapPanel::keyPressEvent(QKeyEvent *event)
{
    // What no control of the palette took (Return in the layers tree, an
    // arrow beside a check box) is the front document's, as if its canvas
    // had the keyboard.  A text field lets Return through once it has taken
    // its value with it: the canvas would open the selected graphic too.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget *focus = focusWidget();
        // Accepted and dropped here, so the canvas never sees it.
        if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QAbstractSpinBox *>(focus)) {
            event->accept();
            return;
        }
    }
    auto *front = qobject_cast<TDDocumentWindow *>(m_group.ownerWindow());
    if (front && front->graphicView()) {
        // Taken unless the canvas (or what holds it) passes it over.
        event->setAccepted(true);
        QCoreApplication::sendEvent(front->graphicView(), event);
        if (event->isAccepted())
            return;
    }
    QWidget::keyPressEvent(event);
}

TDSnapPanel::~TDSnapPanel()
{
    // Going away is no choice of the person: the stored links stay.
    if (m_parent && m_parent->m_child == this)
        m_parent->m_child = nullptr;
    if (m_child && m_child->m_parent == this)
        m_child->m_parent = nullptr;
    m_group.remove(this);
}

QString TDSnapPanel::key(const char *suffix) const
{
    return m_name + QLatin1String(suffix);
}

void TDSnapPanel::setContent(QWidget *content)
{
    if (content == m_content)
        return;
    // m_content is a QPointer, so a widget deleted elsewhere is null here already.
    delete m_content;
    m_content = content;
    if (content) {
        content->setParent(this);
        content->show();
    }
    // Raised so the new content does not cover the grip.
    if (m_grip)
        m_grip->raise();
    layoutParts();
}

void TDSnapPanel::setResizable(bool resizable)
{
    if (resizable == isResizable())
        return;
    if (resizable) {
        m_grip = new TDResizeView(this);
        m_grip->show();
    } else {
        delete m_grip;
        m_grip = nullptr;
    }
    layoutParts();
}

// --- Layout ---------------------------------------------------------------------------------------

void TDSnapPanel::layoutParts()
{
    const int title = TDSnapGeometry::TitleHeight;
    m_titleBar->setGeometry(0, 0, width(), title);
    // Open means taller than the title strip.
    const bool open = height() > title;
    if (m_content) {
        // While rolling the content keeps its size and the window clips it.
        if (!m_rolling)
            m_content->setGeometry(0, title, width(), std::max(0, height() - title));
        m_content->setVisible(open || m_rolling);
    }
    if (m_grip) {
        // The grip sits at the bottom right corner and is hidden while rolled up or rolling.
        m_grip->move(width() - m_grip->width(), height() - m_grip->height());
        m_grip->setVisible(open && !m_rolling);
        m_grip->raise();
    }
}

void TDSnapPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

// --- Showing ---------------------------------------------------------------------------------

void TDSnapPanel::showIfVisible()
{
    if (UserDefaults::standard().boolean(key(" visible")))
        orderFront();
}

void TDSnapPanel::orderFront()
{
    UserDefaults::standard().setBool(key(" visible"), true);
    // Told before it is mapped, the window manager stacks it right away.
    winId();
    followOwner();
    show();
    raiseChain();
    // Skipped while the group is loading.
    if (!m_group.isLoading())
        m_group.jogAll();
}

void TDSnapPanel::followOwner()
{
    QWindow *handle = windowHandle();
    if (!handle)
        return;
    QWidget *owner = m_group.ownerWindow();
    // Without an owner window the transient link is set to null.
    WindowStacking::setTransientFor(handle, owner ? owner->windowHandle() : nullptr);
}

bool TDSnapPanel::isCovered() const
{
    // An unknown answer from the window system counts as not covered.
    return isVisible() && WindowStacking::isCovered(windowHandle()).value_or(false);
}

void TDSnapPanel::closePalette()
{
    UserDefaults::standard().setBool(key(" visible"), false);
    // Both the parent and the child side go through setParentPalette, so the stored links lose
    // both entries.
    if (m_parent)
        m_parent->removeChildPalette();
    removeChildPalette();
    hide();
    m_group.fitChains();
}

void TDSnapPanel::closeEvent(QCloseEvent *event)
{
    // The window system's close (a key or the task bar) is the close button's.
    closePalette();
    event->accept();
}

void TDSnapPanel::raiseChain()
{
    TDSnapPanel *top = this;
    // Walks up to the top, capped at the group's palette count.
    for (size_t steps = 0; top->m_parent && steps < m_group.palettes().size(); ++steps)
        top = top->m_parent;
    // A child stands above its parent.
    TDSnapPanel *palette = top;
    // Hidden palettes are not raised, but the walk goes on through them to their children.
    for (size_t steps = 0; palette && steps <= m_group.palettes().size(); ++steps) {
        if (palette->isVisible())
            palette->raise();
        palette = palette->m_child;
    }
}

// --- Chains ---------------------------------------------------------------------------------------

void TDSnapPanel::setChildPalette(TDSnapPanel *palette)
{
    // Refuses null, itself, a second child, and a palette that already has a parent.
    if (!palette || palette == this || m_child || palette->m_parent)
        return;
    // Hanging an ancestor under this palette would close a ring.
    for (const TDSnapPanel *above = m_parent; above; above = above->m_parent)
        if (above == palette)
            return;
    m_child = palette;
    // The child side sets m_parent and the stored link.
    palette->setParentPalette(this);
    raiseChain();
}

void TDSnapPanel::removeChildPalette()
{
    if (!m_child)
        return;
    TDSnapPanel *child = m_child;
    // Cleared before the call, so the child no longer counts as this palette's child while its
    // link is rewritten.
    m_child = nullptr;
    child->setParentPalette(nullptr);
}

void TDSnapPanel::setParentPalette(TDSnapPanel *parent)
{
    m_parent = parent;
    // Maps a child's name to its parent's name; entries already naming this parent are erased
    // first, so a parent is stored with one child.
    QVariantMap links = UserDefaults::standard().dictionary(TDPaletteGroup::linksKey());
    if (parent) {
        for (auto it = links.begin(); it != links.end();)
            it = it.value().toString() == parent->name() ? links.erase(it) : std::next(it);
        links.insert(m_name, parent->name());
    } else {
        links.remove(m_name);
    }
    UserDefaults::standard().setObject(TDPaletteGroup::linksKey(), links);
}

QRect TDSnapPanel::frameWithChild() const
{
    QRect area = geometry();
    const TDSnapPanel *below = m_child;
    for (size_t steps = 0; below && steps < m_group.palettes().size(); ++steps) {
        area = area.united(below->geometry());
        below = below->m_child;
    }
    return area;
}

void TDSnapPanel::snapChild()
{
    TDSnapPanel *above = this;
    for (size_t steps = 0; above->m_child && steps < m_group.palettes().size(); ++steps) {
        TDSnapPanel *below = above->m_child;
        // Top edge at y + height of the one above, the left edges aligned.
        below->move(above->x(), above->y() + above->height());
        above = below;
    }
}

void TDSnapPanel::moveChain(const QPoint &topLeft)
{
    move(topLeft);
    snapChild();
}

void TDSnapPanel::jog()
{
    // Made active for the call, because outside loading windowMoved reacts only for the active
    // palette; the previous one is restored afterwards.
    TDSnapPanel *previous = m_group.active();
    m_group.setActive(this);
    // Uses the palette's own screen, not the one under the pointer.
    windowMoved(false, Qt::NoModifier);
    m_group.setActive(previous);
}

QRect TDSnapPanel::screenArea(bool pointer) const
{
    const QScreen *screen = nullptr;
    if (pointer) {
        const QPoint at = QCursor::pos();
        const QList<QScreen *> screens = QGuiApplication::screens();
        for (const QScreen *candidate : screens)
            if (candidate->geometry().adjusted(0, 0, 0, 1).contains(at)) {
                screen = candidate;
                break;
            }
        if (!screen && !screens.isEmpty())
            screen = screens.back();
    } else {
        screen = this->screen();
    }
    return screen ? screen->availableGeometry() : primaryArea();
}

void TDSnapPanel::windowMoved(bool pointer, Qt::KeyboardModifiers modifiers)
{
    const bool reacts =
        m_group.active() == this || (m_group.isLoading() && UserDefaults::standard().boolean(key(" visible")));
    if (!reacts || !isVisible() || !TDPaletteGroup::canPlaceWindows())
        return;
    // Alt skips snapping, and m_snapping refuses a nested call while a snap is under way.
    if ((modifiers & Qt::AltModifier) || m_snapping)
        return;
    m_snapping = true;
    const std::vector<TDSnapPanel *> &list = m_group.palettes();
    std::vector<TDSnapGeometry::Palette> described(list.size());
    int self = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        described[i].frame = list[i]->geometry();
        described[i].visible = list[i]->isVisible();
        const auto at = [&list](const TDSnapPanel *palette) {
            const auto found = std::find(list.begin(), list.end(), palette);
            return found == list.end() ? -1 : int(found - list.begin());
        };
        described[i].parent = at(list[i]->m_parent);
        described[i].child = at(list[i]->m_child);
        if (list[i] == this)
            self = int(i);
    }
    const TDSnapGeometry::Snap snap = TDSnapGeometry::snap(described, self, geometry(), screenArea(pointer));
    // Leaving comes first, because setChildPalette refuses a palette that still has a parent.
    if (snap.leaveParent && m_parent)
        m_parent->removeChildPalette();
    // When it already hangs there, setChildPalette refuses and the link stays as it is.
    if (snap.hangUnder >= 0)
        list[size_t(snap.hangUnder)]->setChildPalette(this);
    // Moves even without a snap, applying the keep-inside result to the whole chain.
    moveChain(snap.origin);
    m_snapping = false;
}

// --- Rolling up and down ------------------------------------------------------------------

bool TDSnapPanel::isRolledUp() const
{
    // Any height under 20 counts as rolled up; the title strip is 16.
    return height() < 20;
}

void TDSnapPanel::setHeightKeepingTop(int height)
{
    resize(width(), height);
    snapChild();
}

void TDSnapPanel::animateToHeight(int height)
{
    m_rolling = true;
    // Each step resizes and repaints at once; nothing waits between steps.
    for (int step : TDSnapGeometry::rollSteps(this->height(), height)) {
        setHeightKeepingTop(step);
        if (isVisible())
            repaint();
    }
    m_rolling = false;
    // Runs after m_rolling is cleared, giving the content its final size.
    layoutParts();
}

void TDSnapPanel::rollUpToFit()
{
    // Remembered for rollDownAfterFit.
    m_oldHeight = height();
    setHeightKeepingTop(TDSnapGeometry::TitleHeight);
    m_titleBar->setToggleState(false);
    m_rolledToFit = true;
}

void TDSnapPanel::rollDownAfterFit()
{
    // Never reopens below the minimum palette height.
    setHeightKeepingTop(std::max(m_oldHeight, minimumPaletteHeight()));
    m_titleBar->setToggleState(true);
    m_rolledToFit = false;
}

void TDSnapPanel::shrinkNow()
{
    // An already rolled-up height is not stored, so m_oldHeight keeps the last open one.
    if (!isRolledUp())
        m_oldHeight = height();
    setHeightKeepingTop(TDSnapGeometry::TitleHeight);
}

void TDSnapPanel::shrink()
{
    m_rolledToFit = false;
    if (!isRolledUp())
        m_oldHeight = height();
    animateToHeight(TDSnapGeometry::TitleHeight);
    m_titleBar->setToggleState(false);
    UserDefaults::standard().setBool(key(" toggle"), false);
}

void TDSnapPanel::grow()
{
    m_rolledToFit = false;
    animateToHeight(std::max(m_oldHeight, minimumPaletteHeight()));
    m_titleBar->setToggleState(true);
    UserDefaults::standard().setBool(key(" toggle"), true);
}

void TDSnapPanel::toggleSize()
{
    if (isRolledUp())
        grow();
    else
        shrink();
    // The one the person opened stays open; others make room for it, or
    // come back into the room it left.
    m_group.fitChains(this);
}

// --- Gestures -----------------------------------------------------------------------------------

void TDSnapPanel::mousePressEvent(QMouseEvent *event)
{
    m_group.setActive(this);
    QWidget::mousePressEvent(event);
}

void TDSnapPanel::beginDrag(const QPoint &globalPos)
{
    m_group.setActive(this);
    m_dragOffset = globalPos - pos();
    // Where the program cannot place windows, the window system moves it, and dragTo does nothing.
    if (!TDPaletteGroup::canPlaceWindows())
        if (QWindow *window = windowHandle())
            window->startSystemMove();
}

void TDSnapPanel::dragTo(const QPoint &globalPos, Qt::KeyboardModifiers modifiers)
{
    if (!TDPaletteGroup::canPlaceWindows())
        return;
    // The offset keeps the grabbed point under the pointer.
    moveChain(globalPos - m_dragOffset);
    windowMoved(true, modifiers);
}

void TDSnapPanel::endDrag()
{
    m_group.jogAll();
    // Every palette's frame is stored after the jog.
    for (const TDSnapPanel *palette : m_group.palettes())
        palette->saveFrame();
}

int TDSnapPanel::minimumPaletteHeight() const
{
    const int content = m_content ? m_content->minimumSizeHint().height() : 0;
    // At least 24 for the content below the strip.
    return TDSnapGeometry::TitleHeight + std::max(24, content);
}

void TDSnapPanel::beginResize(int globalY)
{
    m_group.setActive(this);
    m_resizeStartY = globalY;
    m_resizeStartHeight = height();
}

void TDSnapPanel::resizeTo(int globalY)
{
    // Never below the minimum, even on a screen lower than it.
    const int maximum = std::max(minimumPaletteHeight(), screenArea(false).height());
    const int height =
        TDSnapGeometry::resizedHeight(m_resizeStartHeight, globalY - m_resizeStartY, minimumPaletteHeight(), maximum);
    if (height == this->height())
        return;
    setHeightKeepingTop(height);
    // A grip resize becomes the new open height.
    m_oldHeight = height;
    Q_EMIT resizedByGrip();
}

void TDSnapPanel::endResize()
{
    UserDefaults::standard().setReal(key(" size"), height());
    m_group.fitChains(this);
}

// --- Frame in the defaults ----------------------------------------------------------------------

// Stored as the platform of the registered defaults wrote it: "x y w h" of
// the frame and then of the screen, y counted upwards from the screen's
// bottom.
void TDSnapPanel::saveFrame() const
{
    const QRect area = primaryArea();
    const QRect frame = geometry();
    // Example: area y 0 height 768 and frame y 100 height 200 give 768 - 100 - 200 = 468.
    const int upY = area.height() - (frame.y() - area.y()) - frame.height();
    const QString text = QStringLiteral("%1 %2 %3 %4 0 0 %5 %6 ")
                             .arg(frame.x() - area.x())
                             .arg(upY)
                             .arg(frame.width())
                             .arg(frame.height())
                             .arg(area.width())
                             .arg(area.height());
    UserDefaults::standard().setString(QStringLiteral("NSWindow Frame ") + m_name, text);
}

void TDSnapPanel::restoreFrame()
{
    const QRect area = primaryArea();
    const QStringList parts = UserDefaults::standard()
                                  .string(QStringLiteral("NSWindow Frame ") + m_name)
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // All of the first eight fields must parse as integers; otherwise the palette goes 8 pixels in
    // from the right edge and 40 below the top.
    int numbers[8] = {};
    bool ok = parts.size() >= 8;
    for (int i = 0; ok && i < 8; ++i)
        numbers[i] = parts[i].toInt(&ok);
    if (!ok) {
        move(area.x() + area.width() - width() - 8, area.y() + 40);
        return;
    }
    const int x = numbers[0] - numbers[4];
    const int upY = numbers[1] - numbers[5];
    const int savedHeight = numbers[3];
    const int screenHeight = numbers[7];
    // Converted back from the stored screen's bottom, relative to its origin fields.
    const int top = screenHeight - upY - savedHeight;
    // Only the position is restored: the current size is kept, and the frame is kept inside the
    // primary area.
    QRect frame(area.x() + x, area.y() + top, width(), height());
    move(TDSnapGeometry::keepInside(frame, area, 0).topLeft());
}

} // namespace scrivane
