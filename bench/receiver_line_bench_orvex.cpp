// receiver_line_bench's Orvex: the form on the port the bench's line feeds (see receiver_line_bench.cpp).
#include <string>

#include "receiver/desktop/MainForm.h"

double MeasureLoop(double seconds);
void DrainMessages();

double MeasureOrvex(int baud, double seconds) {
    double percent = -1;
    {
        TMainForm form;
        form.ShowForm();
        form.CmbCom->SetText("COM6");
        form.CmbBaud->SetText(std::to_string(baud));
        form.BtnOpen->Click();
        if (form.FComHandle.IsOpen()) {
            MeasureLoop(2.0);   // the first fixes
            percent = MeasureLoop(seconds);
            form.BtnClose->Click();
        }
    }
    DrainMessages();
    return percent;
}
