#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Google Test chooses a shard's tests before it sets up the environments.
struct ForgetShard : ::testing::Environment {
    void SetUp() override { scrivane::test::forgetShard(); }
};

} // namespace

int main(int argc, char **argv)
{
    scrivane::test::prepareEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ForgetShard);
    return RUN_ALL_TESTS();
}
