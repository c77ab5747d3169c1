// The class library's behaviours the form relies on, through the messages a user's action sends.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/vcl/vcl.h"
#include "platform/win/dialogs.h"
#include "platform/win/testing.h"

namespace {

class VclTest : public ::testing::Test {
protected:
    zs::win::ScriptedDialogs dialogs;
    TForm form{"Form1", "Form1", 300, 200};
    void SetUp() override { form.ShowForm(); }
};

TEST_F(VclTest, ComboChangeEventsOnlyForTheUsersChoiceAndOutOfRangeIsNoSelection) {
    TComboBox combo(&form, "Combo1", 10, 10, 80, 22);
    combo.SetItems({"0", "1", "2"});
    int changes = 0;
    combo.OnChange = [&](TObject*) { ++changes; };
    combo.SetItemIndex(1);
    EXPECT_EQ(changes, 0);
    zs::test::ChooseItem(combo.Handle(), 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(combo.ItemIndex(), 2);
    combo.SetItemIndex(11);
    EXPECT_EQ(combo.ItemIndex(), -1);
    combo.SetItemIndex(-5);
    EXPECT_EQ(combo.ItemIndex(), -1);
    EXPECT_EQ(FindComponent("Combo1"), &combo);
}

// A log view adding line after line: the window's text is exactly the lines, the box shows as many, and a line
// typed in elsewhere or a clearing keeps the two in step.
TEST_F(VclTest, MemoLinesAddedAtTheEndAreTheWindowsTextAndTheBoxsLines) {
    TMemo memo(&form, "Memo1", 0, 0, 280, 100);
    auto shownLength = [&] {
        DWORD start = 0, end = 0;
        SendMessage(memo.Handle(), EM_SETSEL, 0, -1);
        SendMessage(memo.Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return static_cast<int>(end);
    };
    std::vector<std::string> lines = {"$GPGGA,083559.00,2503.1236,N*5A", "", "a\tb", "$GPRMC,\r", "last"};
    for (const std::string& l : lines) memo.Add(l);
    std::vector<std::string> want = {"$GPGGA,083559.00,2503.1236,N*5A", "", "a\tb", "$GPRMC,", "", "last"};
    EXPECT_EQ(memo.Lines(), want);
    std::string text = memo.Caption();
    EXPECT_EQ(text, "$GPGGA,083559.00,2503.1236,N*5A\r\n\r\na\tb\r\n$GPRMC,\r\n\r\nlast");
    EXPECT_EQ(GetWindowTextLength(memo.Handle()), static_cast<int>(text.size()));
    EXPECT_EQ(SendMessage(memo.Handle(), EM_GETLINECOUNT, 0, 0), 6);
    EXPECT_EQ(shownLength(), static_cast<int>(text.size()) - 5);   // the box keeps one character per line end
    // Text put in at the start (not at the end) goes where the caret is.
    SendMessage(memo.Handle(), EM_SETSEL, 0, 0);
    SendMessage(memo.Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("first\r\n"));
    EXPECT_EQ(memo.Lines().front(), "first");
    memo.Add("after");
    EXPECT_EQ(memo.Lines().back(), "after");
    EXPECT_EQ(memo.Lines().size(), 8u);
    EXPECT_EQ(SendMessage(memo.Handle(), EM_GETLINECOUNT, 0, 0), 8);
    memo.Clear();
    EXPECT_TRUE(memo.Lines().empty());
    memo.Add("again");
    EXPECT_EQ(memo.Caption(), "again");
    EXPECT_EQ(shownLength(), 5);
}

// Lines added together read as the same lines added one by one, from an empty box and after text.
TEST_F(VclTest, MemoLinesAddedTogetherAreTheLinesAddedOneByOne) {
    TMemo one(&form, "MemoOne", 0, 0, 280, 50);
    TMemo together(&form, "MemoTogether", 0, 60, 280, 50);
    for (const std::vector<std::string>& lines :
         {std::vector<std::string>{"", "", "$GPGGA"}, std::vector<std::string>{}, std::vector<std::string>{"", "x"}}) {
        for (const std::string& l : lines) one.Add(l);
        together.AddLines(lines);
        EXPECT_EQ(together.Caption(), one.Caption());
        EXPECT_EQ(together.Lines(), one.Lines());
    }
}

// What a log view shows of lines added at its end, by its pixels: the box looks as one given the same text whole,
// once the loop has run a moment when it is shown (a burst's lines go in together), and at once when it is shown
// after the lines came while it was hidden. The box's own messages see every line at once.
TEST_F(VclTest, MemoLinesAddedAtTheEndLookAsTheTextGivenWhole) {
    TMemo added(&form, "MemoAdded", 0, 0, 280, 90);
    TMemo whole(&form, "MemoWhole", 0, 100, 280, 90);
    auto same = [&] { return zs::test::Grab(added.Handle()).data == zs::test::Grab(whole.Handle()).data; };
    const std::vector<std::string> lines = {"$GPGGA,083559.00,2503.1236,N*5A", "$GPRMC,083559.00,A*11",
                                            "$GPGSV,1,1,00*79", "$GPVTG,45.0,T,,M,10.0,N,18.5,K,A*2F"};
    ASSERT_TRUE(same());
    added.Add(lines[0]);
    added.AddLines({lines[1], lines[2]});
    SetWindowText(whole.Handle(), (lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2]).c_str());
    EXPECT_FALSE(same()) << "the lines of the burst went into the box one by one";
    ASSERT_TRUE(zs::test::WaitUntil(same));

    added.Hide();
    added.Add(lines[3]);
    SetWindowText(whole.Handle(), (lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n" + lines[3]).c_str());
    added.Show();
    EXPECT_TRUE(same());

    added.Add("$GPZDA,083600.00,31,12,2007,00,00*6B");
    EXPECT_EQ(SendMessage(added.Handle(), EM_GETLINECOUNT, 0, 0), 5);
    EXPECT_EQ(added.Lines().size(), 5u);
}

// A log view taking bursts of lines at its end, as the user sees it painted: it follows its newest line down, keeps
// showing the lines from their start (the horizontal bar, the widest line as it was, is not painted again), and what
// the screen holds is the box drawn anew.
TEST_F(VclTest, MemoFollowsItsNewestLineWithoutRepaintingTheHorizontalBar) {
    TMemo memo(&form, "MemoLog", 0, 0, 280, 100);
    const std::string line = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
    auto shown = [&] { return zs::test::GrabShown(memo.Handle()).data; };
    auto shownIsDrawn = [&] { return shown() == zs::test::Grab(memo.Handle()).data; };
    for (int i = 0; i < 20; ++i) memo.Add(line);
    ASSERT_EQ(SendMessage(memo.Handle(), EM_GETLINECOUNT, 0, 0), 20);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return !shown().empty() && shownIsDrawn(); }));
    const std::vector<COLORREF> fullOfLines = shown();
    zs::test::ScrollBarPaints horizontal(memo.Handle(), zs::test::Bar::Horizontal);
    ASSERT_GT(horizontal.Rect().right, 0);
    int horizontalPaints = 0;
    for (int burst = 0; burst < 4; ++burst) {
        const std::vector<COLORREF> before = shown();
        const int paintsBefore = horizontal.Count();
        memo.AddLines({"burst " + std::to_string(burst), line, line});
        ASSERT_TRUE(zs::test::WaitUntil([&] { return shown() != before; }));
        // The first scroll away from the top may lay the bars out anew.
        if (burst > 0) horizontalPaints += horizontal.Count() - paintsBefore;
        EXPECT_TRUE(zs::test::WaitUntil(shownIsDrawn));
    }
    EXPECT_EQ(horizontalPaints, 0);
    // The last bursts are in view: the box no longer looks as it did when the first twenty lines filled it.
    EXPECT_NE(shown(), fullOfLines);
    EXPECT_EQ(SendMessage(memo.Handle(), EM_GETLINECOUNT, 0, 0), 32);
}

TEST_F(VclTest, AHandlersConversionErrorBecomesAMessage) {
    TEdit edit(&form, "Edit1", "12x", 10, 10, 80, 22);
    TButton button(&form, "Button1", "Go", 10, 40, 80, 22);
    int value = 0;
    button.OnClick = [&](TObject*) { value = StrToInt(edit.Text()); };
    zs::test::Click(button.Handle());
    auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "'12x' is not a valid integer value");
    edit.SetText("-42");
    button.Click();   // a handler called from code
    EXPECT_EQ(value, -42);
}

TEST_F(VclTest, RadioButtonsOfOneContainerExcludeEachOther) {
    TGroupBox group(&form, "Group1", "Group", 0, 0, 200, 100);
    TRadioButton a(&group, "RadioA", "A", 4, 16, 60, 16), b(&group, "RadioB", "B", 4, 36, 60, 16);
    a.SetChecked(true);
    b.SetChecked(true);
    EXPECT_FALSE(a.Checked());
    EXPECT_TRUE(b.Checked());
    zs::test::Click(a.Handle());
    EXPECT_TRUE(a.Checked());
    EXPECT_FALSE(b.Checked());
}

class Worker : public TThread {
public:
    std::atomic<int> calls{0};
    std::atomic<bool> go{false};
protected:
    void Execute() override {
        while (!Terminated()) {
            if (go) Synchronize([this] { ++calls; });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// A thread told to stop while it waits in a synchronised call: WaitFor serves the call (which is then skipped), so
// the two threads never wait for each other.
TEST_F(VclTest, SynchronisedCallsRunAndWaitForServesTheLastOne) {
    Worker w;
    w.Start();
    int seen = 0;
    w.go = true;
    ASSERT_TRUE(zs::test::WaitUntil([&] { return w.calls >= 3; }));
    seen = w.calls;
    w.Terminate();
    w.WaitFor();
    EXPECT_TRUE(w.Finished());
    EXPECT_GE(seen, 3);
}

// The save dialog asks before replacing a chosen file only when told to (a program that appends to the file wants no
// such question); its initial name and filter go to the chooser, and the chosen path comes back.
TEST_F(VclTest, SaveDialogAsksAboutReplacingOnlyWithTheOption) {
    struct Case {
        unsigned options;
        bool asks;
    } cases[] = {{0, false}, {ofOverwritePrompt, true}};
    for (const Case& c : cases) {
        TSaveDialog save;
        save.FileName = "Orvex.nma";
        save.Filter = "NMEA Files|*.nma|All Files|*.*";
        save.Options = c.options;
        dialogs.AnswerPath("/tmp/chosen.nma");
        ASSERT_TRUE(save.Execute(form.Handle()));
        EXPECT_EQ(save.FileName, "/tmp/chosen.nma");
        zs::win::DialogRequest asked = dialogs.Requests().back();
        EXPECT_EQ(asked.kind, zs::win::DialogRequest::kSaveFile);
        EXPECT_EQ(asked.text, "Orvex.nma");
        EXPECT_EQ(asked.filter, "NMEA Files|*.nma|All Files|*.*");
        EXPECT_EQ(asked.overwritePrompt, c.asks) << c.options;
    }
}

TEST_F(VclTest, PagesWithHiddenTabs) {
    TPageControl pages(&form, "Pages", 0, 0, 300, 200);
    TTabSheet one(&pages, "One", "One"), two(&pages, "Two", "Two"), three(&pages, "Three", "Three");
    two.SetTabVisible(false);
    EXPECT_EQ(pages.VisibleTabs(), (std::vector<std::string>{"One", "Three"}));
    EXPECT_EQ(pages.ActivePage(), &one);
    pages.SetActivePage(&two);   // a page without a tab is never shown
    EXPECT_EQ(pages.ActivePage(), &one);
    one.SetTabVisible(false);
    EXPECT_EQ(pages.ActivePage(), &three);
    EXPECT_TRUE(three.Visible());
    EXPECT_FALSE(one.Visible());
}

TEST_F(VclTest, StatusBarPanels) {
    TStatusBar bar(&form, "StatusBar1", 0, 180, 300, 20);
    bar.AddPanel(100, TStatusBar::taCenter);
    bar.AddPanel(50);
    bar.SetPanelText(0, "Hot Start");
    bar.SetPanelText(1, "35.2 sec(s)");
    EXPECT_EQ(bar.PanelText(0), "Hot Start");
    EXPECT_EQ(bar.PanelText(1), "35.2 sec(s)");
    EXPECT_EQ(zs::test::AccessibleRole(bar.Handle()), "status bar");
    EXPECT_EQ(bar.Top(), 180);   // where the form put it, not moved to the parent's bottom
}

TEST_F(VclTest, TimersTickOnlyWhileEnabled) {
    TTimer timer(&form, "Timer1", 10);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    timer.SetEnabled(true);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return ticks >= 2; }));
    timer.SetEnabled(false);
    int stopped = ticks;
    zs::test::ProcessEvents();
    EXPECT_EQ(ticks, stopped);
}


// The drawing calls of one paint of the window, after its background.
std::vector<std::string> PaintLines(HWND hwnd) {
    zs::test::GdiRecording rec;
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    std::vector<std::string> lines = rec.Lines(hwnd);
    if (!lines.empty() && lines[0].rfind("FillRect 0,0,", 0) == 0) lines.erase(lines.begin());
    return lines;
}

std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

// Texts of the DrawText lines in drawing order.
std::vector<std::string> DrawnTexts(const std::vector<std::string>& lines, const std::string& format) {
    std::vector<std::string> out;
    for (const std::string& l : Starting(lines, "DrawText ")) {
        if (l.find(" format=" + format + " ") == std::string::npos) continue;
        size_t a = l.find('"'), b = l.rfind('"');
        out.push_back(l.substr(a + 1, b - a - 1));
    }
    return out;
}

std::vector<std::string> Numbers(int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back(std::to_string(i));
    return v;
}

class ChartTest : public VclTest {
protected:
    TChart chart{&form, "Chart1", 0, 0, 297, 113};
    void SetUp() override {
        VclTest::SetUp();
        chart.SetTitle("CNR");
        chart.SetLeftAxisRange(0, 70);
        chart.SetMaxPointsPerPage(16);
        zs::test::ProcessEvents();
    }
};

// Labels under the bars, values above them (formats DT_CENTER|DT_SINGLELINE|DT_NOPREFIX, and with DT_BOTTOM).
const char kLabelFormat[] = "0x821";
const char kValueFormat[] = "0x829";

TEST_F(ChartTest, TitleAxisBarsValuesAndLabelsOfThePageShown) {
    for (int i = 1; i <= 32; ++i) chart.Series()->AddXY(i, 55, std::to_string(i), clBlue);
    std::vector<std::string> lines = PaintLines(chart.Handle());
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "DrawText 0,2,297,16 \"CNR\" format=0x821 text=#0000FF bk=transparent");
    EXPECT_EQ(lines[1], "LineTo 8,96-289,96 pen=#000000");
    // Sixteen bars of 281 / 16 = 17 pixels' room each, 11 wide, 55 of 70 over 62 pixels = 48 high.
    EXPECT_EQ(lines[2], "Rectangle 15,48,26,96 pen=#000000 brush=#0000FF");
    EXPECT_EQ(lines[3], "DrawText 7,34,34,47 \"55\" format=0x829 text=#000000 bk=transparent");
    EXPECT_EQ(lines[4], "DrawText 12,98,29,112 \"1\" format=0x821 text=#000000 bk=transparent");
    EXPECT_EQ(Starting(lines, "Rectangle ").size(), 16u);
    EXPECT_EQ(Starting(lines, "Rectangle ").back(), "Rectangle 270,48,281,96 pen=#000000 brush=#0000FF");
    std::vector<std::string> labels = DrawnTexts(lines, kLabelFormat);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), "CNR");   // the title has the labels' format
    labels.erase(labels.begin());
    EXPECT_EQ(labels, Numbers(1, 16));
    EXPECT_EQ(DrawnTexts(lines, kValueFormat), std::vector<std::string>(16, "55"));
    EXPECT_EQ(chart.NumPages(), 2);
    EXPECT_EQ(chart.Page(), 1);
    chart.NextPage();
    lines = PaintLines(chart.Handle());
    labels = DrawnTexts(lines, kLabelFormat);
    labels.erase(labels.begin());
    EXPECT_EQ(labels, Numbers(17, 32));
    EXPECT_EQ(Starting(lines, "Rectangle ").front(), "Rectangle 15,48,26,96 pen=#000000 brush=#0000FF");
    chart.NextPage();   // no page after the last
    EXPECT_EQ(chart.Page(), 2);
    chart.PreviousPage();
    chart.PreviousPage();
    EXPECT_EQ(chart.Page(), 1);
}

TEST_F(ChartTest, BarGeometryOnTheValueAxisAndAPageOfFewBars) {
    struct Case {
        int bars;
        double value;
        RECT first;
        bool drawn;
    } cases[] = {
        {16, 42, {15, 59, 26, 96}, true},    // 42 of 70: 37 pixels
        {16, 70, {15, 34, 26, 96}, true},    // the top of the axis
        {16, 95, {15, 34, 26, 96}, true},    // above it: cut at the top
        {16, -5, {15, 96, 26, 96}, false},   // below it: no bar, the value and label still shown
        {16, 0, {15, 96, 26, 96}, false},
        {2, 30, {66, 70, 90, 96}, true},     // few bars spread over the width, each at most 24 wide
        {1, 30, {136, 70, 160, 96}, true},
    };
    for (const Case& c : cases) {
        chart.Series()->Clear();
        for (int i = 0; i < c.bars; ++i) chart.Series()->AddXY(i, c.value, "7", clRed);
        RECT r = chart.BarRect(0);
        EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right, r.bottom}),
                  std::vector<LONG>({c.first.left, c.first.top, c.first.right, c.first.bottom}))
            << c.bars << " bars of " << c.value;
        std::vector<std::string> lines = PaintLines(chart.Handle());
        EXPECT_EQ(Starting(lines, "Rectangle ").size(), c.drawn ? size_t(c.bars) : 0u) << c.value;
        EXPECT_EQ(DrawnTexts(lines, kValueFormat).size(), size_t(c.bars)) << c.value;
    }
    chart.Series()->Clear();
    EXPECT_EQ(chart.NumPages(), 1);
    EXPECT_TRUE(Starting(PaintLines(chart.Handle()), "Rectangle ").empty());
}

TEST_F(ChartTest, ClicksDoubleClicksHintAndTitleColour) {
    int clicks = 0, doubles = 0;
    chart.OnClick = [&](TObject*) { ++clicks; };
    chart.OnDblClick = [&](TObject*) { ++doubles; };
    zs::test::ClickAt(chart.Handle(), 100, 50);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(doubles, 0);
    // A double click is the click of its first press, then the double click.
    zs::test::DoubleClickAt(chart.Handle(), 100, 50);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(doubles, 1);
    chart.SetHint("Double Click");
    EXPECT_EQ(zs::test::ToolTip(chart.Handle()), "Double Click");
    chart.SetTitleColor(clRed);
    EXPECT_EQ(PaintLines(chart.Handle())[0], "DrawText 0,2,297,16 \"CNR\" format=0x821 text=#FF0000 bk=transparent");
}

TEST_F(VclTest, ImageCanvasDrawsIntoItsPictureAndAssignCopiesIt) {
    TImage orig(&form, "ImgOrig", 0, 0, 40, 40), shown(&form, "ImgShown", 50, 0, 40, 40);
    orig.Hide();
    TCanvas* c = orig.Canvas();
    zs::test::GdiRecording rec;
    c->Brush.Color = clRed;
    c->FillRect(RECT{0, 0, 4, 4});
    c->Brush.Color = clBlue;
    c->Font.Color = clYellow;
    c->Ellipse(8, 8, 32, 32);
    c->TextOut(14, 14, "14");
    c->Brush.Clear = true;
    c->TextOut(1, 30, "N");
    EXPECT_EQ(rec.MemoryLines(), (std::vector<std::string>{
                                     "FillRect 0,0,4,4 brush=#FF0000",
                                     "Ellipse 8,8,32,32 pen=#000000 brush=#0000FF",
                                     "TextOut 14,14 \"14\" text=#FFFF00 bk=#0000FF",
                                     "TextOut 1,30 \"N\" text=#FFFF00 bk=transparent",
                                 }));
    EXPECT_EQ(c->Pixel(1, 1), clRed);
    EXPECT_EQ(shown.Canvas()->Pixel(1, 1), GetSysColor(COLOR_BTNFACE));
    shown.AssignPicture(orig);
    EXPECT_EQ(shown.Canvas()->Pixel(1, 1), clRed);
    EXPECT_EQ(shown.Canvas()->Pixel(20, 9), clBlue);
    // The window shows its picture.
    zs::test::ProcessEvents();
    zs::test::Pixels px = zs::test::Grab(shown.Handle());
    ASSERT_EQ(px.width, 40);
    EXPECT_EQ(px.At(1, 1), clRed);
}


// Column 0 of the rows a paint shows, in order.
std::vector<std::string> FirstColumn(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : Starting(lines, "TextOut 2,")) {
        size_t a = l.find('"'), b = l.rfind('"');
        out.push_back(l.substr(a + 1, b - a - 1));
    }
    return out;
}

TEST_F(VclTest, StringGridScrollsBelowItsFixedRow) {
    TStringGrid grid(&form, "Grid1", 0, 0, 4, 33, {50, 50, 50, 122}, 15);
    grid.SetCell(0, 0, "Channel");
    for (int r = 1; r <= 32; ++r) grid.SetCell(0, r, std::to_string(r));
    zs::test::ProcessEvents();
    int page = grid.VisibleRowCount();
    ASSERT_GE(page, 2);
    ASSERT_LT(page, 32);
    auto shown = [&](int from) {
        std::vector<std::string> want{"Channel"};
        for (int r = from; r < from + page && r <= 32; ++r) want.push_back(std::to_string(r));
        return want;
    };
    EXPECT_EQ(FirstColumn(PaintLines(grid.Handle())), shown(1));
    struct Step {
        const char* what;
        std::function<void()> act;
        int top;
    } steps[] = {
        {"click below the thumb", [&] { zs::test::ClickAt(grid.Handle(), 290, 140); }, 1 + page},
        {"click above the thumb", [&] { zs::test::ClickAt(grid.Handle(), 290, 1); }, 1},
        {"a click in the cells", [&] { zs::test::ClickAt(grid.Handle(), 100, 140); }, 1},
        {"down key", [&] { zs::test::PressKey(grid.Handle(), VK_DOWN); }, 2},
        {"end key", [&] { zs::test::PressKey(grid.Handle(), VK_END); }, 33 - page},
        {"wheel towards the user", [&] { zs::test::Wheel(grid.Handle(), -1); }, 33 - page},
        {"wheel away", [&] { zs::test::Wheel(grid.Handle(), 1); }, 30 - page},
        {"home key", [&] { zs::test::PressKey(grid.Handle(), VK_HOME); }, 1},
        {"wheel towards the user", [&] { zs::test::Wheel(grid.Handle(), -1); }, 4},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(grid.TopRow(), s.top) << s.what;
        EXPECT_EQ(FirstColumn(PaintLines(grid.Handle())), shown(s.top)) << s.what;
    }
    // The last row is reachable and nothing is drawn past it.
    grid.SetTopRow(99);
    EXPECT_EQ(FirstColumn(PaintLines(grid.Handle())).back(), "32");
}

}  // namespace
