#pragma once

#include "canvas/TDSelectionHost.h"

namespace scrivane {

class TDGraphicView;
class TDSpatialIndex;

// The canvas widget behind TDSelectionHost.  The bounds context counts the
// changes of bounds its spatial index hears of, whether or not hit tests
// and redraws ask the index.
//
// An undo or redo may replay one selection change per graphic (the undo of
// Select None selects each graphic again): the status line and the menus,
// each of which looks at the whole selection, follow once the step has
// been replayed rather than after each of its changes.
class TDViewSelectionHost final : public TDSelectionHost {
public:
    TDViewSelectionHost(TDGraphicView &view, const TDSpatialIndex &index);
    ~TDViewSelectionHost() override;
    TDViewSelectionHost(const TDViewSelectionHost &) = delete;
    TDViewSelectionHost &operator=(const TDViewSelectionHost &) = delete;

    TDDocument *document() const override;
    std::optional<TDSelection::Context> boundsContext() const override;
    float zoom() const override;
    Tool tool() const override;
    TDEditState editState() const override;
    const TDGraphic *editingGraphic() const override;
    void setNeedsDisplayInRect(const Rect &rect) override;
    void later(std::function<void()> work) override;
    void restartPasteCascade() override;
    void selectionPosted() override;
    void validationNeeded() override;

private:
    // The document's undo manager is replaying a step.
    bool replaying() const;
    // What the replay held back.
    void replayEnded();

    TDGraphicView &m_view;
    const TDSpatialIndex &m_index;
    bool m_statusPending = false;
    bool m_validationPending = false;
};

} // namespace scrivane
