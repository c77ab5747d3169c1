// The track-log page against the logger simulator: settings shown, applied and reset, the erase, the hidden read.
#include "tests/pages/PagesFixture.h"

#include <algorithm>
#include <atomic>
#include <functional>

#include "platform/sys/clock.h"

namespace pages_test {
namespace {

// Real sleeps until `fast()` holds, then sleeps that pass at once: a wait that must see the logger answer,
// followed by a long unanswered one.
class SwitchingClock : public zs::sys::Clock {
public:
    // Stores the predicate that SleepMs consults on every call.
    explicit SwitchingClock(std::function<bool()> fast) : m_fast(std::move(fast)) {}
    // Adds the skipped milliseconds to real time, so deadlines measured through NowMs still run
    // out while sleeps pass at once.
    uint64_t NowMs() override { return m_real.NowMs() + m_skipped; }
    void SleepMs(uint32_t ms) override {
        // The predicate is checked on every sleep, so the switch to skipping happens at the first
        // sleep after it turns true. A skipped sleep only advances the reported time.
        if (m_fast()) m_skipped += ms;
        else m_real.SleepMs(ms);
    }
private:
    std::function<bool()> m_fast;
    zs::sys::RealClock m_real;
    // Atomic because NowMs reads it and SleepMs writes it, possibly from different threads.
    std::atomic<uint64_t> m_skipped{0};
};

class TrackLogPageTest : public PagesTest {
protected:
    // ASSERT_TRUE in this void helper only leaves the helper. The calling test goes on, so its own
    // checks then fail against a page that is not shown.
    void ConnectAndShow(std::vector<std::string> simArgs = {}) {
        StartSim(std::move(simArgs));
        Connect();
        ClickTab(theSettings.m_trackLogTab);
        ASSERT_TRUE(zs::test::WidgetVisible(Page(IDC_INTERVAL)));
    }
    // Control ids on the track-log page, used with Page() and ClickMain().
    static constexpr int IDC_INTERVAL = 1096, IDC_DISTANCE = 1097, IDC_OVERWRITE = 1074, IDC_FULL = 1073,
                         IDC_BY_SECOND = 1122, IDC_BY_DISTANCE = 1123, IDC_UNIT = 1033, IDC_SETTING_STATUS = 1050,
                         IDC_STATUS = 1048, IDC_CLEAR = 1007, IDC_APPLY_ALL = 1001, IDC_DEFAULT_ALL = 1002;
};

// Traced from the simulator arguments: an interval of 50 shows as "5" and a distance of 1000 shows
// as "100" in meters. Method 2 checks Full rather than Overwrite, and by-second is chosen.
TEST_F(TrackLogPageTest, ShowsTheLoggersSettingsAfterAConnection) {
    ConnectAndShow({"--interval", "50", "--distance", "1000", "--method", "2"});
    EXPECT_EQ(Selected(Page(IDC_INTERVAL)), "5");
    EXPECT_EQ(Selected(Page(IDC_DISTANCE)), "100");
    EXPECT_TRUE(Checked(Page(IDC_FULL)));
    EXPECT_FALSE(Checked(Page(IDC_OVERWRITE)));
    EXPECT_TRUE(Checked(Page(IDC_BY_SECOND)));
    EXPECT_FALSE(Checked(Page(IDC_BY_DISTANCE)));
    EXPECT_EQ(PageText(IDC_UNIT), "meter");
    EXPECT_EQ(PageText(IDC_SETTING_STATUS), "Read Status Message");
    EXPECT_EQ(PageText(IDC_STATUS), "Upload/Clear Status Message");
    EXPECT_EQ(PageText(1038), "100%");
}

// Interval "10" is sent as 100 and distance "300" as 3000, each twice. Overwrite is sent as field
// 6 with value 1, also twice. The by-distance flag goes once in its own sentence. Both the
// simulator and theSettings must end with the new values.
TEST_F(TrackLogPageTest, ApplySendsEachChangedSettingTwiceThenTheByDistanceFlagOnce) {
    ConnectAndShow();
    zs::test::ChooseItem(Page(IDC_INTERVAL), 2);   // "10"
    zs::test::ChooseItem(Page(IDC_DISTANCE), 3);   // "300"
    zs::test::Click(Page(IDC_OVERWRITE));
    zs::test::Click(Page(IDC_BY_DISTANCE));
    // Records every text the status control shows, so the intermediate progress lines are checked
    // as well as the final one.
    TextLog status(Page(IDC_SETTING_STATUS));
    // Marks the commands already received, so ReceivedSince returns only what Apply sent.
    const size_t before = ReceivedCount();
    ClickMain(IDC_APPLY_ALL);
    const std::vector<std::string> expected = {
        "$PQZR182,1,3,100", "$PQZR182,1,3,100", "$PQZR182,1,4,3000", "$PQZR182,1,4,3000",
        "$PQZR182,1,6,1",   "$PQZR182,1,6,1",   "$ZARVO580,9,1",
    };
    EXPECT_EQ(ReceivedSince(before), expected);
    EXPECT_EQ(PageText(IDC_SETTING_STATUS), "Updating Settings Successfully!");
    const std::vector<std::string> lines = {"Updating Second Settings...", "Updating Distance Settings...",
                                            "Updating Record Style Settings...", "Updating Settings Successfully!"};
    EXPECT_EQ(status.Seen(), lines);
    EXPECT_EQ(m_sim->Interval(), 100);
    EXPECT_EQ(m_sim->Distance(), 3000);
    EXPECT_EQ(m_sim->Method(), 1);
    EXPECT_EQ(m_sim->ByDistance(), 1);
    EXPECT_EQ(theSettings.m_logInterval, 100);
    EXPECT_EQ(theSettings.m_logDistance, 3000);
    EXPECT_EQ(theSettings.m_recordMethod, 1);
    EXPECT_EQ(theSettings.m_logByDistance, 1);

    // A second Apply with nothing changed must send nothing, yet still report success.
    const size_t second = ReceivedCount();
    ClickMain(IDC_APPLY_ALL);
    EXPECT_TRUE(ReceivedSince(second).empty());
    EXPECT_EQ(PageText(IDC_SETTING_STATUS), "Updating Settings Successfully!");
}

// A stored distance of 304 tenths of a metre shows as 100 ft. Choosing 150 ft sends 457: 150 ×
// 0.3048 = 45.72 m, which is 457 tenths.
TEST_F(TrackLogPageTest, FeetLoggerShowsFeetAndSendsFeetInTenthsOfAMetre) {
    ConnectAndShow({"--unit", "1", "--distance", "304"});
    EXPECT_EQ(PageText(IDC_UNIT), "ft");
    EXPECT_EQ(Selected(Page(IDC_DISTANCE)), "100");
    zs::test::ChooseItem(Page(IDC_DISTANCE), 2);   // "150" feet
    const size_t before = ReceivedCount();
    ClickMain(IDC_APPLY_ALL);
    const std::vector<std::string> expected = {"$PQZR182,1,4,457", "$PQZR182,1,4,457"};
    EXPECT_EQ(ReceivedSince(before), expected);
    EXPECT_EQ(m_sim->Distance(), 457);
}

// Neither settings sentence is answered. The page must give up after the interval command and keep
// every stored value. It must also set m_linkFailed.
TEST_F(TrackLogPageTest, ALoggerThatStopsAnsweringGetsNoSuccessAndSettingsStay) {
    ConnectAndShow({"--fault", "PQZR182,1:silent", "--fault", "ZARVO580,9:silent"});
    // A copy taken before the change, compared field by field after the failed Apply.
    const CAppSettings saved = theSettings;
    zs::test::ChooseItem(Page(IDC_INTERVAL), 2);
    zs::test::ChooseItem(Page(IDC_DISTANCE), 3);
    TextLog status(Page(IDC_SETTING_STATUS));
    const size_t before = ReceivedCount();
    {
        // The fast clock makes each unanswered wait end at once, for the Apply click only.
        zs::sys::ScopedClock scoped(&m_clocks.Keep<zs::sys::FastClock>());
        ClickMain(IDC_APPLY_ALL);
    }
    EXPECT_EQ(PageText(IDC_SETTING_STATUS), "Connection to Device Failed");
    for (const std::string& s : status.Seen()) EXPECT_NE(s, "Updating Settings Successfully!");
    EXPECT_EQ(theSettings.m_logInterval, saved.m_logInterval);
    EXPECT_EQ(theSettings.m_logDistance, saved.m_logDistance);
    EXPECT_EQ(theSettings.m_recordMethod, saved.m_recordMethod);
    // The retrying sender's first sending and its 50 repeats, then the page stops: no distance command.
    std::vector<std::string> sent = ReceivedSince(before);
    EXPECT_EQ(sent.size(), 51u);
    for (const std::string& s : sent) EXPECT_EQ(s, "$PQZR182,1,3,100");
    EXPECT_EQ(theSettings.m_linkFailed, 1);
}

// The flag sentence is sent 6 times in all when unanswered. theSettings keeps the old flag of 0,
// and the status reports the failed connection.
TEST_F(TrackLogPageTest, UnansweredByDistanceFlagIsTriedSixTimesAndKeepsTheOldFlag) {
    ConnectAndShow({"--fault", "ZARVO580,9:silent"});
    zs::test::Click(Page(IDC_BY_DISTANCE));
    const size_t before = ReceivedCount();
    {
        zs::sys::ScopedClock scoped(&m_clocks.Keep<zs::sys::FastClock>());
        ClickMain(IDC_APPLY_ALL);
    }
    EXPECT_EQ(ReceivedSince(before), std::vector<std::string>(6, "$ZARVO580,9,1"));
    EXPECT_EQ(theSettings.m_logByDistance, 0);
    EXPECT_EQ(PageText(IDC_SETTING_STATUS), "Connection to Device Failed");
}

// An interval of 20 still selects "5", and a distance of 1500 selects "150". Method 3 checks
// Overwrite and is stored as 1.
TEST_F(TrackLogPageTest, MappingOfTheLoggersValues) {
    ConnectAndShow({"--interval", "20", "--distance", "1500", "--method", "3"});
    EXPECT_EQ(Selected(Page(IDC_INTERVAL)), "5");
    EXPECT_EQ(Selected(Page(IDC_DISTANCE)), "150");
    EXPECT_TRUE(Checked(Page(IDC_OVERWRITE)));
    EXPECT_FALSE(Checked(Page(IDC_FULL)));
    EXPECT_EQ(theSettings.m_recordMethod, 1);
}

// In feet, 914 tenths of a metre shows as 300 ft. Default All only resets the controls. `before`
// is not moved, so the last check also proves that Default All sent nothing: 100 ft is 304 tenths,
// interval 5 is 50 and Full is method 2.
TEST_F(TrackLogPageTest, DefaultAllWithFeetSendsNothingAndApplyThenSendsTheDefaults) {
    ConnectAndShow({"--unit", "1", "--interval", "100", "--distance", "914", "--method", "1", "--by-distance", "1"});
    EXPECT_EQ(Selected(Page(IDC_DISTANCE)), "300");
    EXPECT_TRUE(Checked(Page(IDC_BY_DISTANCE)));
    const size_t before = ReceivedCount();
    ClickMain(IDC_DEFAULT_ALL);
    EXPECT_EQ(Selected(Page(IDC_INTERVAL)), "5");
    EXPECT_EQ(Selected(Page(IDC_DISTANCE)), "100");
    EXPECT_TRUE(Checked(Page(IDC_FULL)));
    EXPECT_FALSE(Checked(Page(IDC_OVERWRITE)));
    EXPECT_TRUE(Checked(Page(IDC_BY_SECOND)));
    EXPECT_FALSE(Checked(Page(IDC_BY_DISTANCE)));
    EXPECT_TRUE(ReceivedSince(before).empty());
    // The defaults are what "Apply All" then sends: 100 feet are 304 tenths of a metre.
    ClickMain(IDC_APPLY_ALL);
    const std::vector<std::string> expected = {
        "$PQZR182,1,3,50", "$PQZR182,1,3,50", "$PQZR182,1,4,304", "$PQZR182,1,4,304",
        "$PQZR182,1,6,2",  "$PQZR182,1,6,2",  "$ZARVO580,9,0",
    };
    EXPECT_EQ(ReceivedSince(before), expected);
}

// An answered erase is sent exactly once and ends with the address query. The connect page's field
// 1007 and m_recordsLeft then both hold 131072, and the Clear and Apply All controls are enabled
// again.
TEST_F(TrackLogPageTest, ClearErasesOnceAndShowsTheFreedMemory) {
    ConnectAndShow();
    TextLog status(Page(IDC_STATUS));
    const size_t before = ReceivedCount();
    zs::test::Click(Page(IDC_CLEAR));
    const std::vector<std::string> lines = {"Start Clearing...", "Clear Succeed!"};
    EXPECT_EQ(status.Seen(), lines);
    EXPECT_EQ(zs::test::Text(Control(CConnectPage::IDD, 1007)), "131072");
    EXPECT_EQ(theSettings.m_recordsLeft, 131072);
    std::vector<std::string> sent = ReceivedSince(before);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "$PQZR182,6,1");
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "$PQZR182,6,1"), 1);
    EXPECT_EQ(sent.back(), "$PQZR182,2,8");
    EXPECT_TRUE(zs::test::WidgetEnabled(Page(IDC_CLEAR)));
    EXPECT_TRUE(zs::test::WidgetEnabled(Control(CLoggerUtilityDlg::IDD, IDC_APPLY_ALL)));
}

// An acknowledgement that arrives in two parts, the first ending before its result field, is waited for as a
// whole: the logger did the work, so Apply and Clear succeed.
TEST_F(TrackLogPageTest, SplitAcknowledgementsAreReadWhole) {
    ConnectAndShow({"--fault", "PQZR182,1,3#1:split=8,120", "--fault", "PQZR182,1,3#3:split=13,120", "--fault",
                    "PQZR182,6#1:split=13,120"});
    zs::test::ChooseItem(Page(IDC_INTERVAL), 2);   // "10": the head alone comes first
    ClickMain(IDC_APPLY_ALL);
    EXPECT_EQ(PageText(IDC_SETTING_STATUS), "Updating Settings Successfully!");
    EXPECT_EQ(m_sim->Interval(), 100);
    zs::test::ChooseItem(Page(IDC_INTERVAL), 3);   // "15": the head and the command's number come first
    ClickMain(IDC_APPLY_ALL);
    EXPECT_EQ(PageText(IDC_SETTING_STATUS), "Updating Settings Successfully!");
    EXPECT_EQ(m_sim->Interval(), 150);
    zs::test::Click(Page(IDC_CLEAR));
    EXPECT_EQ(PageText(IDC_STATUS), "Clear Succeed!");
}

// An unanswered erase is sent three times. The failure text is shown and the memory field and
// m_recordsLeft stay as they were.
TEST_F(TrackLogPageTest, SilentEraseFailsAfterThreeSendings) {
    ConnectAndShow({"--fault", "PQZR182,6:silent"});
    // Seeds the field with a value no erase produces, so any overwrite would show.
    SetDlgItemText(dlg->m_pConnectPage->m_hWnd, 1007, "4660");
    const int left = theSettings.m_recordsLeft;
    TextLog status(Page(IDC_STATUS));
    const size_t before = ReceivedCount();
    {
        zs::sys::ScopedClock scoped(&m_clocks.Keep<zs::sys::FastClock>());
        zs::test::Click(Page(IDC_CLEAR));
    }
    EXPECT_EQ(ReceivedSince(before), std::vector<std::string>(3, "$PQZR182,6,1"));
    const std::vector<std::string> lines = {"Start Clearing...", "Clear Failed! No Device Connected! "};
    EXPECT_EQ(status.Seen(), lines);
    EXPECT_EQ(zs::test::Text(Control(CConnectPage::IDD, 1007)), "4660");
    EXPECT_EQ(theSettings.m_recordsLeft, left);
    EXPECT_TRUE(zs::test::WidgetEnabled(Page(IDC_CLEAR)));
}

// Only the address query is unanswered. The erase still succeeds and the query is sent 50 times.
// The memory field keeps its seeded value.
TEST_F(TrackLogPageTest, UnansweredAddressAfterAnEraseLeavesTheMemoryFieldAlone) {
    ConnectAndShow({"--fault", "PQZR182,2,8:silent"});
    SetDlgItemText(dlg->m_pConnectPage->m_hWnd, 1007, "4660");
    const int left = theSettings.m_recordsLeft;
    const size_t before = ReceivedCount();
    {
        // The erase is answered in real time; the 50 unanswered address polls after it pass at once.
        auto& clock = m_clocks.Keep<SwitchingClock>([&] {
            // Uses SentSince and is re-evaluated on each sleep, so real sleeps last until the
            // first address query goes out.
            std::vector<std::string> sent = SentSince(before);
            return std::find(sent.begin(), sent.end(), "$PQZR182,2,8") != sent.end();
        });
        zs::sys::ScopedClock scoped(&clock);
        zs::test::Click(Page(IDC_CLEAR));
    }
    std::vector<std::string> sent = ReceivedSince(before);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "$PQZR182,6,1"), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "$PQZR182,2,8"), 50);
    EXPECT_EQ(PageText(IDC_STATUS), "Clear Succeed!");
    EXPECT_EQ(zs::test::Text(Control(CConnectPage::IDD, 1007)), "4660");
    EXPECT_EQ(theSettings.m_recordsLeft, left);
}

// No Connect is made, so the track-log page has no port. Clear must fail with the no-device text,
// and ReceivedSince(0) shows that nothing at all reached the simulator.
TEST_F(TrackLogPageTest, ClearWithoutAPortSendsNothing) {
    StartSim();
    ClickTab(0);
    theSettings.m_deviceType = 3;
    dlg->ShowDeviceModel();
    ClickTab(theSettings.m_trackLogTab);
    zs::test::Click(Page(IDC_CLEAR));
    EXPECT_EQ(PageText(IDC_STATUS), "Clear Failed! No Device Connected! ");
    EXPECT_TRUE(ReceivedSince(0).empty());
}

// With m_recordsLeft at 0, ShowDeviceSettings disables the six settings controls. A later
// successful connection must enable them again.
TEST_F(TrackLogPageTest, AFailedConnectDoesNotLeaveTheSettingsDisabled) {
    StartSim();
    // A failed connection leaves no free records known: the settings are off.
    theSettings.m_recordsLeft = 0;
    page->ShowDeviceSettings();
    for (int id : {IDC_OVERWRITE, IDC_FULL, IDC_BY_SECOND, IDC_BY_DISTANCE, IDC_INTERVAL, IDC_DISTANCE})
        EXPECT_FALSE(IsWindowEnabled(Page(id))) << id;
    Connect();
    ClickTab(theSettings.m_trackLogTab);
    for (int id : {IDC_OVERWRITE, IDC_FULL, IDC_BY_SECOND, IDC_BY_DISTANCE, IDC_INTERVAL, IDC_DISTANCE})
        EXPECT_TRUE(zs::test::WidgetEnabled(Page(id))) << id;
}

// Control 1082 is hidden and disabled. Sending its click notification directly must read field 6,
// then 3, then 4. The page then shows the values that were changed behind it.
TEST_F(TrackLogPageTest, HiddenReadFetchesTheSettingsAgain) {
    ConnectAndShow();
    HWND read = Page(1082);
    EXPECT_FALSE(zs::test::WidgetVisible(read));
    EXPECT_FALSE(IsWindowEnabled(read));
    // The logger's settings changed behind the page's back (another program, the logger's own keys).
    page->SendLogCommandRetry(1, 3, 100);
    page->SendLogCommandRetry(1, 4, 3000);
    page->SendLogCommandRetry(1, 6, 1);
    const size_t before = ReceivedCount();
    // The button cannot be clicked; its notification is what the hidden path answers.
    SendMessage(page->m_hWnd, WM_COMMAND, MAKEWPARAM(1082, BN_CLICKED), reinterpret_cast<LPARAM>(read));
    const std::vector<std::string> expected = {"$PQZR182,2,6", "$PQZR182,2,3", "$PQZR182,2,4"};
    EXPECT_EQ(PageText(IDC_SETTING_STATUS), "Update Setting Successfully.");
    EXPECT_EQ(Selected(Page(IDC_INTERVAL)), "10");
    EXPECT_EQ(Selected(Page(IDC_DISTANCE)), "300");
    EXPECT_TRUE(Checked(Page(IDC_OVERWRITE)));
    EXPECT_EQ(theSettings.m_logInterval, 100);
    EXPECT_EQ(theSettings.m_logDistance, 3000);
    EXPECT_EQ(theSettings.m_recordMethod, 1);
    EXPECT_EQ(ReceivedSince(before), expected);
}

// Without StartSim or Connect, the hidden read reports the failed connection.
TEST_F(TrackLogPageTest, HiddenReadWithoutAPortSaysTheConnectionFailed) {
    ClickTab(0);
    SendMessage(page->m_hWnd, WM_COMMAND, MAKEWPARAM(1082, BN_CLICKED), reinterpret_cast<LPARAM>(Page(1082)));
    EXPECT_EQ(PageText(IDC_SETTING_STATUS), "Connection to Device Failed");
}

// AcknowledgementResult returns the number after "$PQZR001,182,". Text before the '$' is skipped.
// A reply cut off before or at the result field, a command echo, other text and null all give -1.
TEST(Acknowledgement, ResultField) {
    const struct {
        const char* reply;
        int result;
    } cases[] = {
        {"$PQZR001,182,3*2A\r\n", 3},
        {"$PQZR001,182,2*2B\r\n", 2},
        {"NONE$PQZR001,182,3*2A\r\n", 3},
        {"$PQZR001,182", -1},
        {"$PQZR001,182,", -1},
        {"$PQZR182,3,3,50*00\r\n", -1},
        {"Not Connected", -1},
        {nullptr, -1},
    };
    // Streams the reply, or "null", so a failing case can be identified.
    for (const auto& c : cases) EXPECT_EQ(AcknowledgementResult(c.reply), c.result) << (c.reply ? c.reply : "null");
}

}  // namespace
}  // namespace pages_test
