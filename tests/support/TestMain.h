// The one body of both test mains: GoogleTest takes its flags first, then
// the tests run under an application object of the given kind.
#pragma once

#include <gtest/gtest.h>

template <class App>
int RunAllTestsUnder(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Test discovery lists the tests only: it must not need a display.
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    App application(argc, argv);
    return RUN_ALL_TESTS();
}
