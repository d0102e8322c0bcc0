#pragma once

#include <QString>

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

namespace scrivane {

// What kind of failure an operation met, for code that acts on it (retry,
// ask the person, fall back); the message says it to a person.
enum class FailureCode {
    Failed,        // no finer kind applies
    NotFound,      // what was to be read is not there
    Unreadable,    // it is there, but could not be read or understood
    Unwritable,    // the file system refused to write, move or remove
    Unsupported,   // a type or format this program does not handle
    Refused,       // a limit or the state of things forbids it (nothing to export)
    ChangedOnDisk, // another program changed the file since it was read
    Cancelled,     // the person called it off
};

// Why an operation failed: its kind and a complete sentence for a person.
struct Failure {
    FailureCode code = FailureCode::Failed;
    QString message;
};

// The one result of every public operation of the libraries above the
// engine that can fail: a value, or the Failure that kept it from being
// made.  Tested like a pointer; value() and failure() may only be asked of
// the side that holds.
template <class T> class Outcome {
public:
    Outcome(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Outcome(Failure failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T &value() &
    {
        assert(ok());
        return std::get<0>(m_state);
    }
    const T &value() const &
    {
        assert(ok());
        return std::get<0>(m_state);
    }
    T &&value() &&
    {
        assert(ok());
        return std::get<0>(std::move(m_state));
    }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }
    T &&operator*() && { return std::move(*this).value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }

    const Failure &failure() const
    {
        assert(!ok());
        return std::get<1>(m_state);
    }
    // The failure's message; empty on success.
    QString message() const { return ok() ? QString() : failure().message; }
    FailureCode code() const { return failure().code; }

private:
    std::variant<T, Failure> m_state;
};

// An operation that answers nothing but whether it worked.
template <> class Outcome<void> {
public:
    Outcome() = default;
    Outcome(Failure failure) : m_failure(std::move(failure)) {}

    bool ok() const { return !m_failure; }
    explicit operator bool() const { return ok(); }
    const Failure &failure() const
    {
        assert(!ok());
        return *m_failure;
    }
    QString message() const { return ok() ? QString() : m_failure->message; }
    FailureCode code() const { return failure().code; }

private:
    std::optional<Failure> m_failure;
};

} // namespace scrivane
