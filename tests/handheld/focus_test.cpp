// OrvexCE's keyboard after a dialog or a message box: the keys typed on the device reach the control that had them
// before, at once, as the dialog manager gives the focus back.
#include <gtest/gtest.h>

#include <string>

#include "platform/sys/module.h"
#include "platform/win/screen.h"
#include "platform/win/testing.h"
#include "receiver/handheld/NemaView.h"
#include "receiver/handheld/ReceiverTool.h"
#include "receiver/handheld/ReceiverToolDlg.h"
#include "receiver/handheld/res/resource.h"
#include "tests/handheld/device_fixture.h"

namespace {

// How the user ends "Save As..." and, when it was confirmed, the box that says the port is closed.
struct Ending {
    const char* name;
    bool confirm;   // Save As confirmed (its OK), so that the box follows; else cancelled
    bool byKey;     // Enter or Escape typed on the device, else a click on the button
};
const Ending kEndings[] = {
    {"Save As cancelled by Escape", false, true},
    {"Save As cancelled by its button", false, false},
    {"Save As and the box ended by Enter", true, true},
    {"Save As and the box ended by their OK", true, false},
};

const Ending* g_ending = nullptr;
bool g_boxSeen = false;

// Answers the box once it is up, inside its own wait.
void AnswerBox(HWND, UINT, UINT_PTR id, DWORD) {
    if (zs::test::OpenMessageBoxText().empty()) return;
    KillTimer(nullptr, id);
    g_boxSeen = true;
    if (g_ending->byKey) zs::test::PressWindowKey(theNemaView.m_hWnd, VK_RETURN);
    else zs::test::PressMessageBoxButton();
}

class HandheldFocus : public zs::test::OrvexCEOnDevice {
protected:
    HandheldFocus() : OrvexCEOnDevice("zs-hhfocus") {}
};

}  // namespace

// "Start Log" holds the focus and Space presses it: "Save As..." opens. However it and the box after it end, Space
// typed on the device at once presses "Start Log" again, without a Tab or a click first.
TEST_F(HandheldFocus, SpacePressesTheFocusedButtonAgainAtOnceAfterTheDialogAndTheBox) {
    ASSERT_TRUE(m_main.Create(CReceiverToolDlg::IDD, nullptr));
    m_main.ShowWindow(SW_SHOW);
    ASSERT_TRUE(theNemaView.Create(IDD_NMEA, &m_main));
    theNemaView.ShowWindow(SW_SHOW);
    ASSERT_FALSE(theLink.IsOpen());
    HWND startLog = ::GetDlgItem(theNemaView.m_hWnd, IDC_NMEA_START_LOG);
    for (const Ending& ending : kEndings) {
        SCOPED_TRACE(ending.name);
        g_ending = &ending;
        g_boxSeen = false;
        ::SetFocus(startLog);
        bool saveAsSeen = false;
        UINT_PTR boxTimer = 0;
        zs::test::OnNextModalLoop([&](HWND saveAs) {
            saveAsSeen = true;
            if (ending.confirm) boxTimer = SetTimer(nullptr, 0, 10, AnswerBox);
            if (ending.byKey) zs::test::PressWindowKey(saveAs, ending.confirm ? VK_RETURN : VK_ESCAPE);
            else zs::test::Click(::GetDlgItem(saveAs, ending.confirm ? IDOK : IDCANCEL));
        });
        zs::test::PressWindowKey(startLog, VK_SPACE);
        if (boxTimer) KillTimer(nullptr, boxTimer);
        EXPECT_TRUE(saveAsSeen) << "Space did not press Start Log";
        EXPECT_EQ(ending.confirm, g_boxSeen);

        // Space again, at once: "Save As..." opens again (and is cancelled).
        bool again = false;
        zs::test::OnNextModalLoop([&](HWND saveAs) {
            again = true;
            zs::test::Click(::GetDlgItem(saveAs, IDCANCEL));
        });
        zs::test::PressWindowKey(startLog, VK_SPACE);
        EXPECT_TRUE(again) << "the keyboard did not come back to Start Log";
    }
}
