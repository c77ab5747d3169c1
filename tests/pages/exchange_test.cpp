// Long exchanges with the logger keep the window alive: while the connection, the erase, the settings, the
// disconnection or the name write wait on the logger, the main dialog serves its messages and paints, the
// status text of the wait is already on the screen, and nothing that could start a second exchange or close
// the program acts. Each wait still ends within its bound with its own message and the same bytes on the line.
#include "tests/pages/PagesFixture.h"

#include <algorithm>
#include <functional>

#include "platform/sys/clock.h"

namespace pages_test {
namespace {

constexpr int IDC_CONN_CONNECT = 1002, IDC_CONN_STATUS = 1003, IDC_CONN_PORT = 1116, IDC_CONN_WRITE_NAME = 1095,
              IDC_CONN_USER_NAME = 1161, IDC_TRK_STATUS = 1048, IDC_TRK_SETTING_STATUS = 1050, IDC_TRK_CLEAR = 1007,
              IDC_TRK_UPLOAD = 1036, IDC_TRK_INTERVAL = 1096, IDC_APPLY_ALL = 1001;

// What the user sees at the moment the main dialog serves a message posted at the start of an exchange.
struct Moment {
    bool served = false;
    std::string status;          // the text of the exchange's status control
    bool starterEnabled = true;  // the control that started the exchange
    bool okEnabled = true;       // the main dialog's "OK"
    bool tabsHeld = false;
    int currentTab = -1;
};

// Posts a message to the main dialog when the exchange begins: when a control is given a certain text, or when
// the control that starts the exchange is disabled. The message is served during the exchange only if the
// exchange serves the window's queue while it waits. The page's paints of the status control are recorded
// (its colour request, WM_CTLCOLORSTATIC, comes with every paint).
class Probe {
public:
    static constexpr UINT kProbeMessage = WM_APP + 61;

    Probe(CLoggerUtilityDlg* main, HWND page, HWND status, HWND starter, std::string triggerText)
        : m_main(main), m_page(page), m_status(status), m_starter(starter), m_trigger(std::move(triggerText)) {
        Current() = this;
        m_oldMain = Subclass(main->m_hWnd, MainProc);
        m_oldPage = Subclass(page, PageProc);
        m_oldTrigger = Subclass(m_trigger.empty() ? starter : status, TriggerProc);
    }
    ~Probe() {
        SetWindowLongPtr(m_main->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldMain));
        SetWindowLongPtr(m_page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldPage));
        SetWindowLongPtr(m_trigger.empty() ? m_starter : m_status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldTrigger));
        Current() = nullptr;
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // Runs on the window's thread while the message is served (the user's own actions during the wait).
    std::function<void()> during;
    Moment moment;
    std::vector<std::string> painted;   // the status control's text at each of its paints

private:
    static Probe*& Current() {
        static Probe* p = nullptr;
        return p;
    }
    static WNDPROC Subclass(HWND h, WNDPROC proc) {
        return reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
    }
    static LRESULT MainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
        Probe* p = Current();
        if (m == kProbeMessage) {
            p->moment.served = true;
            p->moment.status = zs::test::Text(p->m_status);
            p->moment.starterEnabled = zs::test::WidgetEnabled(p->m_starter);
            p->moment.okEnabled = zs::test::WidgetEnabled(p->m_main->m_okButton.m_hWnd);
            p->moment.tabsHeld = p->m_main->m_tab.IsHeld() != FALSE;
            p->moment.currentTab = p->m_main->m_tab.GetCurSel();
            if (p->during) p->during();
            return 0;
        }
        return CallWindowProc(p->m_oldMain, h, m, w, l);
    }
    static LRESULT PageProc(HWND h, UINT m, WPARAM w, LPARAM l) {
        Probe* p = Current();
        if (m == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(l) == p->m_status) p->painted.push_back(zs::test::Text(p->m_status));
        return CallWindowProc(p->m_oldPage, h, m, w, l);
    }
    static LRESULT TriggerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
        Probe* p = Current();
        LRESULT r = CallWindowProc(p->m_oldTrigger, h, m, w, l);
        bool begins = p->m_trigger.empty() ? (m == WM_ENABLE && !w)
                                           : (m == WM_SETTEXT && l && p->m_trigger == reinterpret_cast<const char*>(l));
        if (begins && !p->m_posted) {
            p->m_posted = true;
            PostMessage(p->m_main->m_hWnd, kProbeMessage, 0, 0);
        }
        return r;
    }

    CLoggerUtilityDlg* m_main;
    HWND m_page, m_status, m_starter;
    std::string m_trigger;
    WNDPROC m_oldMain = nullptr, m_oldPage = nullptr, m_oldTrigger = nullptr;
    bool m_posted = false;
};

class ExchangeTest : public PagesTest {
protected:
    HWND Conn(int id) { return Control(CConnectPage::IDD, id); }
    HWND Trk(int id) { return Control(CTrackLogPage::IDD, id); }
    // The connection page on the simulator's port (COM12: the list's twelfth entry).
    void ChooseSimPort() { zs::test::ChooseItem(Conn(IDC_CONN_PORT), 11); }
    // Connected through the page's own Connect, on the real clock.
    void ConnectThroughThePage() {
        ChooseSimPort();
        zs::test::Click(Conn(IDC_CONN_CONNECT));
        ASSERT_EQ(zs::test::Text(Conn(IDC_CONN_STATUS)), "Device Connected!");
    }
    // The track-log page shown, its sender on the test's own port.
    void ShowTrackLogPage() {
        Connect();
        ClickTab(theSettings.m_trackLogTab);
        ASSERT_TRUE(zs::test::WidgetVisible(Trk(IDC_TRK_CLEAR)));
    }
};

struct ExchangeCase {
    const char* name;
    std::vector<std::string> simArgs;
    bool trackLogPage;     // else the connection page
    bool fastClock;        // the long unanswered waits pass at once
    int statusId;
    int starterId;
    const char* before;    // the status text shown before the wait ("" : the starter's disabling begins it)
    const char* after;     // the status text the bounded wait ends with
    const char* sentence;  // what the logger receives during the exchange, and how often
    size_t times;
};

void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.name; }

const ExchangeCase kExchanges[] = {
    // 51 probes of 60 polls on a silent port: about 20 s on the real clock.
    {"ConnectOnASilentPort", {"--fault", "*:silent"}, false, true, IDC_CONN_STATUS, IDC_CONN_CONNECT,
     "Connecting to device...", "Timeout. Device Disconnected!", "$PQZR182,2,1", 51},
    // Three sendings of 1,000 polls: nearly two minutes on the real clock.
    {"ClearWithoutAcknowledgement", {"--fault", "PQZR182,6:silent"}, true, true, IDC_TRK_STATUS, IDC_TRK_CLEAR,
     "Start Clearing...", "Clear Failed! No Device Connected! ", "$PQZR182,6,1", 3},
    {"ApplyWithoutAcknowledgement", {"--fault", "PQZR182,1:silent"}, true, true, IDC_TRK_SETTING_STATUS, IDC_APPLY_ALL,
     "Updating Second Settings...", "Connection to Device Failed", "$PQZR182,1,3,100", 51},
    // The goodbye's one-second pause, on the real clock.
    {"Disconnect", {}, false, false, IDC_CONN_STATUS, IDC_CONN_CONNECT, "Disconnecting device...",
     "Device Disconnected!", "$ZARVO580,2", 1},
    // The name write's half-second pause, on the real clock.
    {"WriteName", {}, false, false, IDC_CONN_STATUS, IDC_CONN_WRITE_NAME, "", "Device Connected!",
     "$ZARVO580,4,carol", 1},
};

class Exchanges : public ExchangeTest, public testing::WithParamInterface<ExchangeCase> {};

TEST_P(Exchanges, TheWindowServesItsMessagesWhileTheLoggerIsWaitedFor) {
    const ExchangeCase& c = GetParam();
    StartSim(c.simArgs);
    const bool connectFirst = std::string(c.name) == "Disconnect" || std::string(c.name) == "WriteName";
    if (connectFirst) ConnectThroughThePage();
    if (c.trackLogPage) {
        ShowTrackLogPage();
        if (c.starterId == IDC_APPLY_ALL) zs::test::ChooseItem(Trk(IDC_TRK_INTERVAL), 2);   // "10": one change to apply
    }
    if (std::string(c.name) == "WriteName") {
        SetWindowText(Conn(IDC_CONN_USER_NAME), "");
        zs::test::TypeText(Conn(IDC_CONN_USER_NAME), "carol");
    }
    if (!connectFirst && !c.trackLogPage) ChooseSimPort();
    // No keep-alive may add its sentences to the count (the connection starts one).
    dlg->EnableKeepAlive(0);

    HWND pageWindow = c.trackLogPage ? page->m_hWnd : dlg->m_pConnectPage->m_hWnd;
    HWND status = c.trackLogPage ? Trk(c.statusId) : Conn(c.statusId);
    HWND starter = c.starterId == IDC_APPLY_ALL ? Control(CLoggerUtilityDlg::IDD, IDC_APPLY_ALL)
                   : c.trackLogPage           ? Trk(c.starterId)
                                              : Conn(c.starterId);
    const int tabBefore = dlg->m_tab.GetCurSel();
    const size_t sentBefore = ReceivedCount();
    Probe probe(dlg.get(), pageWindow, status, starter, c.before);
    {
        zs::sys::Clock* clock = c.fastClock ? static_cast<zs::sys::Clock*>(&m_clocks.Keep<zs::sys::FastClock>())
                                            : &m_clocks.Keep<zs::sys::RealClock>();
        zs::sys::ScopedClock scoped(clock);
        zs::test::Click(starter);
    }

    // During the wait: the message was served, the wait's text was already there and painted, and the controls
    // that could start another exchange were off.
    EXPECT_TRUE(probe.moment.served);
    if (*c.before) {
        EXPECT_EQ(probe.moment.status, c.before);
        EXPECT_NE(std::find(probe.painted.begin(), probe.painted.end(), c.before), probe.painted.end());
    }
    EXPECT_FALSE(probe.moment.starterEnabled);
    EXPECT_FALSE(probe.moment.okEnabled);
    EXPECT_TRUE(probe.moment.tabsHeld);
    EXPECT_EQ(probe.moment.currentTab, tabBefore);

    // After it: the bounded wait ended with its message, the same sentences went out, and the controls are back.
    EXPECT_EQ(zs::test::Text(status), c.after);
    std::vector<std::string> sent = ReceivedSince(sentBefore);
    EXPECT_EQ(sent, std::vector<std::string>(c.times, c.sentence));
    EXPECT_TRUE(zs::test::WidgetEnabled(starter));
    EXPECT_TRUE(zs::test::WidgetEnabled(dlg->m_okButton.m_hWnd));
    EXPECT_FALSE(dlg->m_tab.IsHeld());
}

INSTANTIATE_TEST_SUITE_P(LongWaits, Exchanges, testing::ValuesIn(kExchanges),
                         [](const testing::TestParamInfo<ExchangeCase>& i) { return std::string(i.param.name); });

// The user's close box, a click on another tab and Escape during a long wait: the page stays, the exchange runs to
// its own end, and only then does the program close.
TEST_F(ExchangeTest, CloseBoxTabsAndEscapeDuringAWaitActAfterItsEnd) {
    StartSim({"--fault", "PQZR182,6:silent"});
    ShowTrackLogPage();
    const int trackLogTab = dlg->m_tab.GetCurSel();
    const size_t sentBefore = ReceivedCount();
    Probe probe(dlg.get(), page->m_hWnd, Trk(IDC_TRK_STATUS), Trk(IDC_TRK_CLEAR), "Start Clearing...");
    bool stillThere = false;
    probe.during = [&] {
        zs::test::PressCloseBox(dlg->m_hWnd);
        ClickTab(0);
        zs::test::PressKey(dlg->m_hWnd, VK_ESCAPE);
        stillThere = IsWindowVisible(dlg->m_hWnd) && dlg->m_tab.GetCurSel() == trackLogTab;
    };
    {
        zs::sys::ScopedClock scoped(&m_clocks.Keep<zs::sys::FastClock>());
        zs::test::Click(Trk(IDC_TRK_CLEAR));
        EXPECT_TRUE(probe.moment.served);
        EXPECT_TRUE(stillThere);
        EXPECT_EQ(dlg->m_tab.GetCurSel(), trackLogTab);
        EXPECT_EQ(PageText(IDC_TRK_STATUS), "Clear Failed! No Device Connected! ");
        EXPECT_EQ(ReceivedSince(sentBefore), std::vector<std::string>(3, "$PQZR182,6,1"));
        // The close that was asked for comes now.
        EXPECT_TRUE(zs::test::WaitUntil([&] { return !IsWindowVisible(dlg->m_hWnd); }, 100));
    }
}

}  // namespace
}  // namespace pages_test
