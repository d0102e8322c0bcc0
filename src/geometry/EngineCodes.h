#pragma once

// Result codes, fill rules, operations, joins and caps shared by every stage
// of the polygon engine.  The engine reports through small codes, never
// exceptions.

#include <array>
#include <cstdint>
#include <iosfwd>

namespace scrivane::engine {

// What an engine operation answers.
enum class Status {
    Ok = 0,
    // The result is not a closed, consistently directed graph.
    NotEulerian = 4,
    // Bad operands: a missing or unsuitable graph, a source that is not
    // closed, a coordinate that is not finite or too large for the exact grid
    // arithmetic, an operation that is not one of Operation's.
    BadOperands = 5,
    // The operation would exceed the engine's bounds on crossings or memory;
    // the destination is left empty.
    TooComplex = 6,
};

// Which points a winding number fills.
enum class FillRule { EvenOdd, NonZero };

// Boolean operations; cut combines like union.
enum class Operation { Union, Intersection, Difference, ExclusiveOr, Cut };
inline constexpr std::array<Operation, 5> kOperations = {
    Operation::Union, Operation::Intersection, Operation::Difference, Operation::ExclusiveOr, Operation::Cut};
// False for a value cast from outside the list.
constexpr bool knownOperation(Operation operation)
{
    return operation >= Operation::Union && operation <= Operation::Cut;
}

// Line joins and caps.
enum class Join { Bevel, Round, Miter };
enum class Cap { Butt, Square, Round, Pointed };

// Names for diagnostics and test failures.
const char *name(Status status);
const char *name(Operation operation);
const char *name(FillRule rule);
const char *name(Join join);
const char *name(Cap cap);
std::ostream &operator<<(std::ostream &out, Status status);
std::ostream &operator<<(std::ostream &out, Operation operation);
std::ostream &operator<<(std::ostream &out, FillRule rule);
std::ostream &operator<<(std::ostream &out, Join join);
std::ostream &operator<<(std::ostream &out, Cap cap);

// Every coordinate that enters a sweep is rounded to multiples of 1/32.
inline constexpr int kGridShift = 5;
inline constexpr double kGridScale = 32.0;
// The largest coordinate, in grid units, that the exact integer arithmetic
// of the sweep accepts: every grid value is then exact in a float, and
// crossing points fit 128-bit integers.
inline constexpr std::int64_t kMaxGridCoordinate = std::int64_t(1) << 24;

} // namespace scrivane::engine
