/*
 * Gives each engine enum (status, operation, fill rule, join, cap) a fixed diagnostic name, and
 * the stream operators print that name, so tests and logs show codes as words rather than numbers.
 */
#include "geometry/EngineCodes.h"

#include <ostream>

namespace scrivane::engine {

const char *name(Status status)
{
    switch (status) {
    case Status::Ok: return "Ok";
    case Status::NotEulerian: return "NotEulerian";
    case Status::BadOperands: return "BadOperands";
    case Status::TooComplex: return "TooComplex";
    }
    // A value cast from outside the enumerators matches no case and gets this fallback name, so
    // every stream operator still receives a string.
    return "unknown status";
}

const char *name(Operation operation)
{
    switch (operation) {
    case Operation::Union: return "Union";
    case Operation::Intersection: return "Intersection";
    case Operation::Difference: return "Difference";
    case Operation::ExclusiveOr: return "ExclusiveOr";
    case Operation::Cut: return "Cut";
    }
    return "unknown operation";
}

const char *name(FillRule rule)
{
    // Only EvenOdd is tested, so any other value, even one cast from outside the enum, prints as
    // "NonZero" with no fallback name.
    return rule == FillRule::EvenOdd ? "EvenOdd" : "NonZero";
}

const char *name(Join join)
{
    switch (join) {
    case Join::Bevel: return "Bevel";
    case Join::Round: return "Round";
    case Join::Miter: return "Miter";
    }
    return "unknown join";
}

const char *name(Cap cap)
{
    switch (cap) {
    case Cap::Butt: return "Butt";
    case Cap::Square: return "Square";
    case Cap::Round: return "Round";
    case Cap::Pointed: return "Pointed";
    }
    return "unknown cap";
}

std::ostream &operator<<(std::ostream &out, Status status)
{
    return out << name(status);
}

std::ostream &operator<<(std::ostream &out, Operation operation)
{
    return out << name(operation);
}

std::ostream &operator<<(std::ostream &out, FillRule rule)
{
    return out << name(rule);
}

std::ostream &operator<<(std::ostream &out, Join join)
{
    return out << name(join);
}

std::ostream &operator<<(std::ostream &out, Cap cap)
{
    return out << name(cap);
}

} // namespace scrivane::engine
