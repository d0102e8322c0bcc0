#include "TDUndoManager.h"

#include "model/TDChangeBatch.h"
#include "model/TDGroup.h"

#include <atomic>

namespace scrivane {

namespace {

// Scopes making graphics (a load, a paste) alive anywhere in the process:
// the registrations they drop come from graphics deep inside what is made,
// which have no way to be told but to ask.
std::atomic<int> &creatingGraphics()
{
    static std::atomic<int> depth{0};
    return depth;
}

} // namespace

TDUndoManager::CreateGraphicsScope::CreateGraphicsScope()
{
    ++creatingGraphics();
}

TDUndoManager::CreateGraphicsScope::~CreateGraphicsScope()
{
    --creatingGraphics();
}

bool TDUndoManager::createsGraphics()
{
    return creatingGraphics().load() > 0;
}

void TDUndoManager::forward(ObjectId target, const QString &operation, Action action, bool skippable,
                            bool changes)
{
    if (createsGraphics()) {
        // Not undoable while graphics are being made, but a change all the
        // same.
        if (changes)
            noteChange();
        return;
    }
    if (skippable) {
        const std::optional<Key> last = lastRegistration();
        if (last && last->target == target && last->operation == operation)
            return;
    }
    registerUndo(target, operation, std::move(action), changes);
}

void TDUndoManager::prepareWithInvocationTarget(ObjectId target, const QString &operation, Action action)
{
    m_docChanging = true;
    forward(target, operation, std::move(action), false, true);
}

void TDUndoManager::prepareWithNonChangeInvocationTarget(ObjectId target, const QString &operation,
                                                         Action action)
{
    forward(target, operation, std::move(action), false, false);
}

void TDUndoManager::prepareWithSkippableInvocationTarget(ObjectId target, const QString &operation,
                                                         Action action)
{
    m_docChanging = true;
    forward(target, operation, std::move(action), true, true);
}

void TDUndoManager::registerUndoWithTarget(ObjectId target, const QString &operation, Action action)
{
    m_docChanging = true;
    registerUndo(target, operation, std::move(action));
}

void TDUndoManager::registerSkippableUndoWithTarget(ObjectId target, const QString &operation, Action action)
{
    registerUndoWithTarget(target, operation, std::move(action));
}

void TDUndoManager::removeAllActions()
{
    UndoManager::removeAllActions();
    m_docChanging = false;
}

void TDUndoManager::replayRegistrations(const std::function<void()> &registrations)
{
    const TDGroup::BoundsBatch batch;
    // Inner: the graphics' changes end before their groups follow them.
    const TDChangeBatch changes;
    registrations();
}

} // namespace scrivane
