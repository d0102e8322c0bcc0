#pragma once

#include <QFont>
#include <QString>

#include <functional>

namespace scrivane {

class TDCommandTarget;

// The text commands of a canvas.  Each acts on the text edited in place
// (its selection, or what is typed next), else on the whole text of every
// selected text box as one undo step.
class TDTextCommands {
public:
    explicit TDTextCommands(TDCommandTarget &target) : m_target(target) {}

    // Whether there is a text edited in place or a selected text box.
    bool hasTextTarget() const;
    // The font panel's change: the selection of the text edited in place
    // takes it; without an edit, every font of the text fills of the
    // selected graphics does, as one undo step.
    void changeFont(const std::function<QFont(const QFont &)> &convert);
    // Every font one point larger or smaller (never below one point).
    void biggerText();
    void smallerText();
    // The paragraphs centred.
    void centerText();
    // Copy Style keeps the character and paragraph attributes at the start
    // of the edited selection, else of the first selected text box's text
    // (for every canvas of the program); Paste Style gives them to the
    // target: the characters take the kept characters' attributes and the
    // paragraphs the kept paragraph's.  False when there was nothing to
    // copy, or nothing kept or nothing to paste to.
    bool copyStyle();
    bool pasteStyle();
    static bool hasCopiedStyle();
    // The text Find Next and Find Previous look for, for every canvas.
    static QString findString();
    static void setFindString(const QString &text);
    // The next (or previous) occurrence of the find string, without regard
    // to case: in the edited text after (before) its selection, going round
    // at the end; without an edit, in the text boxes of the editable
    // graphics from the first selected one on (or from the bottom), whose
    // text then opens for editing (Find Previous, too, opens the next one).
    // The occurrence becomes the selection.  False when there is none.
    bool findNext();
    bool findPrevious();

private:
    TDCommandTarget &m_target;
};

} // namespace scrivane
