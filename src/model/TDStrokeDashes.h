#pragma once

#include "platform/PropertyList.h"

#include <QImage>
#include <QString>

#include <optional>
#include <vector>

namespace scrivane {

class TDStrokeStyle;

// The dash pattern of a stroke style, owned by that style: the lengths of
// its dashes and gaps in units of the stroke's width, as typed and shown
// in the stroke pane, and the list of built-in patterns.  Its edits are
// the style's (undo keyed by the style, change brackets of its graphic).
class TDStrokeDashes {
public:
    // One entry of the built-in dash list.
    struct DashEntry {
        // Lengths in units of the stroke width.
        std::vector<float> dash;
        // The pattern drawn on a 75 by 5 point line, for the stroke pane.
        QImage image;
    };

    explicit TDStrokeDashes(TDStrokeStyle &style) : m_owner(style) {}
    TDStrokeDashes(const TDStrokeDashes &) = delete;
    TDStrokeDashes &operator=(const TDStrokeDashes &) = delete;

    // The built-in dash list (the resource "dashes.plist"), read once; an
    // unreadable list is empty.
    static const std::vector<DashEntry> &builtinDashes();
    static QImage dashImage(const std::vector<float> &dash);
    // The lengths of a stored dash list; values that are not finite
    // numbers are skipped with a warning.
    static std::vector<float> lengthsOf(const PropertyList &array);

    // In units of the stroke width.
    const std::vector<float> &dashes() const { return m_dashes; }
    // In points, for the current width: each dash times the width, the
    // width counted as at least 1 (thin strokes keep dashes of a point or
    // more per unit).
    std::vector<float> dashData() const;
    // In units of the stroke width.  A pattern that is not valid
    // (isValidDashPattern) is refused: false, and nothing changes.
    // Registers its inverse (skippable) and brackets the change.
    bool setDashes(const std::vector<float> &dashes);
    // No dashes (a solid line), or lengths that are all finite, none
    // negative, and not all zero: cairo stops drawing everything after a
    // pattern outside these.
    static bool isValidDashPattern(const std::vector<float> &dashes);
    // In points: each divided by the stroke width.
    void setDashesUnscaled(const std::vector<float> &dashes);

    // Every number of the text (separated by blanks, line ends or
    // punctuation), in units of the stroke width; no number is a solid line.
    void setDashString(const QString &text);
    // The same in points.
    void setDashStringScaled(const QString &text);
    // The numbers of a typed pattern, separated by blanks, commas or
    // semicolons; nothing when a part of the text is not a number.
    static std::optional<std::vector<float>> dashesFromText(const QString &text);
    // The dash data in points, "%.1f" each, joined by ", ".
    QString dashString() const;
    // The dashes in units of the width, up to two decimals without trailing
    // zeros, joined by " ".
    QString dashStringUnscaled() const;

private:
    friend class TDStrokeStyle;
    TDStrokeStyle &m_owner;
    std::vector<float> m_dashes;
};

} // namespace scrivane
