// main() of the viewer's window tests: the test thread is the GUI thread (offscreen Qt), and each test
// process gets a runtime folder of its own, so the single-instance check sees no other test's viewer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win/app.h"
#ifdef GPS_HANDHELD
#include "viewer/handheld/GpsShell.h"
#endif

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TZ", "UTC", 1);
    char dir[] = "/tmp/zs-viewer-run-XXXXXX";
    if (!mkdtemp(dir)) return 2;
    setenv("XDG_RUNTIME_DIR", dir, 1);
    testing::InitGoogleTest(&argc, argv);
    zs::win::InitGui(argc, argv);
#ifdef GPS_HANDHELD
    UseHandheldScreen();
#endif
    const int result = RUN_ALL_TESTS();
    zs::win::ShutdownGui();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return result;
}
