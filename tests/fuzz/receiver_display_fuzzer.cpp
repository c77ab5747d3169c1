// What the desktop receiver tool's Status page shows of a stream: the stream, read in pieces of at most 100 bytes
// (the piece length and the chart's mode follow the input's first byte), is joined and parsed as the reader does,
// and after every piece the form shows the state and the replies: the label texts, the sky plot's marks and the
// signal chart's bars. Every mark must land near the plot, every bar inside the chart, every text stay short.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/win/app.h"
#include "receiver/desktop/MainForm.h"
#include "receiver/nmea/NmeaParsers.h"
#include "receiver/nmea/SentenceDispatch.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

TMainForm& Form() {
    static TMainForm* form = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "receiver_display_fuzzer";
        static char* argv[] = {name, nullptr};
        zs::win::InitGui(argc, argv);
        // One form for the whole run, gone again at exit with the interface.
        auto* f = new TMainForm();
        f->ShowForm();
        static TMainForm* shown = f;
        std::atexit([] {
            delete shown;
            zs::win::ShutdownGui();
        });
        return f;
    }();
    return *form;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckShown(TMainForm& form) {
    for (const TSkyMark& m : form.SkyMarks) {
        // The horizon lies 72 pixels from the zenith at (90, 90); nothing is drawn further than twice that.
        Check(m.x >= 90 - 145 && m.x <= 90 + 145 && m.y >= 90 - 145 && m.y <= 90 + 145);
    }
    RECT plot = form.ChartSNR->PlotRect();
    for (int i = 0; i < form.Series1->Count(); ++i) {
        RECT bar = form.ChartSNR->BarRect(i);
        if (bar.right <= bar.left) continue;   // on another page
        Check(bar.top >= plot.top && bar.bottom <= plot.bottom && bar.top <= bar.bottom);
        Check(bar.left >= plot.left && bar.right <= plot.right);
    }
    for (TLabel* l : {form.LabelDate, form.LabelTime, form.LabelLat, form.LabelLon, form.LabelAlt, form.LabelFix,
                      form.LabelSpeed, form.LabelTrack, form.LabelPDOP, form.LabelHDOP, form.LabelVDOP,
                      form.LabelVersion, form.LabelTCXO})
        Check(l->Caption().size() < 200);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    TMainForm& form = Form();
    const size_t piece = data[0] % 100 + 1;
    const bool byChannel = data[0] & 0x80;
    if ((form.FChartByChannel == 1) != byChannel) form.ChartSNRDblClick(nullptr);
    std::string_view stream = zs::fuzz::AsText(data + 1, size - 1);
    rx::SentenceAssembler assembler{rx::kDesktopLimits};
    rx::TSentenceState state{};
    rx::TReplyValues replies{};
    while (!stream.empty()) {
        const size_t n = std::min(piece, stream.size());
        assembler.AssembleBuffer(stream.substr(0, n));
        stream.remove_prefix(n);
        std::vector<rx::DisplayStep> steps;
        rx::DispatchSentences(assembler.Work(), state, [&](const rx::ProprietaryReply& reply) {
            if (reply.kind == rx::ReplyKind::Ack) return;
            if (reply.kind == rx::ReplyKind::NmeaRates) form.SetLastRates(reply);
            rx::DisplayStep step = rx::StoreReply(reply, replies);
            if (step != rx::DisplayStep::None) steps.push_back(step);
        });
        rx::MarkUsedSatellites(state);
        for (rx::DisplayStep step : steps) form.ShowReplyValues(step, replies, state);
        form.ShowState(state);
        CheckShown(form);
    }
    return 0;
}
