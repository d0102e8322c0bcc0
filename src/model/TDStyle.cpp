/*
 * Shared behaviour of fill and stroke styles: each reaches its graphic, when it has one, for the
 * undo manager and the change brackets, and does nothing there without one. The TDStyleOf template
 * adds building from a dictionary, archiving, reading from an archive, equality and the colour
 * setter, instantiated here for fill and stroke styles.
 */
#include "model/TDStyle.h"

#include "model/TDDictionaryReader.h"
#include "model/TDFillStyle.h"
#include "model/TDGraphic.h"
#include "model/TDStrokeStyle.h"
#include "model/TDUndoManager.h"
#include "platform/ArchivedDictionary.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/StringTable.h"

namespace scrivane {

TDUndoManager *TDStyle::undoManager() const
{
    return m_graphic ? m_graphic->undoManager() : nullptr;
}

void TDStyle::willChange()
{
    if (m_graphic)
        m_graphic->willChange();
}

void TDStyle::didChange()
{
    if (m_graphic)
        m_graphic->didChange();
}

// Actions are keyed by objectId(); without an undo manager (no graphic) the action is dropped and
// nothing is recorded.
void TDStyle::registerUndoAction(bool skippable, const QString &operation, std::function<void()> action)
{
    TDUndoManager *manager = undoManager();
    if (!manager)
        return;
    if (skippable)
        manager->prepareWithSkippableInvocationTarget(objectId(), operation, std::move(action));
    else
        manager->prepareWithInvocationTarget(objectId(), operation, std::move(action));
}

// The undo group and its name exist only with an undo manager, while the change brackets run in
// any case; the name is looked up in the "UndoStrings" table after the change, before the group
// closes.
void TDStyle::changeInOneUndoStep(const QString &actionName, const std::function<void()> &change)
{
    TDUndoManager *manager = undoManager();
    if (manager)
        manager->beginUndoGrouping();
    willChange();
    change();
    didChange();
    if (manager) {
        manager->setActionName(StringTable::lookup(QStringLiteral("UndoStrings"), actionName));
        manager->endUndoGrouping();
    }
}

template <class Style> std::shared_ptr<Style> TDStyleOf<Style>::objectWithYAML(const PropertyList &dictionary)
{
    auto style = std::make_shared<Style>();
    style->initWithDictionary(dictionary);
    return style;
}

template <class Style> void TDStyleOf<Style>::encode(KeyedArchiver &archiver) const
{
    archiver.encodeStoredValues(
        [this](StoredValues &values) { static_cast<const Style *>(this)->storeValues(values); });
}

template <class Style> bool TDStyleOf<Style>::isEqualTo(const Archivable &other) const
{
    const auto *self = static_cast<const Style *>(this);
    const auto *style = dynamic_cast<const Style *>(&other);
    // Equal when it is the same object or both give the same dictionary; a style of another class
    // is never equal.
    return style && (style == self || style->toYAML() == self->toYAML());
}

template <class Style>
std::shared_ptr<Archivable> TDStyleOf<Style>::decodeStored(KeyedUnarchiver &unarchiver,
                                                           const BinaryPlistReader::ShortKeys &keys,
                                                           const char *owner)
{
    // Taken before the entries are read: they may hold objects of their own.
    std::shared_ptr<Style> style = unarchiver.takeDestinationAs<Style>();
    // Detached before reading, so that the setters reading calls find no undo manager and bracket
    // nothing.
    if (style)
        style->setGraphic(nullptr);
    // Nothing but the dictionary is read of the object: typed reading.
    const ArchivedDictionary stored(unarchiver, {&keys});
    // A new style is made only when the unarchiver offered no destination of this class.
    if (!style)
        style = std::make_shared<Style>();
    style->initWithValues(TDDictionaryReader(stored, owner));
    return style;
}

template <class Style> void TDStyleOf<Style>::setColor(const Color &color)
{
    if (color == m_color)
        return;
    // The old colour is captured by value; undo calls setColor with it, which registers the
    // inverse again.
    registerUndo(true, QStringLiteral("setColor"), [old = m_color](Style &s) { s.setColor(old); });
    // The stroke style sets this true, so the old area is bracketed too; didChange runs for both
    // kinds.
    if constexpr (Style::ColorChangeRepaintsOldArea)
        willChange();
    m_color = color;
    didChange();
}

template class TDStyleOf<TDFillStyle>;
template class TDStyleOf<TDStrokeStyle>;

} // namespace scrivane
