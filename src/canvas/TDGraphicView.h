#pragma once

#include "canvas/TDArrangeTypes.h"
#include "canvas/TDEditState.h"
#include "canvas/TDRulerController.h"
#include "canvas/TDSelectionController.h"
#include "model/TDCanvasTypes.h"
#include "model/TDEvent.h"
#include "model/TDGraphicViewInterface.h"
#include "model/TDModelTypes.h"
#include "model/TDUndoManager.h"
#include "platform/AffineTransform.h"
#include "platform/Geometry.h"
#include "platform/Identified.h"
#include "platform/PropertyList.h"
#include "platform/Profile.h"

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QUrl>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class QAction;
class QTimer;
class QContextMenuEvent;
class QMenu;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QTabletEvent;

namespace scrivane {

class GraphicsContext;
class Pasteboard;
class ScalingScrollView;
class TDBezierGraphic;
class TDBezierPath;
class TDCanvasCommands;
class TDCanvasSplash;
class TDDocument;
class TDFirstClickGate;
class TDGroup;
class TDHitTester;
class TDKeyHandler;
class TDProofRenderer;
class TDSelectionHost;
class TDSpatialIndex;
class TDToolStrip;
class TDTextView;
class TDCanvas;
class TDTool;
class TDTracker;
class TDZoomController;

// The canvas of a document window: a widget that sits as the document view
// of a ScalingScrollView and through which the user creates, selects and
// edits the graphics of its TDDocument.  It paints the drawing with cairo
// into its backing image, one dirty area at a time, and is the drawing
// target of every graphic it shows.
//
// Coordinates.  Document coordinates are points, y growing downwards.  The
// widget is the canvas's frame: frame pixels = (document point − bounds
// origin) × zoom × DPI factor.  Window coordinates (TDEvent's
// locationInWindow) are those of the top-level widget holding the canvas.
//
// Tools.  The current tool is the selected cell of the tool strip; the
// canvas never stores it.  Each tool is an object (TDTool) that owns the
// press while it is current; the canvas hands it the press.
//
// Gestures.  A press starts at most one tracker (TDTracker) that receives
// the following events until the release; what follows the gesture runs
// when the tracker finishes.  A tracker keeps its own state and works on
// the canvas through TDCanvas only.
//
// Topics live in their own files: the press (TDGraphicView.cpp; each
// tool's own press is a TDTool), drawing and invalidation (+Drawing),
// autoscroll (+Zoom), hit tests (+Selection), knob tracking and
// snapping (+Transform), the widget's events (+Events), drags
// and drops (+Clipboard), the contextual menus (+Menus), status hints
// (+Hints), the soft proof and the splash (+Proof).  Other topics are
// objects the canvas owns: the selection, its undo, its change groups and
// its bounds (TDSelectionController, which sees the canvas through
// TDSelectionHost), the keyboard (TDKeyHandler), the commands the menus,
// the toolbar and the keyboard run (TDCanvasCommands), the rulers and guides
// (TDRulerController), the zoom commands (TDZoomController), the soft proof
// and isolation backdrop (TDProofRenderer) and the splash (TDCanvasSplash).
class TDGraphicView : public QWidget, public TDGraphicViewInterface {
    Q_OBJECT

public:
    explicit TDGraphicView(QWidget *parent = nullptr);
    ~TDGraphicView() override;

    // --- Wiring --------------------------------------------------------------------
    // The document shown (not owned); the canvas becomes its graphicView.
    void setDocument(TDDocument *document);
    TDDocument *tdDocument() const { return m_document; }
    TDDocumentInterface *document() const override;
    // The tool strip whose selected cell is the current tool (not owned).
    void setToolStrip(TDToolStrip *strip) { m_drawModeController = strip; }
    TDToolStrip *toolStrip() const { return m_drawModeController; }
    // The enclosing scroll view, or null.
    ScalingScrollView *scrollView() const;
    // Once the canvas sits in its scroll view: follows the scroll view's
    // size and sizes itself around the paper.
    void awakeFromNib();

    // --- Tools -----------------------------------------------------------------------
    Tool drawMode() const override;
    // Sent by the tool strip after every tool change.
    void changeMode(Tool newMode, Tool oldMode);
    // Selects a tool through the tool strip.
    void selectTool(Tool tool);
    // Whether the current tool stays after a press.
    bool toolLocked() const;
    // The current tool's status line (TDTool::statusLine, with the
    // modifiers last held) replaces whatever the status line shows.
    void updateStatusText();
    // When the current layer takes no new graphics: beeps, says why in the
    // status line and answers true.
    bool refuseNewGraphics();
    // Whether a double click or Return opens the graphic itself rather than
    // taking the edit tool: a group is entered, a text box's text is edited
    // in place, a linked item goes back to the program that made it.
    static bool opensForEditing(const TDGraphic &graphic);
    // The object of a tool (TDTool), and that of the current tool: the
    // press goes to it, the cursor and the status hint come from it.
    TDTool &tool(Tool tool) const { return *m_tools[size_t(tagOfTool(tool))]; }
    TDTool &currentTool() const { return tool(drawMode()); }
    TDGraphic *creatingGraphic() const override { return m_creatingGraphic.get(); }
    // The graphic whose text is edited in place (held weakly), or null.
    TDGraphic *editingGraphic() const { return m_editingGraphic.lock().get(); }
    void setEditingGraphic(TDGraphic *graphic) override;
    void stopTextEditing() override;
    // The in-place text editor while a text is edited, or null.
    TDTextView *textEditor() const { return m_textEditor.get(); }
    void openTextEditor(TDGraphic *graphic, const TextEditorSetup &setup) override;
    void resizeTextEditor(TDGraphic *graphic, const Rect &frame, Size boundsSize) override;
    void closeTextEditor(TDGraphic *graphic) override;
    void stopEditing() override;
    bool isolationState() const override { return m_useIsolation; }
    void setIsolation(bool isolated) override { m_useIsolation = isolated; }
    void toggleIsolationMenu(QAction *sender = nullptr);
    // What the select and edit tools are doing besides the tool itself.
    using EditState = TDEditState;
    EditState editState() const { return m_mode; }
    void setEditState(EditState state) { m_mode = state; }
    // Graphics created while the selection was left alone; they become the
    // selection when the tool returns to select or edit.
    const TDGraphicArray &createdGraphics() const { return m_createdGraphics; }
    void addCreatedGraphic(const TDGraphicPtr &graphic) { m_createdGraphics.push_back(graphic); }
    // The graphic drawn on top while a tool creates it (not retained by
    // the document until it joins it).
    void setCreatingGraphic(const TDGraphicPtr &graphic) { m_creatingGraphic = graphic; }
    // The creating graphic set, and an undo scope that drops the graphic's
    // registrations until it joins the document (endCreationScope).
    void beginCreating(const TDGraphicPtr &graphic);
    void endCreationScope();

    // --- Input -------------------------------------------------------------------------
    // Whether a press reaches the tool (none: every press does).
    void setFirstClickGate(std::shared_ptr<TDFirstClickGate> gate);
    // The press, as the widget's mouse press hands it on (window coordinates).
    void mouseDown(const TDEvent &event);
    // Runs a tracker from now on (the one running is cancelled first).
    void beginTracking(std::unique_ptr<TDTracker> tracker);
    // What tools, trackers and commands may do to the canvas (TDCanvas).
    TDCanvas &canvas() const { return *m_canvas; }
    bool isTracking() const { return m_tracker != nullptr; }
    // Scrolls so that the event's point can be seen (drags beyond the edge).
    void autoscroll(const TDEvent &event);
    // Mouse moves reach the canvas while the rulers show (they echo the
    // pointer) or while a gesture over several presses runs.
    void updateMouseTracking();
    // The last mouse position seen, in window coordinates.
    Point lastMouseLocation() const { return m_lastMouseLocation; }

    // --- Keyboard -------------------------------------------------------------------------------
    // The keys pressed while no gesture runs, and what the keys held leave
    // behind (TDKeyHandler).
    TDKeyHandler &keys() const { return *m_keys; }
    // The cursor of the current tool, with the modifiers last held.
    void updateCursor();

    // --- Drawing target ------------------------------------------------------------------
    bool graphicIsSelected(const TDGraphic *graphic) const override;
    bool graphicIsFirstSelected(const TDGraphic *graphic) const override;
    bool graphicIsEditing(const TDGraphic *graphic) const override;
    // The scale factor of the enclosing scroll view (1 without one, and
    // for a factor that is not a positive number): every size divided by
    // it can rely on it.
    float zoom() const override;
    bool outlineView() const override { return m_outlineView; }
    // Toggles the outline view, checks the sender and redraws.
    void outlineView(QAction *sender);
    void setOutlineView(bool on);
    bool cmykPreview() const override { return m_cmykPreview; }
    // Toggles the soft proof, checks the sender and redraws.
    void cmykPreview(QAction *sender);
    void setCmykPreview(bool on);
    bool renderingToPDF() const override { return false; }
    // The spatial index of the document's graphics that redraws and hit
    // tests ask; null while another canvas is the document's or when it is
    // switched off.
    TDGraphicIndex *graphicIndex() const override;
    // Off: redraws and hit tests look at every graphic, as a plain scan
    // does (to compare with); the index still follows the changes.
    void setUsesSpatialIndex(bool on);

    // --- Selection ----------------------------------------------------------------------------
    // The selection, its changes, their change groups and its bounds
    // (TDSelectionController).  The drawing target's selection operations
    // hand on to it.
    TDSelectionController &selectionController() const { return *m_selection; }
    const TDGraphicArray &selection() const { return m_selection->graphics(); }
    TDGraphicArray selectedGraphics() const override { return m_selection->graphics(); }
    void selectGraphics(const TDGraphicArray &graphics) override { m_selection->selectGraphics(graphics); }
    void deselectGraphic(TDGraphic *graphic) override { m_selection->deselectGraphic(graphic); }
    void clearSelection() override { m_selection->clearSelection(); }
    using NodeMap = TDSelection::NodeMap;
    QList<int> selectedNodesForGraphic(const TDGraphic *graphic) const override
    {
        return m_selection->selectedNodesForGraphic(graphic);
    }
    void invalidateGraphics(const TDGraphicArray &graphics);
    // The hit tests over the editable graphics (under a point, a band).
    TDHitTester &hits() const { return *m_hits; }

    // The gradient of the selection edited on the canvas (TDGradientTracker),
    // until a key or a press elsewhere; false, with nothing started, when
    // no selected graphic has a gradient fill.
    bool setGradientForGraphics();
    // The select tool's Option-drag of the selection: a copy dragged out.
    void copyWithEvent(const TDEvent &event);

    // --- Commands ---------------------------------------------------------------------------------------
    // The commands layer (TDCanvasCommands): arrangement, paths, the
    // clipboard, text and the menus' validation, for the menus, the toolbar
    // and the keyboard.  Drops reach its clipboard commands.
    TDCanvasCommands &commands() const { return *m_commands; }

    // --- Zoom ---------------------------------------------------------------------------------------
    // The zoom commands (TDZoomController); the zoom itself is the scroll
    // view's (zoom()).
    TDZoomController &zoomController() const { return *m_zoom; }
    // The rubber band or zoom band being dragged; zero when none.
    const Rect &rubberbandRect() const { return m_rubberbandRect; }
    void setRubberbandRect(const Rect &rect) { m_rubberbandRect = rect; }

    // --- Geometry of the view -------------------------------------------------------------------
    // The part of the document shown in the scroll view (document units);
    // the whole canvas without a scroll view.
    Rect visibleRect() const;
    // The canvas's bounds in document units.
    Rect boundsRect() const;
    // Scrolls as little as possible to show the rectangle (document units).
    void scrollRectToVisible(const Rect &rect);
    // Scrolls so that the point (document units) is the top left corner.
    void scrollPoint(Point point);
    Point documentPointFromWidget(QPointF point) const;
    QPointF widgetPointFromDocument(Point point) const;
    // The smallest widget rectangle holding the document rectangle.
    QRect widgetRectFromDocument(const Rect &rect) const;
    Rect documentRectFromWidget(const QRectF &rect) const;
    Point convertPointFromWindow(Point point) const override;
    // Resolution factors multiplying the zoom when the frame is sized.
    double horizontalDPI() const { return m_horizontalDPI; }
    double verticalDPI() const { return m_verticalDPI; }

    // --- Drawing (TDGraphicView+Drawing.cpp) --------------------------------------------------------
    // The whole pass over the dirty rectangle `rect` (document units) into
    // `context`, whose user space is the canvas's.
    void drawRect(GraphicsContext &context, const Rect &rect);
    void drawGraphicsInRectRGB(GraphicsContext &context, const Rect &rect);
    void drawGrid(GraphicsContext &context);
    void drawPages(GraphicsContext &context);
    void drawHandlesForSelectionRect(const Rect &rect);
    // Which handles a selection of that size shows: [0] top and bottom
    // middle, [1] left and right middle, [2] centre, [3] corners.
    std::array<bool, 4> showHandlesForSelectionRect(const Rect &rect) const;
    void drawHandleAtPoint(Point point, HandleType type) override;
    Rect rectForHandleAtPoint(Point point, HandleType type) const;
    bool pointInHandleAtPoint(Point point, Point handle, HandleType type) const override;
    bool rectOverHandleAtPoint(const Rect &rect, Point handle, HandleType type) const override;
    // The selection knob under the point: a resize handle, the centre (the
    // body), or with the secondary handles shown rotation and skew.
    Knob knobUnderPoint(Point point) const;
    bool secondaryEditing() const { return m_secondaryEditing; }
    // Renders the widget area into an image of its size (device pixel
    // ratio 1), as a paint would; an empty area renders what can be seen.
    QImage renderImage(const QRect &widgetRect);

    // --- Soft proof, isolation and splash (TDGraphicView+Proof.cpp) -----------------------------------
    // The graphics are drawn through the proof renderer (the soft proof and
    // the isolation backdrop); the start-up splash is the canvas's splash.
    TDProofRenderer &proofRenderer() const { return *m_proof; }
    TDCanvasSplash &splash() const { return *m_splash; }
    // "color proof did change": a canvas showing the soft proof redraws.
    void updateProof();

    // --- Invalidation ---------------------------------------------------------------------------------
    void setNeedsDisplayInRect(const Rect &rect) override;
    void setNeedsDisplay() override;
    void startRecordingInvalidation();
    void endRecordingInvalidation();
    void invalidateGraphic(TDGraphic *graphic) override;
    void invalidateSelection();
    // The selection repaints once per change group (TDSelectionController).
    void selectedGraphicDidChange(const TDGraphic &graphic, const Rect &changed) override
    {
        m_selection->selectedGraphicDidChange(graphic, changed);
    }

    // --- Bounds ---------------------------------------------------------------------------------------
    Rect selectionRect() const override { return m_selection->selectionRect(); }
    Rect insetRectForHalo(const Rect &rect) const;
    Rect insetRectForEditHandles(const Rect &rect) const;

    // --- Sizing -----------------------------------------------------------------------------------------
    void calculateSize() override;

    // --- Knob tracking and snapping (TDGraphicView+Transform.cpp) ----------------------------------------
    void trackKnob(Knob knob, const TDGraphicArray &graphics, const TDEvent &event,
                   TrackingCompletion completion) override;
    // The paint tool's stroke or the polygon tool's clicks
    // (TDFreehandTracker, TDPolygonTracker).  The creation's undo scope
    // ends before the completion runs, so that what the completion changes
    // in the document (a selected path that the stroke extends) is undoable.
    void trackPath(const std::shared_ptr<TDBezierGraphic> &graphic, CreationMode mode, const TDEvent &event,
                   std::optional<Point> start, TrackingCompletion completion) override;
    // A knob drag has moved: the selection handles are hidden until it ends.
    bool isTrackingKnobs() const;
    Point snapToGrid(Point point) const override;
    Point snapToMarkers(Point point) const;
    bool isEventEscape(const TDEvent &event) const override;
    bool isEventTab(const TDEvent &event) const;

    // --- Contextual menus (TDGraphicView+Menus.cpp) -----------------------------------------------
    // The contextual menus: one in the edit tool, one in every other tool
    // (not owned).
    void setContextualMenus(QMenu *editMenu, QMenu *selectMenu);
    // The menu a contextual click at the event's point shows: none over a
    // selection knob, or right after Ctrl+Space took the zoom tool.
    QMenu *menuForEvent(const TDEvent &event) const;

    // --- Rulers and guide markers --------------------------------------------------------------------
    // The rulers and guides (TDRulerController, the rulers' client).
    TDRulerController &rulers() const { return *m_rulers; }
    // What the document and the text editor ask of the rulers.
    bool rulersVisible() const override { return m_rulers->rulersVisible(); }
    std::vector<float> hMarkers() const override { return m_rulers->hMarkers(); }
    std::vector<float> vMarkers() const override { return m_rulers->vMarkers(); }
    void addMarkers(const std::vector<float> &locations, bool horizontal) override
    {
        m_rulers->addMarkers(locations, horizontal);
    }
    void saveRulers() override { m_rulers->saveRulers(); }
    void cleanRulers() override { m_rulers->cleanRulers(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void tabletEvent(QTabletEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

Q_SIGNALS:
    // The selection, the tool or the document may have changed: menu and
    // toolbar items should be validated again.
    void validationNeeded();

private:
    // After a press: the tool returns, the status hint follows.
    void finishPress();
    void endTracker(bool cancelled, const TDEvent &event);
    // Ends the gesture under way as a release at the last known position
    // would (a lost release, a new press before the release).
    void endTrackerAsReleased();
    // The press, the pointer's moves and the release, from the mouse or a
    // tablet pen, routed to the tracker that runs or to the tool.
    void pressAt(TDEvent down, int clickCount);
    void moveTo(TDEvent moved, bool buttonDown);
    void releaseAt(const TDEvent &up);
    TDEvent eventFromMouse(QMouseEvent *event, TDEvent::Type type) const;
    TDEvent eventAt(QPointF position, Qt::KeyboardModifiers modifiers, TDEvent::Type type) const;
    TDEvent eventFromKey(QKeyEvent *event, TDEvent::Type type) const;
    void eventHandled();
    AffineTransform documentToWidget() const;
    // Sets the bounds origin (document units) and the frame (pixels).
    void setFrameAndBounds(QSize frame, Point boundsOrigin);

    TDToolStrip *m_drawModeController = nullptr;
    TDDocument *m_document = nullptr;
    // Made first and gone last: trackers and the text editor reach the
    // rulers until they end.
    std::unique_ptr<TDRulerController> m_rulers;
    bool m_cmykPreview = false;
    bool m_outlineView = false;
    double m_horizontalDPI = 1.0;
    double m_verticalDPI = 1.0;
    EditState m_mode = EditState::None;
    TDGraphicPtr m_creatingGraphic;
    TDGraphicPtr m_gradientGraphic;
    // What the selection sees of the canvas, and the selection itself
    // (made once the spatial index is, whose changes its bounds follow).
    std::unique_ptr<TDSelectionHost> m_selectionHost;
    std::unique_ptr<TDSelectionController> m_selection;
    TDGraphicArray m_createdGraphics;
    std::weak_ptr<TDGraphic> m_editingGraphic;
    std::unique_ptr<TDTextView> m_textEditor;
    bool m_secondaryEditing = false;
    Rect m_rubberbandRect;
    bool m_recordInvalidRects = false;
    Rect m_recordedRect;
    bool m_useIsolation = false;
    // The last paint showed the isolation backdrop, and no picture was
    // made since: the proof renderer may reuse its buffer.
    bool m_inIsolation = false;
    std::unique_ptr<TDProofRenderer> m_proof;
    std::unique_ptr<TDCanvasSplash> m_splash;
    std::shared_ptr<TDFirstClickGate> m_firstClickGate;

    // The frame's bounds origin in document units.
    Point m_boundsOrigin;
    // The scratch image each paint draws into (at least the dirty area).
    QImage m_backing;
    // The context of the paint under way, for drawHandleAtPoint.
    GraphicsContext *m_context = nullptr;
    std::unique_ptr<TDTracker> m_tracker;
    // One object per tool, for the canvas's whole life (see TDTool).
    std::array<std::unique_ptr<TDTool>, kToolCount> m_tools;
    // What tools, trackers and commands see of the canvas (TDViewCanvas).
    std::unique_ptr<TDCanvas> m_canvas;
    QPointer<QMenu> m_editContextualMenu;
    QPointer<QMenu> m_selectContextualMenu;
    // Work that waits for the running tracker to end (the end of a press).
    std::function<void()> m_afterTracking;
    Point m_lastMouseLocation;
    unsigned m_lastModifiers = 0;
    // A creation under way drops the undo registrations of the graphic it
    // builds: until it joins the document, undo has nothing to restore.
    std::unique_ptr<TDUndoManager::CreateGraphicsScope> m_creationScope;
    // Kept up to date by the graphics' change notes (TDGraphicIndex).
    std::unique_ptr<TDSpatialIndex> m_index;
    std::unique_ptr<TDHitTester> m_hits;
    std::unique_ptr<TDZoomController> m_zoom;
    std::unique_ptr<TDKeyHandler> m_keys;
    // Made last: the commands act through the canvas's public operations.
    std::unique_ptr<TDCanvasCommands> m_commands;
};

} // namespace scrivane
