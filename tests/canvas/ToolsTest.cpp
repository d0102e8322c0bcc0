#include "CanvasTestSupport.h"
#include "canvas/TDGraphicView.h"
#include "canvas/TDTool.h"

#include <gtest/gtest.h>

namespace scrivane::canvastest {

// The canvas hands each press to the object of the current tool: every
// tool's slot must hold that tool, and the layer check before a press must
// ask exactly the creating tools.
TEST_F(CanvasTest, EachToolObjectAnswersForItsOwnTool)
{
    for (int tag = 0; tag < kToolCount; ++tag) {
        const Tool tool = toolFromTag(tag);
        SCOPED_TRACE(tag);
        EXPECT_EQ(view->tool(tool).kind(), tool);
        EXPECT_EQ(view->tool(tool).createsGraphics(), isCreatingTool(tool));
        chooseTool(tool);
        EXPECT_EQ(&view->currentTool(), &view->tool(tool));
    }
}

} // namespace scrivane::canvastest
