// The viewer's status renderer: the stream cut into lines and parsed into the fix as the port reader and the
// device do, then the status panel drawn from that fix (texts, sky plot, signal bars) into its back buffer.
// The same source builds the handheld harness (viewer_status_ppc), whose renderer draws the handheld's way.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/win/app.h"
#include "platform/win/windows.h"
#include "tests/fuzz/FuzzSupport.h"
#include "viewer/app/GpsStatus.h"
#ifdef GPS_HANDHELD
#include "viewer/handheld/GpsShell.h"
#endif

namespace {

HWND g_window = nullptr;

// One offscreen GUI and one window of the panel's size for the whole run, both gone again at exit.
HWND PanelWindow() {
    static HWND window = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "viewer_status_fuzzer";
        static char* argv[] = {name, nullptr};
        zs::win::InitGui(argc, argv);
#ifdef GPS_HANDHELD
        UseHandheldScreen();
#endif
        g_hInstance = GetModuleHandle(nullptr);
        g_window = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 240, 250, nullptr, nullptr, nullptr, nullptr);
        std::atexit([] {
            DestroyWindow(g_window);
            zs::win::ShutdownGui();
        });
        return g_window;
    }();
    return window;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HWND window = PanelWindow();
    GpsNmeaParser parser;
    GpsFix fix;
    static char line[GpsSerialPort::kLineBufferSize];
    size_t at = 0;
    while (at < size) {
        std::memset(line, 0, sizeof line);
        int count = 0;
        bool complete = false;
        while (!complete && count < GpsSerialPort::kMaxLineBytes && at < size) {
            const char byte = static_cast<char>(data[at++]);
            line[count++] = byte;
            complete = byte == '\r' || byte == '\n';
        }
        if (line[0] == '$') parser.Parse(line, count, &fix);
    }
    GpsStatusRenderer renderer;
    if (!renderer.Init(GetModuleHandle(nullptr), window)) return 0;
    renderer.SetPortOpen(1);
    renderer.SetFix(&fix);
    renderer.Render();
    return 0;
}
