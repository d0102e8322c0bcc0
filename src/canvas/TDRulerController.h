#pragma once

#include "canvas/TDRulerClient.h"
#include "platform/Geometry.h"
#include "platform/Identified.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QAction;

namespace scrivane {

class GraphicsContext;
class TDGraphicView;
class TDRulerView;

// The rulers and guides of a canvas.  The canvas owns one for its whole
// life; it is the client of the scroll view's two rulers, so that the
// canvas widget itself keeps to events, drawing, zoom and scrolling.  It
// reaches the canvas only for its scroll view, zoom and resolution, the
// visible area, point conversion, redrawing, sizing and the document (for
// the undo manager and the guides of a canvas without rulers).
//
// A guide is a guide marker (TDRulerMarker::guideTag) on a ruler: those of
// the horizontal ruler are vertical lines at their x, those of the vertical
// ruler horizontal lines at their y.  Adding, moving, removing and clearing
// guides are undo steps that change the document.  Without a scroll view
// there are no rulers and the guides are the document's.
class TDRulerController : public QObject, public TDRulerClient {
    Q_OBJECT

public:
    explicit TDRulerController(TDGraphicView &view);
    ~TDRulerController() override;

    TDRulerView *horizontalRuler() const;
    TDRulerView *verticalRuler() const;
    // Once: this becomes the rulers' client, in the user's unit, and
    // follows "Ruler units did change".
    void setupRulers();
    // Both rulers to the unit of "measurementUnits".
    void updateUnits();
    // Ruler zero at the document's origin, at the present zoom.
    void updateRulers();
    bool rulersVisible() const;
    void toggleRuler() { setRulersVisible(!rulersVisible()); }
    // Shows or hides both rulers; mouse moves reach the canvas exactly
    // while they show, and the pointer is echoed on them.
    void setRulersVisible(bool visible);

    // The pointer echo: one line on each ruler at the point (document
    // points).
    void beginEchoingMouseRulers(Point point);
    void continueEchoingMouseRulers(Point point);
    void stopEchoingMouseRulers();
    // The selection echo of a knob drag: lines at the minimum, middle and
    // maximum of the rectangle on each ruler.
    void beginEchoingMoveToRulers(const Rect &rect);
    void continueEchoingMoveToRulers(const Rect &rect);
    void stopEchoingMoveToRulers();
    // Where the echo lines stand (none while there is no echo).
    std::optional<Point> mouseEchoPoint() const { return m_rulerLinePoint; }
    std::optional<Rect> moveEchoRect() const { return m_rulerLineRect; }

    // The guides' locations, in the ruler's marker order.  While a text
    // editor borrows the horizontal ruler these are the guides kept aside,
    // never the editor's markers.
    std::vector<float> hMarkers() const;
    std::vector<float> vMarkers() const;
    // One guide for each location (no undo step): guides read from a file.
    void addMarkers(const std::vector<float> &locations, bool horizontal);
    // Every guide replaced by these, without undo (the document was read
    // again).
    void replaceGuides(const std::vector<float> &horizontal, const std::vector<float> &vertical);
    // Removes every guide as one undo step named "Clear Guides"; other
    // markers stay.  Nothing happens without guides.
    void clearGuides();
    // Guide lines shown (and snapped to) or not; adding or moving a guide
    // shows them again.
    bool showGuides() const { return m_showGuides; }
    void toggleGuides();
    // The guides item reads "Hide Guides" while guides show, else "Show
    // Guides" (not owned).
    void setGuidesMenuItem(QAction *item);
    void fixGuidesMenu();
    // The guide lines over the visible area, a dragged guide included, in
    // the canvas's user space.
    void drawGuides(GraphicsContext &context) const;

    // The text editor borrows the horizontal ruler: saveRulers keeps its
    // guides aside (the editor may then replace the ruler's markers and
    // become its client); cleanRulers makes this the client again, drops
    // the editor's markers and accessory, and puts the kept guides back, as
    // they are by then (guide edits and undo in between act on the kept
    // guides).
    void saveRulers();
    void cleanRulers();
    bool rulersBorrowed() const { return m_keptGuides.has_value(); }

    // TDRulerClient: the rulers' questions about guides.
    void rulerViewHandleMouseDown(TDRulerView &ruler, QMouseEvent *event) override;
    void rulerViewDidAddMarker(TDRulerView &ruler, const TDRulerMarkerPtr &marker) override;
    void rulerViewMarkerTracked(TDRulerView &ruler, const TDRulerMarker &marker, float previousLocation) override;
    void rulerViewDidMoveMarker(TDRulerView &ruler, const TDRulerMarkerPtr &marker, float fromLocation) override;
    void rulerViewDidRemoveMarker(TDRulerView &ruler, const TDRulerMarkerPtr &marker) override;

private:
    // A guide put on (or taken off) its ruler, or the kept guides while the
    // horizontal ruler is borrowed; the line redrawn.
    void insertGuide(TDRulerView &ruler, const TDRulerMarkerPtr &marker);
    void takeGuide(TDRulerView &ruler, const TDRulerMarkerPtr &marker);
    std::vector<TDRulerMarkerPtr> guidesOf(const TDRulerView *ruler) const;
    void invalidateGuide(bool horizontalRuler, float location);
    void registerGuideUndo(const QString &operation, std::function<void(TDRulerController &)> undo,
                           const QString &actionName);

    TDGraphicView &m_view;
    // The target of the guide edits' undo registrations.
    ObjectId m_identity = Identified::next();
    bool m_showGuides = true;
    bool m_rulersSetUp = false;
    std::optional<Point> m_rulerLinePoint;
    std::optional<Rect> m_rulerLineRect;
    // The horizontal ruler's guides while a text editor borrows it.
    std::optional<std::vector<TDRulerMarkerPtr>> m_keptGuides;
    QPointer<QAction> m_guidesMenuItem;
};

} // namespace scrivane
