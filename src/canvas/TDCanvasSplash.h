#pragma once

#include <QImage>

#include <functional>

class QTimer;

namespace scrivane {

class GraphicsContext;
class TDGraphicView;

// The start-up splash, drawn over the paper of one canvas.  There is one
// splash per process: the first canvas that ever draws owns it; when its
// document is empty then, it shows for `duration` seconds, fading out over
// the last one; a press leaves one second of it.  Each canvas has one of
// these objects, which draws the splash only if it is the owner's.
class TDCanvasSplash {
public:
    explicit TDCanvasSplash(TDGraphicView &view) : m_view(view) {}
    ~TDCanvasSplash();
    TDCanvasSplash(const TDCanvasSplash &) = delete;
    TDCanvasSplash &operator=(const TDCanvasSplash &) = delete;

    static constexpr double duration = 5.0;
    // Draws the splash if it is this canvas's and not over; settles whose
    // it is the first time any canvas asks.
    void draw(GraphicsContext &context);
    // The splash's area of the canvas needs repainting.
    void invalidate();
    bool ownsSplash() const;

    // Seconds of splash left (negative: over or never started).
    static double remaining();
    // Cuts a splash with more than a second to go to one second.
    static void shorten();
    // Forgets the splash and allows it (the program, once at start) or not
    // (the default: tests and tools never see it); time is read from
    // `clock` (seconds; the steady clock when empty).
    static void reset(bool enabled, std::function<double()> clock = {});
    // The picture shown, with the program's version line written into it.
    static QImage image();

private:
    TDGraphicView &m_view;
    // Paces the fade; a child of the canvas, so it goes with it.
    QTimer *m_timer = nullptr;
};

} // namespace scrivane
