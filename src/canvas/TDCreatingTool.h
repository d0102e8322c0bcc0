#pragma once

#include "canvas/TDTool.h"
#include "model/TDModelTypes.h"

namespace scrivane {

// A tool whose press makes a new graphic: the graphic is drawn out while
// it is dragged (or clicked, for a polygon) and then joins the current
// layer as one undo step named "Create <name>".  Subclasses say which
// graphic, its name and how it is drawn out.
class TDCreatingTool : public TDTool {
public:
    using TDTool::TDTool;

    // How a new graphic takes the style of the inspector's graphic: a
    // painted stroke takes its fill at once and its whole style once the
    // shape is known; a drawn shape takes the whole style at once when
    // that style's stroke is a line, else its fill at once and the rest at
    // the end.
    enum class StyleTaking { Painted, Drawn };

    void mouseDown(const TDEvent &event) override;
    bool createsGraphics() const override { return true; }
    QCursor cursor(unsigned modifiers) const override;

protected:
    virtual TDGraphicPtr newGraphic() const = 0;
    // The graphic's name, which also names the undo step.
    virtual QString graphicName() const = 0;
    virtual CreationMode creationMode() const { return CreationMode::Drag; }
    virtual StyleTaking styleTaking() const { return StyleTaking::Drawn; }

private:
    // The tracking of the graphic being created, then its joining the
    // document.
    void createGraphic(const TDEvent &event, const TDGraphicPtr &graphic);
};

} // namespace scrivane
