#pragma once

// Google Test's view of an Outcome: `ASSERT_TRUE(succeeded(doc.saveDocument()))`
// prints the failure's message; `failedWith(outcome, code)` checks its kind
// and `failedSaying(outcome, words)` what it tells the person.  Written for
// any type with Outcome's members, since the test support library sits
// below every library.

#include <gtest/gtest.h>

// In the namespace of Outcome, so that argument lookup finds them in every
// test.
namespace scrivane {

template <class Outcome> testing::AssertionResult succeeded(const Outcome &outcome)
{
    if (outcome)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "failed: " << outcome.message().toStdString();
}

template <class Outcome, class Code> testing::AssertionResult failedWith(const Outcome &outcome, Code code)
{
    if (outcome)
        return testing::AssertionFailure() << "succeeded";
    if (outcome.code() != code)
        return testing::AssertionFailure() << "failed with code " << int(outcome.code()) << ": "
                                           << outcome.message().toStdString();
    return testing::AssertionSuccess();
}

template <class Outcome, class Words>
testing::AssertionResult failedSaying(const Outcome &outcome, const Words &words)
{
    if (outcome)
        return testing::AssertionFailure() << "succeeded";
    if (!outcome.message().contains(words))
        return testing::AssertionFailure() << "failed saying: " << outcome.message().toStdString();
    return testing::AssertionSuccess();
}

} // namespace scrivane
