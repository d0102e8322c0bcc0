/*
 * Keeps undo and redo as stacks of closed outermost groups, built in a stack of open groups.
 * registerUndo records into the innermost open group. endUndoGrouping folds a closed inner group
 * into its outer one as a nested item, and moves a closed outermost group onto a stack: the redo
 * stack while undoing, the undo stack otherwise. replay pops a step, runs its closures in reverse
 * inside a fresh group that collects their inverses, then closes that group. The change serial
 * grows with each change that is recorded or replayed.
 */
#include "UndoManager.h"

#include "platform/NotificationCenter.h"

#include <QDebug>

#include <algorithm>

namespace scrivane {

const QString UndoManager::didCloseUndoGroupNotification = QStringLiteral("UndoManagerDidCloseUndoGroup");
const QString UndoManager::didUndoChangeNotification = QStringLiteral("UndoManagerDidUndoChange");
const QString UndoManager::didRedoChangeNotification = QStringLiteral("UndoManagerDidRedoChange");

UndoManager::UndoManager() = default;
UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(ObjectId target, const QString &operation, Action action, bool changesContents)
{
    // A null action is dropped, so it neither opens a group nor clears the redo stack.
    if (!action)
        return;
    if (m_openGroups.empty()) {
        // With event grouping off, the registration is wrapped in a group of its own and closed at
        // once, so it becomes a step on the undo stack right away.
        if (!m_groupsByEvent) {
            beginUndoGrouping();
            record(Key{target, operation}, std::move(action), changesContents);
            endUndoGrouping();
            return;
        }
        // Otherwise the group opened here stays open until eventHandled, so later registrations of
        // the same event join it.
        beginUndoGrouping();
        m_eventGroupOpen = true;
    }
    record(Key{target, operation}, std::move(action), changesContents);
}

void UndoManager::record(Key key, Action action, bool changesContents)
{
    // Only a new change invalidates redo; registrations made while replaying are the inverses
    // being collected and leave the other stack alone.
    if (!m_undoing && !m_redoing)
        m_redoStack.clear();
    m_last = key;
    Group &group = m_openGroups.back();
    group.items.push_back(Item{std::move(key), std::move(action), nullptr});
    group.changesContents = group.changesContents || changesContents;
    if (!changesContents)
        return;
    noteChange();
    // The outermost group is the step being built; a name from setNonChangeActionName is dropped
    // once a real change joins it.
    Group &step = m_openGroups.front();
    if (step.nameOfNoChange) {
        step.actionName.clear();
        step.nameOfNoChange = false;
    }
}

std::optional<UndoManager::Key> UndoManager::lastRegistration() const
{
    return m_last;
}

void UndoManager::beginUndoGrouping()
{
    m_openGroups.emplace_back();
    m_last.reset();
}

void UndoManager::endUndoGrouping()
{
    if (m_openGroups.empty()) {
        qWarning("UndoManager: endUndoGrouping without an open group");
        return;
    }
    m_last.reset();
    Group group = std::move(m_openGroups.back());
    m_openGroups.pop_back();
    if (!m_openGroups.empty()) {
        // An empty inner group leaves no trace; a nested one passes its changesContents up, so
        // setNonChangeActionName sees it in the outer group.
        if (!group.items.empty()) {
            Group &outer = m_openGroups.back();
            outer.changesContents = outer.changesContents || group.changesContents;
            outer.items.push_back(Item{Key{}, Action(), std::make_unique<Group>(std::move(group))});
        }
        return;
    }
    m_eventGroupOpen = false;
    // An outermost group with no registrations is not a step and is dropped.
    if (group.items.empty())
        return;
    if (m_undoing) {
        m_redoStack.push_back(std::move(group));
        trim(m_redoStack);
        return;
    }
    const bool changes = group.changesContents;
    m_undoStack.push_back(std::move(group));
    trim(m_undoStack);
    // While redoing, the group lands on the undo stack without a notification, because replay
    // posts its own afterwards.
    if (!m_redoing) {
        m_stepChangedContents = changes;
        NotificationCenter::defaultCenter().post(didCloseUndoGroupNotification, this);
    }
}

void UndoManager::eventHandled()
{
    if (m_eventGroupOpen && m_openGroups.size() == 1)
        endUndoGrouping();
}

void UndoManager::trim(std::deque<Group> &stack) const
{
    // Drops the oldest steps from the front: with levels 3 and five steps, the two oldest go; zero
    // keeps all.
    while (m_levels > 0 && stack.size() > size_t(m_levels))
        stack.pop_front();
}

void UndoManager::setLevelsOfUndo(int levels)
{
    m_levels = std::max(0, levels);
    trim(m_undoStack);
    trim(m_redoStack);
}

bool UndoManager::canUndo() const
{
    if (!m_undoStack.empty())
        return true;
    // A lone open group with registrations counts, because replay closes it before popping a step.
    return m_openGroups.size() == 1 && !m_openGroups.front().items.empty();
}

bool UndoManager::canRedo() const
{
    return !m_redoStack.empty();
}

void UndoManager::run(Group &group)
{
    // Reverse order undoes the last change first, and nested groups are walked the same way, so
    // items [a, inner[b, c], d] run d, c, b, a.
    for (auto it = group.items.rbegin(); it != group.items.rend(); ++it) {
        if (it->nested)
            run(*it->nested);
        else
            it->action();
    }
}

void UndoManager::replay(bool undoing)
{
    if (m_undoing || m_redoing) {
        qWarning("UndoManager: undo or redo requested while one is running");
        return;
    }
    // Several open groups mean a gesture is still in progress, and its partial step cannot be
    // closed here.
    if (m_openGroups.size() > 1) {
        qWarning("UndoManager: undo or redo requested while groups are open");
        return;
    }
    // Closing the lone open group first makes a pending event's registrations the step that gets
    // undone.
    if (m_openGroups.size() == 1)
        endUndoGrouping();
    std::deque<Group> &source = undoing ? m_undoStack : m_redoStack;
    if (source.empty())
        return;
    Group step = std::move(source.back());
    source.pop_back();

    // Whatever the closures do, leave the manager out of undo or redo with
    // the group they filled closed.
    struct Restore {
        UndoManager &manager;
        size_t level;
        ~Restore()
        {
            while (manager.m_openGroups.size() > level)
                manager.endUndoGrouping();
            manager.m_undoing = manager.m_redoing = false;
        }
    };
    (undoing ? m_undoing : m_redoing) = true;
    {
        // The destructor closes every group still open, including the one opened next, before it
        // clears the flags, so endUndoGrouping still sees the flag and picks the right stack; it
        // also runs when a closure throws.
        Restore restore{*this, 0};
        beginUndoGrouping();
        m_openGroups.front().actionName = step.actionName;
        replayRegistrations([&step] { run(step); });
        // Undoing a change is a change, however its closures registered.
        if (!m_openGroups.empty())
            m_openGroups.front().changesContents = step.changesContents;
    }
    // The replayed step's own flag is reported; a step whose closures registered nothing left no
    // group on the other stack.
    m_stepChangedContents = step.changesContents;
    if (step.changesContents)
        noteChange();
    NotificationCenter::defaultCenter().post(undoing ? didUndoChangeNotification : didRedoChangeNotification,
                                             this);
}

void UndoManager::undo()
{
    replay(true);
}

void UndoManager::redo()
{
    replay(false);
}

void UndoManager::setActionName(const QString &name)
{
    // With no group open, the name goes to the step on top of the undo stack; with neither,
    // nothing is named.
    if (!m_openGroups.empty()) {
        m_openGroups.front().actionName = name;
        m_openGroups.front().nameOfNoChange = false;
    } else if (!m_undoStack.empty()) {
        m_undoStack.back().actionName = name;
        m_undoStack.back().nameOfNoChange = false;
    }
}

void UndoManager::setNonChangeActionName(const QString &name)
{
    Group *step = nullptr;
    if (!m_openGroups.empty()) {
        // Inner groups count once they close; the ones still open count too.
        for (const Group &group : m_openGroups)
            if (group.changesContents)
                return;
        step = &m_openGroups.front();
    } else if (!m_undoStack.empty()) {
        step = &m_undoStack.back();
    }
    // A step that already changes contents keeps the name it has.
    if (!step || step->changesContents)
        return;
    step->actionName = name;
    step->nameOfNoChange = true;
}

QString UndoManager::undoActionName() const
{
    // A pending lone group with registrations is what undo would undo next, so its name wins;
    // during replay the open group holds inverses instead.
    if (m_openGroups.size() == 1 && !m_openGroups.front().items.empty() && !m_undoing && !m_redoing)
        return m_openGroups.front().actionName;
    return m_undoStack.empty() ? QString() : m_undoStack.back().actionName;
}

QString UndoManager::redoActionName() const
{
    return m_redoStack.empty() ? QString() : m_redoStack.back().actionName;
}

void UndoManager::removeAllActions()
{
    m_undoStack.clear();
    m_redoStack.clear();
    // Items are cleared but the groups stay, so a later endUndoGrouping still has a group to
    // close; their names remain.
    for (Group &group : m_openGroups)
        group.items.clear();
    m_last.reset();
}

} // namespace scrivane
