// main() of the GUI tests: the test thread is the GUI thread, on Qt's offscreen platform (no display needed).
#include <gtest/gtest.h>
#include <cstdlib>
#include "platform/win/app.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    zs::win::InitGui(argc, argv);
    int result = RUN_ALL_TESTS();
    zs::win::ShutdownGui();
    return result;
}
