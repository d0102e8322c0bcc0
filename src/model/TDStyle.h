#pragma once

#include "platform/Archivable.h"
#include "platform/BinaryPlistReader.h"
#include "platform/Color.h"
#include "platform/Identified.h"
#include "platform/PropertyList.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace scrivane {

class KeyedArchiver;
class KeyedUnarchiver;
class TDDictionaryReader;
class TDGraphic;
class TDUndoManager;

// What the fill and the stroke style of a graphic share: the unowned back
// reference to the graphic that owns the style, through which the style
// reaches the graphic's undo manager and change brackets.  Without a
// graphic the brackets do nothing and nothing is registered for undo.
class TDStyle : public Archivable, public Identified {
public:
    TDGraphic *graphic() const { return m_graphic; }
    // The graphic that owns this style (null detaches it).
    void setGraphic(TDGraphic *graphic) { m_graphic = graphic; }

protected:
    TDUndoManager *undoManager() const;
    void willChange();
    void didChange();
    // Registers `action` with the graphic's undo manager, if any, keyed by
    // this style's identity: skippable, or an ordinary registration.
    void registerUndoAction(bool skippable, const QString &operation, std::function<void()> action);
    // Runs `change` inside one undo group, named by the "UndoStrings" entry
    // `actionName`, and inside one change bracket of the graphic.
    void changeInOneUndoStep(const QString &actionName, const std::function<void()> &change);

private:
    TDGraphic *m_graphic = nullptr;
};

// The base of a style class `Style`, which lives in a std::shared_ptr: its
// undo registrations act on the style itself and only while it lives.  A
// style is archived as its dictionary: `Style` answers className(),
// toYAML(), storeValues() (the same values one by one), initWithDictionary()
// and initWithValues().  Both styles paint in one colour, kept and changed
// here alike; `Style::ColorChangeRepaintsOldArea` says whether a change of
// it repaints the area drawn before the change as well as the new one.
template <class Style> class TDStyleOf : public TDStyle, public std::enable_shared_from_this<Style> {
public:
    // A new, unattached style holding what `dictionary` holds.
    static std::shared_ptr<Style> objectWithYAML(const PropertyList &dictionary);

    const Color &color() const { return m_color; }
    // Skippable undo; nothing when the colour is the current one.  The
    // graphic repaints the new area, and the old one too where the style
    // says so.
    void setColor(const Color &color);
    // Plain replacement, no undo, no repaint (recoloured brush drawing).
    void _setColor(const Color &color) { m_color = color; }

    QString archiveClassName() const override { return Style::className(); }
    void encode(KeyedArchiver &archiver) const override;
    // A graphic reads its style by copying the one stored (copyStyleFrom):
    // graphics with equal styles may refer to one.
    bool archivedOncePerValue() const override { return true; }
    // The same dictionary form.
    bool isEqualTo(const Archivable &other) const override;

protected:
    explicit TDStyleOf(const Color &color) : m_color(color) {}

    // Reads into the destination the unarchiver offers when it is a `Style`
    // (detached from its graphic while read), else into a new one: the
    // stored dictionary alone, under `keys`, with warnings in `owner`'s name.
    static std::shared_ptr<Archivable>
    decodeStored(KeyedUnarchiver &unarchiver, const BinaryPlistReader::ShortKeys &keys, const char *owner);

    // Registers `undo`, called with the style, as registerUndoAction does.
    template <class Undo> void registerUndo(bool skippable, const QString &operation, Undo undo)
    {
        // Without an undo manager (a style being read, or one of no
        // graphic) nothing would be kept: the closure is not even made.
        if (!undoManager())
            return;
        registerUndoAction(skippable, operation, [weak = this->weak_from_this(), undo] {
            if (const auto style = weak.lock())
                undo(*style);
        });
    }

    Color m_color;
};

} // namespace scrivane
