// receiver_line_bench's Orvex: the form on the port the bench's line feeds (see receiver_line_bench.cpp).
#include <string>

#include "bench/process_usage.h"
#include "receiver/desktop/MainForm.h"

void DrainMessages();

bool MeasureOrvex(int baud, double seconds, zs::bench::ProcessCost* cost) {
    bool opened = false;
    {
        TMainForm form;
        form.ShowForm();
        form.CmbCom->SetText("COM6");
        form.CmbBaud->SetText(std::to_string(baud));
        form.BtnOpen->Click();
        if (form.FComHandle.IsOpen()) {
            zs::bench::CostOfMessageLoop(2.0);   // the first fixes
            *cost = zs::bench::CostOfMessageLoop(seconds);
            opened = true;
            form.BtnClose->Click();
        }
    }
    DrainMessages();
    return opened;
}
