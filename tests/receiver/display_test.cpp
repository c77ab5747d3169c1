// The receiver tool's Status page as the stream fills it: position labels, the signal chart in its two modes with
// its pages, the sky plot drawn on its picture, and screenshots of every page. The receiver's end of the line is a
// pty entered as COM5 in a private port map; drawing is checked through the recording of GDI calls.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <termios.h>
#include <unistd.h>

#include "platform/win/dialogs.h"
#include "platform/win/objectname.h"
#include "platform/win/testing.h"
#include "receiver/desktop/MainForm.h"
#include "receiver/nmea/NmeaText.h"
#include "tests/support/PrivatePorts.h"

namespace {

std::string S(const std::string& body) { return rx::FrameCommand(body); }

// A sentence start that lets the sentence before it through, and whose own rest is no sentence of the receiver.
const std::string kTail = "$GPZZZ\r\n";
const size_t kStartupQueryBytes = 8 * 13;

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ports = std::make_unique<zs::test::PrivatePorts>("zs-orvex-display");
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(m_master, 0);
        grantpt(m_master);
        unlockpt(m_master);
        termios t{};
        tcgetattr(m_master, &t);
        cfmakeraw(&t);
        tcsetattr(m_master, TCSANOW, &t);
        std::ofstream(m_ports->MapFile()) << "COM5 " << ptsname(m_master) << " uart\n";
        form = std::make_unique<TMainForm>();
        form->ShowForm();
        zs::test::ProcessEvents();
    }
    void TearDown() override {
        form.reset();
        if (m_master >= 0) close(m_master);
        m_ports.reset();
    }
    void Send(const std::string& bytes) { ASSERT_EQ(write(m_master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    std::string Received(size_t count) {
        std::string got;
        zs::test::WaitUntil([&] {
            char buf[512];
            ssize_t n = read(m_master, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<size_t>(n));
            return got.size() >= count;
        });
        return got;
    }
    void Open() {
        form->CmbCom->SetText("COM5");
        zs::test::Click(form->BtnOpen->Handle());
        ASSERT_TRUE(form->FComHandle.IsOpen());
        Received(kStartupQueryBytes);
    }
    // The chart's drawing calls of one paint, after its background.
    std::vector<std::string> ChartLines() {
        zs::test::GdiRecording rec;
        InvalidateRect(form->ChartSNR->Handle(), nullptr, TRUE);
        UpdateWindow(form->ChartSNR->Handle());
        std::vector<std::string> lines = rec.Lines(form->ChartSNR->Handle());
        if (!lines.empty() && lines[0].rfind("FillRect 0,0,", 0) == 0) lines.erase(lines.begin());
        return lines;
    }
    struct Bar {
        double height;
        std::string label;
        COLORREF colour;
        bool operator==(const Bar& o) const { return height == o.height && label == o.label && colour == o.colour; }
    };
    std::vector<Bar> Bars() {
        std::vector<Bar> bars;
        for (int i = 0; i < form->Series1->Count(); ++i) {
            const TBarSeries::TBar& b = form->Series1->Bar(i);
            bars.push_back({b.y, b.label, b.color});
        }
        return bars;
    }
    void DoubleClickChart() { zs::test::DoubleClickAt(form->ChartSNR->Handle(), 150, 60); }
    void ClickChart() { zs::test::ClickAt(form->ChartSNR->Handle(), 150, 60); }

    zs::sys::FastClock clock;
    zs::sys::ScopedClock scoped{&clock};
    zs::win::ScriptedDialogs dialogs;
    std::unique_ptr<zs::test::PrivatePorts> m_ports;
    int m_master = -1;
    std::unique_ptr<TMainForm> form;
};

std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

// The texts under the bars (the title shares their format), in drawing order.
std::vector<std::string> BarLabels(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : Starting(lines, "DrawText ")) {
        if (l.find(" format=0x821 ") == std::string::npos || l.rfind("DrawText 0,2,", 0) == 0) continue;
        size_t a = l.find('"'), b = l.rfind('"');
        out.push_back(l.substr(a + 1, b - a - 1));
    }
    return out;
}

// Width of the control's text in the font it is drawn with.
int TextWidth(TControl* c) {
    HDC dc = GetDC(c->Handle());
    SIZE size{};
    std::string text = c->Caption();
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ReleaseDC(c->Handle(), dc);
    return size.cx;
}

std::vector<std::string> Numbers(int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back(std::to_string(i));
    return v;
}

TEST_F(DisplayTest, TheStartChartIsThirtyTwoBluePlaceholderBarsUnderTheTitleCNR) {
    std::vector<Bar> want;
    for (int i = 1; i <= 32; ++i) want.push_back({55, std::to_string(i), RGB(0, 0, 255)});
    EXPECT_EQ(Bars(), want);
    EXPECT_EQ(form->ChartSNR->Title(), "CNR");
    EXPECT_EQ(zs::test::ToolTip(form->ChartSNR->Handle()),
              "『Double Click』could change mode ; 『Single Click』could see more channels, if exist");
    std::vector<std::string> lines = ChartLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "DrawText 0,2,297,16 \"CNR\" format=0x821 text=#0000FF bk=transparent");
    // 55 on the hidden 0-70 axis over 62 pixels: 48 high, sixteen to a page.
    std::vector<std::string> rects = Starting(lines, "Rectangle ");
    ASSERT_EQ(rects.size(), 16u);
    EXPECT_EQ(rects[0], "Rectangle 15,48,26,96 pen=#000000 brush=#0000FF");
    EXPECT_EQ(BarLabels(lines), Numbers(1, 16));
    // A click shows the next page, another the first again.
    ClickChart();
    EXPECT_EQ(form->ChartSNR->Page(), 2);
    EXPECT_EQ(BarLabels(ChartLines()), Numbers(17, 32));
    ClickChart();
    EXPECT_EQ(form->ChartSNR->Page(), 1);
    EXPECT_EQ(BarLabels(ChartLines()), Numbers(1, 16));
}

TEST_F(DisplayTest, ADoubleClickSwitchesToChannelsWithARedTitleAndBack) {
    Open();
    EXPECT_EQ(form->Series1->Count(), 0);   // opening clears the placeholders
    DoubleClickChart();
    EXPECT_EQ(form->FChartByChannel, 1);
    EXPECT_EQ(form->ChartSNR->TitleColor(), RGB(255, 0, 0));
    EXPECT_EQ(ChartLines()[0], "DrawText 0,2,297,16 \"CNR\" format=0x821 text=#FF0000 bk=transparent");
    EXPECT_EQ(form->Series1->Count(), 0);   // empty until the next channel sentence
    Send(S("$PQZRCHN,14422,03000,07251,22184") + kTail);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return form->Series1->Count() == 32; }));
    std::vector<Bar> bars = Bars();
    EXPECT_EQ(bars[0], (Bar{42, "14", RGB(255, 0, 0)}));     // tracking
    EXPECT_EQ(bars[1], (Bar{0, "3", RGB(255, 255, 255)}));    // idle
    EXPECT_EQ(bars[2], (Bar{25, "7", RGB(128, 0, 128)}));     // searching
    EXPECT_EQ(bars[3], (Bar{18, "22", RGB(255, 0, 0)}));
    EXPECT_EQ(bars[31], (Bar{0, "0", RGB(255, 255, 255)}));
    std::vector<std::string> lines = ChartLines();
    std::vector<std::string> rects = Starting(lines, "Rectangle ");
    ASSERT_EQ(rects.size(), 3u);   // bars of height 0 draw no rectangle
    EXPECT_EQ(rects[0], "Rectangle 15,59,26,96 pen=#000000 brush=#FF0000");
    EXPECT_EQ(rects[1], "Rectangle 49,74,60,96 pen=#000000 brush=#800080");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "DrawText 7,45,34,58 \"42\" format=0x829 text=#000000 bk=transparent"),
              lines.end());
    std::vector<std::string> labels = BarLabels(lines);
    ASSERT_EQ(labels.size(), 16u);
    EXPECT_EQ(labels[0], "14");
    ClickChart();
    EXPECT_EQ(BarLabels(ChartLines()).size(), 16u);   // channels 17-32
    EXPECT_EQ(form->ChartSNR->Page(), 2);
    ClickChart();
    EXPECT_EQ(form->ChartSNR->Page(), 1);
    // Satellite bars never appear in channel mode.
    Send("$GPGSV,1,1,01,14,00,090,30*47\r\n" + kTail);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return !form->SkyMarks.empty(); }));
    EXPECT_EQ(form->Series1->Count(), 32);
    // Back to satellites: blue title, bars again with the next complete cycle.
    DoubleClickChart();
    EXPECT_EQ(form->FChartByChannel, 0);
    EXPECT_EQ(form->ChartSNR->TitleColor(), RGB(0, 0, 255));
    EXPECT_EQ(form->Series1->Count(), 0);
    Send("$PQZRCHN,14422,03000*4E\r\n" + kTail);
    Send(S("$GPGSA,A,3,14,,,,,,,,,,,,2.0,1.2,1.5") +
         S("$GPGSV,2,1,05,14,00,090,30,03,45,180,00,07,10,270,25,22,80,010,18") +
         S("$GPGSV,2,2,05,09,20,300,33") + kTail);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return form->Series1->Count() > 0; }));
    // Sorted by satellite; one bar per satellite heard, blue when it is used in the fix.
    EXPECT_EQ(Bars(), (std::vector<Bar>{{25, "7", RGB(255, 255, 255)},
                                        {33, "9", RGB(255, 255, 255)},
                                        {30, "14", RGB(0, 0, 255)},
                                        {18, "22", RGB(255, 255, 255)}}));
    // Four bars spread over the width, 24 pixels each at most.
    EXPECT_EQ(Starting(ChartLines(), "Rectangle ")[0], "Rectangle 31,74,55,96 pen=#000000 brush=#FFFFFF");
}

TEST_F(DisplayTest, TheSkyPlotIsDrawnOnItsPictureFromTheRings) {
    Open();
    zs::test::GdiRecording rec;
    // PRN 14 east on the horizon and heard, 7 at the zenith and silent, 22 north on the horizon.
    Send(S("$GPGSV,1,1,03,14,00,090,30,07,90,000,00,22,00,000,25") + kTail);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return form->SkyMarks.size() == 3; }));
    std::vector<std::string> want = {
        "BitBlt 0,0,177,177 from 0,0 rop=0xCC0020",
        "Ellipse 78,78,102,102 pen=#000000 brush=#A6CAF0",
        "TextOut 84,84 \"7\" text=#FFFF00 bk=#A6CAF0",
        "Ellipse 149,77,173,101 pen=#000000 brush=#0000FF",
        "TextOut 155,83 \"14\" text=#FFFF00 bk=#0000FF",
        "Ellipse 78,6,102,30 pen=#000000 brush=#0000FF",
        "TextOut 84,12 \"22\" text=#FFFF00 bk=#0000FF",
    };
    EXPECT_EQ(rec.MemoryLines(), want);
    TCanvas* sky = form->ImgSV->Canvas();
    EXPECT_EQ(sky->Pixel(161, 99), RGB(0, 0, 255));
    EXPECT_EQ(sky->Pixel(3, 3), RGB(255, 255, 255));
    // The satellite without signal has a circle but no bar.
    EXPECT_EQ(Bars(), (std::vector<Bar>{{30, "14", RGB(255, 255, 255)}, {25, "22", RGB(255, 255, 255)}}));
    // The same sky again changes no pixel, so nothing is drawn (the fix after it shows it was read).
    {
        zs::test::GdiRecording again;
        Send(S("$GPGSV,1,1,03,14,00,090,30,07,90,000,00,22,00,000,25") +
             S("$GPGGA,080503.000,2503.1234,S,12134.5678,E,1,08,0.9,200.0,M,15.5,M,,0000") + kTail);
        ASSERT_TRUE(zs::test::WaitUntil([&] { return form->LabelAlt->Caption() == "215.5"; }));
        EXPECT_TRUE(again.MemoryLines().empty());
    }
    // PRN 14 gone round to the west: the plot is drawn anew from the rings.
    Send(S("$GPGSV,1,1,03,14,00,270,30,07,90,000,00,22,00,000,25") + kTail);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return sky->Pixel(161, 99) != RGB(0, 0, 255); }));
    EXPECT_EQ(sky->Pixel(161, 99), form->ImgSVOrig->Canvas()->Pixel(161, 99));
    EXPECT_EQ(sky->Pixel(19, 99), RGB(0, 0, 255));
    // A restart clears the plot back to its rings.
    zs::test::Click(form->BtnHot->Handle());
    EXPECT_TRUE(form->SkyMarks.empty());
    EXPECT_EQ(sky->Pixel(161, 99), form->ImgSVOrig->Canvas()->Pixel(161, 99));
    EXPECT_EQ(form->Series1->Count(), 0);
}

TEST_F(DisplayTest, PositionLabelsBeforeAnySentenceAndAfterAFix) {
    Open();
    // A read with no sentence in it shows the empty state.
    Send("$GP");
    ASSERT_TRUE(zs::test::WaitUntil([&] { return form->LabelDate->Caption() == "0/0/0"; }));
    struct Label {
        TLabel* label;
        const char* before;
        const char* after;
    } labels[] = {
        {form->LabelDate, "0/0/0", "2007/12/31"},      {form->LabelTime, "0:0:0.000", "8:5:3.000"},
        {form->LabelLat, "S   0.00000", "S   25.05206"}, {form->LabelLon, "W 0.00000", "E 121.57610"},
        {form->LabelAlt, "0.0", "115.5"},              {form->LabelSpeed, "0.0", "18.5"},
        {form->LabelTrack, "0.0", "45.0"},             {form->LabelHDOP, "0.0", "0.9"},
        {form->LabelFix, "NoFix ", "2D SPS"},
    };
    for (const Label& l : labels) EXPECT_EQ(l.label->Caption(), l.before) << l.label->Name;
    EXPECT_EQ(form->LabelFix->FontColor(), RGB(255, 0, 0));
    Send("GZZZ\r\n$GPRMC,080503.000,A,2503.1234,S,12134.5678,E,10.0,45.0,311207,,,A*72\r\n"
         "$GPGGA,080503.000,2503.1234,S,12134.5678,E,1,08,0.9,100.0,M,15.5,M,,0000*47\r\n" +
         S("$GPGSA,A,2,01,05,,,,,,,,,,,2.0,0.9,1.5") + kTail);
    // The RMC alone already gives "2D SPS": the GSA's VDOP marks the end.
    ASSERT_TRUE(zs::test::WaitUntil([&] { return form->LabelVDOP->Caption() == "1.5"; }));
    for (const Label& l : labels) EXPECT_EQ(l.label->Caption(), l.after) << l.label->Name;
    EXPECT_EQ(form->LabelFix->FontColor(), RGB(0, 0, 0));
    // The fix text by the fix type and the quality of the GGA.
    struct Fix {
        int quality, mode;
        const char* text;
        COLORREF colour;
    } fixes[] = {
        {2, 3, "3D DGPS", RGB(0, 0, 0)},
        {6, 3, "3D Est", RGB(0, 0, 0)},
        {1, 1, "NoFix ", RGB(255, 0, 0)},
        {1, 3, "3D SPS", RGB(0, 0, 0)},
    };
    for (const Fix& f : fixes) {
        Send(S("$GPGGA,080504.000,2503.1234,S,12134.5678,E," + std::to_string(f.quality) +
               ",08,0.9,100.0,M,15.5,M,,0000") +
             S("$GPGSA,A," + std::to_string(f.mode) + ",01,05,,,,,,,,,,,2.0,0.9,1.5") + kTail);
        ASSERT_TRUE(zs::test::WaitUntil([&] { return form->LabelFix->Caption() == f.text; })) << f.text;
        EXPECT_EQ(form->LabelFix->FontColor(), f.colour) << f.text;
    }
}

TEST_F(DisplayTest, RatesReplyThenFixIntervalReplyUpdateTheEstimate) {
    Open();
    EXPECT_EQ(form->LabelPercent->Caption(), "15.0%");
    // GLL, RMC, GGA, GSA at 1, GSV at 5, MCHN at 1: 60 + 75 + 76 + 65 + 52 + 203 = 531 at 3840 characters a second.
    Send("$PQZR514,1,1,0,1,1,5,0,0,0,0,0,0,0,0,0,0,0,0,1*21\r\n" + kTail);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return form->LabelPercent->Caption() == "13.8%"; }));
    EXPECT_EQ(S("$PQZR500,200"), "$PQZR500,200*22\r\n");
    Send("$PQZR500,200*22\r\n" + kTail);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return form->LabelHz->Caption() == "5"; }));
    EXPECT_EQ(form->CmbFixRate->Text(), "5");
    EXPECT_EQ(form->LabelPercent->Caption(), "69.1%");
    EXPECT_TRUE(form->BtnConfirm->Enabled());
}

// "Confirm" writes the rates in pieces after its lead pause and restarts the reader; the receiver answers some
// 300 ms after the last piece, and the new reader hears it.
TEST_F(DisplayTest, ConfirmIsAcknowledgedAfterTheReaderRestart) {
    Open();
    form->ShowTabExecute(nullptr);   // Ctrl+Alt+S
    form->PageControl1->SetActivePage(form->TabSheet2);
    const std::string command = S("$PQZR314,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0");
    struct Case {
        const char* ack;
        bool done;
        const char* message;
    } cases[] = {{"$PQZR001,314,3*3D\r\n", true, "NMEA Setting OK!!"},
                 {"$PQZR001,314,2*3C\r\n", false, "NMEA Setting Fail!!"}};
    for (const Case& c : cases) {
        uint64_t before = clock.NowMs();
        zs::test::Click(form->BtnConfirm->Handle());
        // 1500 ms first, 100 ms after each of the three full pieces of 16, and 100 ms after the last one.
        EXPECT_GE(clock.NowMs() - before, 1900u) << c.message;
        EXPECT_EQ(Received(command.size()), command);
        ASSERT_TRUE(form->FThread);
        clock.Advance(300);
        size_t shown = dialogs.Requests().size();
        Send(c.ack + kTail);
        std::atomic<int32_t>& field = c.done ? form->FAckOk : form->FAckFail;
        ASSERT_TRUE(zs::test::WaitUntil([&] { return field == 314; })) << c.message;
        form->Timer1Timer(nullptr);
        auto requests = dialogs.Requests();
        ASSERT_EQ(requests.size(), shown + 1) << c.message;
        EXPECT_EQ(requests.back().text, c.message);
    }
}

TEST_F(DisplayTest, TestPageTextsFitTheirPlaces) {
    struct Text {
        const char* name;
        const char* caption;
    } texts[] = {
        {"LabelCurrentCaption", "Status："},
        {"ChkBoxPower", "Test Mode (rapidly drop current while fix)"},
        {"LabelOutput1", "Output NMEA sentences when you click the button."},
        {"LabelOutput2", "The function is designed for GPS mouse, avoid PC"},
        {"LabelOutput3", "misunderstanding it as a mouse."},
        {"LabelOutput4", "(The feature also needs firmware support !)"},
        {"BtnWakeUp", "Wake Up"},
        {"RadioTest", "Test"},
        {"RadioIntegrity", "Integrity"},
        {"BtnIntegrity", "Set"},
        {"BtnQIntegrity", "Query"},
        {"GroupBox15", "Write setting into flash (remain  0  times to modify)"},
        {"LabelFlashNote", "Depend on [All Settings]  in  Setup page."},
        {"ChkFlashProtect", "Setting write protection"},
        {"BtnFlashSet", "Set"},
        {"BtnQFlash", "Query"},
    };
    for (const Text& t : texts) {
        TControl* c = FindComponent(t.name);
        ASSERT_NE(c, nullptr) << t.name;
        EXPECT_EQ(c->Caption(), t.caption) << t.name;
    }
    // The SBAS group explains its two modes in five lines.
    std::string sbas;
    for (int i = 1; i <= 5; ++i) {
        TControl* line = FindComponent("LabelSbas" + std::to_string(i));
        ASSERT_NE(line, nullptr) << i;
        EXPECT_FALSE(line->Caption().empty()) << i;
        sbas += line->Caption() + " ";
    }
    for (const char* word : {"WAAS", "EGNOS", "MSAS", "experimental", "Integrity", "Test"})
        EXPECT_NE(sbas.find(word), std::string::npos) << word;
}

// Room a control needs beside its text: the check box's or radio button's mark, a button's and a group frame's
// margins.
int Decoration(HWND hwnd) {
    char cls[32] = {};
    GetClassName(hwnd, cls, sizeof cls);
    if (std::string(cls) != "Button") return 0;
    switch (GetWindowLong(hwnd, GWL_STYLE) & BS_TYPEMASK) {
    case BS_AUTOCHECKBOX:
    case BS_AUTORADIOBUTTON: return 20;
    case BS_GROUPBOX: return 4;
    default: return 8;
    }
}

void CollectTexts(HWND parent, std::vector<HWND>* out) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[32] = {};
        GetClassName(c, cls, sizeof cls);
        std::string name(cls);
        if ((name == "Static" || name == "Button") && GetWindowTextLength(c) > 0) out->push_back(c);
        CollectTexts(c, out);
    }
}

// Every caption of every page shows whole in the font it is drawn with.
TEST_F(DisplayTest, EveryCaptionFitsItsControl) {
    // The bandwidth in its large font at its widest.
    form->LabelPercent->SetCaption("100.0%");
    {
        HDC dc = GetDC(form->LabelPercent->Handle());
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        ReleaseDC(form->LabelPercent->Handle(), dc);
        EXPECT_GE(tm.tmHeight, 16);
    }
    std::vector<HWND> controls;
    CollectTexts(form->Handle(), &controls);
    EXPECT_GT(controls.size(), 80u);
    for (HWND c : controls) {
        int n = GetWindowTextLength(c);
        std::string text(static_cast<size_t>(n) + 1, '\0');
        GetWindowText(c, text.data(), n + 1);
        text.resize(static_cast<size_t>(n));
        HDC dc = GetDC(c);
        SIZE size{};
        GetTextExtentPoint32(dc, text.c_str(), n, &size);
        ReleaseDC(c, dc);
        RECT r{};
        GetClientRect(c, &r);
        if (r.bottom >= 2 * size.cy) {
            // A caption given two lines wraps: it shows whole when its lines do.
            EXPECT_TRUE(zs::test::MeasureTextFit(c, text).Fits()) << zs::win::ObjectName(c) << " \"" << text << "\"";
            continue;
        }
        EXPECT_LE(size.cx + Decoration(c), r.right) << zs::win::ObjectName(c) << " \"" << text << "\"";
    }
}

// The position labels beside the sky plot hold their widest values, beside captions that show whole.
TEST_F(DisplayTest, StatusPageTextsFitTheirPlaces) {
    struct Value {
        TLabel* label;
        const char* widest;
    } values[] = {
        {form->LabelDate, "2007/12/31"},   {form->LabelTime, "23:59:59.000"}, {form->LabelLat, "S   25.05206"},
        {form->LabelLon, "E 121.57610"},   {form->LabelAlt, "-1234.5"},       {form->LabelFix, "3D DGPS"},
        {form->LabelSpeed, "1234.5"},      {form->LabelTrack, "359.9"},       {form->LabelPDOP, "99.9"},
        {form->LabelHDOP, "99.9"},         {form->LabelVDOP, "99.9"},
    };
    for (const Value& v : values) {
        v.label->SetCaption(v.widest);
        EXPECT_LE(TextWidth(v.label), v.label->Width()) << v.label->Name;
        TControl* caption = FindComponent("Caption" + v.label->Name);
        ASSERT_NE(caption, nullptr) << v.label->Name;
        EXPECT_LE(TextWidth(caption), caption->Width()) << caption->Caption();
        EXPECT_LE(caption->Left() + caption->Width(), v.label->Left()) << v.label->Name;
        EXPECT_GE(caption->Left(), form->ImgSV->Left() + form->ImgSV->Width()) << v.label->Name;
    }
}

// All 32 channels can be seen on the Channel page: the grid scrolls below its header.
TEST_F(DisplayTest, TheChannelGridReachesEveryChannel) {
    Open();
    std::string chn = "$PQZRCHN";
    for (int i = 1; i <= 32; ++i) chn += "," + std::string(i < 10 ? "0" : "") + std::to_string(i) + "302";
    Send(S(chn) + kTail);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return form->StringGrid1->Cell(1, 32) == "32"; }));
    form->ShowTabExecute(nullptr);
    form->PageControl1->SetActivePage(form->TabSheet3);
    zs::test::ProcessEvents();
    HWND grid = form->StringGrid1->Handle();
    EXPECT_GE(form->StringGrid1->VisibleRowCount(), 20);
    auto rowsShown = [&] {
        zs::test::GdiRecording rec;
        InvalidateRect(grid, nullptr, TRUE);
        UpdateWindow(grid);
        std::vector<std::string> first;
        for (const std::string& l : Starting(rec.Lines(grid), "TextOut 2,")) first.push_back(l.substr(l.find('"')));
        return first;
    };
    std::vector<std::string> top = rowsShown();
    ASSERT_GE(top.size(), 21u);
    EXPECT_EQ(top[0], "\"Channel\" text=#000000 bk=transparent");
    EXPECT_EQ(top[1], "\"1\" text=#000000 bk=transparent");
    zs::test::PressKey(grid, VK_END);
    std::vector<std::string> bottom = rowsShown();
    EXPECT_EQ(bottom[0], "\"Channel\" text=#000000 bk=transparent");
    EXPECT_EQ(bottom.back(), "\"32\" text=#000000 bk=transparent");
}

// Every page of the tool with data on it, saved beside the tests for review.
TEST_F(DisplayTest, ScreenshotsOfEveryPage) {
    Open();
    Send(S("$GPGSA,A,3,14,22,09,,,,,,,,,,2.0,1.2,1.5") + "$GPRMC,080503.000,A,2503.1234,S,12134.5678,E,10.0,45.0,311207,,,A*72\r\n" +
         S("$GPGSV,2,1,05,14,40,090,42,03,45,180,00,07,10,270,25,22,70,010,38") + S("$GPGSV,2,2,05,09,20,300,33") +
         S("$PQZRCHN,14422,03000,07251,22382") + kTail);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return form->Series1->Count() == 4 && form->StringGrid1->Enabled(); }));
    form->ShowTabExecute(nullptr);
    struct Page {
        TTabSheet* sheet;
        const char* file;
    } pages[] = {{form->TabSheet1, "orvex_status.png"},   {form->TabSheet2, "orvex_setup.png"},
                 {form->TabSheet3, "orvex_channel.png"},  {form->TabSheet4, "orvex_test.png"},
                 {form->TabSheet6, "orvex_about.png"}};
    for (const Page& p : pages) {
        form->PageControl1->SetActivePage(p.sheet);
        zs::test::ProcessEvents();
        ASSERT_EQ(form->PageControl1->ActivePage(), p.sheet) << p.file;
        std::string path = std::string(ZS_SCREENSHOT_DIR) + "/" + p.file;
        ASSERT_TRUE(zs::test::SaveScreenshot(form->Handle(), path)) << path;
        std::ifstream in(path, std::ios::binary);
        char magic[4] = {};
        in.read(magic, 4);
        EXPECT_EQ(std::string(magic + 1, 3), "PNG") << path;
    }
    // What the Status page shows: the sky plot's blue circles and the chart's bars.
    form->PageControl1->SetActivePage(form->TabSheet1);
    zs::test::ProcessEvents();
    zs::test::Pixels sky = zs::test::Grab(form->ImgSV->Handle());
    EXPECT_GT(sky.Count(RGB(0, 0, 255), RECT{0, 0, 177, 177}), 100);
    zs::test::Pixels chart = zs::test::Grab(form->ChartSNR->Handle());
    EXPECT_GT(chart.Count(RGB(0, 0, 255), RECT{0, 0, 297, 113}), 100);
}

}  // namespace
