#pragma once

#include "platform/Geometry.h"
#include "platform/Profile.h"

#include <QImage>

#include <functional>

namespace scrivane {

class GraphicsContext;
class TDGraphic;
class TDGraphicView;
class TDGroup;

// The canvas's two ways of drawing its graphics other than plainly: the
// soft proof, which runs the drawn pixels through the proof profile, and
// the isolation backdrop, the dimmed rest of the drawing behind the group
// being edited.  The canvas owns one for its whole life and draws its
// graphics through it; it keeps the backdrop's buffer and watches the
// changes that make it stale.
class TDProofRenderer {
public:
    // `backdropShown`: the canvas's note that its last paint showed the
    // backdrop (it clears it after a plain paint); a buffer is reused only
    // while it holds.
    TDProofRenderer(TDGraphicView &view, const bool &backdropShown);
    ~TDProofRenderer();
    TDProofRenderer(const TDProofRenderer &) = delete;
    TDProofRenderer &operator=(const TDProofRenderer &) = delete;

    // Where every canvas finds the profile the soft proof shows the drawing
    // through (the application's chosen proof profile); none when unset.
    using ProfileSource = std::function<ProfilePtr()>;
    static void setProfileSource(ProfileSource source);
    static ProfilePtr profile();

    // The graphics of the dirty rectangle, through the proof profile while
    // the canvas shows the soft proof.  Without a profile that can proof,
    // no graphics show at all: what shows must be what prints.
    void drawGraphics(GraphicsContext &context, const Rect &rect);
    // The dimmed rest of the drawing behind an isolated group: drawn once
    // into a buffer for the visible area (a scroll redraws only what came
    // into view) and shown at 30 % opacity.  The buffer is made again after
    // any change of the drawing outside the group, an undo or a redo.
    void drawIsolation(GraphicsContext &context);
    // How many times the backdrop was drawn anew (wholly or in strips).
    int isolationBuilds() const { return m_isolationBuilds; }

private:
    // Once per canvas, at its first paint: the proof's changes and every
    // change that makes the backdrop stale.
    void observe();
    // The isolation backdrop: the container's graphics but `leftOut`; the
    // groups that hold it are drawn child by child.
    void drawAllBut(const TDGroup &container, const TDGraphic *leftOut, GraphicsContext &context);

    TDGraphicView &m_view;
    const bool &m_backdropShown;
    bool m_observing = false;
    // The backdrop: its pixels (transparent where nothing is), the zoom and
    // visible area they were drawn for, and whether nothing changed since.
    QImage m_buffer;
    float m_bufferZoom = 0;
    Rect m_bufferVisibleRect;
    bool m_bufferValid = false;
    int m_isolationBuilds = 0;
};

} // namespace scrivane
