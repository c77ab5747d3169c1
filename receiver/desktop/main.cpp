// Orvex: the receiver test and configuration tool.
#include "platform/win/app.h"
#include "receiver/desktop/MainForm.h"

int main(int argc, char** argv) {
    zs::win::InitGui(argc, argv);
    // The form is destroyed before ShutdownGui; an exception escaping Run is shown and makes the
    // exit status 1.
    int status = 0;
    {
        TMainForm form;
        Application->Title = "Orvex";
        try {
            Application->Run(&form);
        } catch (const std::exception& e) {
            Application->ShowException(e);
            status = 1;
        }
    }
    zs::win::ShutdownGui();
    return status;
}
