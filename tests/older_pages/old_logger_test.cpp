// The older loggers' track-log page through its window, without a logger: what it shows, the unit
// switch, and a clear that says plainly that nothing was cleared.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "logger/app/LoggerUtilityDlg.h"
#include "logger/link/AppSettings.h"
#include "logger/pages/ConnectPage.h"
#include "logger/pages/OldLoggerPage.h"
#include "logger/res/resource.h"
#include "platform/win/dialogs.h"
#include "platform/win/testing.h"

namespace {

class OldLoggerPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        theSettings = CAppSettings();
        g_PortOpen = 0;
        dlg = std::make_unique<CLoggerUtilityDlg>();
        ASSERT_TRUE(dlg->Create(CLoggerUtilityDlg::IDD));
        page = dlg->m_pOldLoggerPage;
        // The tab stays hidden for every logger the utility identifies: the test shows the page itself.
        dlg->SelectPage(0);
        // Hides the connection page so that the old logger page is the only visible page.
        dlg->m_pConnectPage->ShowWindow(SW_HIDE);
        page->ShowWindow(SW_SHOW);
        zs::test::ProcessEvents();
    }
    HWND Control(int id) { return zs::test::FindControl(COldLoggerPage::IDD, id); }
    std::string Text(int id) { return zs::test::Text(Control(id)); }
    bool Checked(int id) { return SendMessage(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    // Polls IsBusy until the page's work ends. It returns false if the page never becomes idle,
    // and the tests assert on that result.
    bool WaitIdle() { return zs::test::WaitUntil([&] { return !page->IsBusy(); }); }

    std::unique_ptr<CLoggerUtilityDlg> dlg;
    COldLoggerPage* page = nullptr;
};

TEST_F(OldLoggerPageTest, OpensWithTheDefaults) {
    EXPECT_TRUE(Checked(IDC_OLD_ENABLE));
    EXPECT_TRUE(Checked(IDC_OLD_BY_TIME));
    EXPECT_TRUE(Checked(IDC_OLD_METER));
    EXPECT_TRUE(Checked(IDC_OLD_RECORD_CYCLE));
    EXPECT_EQ(Text(IDC_OLD_INTERVAL), "10");
    EXPECT_EQ(Text(IDC_OLD_DISTANCE), "100");
    EXPECT_EQ(Text(IDC_OLD_DISTANCE_UNIT), "Meter");
    EXPECT_EQ(Text(IDC_OLD_UPLOAD_PERCENT), "0%");
    // Mode 0 saves the raw memory as .trl, as the cancelled upload below asks.
    EXPECT_EQ(page->m_outputMode, 0);
    // Recording by time: the distance controls are grey.
    EXPECT_TRUE(IsWindowEnabled(Control(IDC_OLD_INTERVAL)));
    EXPECT_FALSE(IsWindowEnabled(Control(IDC_OLD_DISTANCE)));
    EXPECT_FALSE(IsWindowEnabled(Control(IDC_OLD_FOOT)));
}

TEST_F(OldLoggerPageTest, UnitSwitchConvertsTheDistance) {
    // The distance controls are enabled only once recording by distance is chosen.
    zs::test::Click(Control(IDC_OLD_BY_DISTANCE));
    zs::test::ProcessEvents();
    ASSERT_TRUE(IsWindowEnabled(Control(IDC_OLD_FOOT)));
    zs::test::Click(Control(IDC_OLD_FOOT));
    zs::test::ProcessEvents();
    // 100 m shows as 328 ft, and switching back to metres shows 100 again.
    EXPECT_EQ(Text(IDC_OLD_DISTANCE), "328");
    EXPECT_EQ(Text(IDC_OLD_DISTANCE_UNIT), "Foot");
    zs::test::Click(Control(IDC_OLD_METER));
    zs::test::ProcessEvents();
    EXPECT_EQ(Text(IDC_OLD_DISTANCE), "100");
    EXPECT_EQ(Text(IDC_OLD_DISTANCE_UNIT), "Meter");
}

TEST_F(OldLoggerPageTest, LoggingSwitchGreysTheSettings) {
    // Unchecking logging greys the recording settings and sets the logging value to 2.
    zs::test::Click(Control(IDC_OLD_ENABLE));
    zs::test::ProcessEvents();
    EXPECT_FALSE(Checked(IDC_OLD_ENABLE));
    for (int id : {IDC_OLD_BY_TIME, IDC_OLD_INTERVAL, IDC_OLD_RECORD_ONCE}) EXPECT_FALSE(IsWindowEnabled(Control(id))) << id;
    EXPECT_EQ(page->m_logging.value, 2);
}

TEST_F(OldLoggerPageTest, ClearSaysTheMemoryWasNotCleared) {
    zs::test::Click(Control(IDC_OLD_CLEAR));
    // The clear runs as busy work. The test waits for it to end, then handles pending window
    // updates before reading the texts.
    ASSERT_TRUE(WaitIdle());
    zs::test::ProcessEvents();
    EXPECT_EQ(Text(IDC_OLD_STATUS), "Track log not cleared: this device model cannot be erased from the PC.");
    EXPECT_EQ(Text(IDC_OLD_CLEAR_PERCENT), "0%");
    EXPECT_TRUE(IsWindowEnabled(Control(IDC_OLD_CLEAR)));
}

TEST_F(OldLoggerPageTest, ReadWithoutALoggerKeepsTheValuesAndSaysSo) {
    // No port is open (g_PortOpen is 0), so the read reports this and leaves the interval at 10.
    zs::test::Click(Control(IDC_OLD_READ));
    ASSERT_TRUE(WaitIdle());
    zs::test::ProcessEvents();
    EXPECT_EQ(Text(IDC_OLD_READ_STATUS), "Device not connected!");
    EXPECT_EQ(Text(IDC_OLD_INTERVAL), "10");
}

TEST_F(OldLoggerPageTest, CancelledUploadWritesNothing) {
    // ScriptedDialogs records each dialog request, and Cancel makes the next save dialog return
    // cancelled. Only that one request is made, and the status keeps its template text.
    zs::win::ScriptedDialogs dialogs;
    dialogs.Cancel();
    zs::test::Click(Control(IDC_OLD_UPLOAD));
    ASSERT_TRUE(WaitIdle());
    zs::test::ProcessEvents();
    auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, zs::win::DialogRequest::kSaveFile);
    EXPECT_EQ(requests[0].defExt, "trl");
    EXPECT_EQ(requests[0].text, "*.trl");
    EXPECT_EQ(requests[0].filter, "Track Log (*.trl)|*.trl");
    EXPECT_EQ(Text(IDC_OLD_STATUS), "Upload/Clear Status Message");
}

TEST(OldLoggerReplies, ValueIsReadUpToTheStar) {
    // ReplyValue returns the last field before the '*'. If the star has not arrived, the field is
    // empty, or the text is null, it returns -1.
    EXPECT_EQ(COldLoggerPage::ReplyValue("$PQZR182,3,3,10*2A\r\n"), 10);
    EXPECT_EQ(COldLoggerPage::ReplyValue("$PQZR182,3,4,100*1A\r\n"), 100);
    EXPECT_EQ(COldLoggerPage::ReplyValue("$PQZR182,3,6,1*2F\r\n"), 1);
    EXPECT_EQ(COldLoggerPage::ReplyValue("$PQZR182,3,4,"), -1);
    EXPECT_EQ(COldLoggerPage::ReplyValue("$PQZR182,3,4,12"), -1);   // not arrived up to the star
    EXPECT_EQ(COldLoggerPage::ReplyValue(nullptr), -1);
}

}  // namespace
