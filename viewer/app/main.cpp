/*
 * Starts the GUI platform layer, on the handheld switches to its screen setup, runs the viewer and
 * returns its exit code.
 */
#include "platform/win/app.h"
#include "viewer/app/GpsViewer.h"
#ifdef GPS_HANDHELD
#include "viewer/handheld/GpsShell.h"
#endif

int main(int argc, char** argv) {
    zs::win::InitGui(argc, argv);
#ifdef GPS_HANDHELD
    UseHandheldScreen();
#endif
    const int code = GpsViewerMain(GetModuleHandle(nullptr), SW_SHOW);
    zs::win::ShutdownGui();
    return code;
}
