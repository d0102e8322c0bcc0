#pragma once

// The polygon engine's pipelines: what the rest of the program asks of it,
// from command paths to command paths.  Each chains the engine's stages
// (flattening with back data at tolerance 1.0, the graph, the sweep, the
// rebuild) and answers an engine result code (EngineCodes.h); on anything
// but engine::Status::Ok the result is empty and the caller must not use it.
// Pieces of source curves that survive come back as curves.

#include "geometry/EngineCodes.h"

#include <span>

namespace scrivane {

class CommandPath;

// The path without self-intersections or overlaps, oriented, under the
// fill rule; an empty source gives an empty result and Ok.
engine::Status uncrossedCommandPath(const CommandPath &source, engine::FillRule fillRule,
                                    CommandPath &result);

// The boolean operation over the paths in order: all of them together for
// union, intersection and exclusive or, the first minus all the others for
// difference; cut is union.  Every operand is read under the even-odd rule;
// one with no area takes part as the empty set.
// Fewer than two paths, a missing path or an unknown operation: BadOperands.
engine::Status booleanOfCommandPaths(std::span<const CommandPath *const> paths, engine::Operation operation,
                                     CommandPath &result);

// The filled outline of the stroke of the path at the full line `width`,
// with the join and cap.  A width that is not a positive
// number gives BadOperands.  A path that draws nothing gives an empty
// result and Ok.  Away from miter and square corners the outline lies
// half the width from the path, to within the offset curves' fit (at most
// a quarter point, less for thin strokes), the flattening's quarter point
// and a step of the grid.  Where a wide stroke's curves bend tighter than
// half its width, the offsets of their chords stand in for theirs.
engine::Status outlineOfCommandPath(const CommandPath &source, float width, engine::Join join,
                                    engine::Cap cap, float miterLimit, CommandPath &result);

// The path re-fitted in place as cubics within `threshold`; false, with the
// path unchanged, for a threshold that is not a positive number.
bool refitCommandPath(CommandPath &path, float threshold);

} // namespace scrivane
