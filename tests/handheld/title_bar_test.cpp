// OrvexCE's windows in the device's title bar: the shell's bar names the window the user works in, as it draws
// it, while a dialog or a message box is up and once it has gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sys/module.h"
#include "platform/win/screen.h"
#include "platform/win/testing.h"
#include "receiver/handheld/NemaView.h"
#include "receiver/handheld/ReceiverTool.h"
#include "receiver/handheld/ReceiverToolDlg.h"
#include "receiver/handheld/res/resource.h"
#include "tests/support/DrawnTitle.h"
#include "tests/handheld/device_fixture.h"

namespace {

class DeviceTitleBar : public zs::test::OrvexCEOnDevice {
protected:
    DeviceTitleBar() : OrvexCEOnDevice("zs-hhbar") {}
    void SetUp() override {
        OrvexCEOnDevice::SetUp();
        m_bar = FindWindow("HHTaskBar", nullptr);
    }
    // Waits until the bar has drawn `title` (it is drawn when what is active changes, nothing else asks here);
    // what it drew last.
    std::string DrawnTitle(const std::string& title) {
        zs::test::WaitUntil([&] { return zs::test::LastDrawnTitle(m_rec.Lines(m_bar)) == title; }, 500);
        return zs::test::LastDrawnTitle(m_rec.Lines(m_bar));
    }

    HWND m_bar = nullptr;
    zs::test::GdiRecording m_rec;
};

}  // namespace

// "Save As..." is named while it asks for the log's name and no longer once it has closed; the box that says the
// port is closed is named while it is up, and the main dialog again once it has gone.
TEST_F(DeviceTitleBar, NamesSaveAsAndTheMessageBoxOnlyWhileTheyAreUp) {
    ASSERT_NE(nullptr, m_bar);
    ASSERT_TRUE(m_main.Create(CReceiverToolDlg::IDD, nullptr));
    m_main.ShowWindow(SW_SHOW);
    ASSERT_TRUE(theNemaView.Create(IDD_NMEA, &m_main));
    theNemaView.ShowWindow(SW_SHOW);
    ASSERT_FALSE(theLink.IsOpen());
    InvalidateRect(m_bar, nullptr, TRUE);
    EXPECT_EQ(DrawnTitle("Orvex"), "Orvex");

    // Cancelled: the main dialog is active again.
    std::string during;
    zs::test::OnNextModalLoop([&](HWND saveAs) {
        during = DrawnTitle("Save As...");
        zs::test::Click(::GetDlgItem(saveAs, IDCANCEL));
    });
    zs::test::Click(::GetDlgItem(theNemaView.m_hWnd, IDC_NMEA_START_LOG));
    EXPECT_EQ(during, "Save As...");
    EXPECT_EQ(DrawnTitle("Orvex"), "Orvex");

    // Confirmed with the port closed: the program's box says so, on the device, above everything.
    std::string box, duringBox;
    during.clear();
    zs::test::OnNextModalLoop([&](HWND saveAs) {
        during = DrawnTitle("Save As...");
        zs::test::OnNextToolkitWindow([&](const zs::test::ToolkitWindow& w) {
            box = w.title;
            duringBox = DrawnTitle("OrvexCE");
            return std::string();
        });
        zs::test::Click(::GetDlgItem(saveAs, IDOK));
    });
    zs::test::Click(::GetDlgItem(theNemaView.m_hWnd, IDC_NMEA_START_LOG));
    EXPECT_EQ(during, "Save As...");
    EXPECT_EQ(box, "OrvexCE");
    EXPECT_EQ(duringBox, "OrvexCE");
    EXPECT_EQ(DrawnTitle("Orvex"), "Orvex");
}
