#pragma once

#include "canvas/TDSelectionHost.h"

namespace scrivane {

class TDGraphicView;
class TDSpatialIndex;

// The canvas widget behind TDSelectionHost.  The bounds context counts the
// changes of bounds its spatial index hears of, whether or not hit tests
// and redraws ask the index.
class TDViewSelectionHost final : public TDSelectionHost {
public:
    TDViewSelectionHost(TDGraphicView &view, const TDSpatialIndex &index) : m_view(view), m_index(index) {}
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
    TDGraphicView &m_view;
    const TDSpatialIndex &m_index;
};

} // namespace scrivane
