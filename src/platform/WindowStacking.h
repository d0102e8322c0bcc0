#pragma once

#include <QWindow>

#include <optional>

namespace scrivane {

// What the window manager is told and asked about the order of the
// program's windows.  Palettes are kept above the window they serve by
// being transient for it (ICCCM's WM_TRANSIENT_FOR); that relation is
// changed here while the palette is shown, which Qt only writes as the
// window is mapped.  Under X11 this speaks to the X server through the
// connection Qt opened (libxcb, loaded by name: Qt's X11 platform has it
// loaded already); elsewhere only Qt's own transient parent is set and the
// questions have no answer.
class WindowStacking {
public:
    // `window` is kept above `owner` (null: above nothing in particular).
    static void setTransientFor(QWindow *window, QWindow *owner);
    // The X window `window` is transient for as the server holds it; 0
    // for none, nullopt where there is no X server to ask.
    static std::optional<WId> transientFor(const QWindow *window);
    // Whether a window the window manager stacks above `window` covers
    // part of it; nullopt where the window manager does not say how it
    // stacks its windows.
    static std::optional<bool> isCovered(const QWindow *window);
};

} // namespace scrivane
