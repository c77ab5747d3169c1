#include "platform/win/screen.h"
#include "receiver/handheld/ReceiverToolApp.h"

CReceiverToolApp theApp;

int main(int argc, char** argv) {
    // The program runs on a handheld's screen: one fixed 240 x 320 window with the shell's task bar.
    zs::win::UseScreenProfile(zs::sys::ScreenProfile::kHandheld);
    return AfxWinMain(argc, argv);
}
