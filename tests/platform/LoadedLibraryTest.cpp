/*
 * Checks that LoadedLibrary loads a shared library by name and resolves a symbol into a typed
 * function pointer, and that each failure returns false and leaves a message in failure() naming
 * the library or the missing symbol.
 */
#include "platform/LoadedLibrary.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace scrivane;

TEST(LoadedLibrary, GivesTheFunctionsOfALibraryAndSaysWhyItCannot)
{
    LoadedLibrary libc("libc.so.6");
    ASSERT_TRUE(libc.isLoaded()) << libc.failure().toStdString();
    decltype(&std::strlen) length = nullptr;
    ASSERT_TRUE(libc.resolve(length, "strlen"));
    EXPECT_EQ(length("four"), 4u);

    // Preset to a valid pointer, so the check below shows that a failed resolve writes nullptr
    // rather than leaving the old value.
    decltype(&std::strlen) missing = &std::strlen;
    EXPECT_FALSE(libc.resolve(missing, "no_such_function_anywhere"));
    EXPECT_EQ(missing, nullptr);
    EXPECT_TRUE(libc.failure().contains(QLatin1String("lacks no_such_function_anywhere")))
        << libc.failure().toStdString();

    LoadedLibrary absent("libno-such-library.so.0");
    EXPECT_FALSE(absent.isLoaded());
    EXPECT_TRUE(absent.failure().startsWith(QLatin1String("libno-such-library.so.0 cannot be loaded")))
        << absent.failure().toStdString();
    decltype(&std::strlen) none = &std::strlen;
    EXPECT_FALSE(absent.resolve(none, "strlen"));
    EXPECT_EQ(none, nullptr);
}
