#pragma once

#include "canvas/TDArrangeCommands.h"
#include "canvas/TDClipboardCommands.h"
#include "canvas/TDCommandValidator.h"
#include "canvas/TDPathCommands.h"
#include "canvas/TDTextCommands.h"

namespace scrivane {

class TDCommandTarget;

// The commands layer of a canvas: what the menus, the toolbar and the
// keyboard ask of a document's drawing, by topic, all acting through one
// narrow target (not owned; it outlives the commands).  The canvas owns it.
class TDCanvasCommands {
public:
    explicit TDCanvasCommands(TDCommandTarget &target);
    ~TDCanvasCommands();
    TDCanvasCommands(const TDCanvasCommands &) = delete;
    TDCanvasCommands &operator=(const TDCanvasCommands &) = delete;

    TDArrangeCommands &arrange() { return m_arrange; }
    TDPathCommands &paths() { return m_paths; }
    TDClipboardCommands &clipboard() { return m_clipboard; }
    TDTextCommands &text() { return m_text; }
    const TDCommandValidator &validator() const { return m_validator; }

private:
    TDArrangeCommands m_arrange;
    TDPathCommands m_paths;
    TDClipboardCommands m_clipboard;
    TDTextCommands m_text;
    TDCommandValidator m_validator;
};

} // namespace scrivane
