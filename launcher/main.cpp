/*
 * The global application object is built before main hands control to AfxWinMain.
 */
#include "launcher/SetupApp.h"

CSetupApp theSetupApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
