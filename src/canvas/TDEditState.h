#pragma once

namespace scrivane {

// What the select and edit tools are doing besides the tool itself.
enum class TDEditState {
    None,         // no edit sub-state
    GraphicsBand, // a rubber band selected graphics (it stays until the tool changes)
    EditTool,     // the edit tool is active
    NodeBand,     // a node rubber band is being dragged
};

} // namespace scrivane
