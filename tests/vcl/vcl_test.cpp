// The class library's behaviours the form relies on, through the messages a user's action sends.
#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
