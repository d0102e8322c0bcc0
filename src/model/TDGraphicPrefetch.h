#pragma once

#include "model/TDFillStyle.h"
#include "model/TDGraphic.h"
#include "model/TDStrokeStyle.h"
#include "platform/Prefetch.h"

#include <cstddef>

namespace scrivane {

// Graphics visited one after the other (drawn, or looked over before a
// save) lie far apart in memory, and a visit of many small ones waits on
// memory for each (its object, then its styles) about as long as it works
// on it.  What the next few will read is asked for while this one is
// visited, each in time for the step after: the graphic `GraphicsAhead`
// places ahead, then, once it is at hand, the styles of the one
// `StylesAhead` places ahead.
inline constexpr size_t GraphicsAhead = 4;
inline constexpr size_t StylesAhead = 2;

[[gnu::always_inline]] inline void prefetchGraphicsAhead(const TDGraphicArray &graphics, size_t next,
                                                        size_t nearer)
{
    if (next < graphics.size())
        prefetchBytes(graphics[next].get(), sizeof(TDGraphic));
    if (nearer < graphics.size()) {
        const TDGraphic &graphic = *graphics[nearer];
        prefetchBytes(graphic.fillStyle().get(), sizeof(TDFillStyle));
        prefetchBytes(graphic.strokeStyle().get(), sizeof(TDStrokeStyle));
    }
}

} // namespace scrivane
