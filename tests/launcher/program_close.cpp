// The real launcher program (its own main and application object, main renamed for this build) driven
// from inside: once its dialog's modal loop runs, the close box or the exit button is pressed the way a
// user's click arrives. CTest checks that the process ends with status 0.
#include <string>

#include "platform/win/testing.h"
#include "platform/win/windows.h"

int SetupProgramMain(int argc, char** argv);

int main(int argc, char** argv) {
    const bool exitButton = argc > 1 && std::string(argv[1]) == "--exit-button";
    zs::test::OnNextModalLoop([exitButton](HWND dlg) {
        if (!exitButton) {
            zs::test::PressCloseBox(dlg);
            return;
        }
        // The visible picture button; the template's hidden button of the same id stays hidden.
        for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (GetDlgCtrlID(c) == IDOK && IsWindowVisible(c)) {
                zs::test::Click(c);
                return;
            }
    });
    return SetupProgramMain(1, argv);
}
