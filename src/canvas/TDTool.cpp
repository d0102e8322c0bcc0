/*
 * Builds the one object per tool that the canvas keeps, and supplies the status line shared by all
 * tools: a tool that creates graphics first reports why the current layer refuses them, and
 * otherwise shows its own hint. Hints are looked up by key in the status bar string table.
 */
#include "canvas/TDTool.h"

#include "canvas/TDCanvas.h"
#include "canvas/TDDropperTool.h"
#include "canvas/TDEditTool.h"
#include "canvas/TDHandTool.h"
#include "canvas/TDOvalTool.h"
#include "canvas/TDPaintTool.h"
#include "canvas/TDPolygonTool.h"
#include "canvas/TDRectangleTool.h"
#include "canvas/TDSelectTool.h"
#include "canvas/TDTextTool.h"
#include "canvas/TDZoomTool.h"
#include "platform/StringTable.h"

namespace scrivane {

TDTool::Set TDTool::makeAll(TDCanvas &canvas)
{
    Set tools;
    auto select = std::make_unique<TDSelectTool>(canvas);
    // The edit tool is handed this select tool by reference; both are kept in the returned set.
    TDSelectTool &selecting = *select;
    tools[tagOfTool(Tool::Select)] = std::move(select);
    tools[tagOfTool(Tool::Edit)] = std::make_unique<TDEditTool>(canvas, selecting);
    tools[tagOfTool(Tool::Paint)] = std::make_unique<TDPaintTool>(canvas);
    tools[tagOfTool(Tool::Polygon)] = std::make_unique<TDPolygonTool>(canvas);
    tools[tagOfTool(Tool::Rectangle)] = std::make_unique<TDRectangleTool>(canvas);
    tools[tagOfTool(Tool::Oval)] = std::make_unique<TDOvalTool>(canvas);
    tools[tagOfTool(Tool::Text)] = std::make_unique<TDTextTool>(canvas);
    tools[tagOfTool(Tool::Zoom)] = std::make_unique<TDZoomTool>(canvas);
    tools[tagOfTool(Tool::Hand)] = std::make_unique<TDHandTool>(canvas);
    tools[tagOfTool(Tool::Dropper)] = std::make_unique<TDDropperTool>(canvas);
    return tools;
}

QString TDTool::statusLine(unsigned modifiers) const
{
    if (createsGraphics())
        if (const QString refusal = m_canvas.currentLayerRefusal(); !refusal.isEmpty())
            return refusal;
    return statusHint(modifiers);
}

QString TDTool::hint(const char *key)
{
    return StringTable::lookup(QStringLiteral("StatusbarStrings"), QLatin1String(key));
}

} // namespace scrivane
