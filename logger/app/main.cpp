/*
 * Constructs the global application object; main hands control to AfxWinMain.
 */
#include "logger/app/LoggerUtilityApp.h"

CLoggerUtilityApp theLoggerApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
