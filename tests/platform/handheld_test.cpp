// The handheld screen profile: a Pocket PC's metrics and shell queries, dialogs placed in device coordinates on
// the one window that stands for the device's screen, and screenshots of it.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <string>
#include "platform/win/screen.h"
#include "platform/win/testing.h"
#include "platform/win/windows.h"

namespace {

class Handheld : public testing::Test {
protected:
    void SetUp() override { zs::win::UseScreenProfile(zs::sys::ScreenProfile::kHandheld); }
    void TearDown() override { zs::win::UseScreenProfile(zs::sys::ScreenProfile::kDesktop); }
};

INT_PTR PlainProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// Dark pixels (text and edges) in rows [top, bottom) of the first `width` columns.
int DarkPixels(const zs::test::Pixels& px, int top, int bottom, int width) {
    int n = 0;
    for (int y = std::max(0, top); y < bottom && y < px.height; ++y)
        for (int x = 0; x < width && x < px.width; ++x) {
            COLORREF c = px.At(x, y);
            n += (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 200;
        }
    return n;
}

}  // namespace

TEST_F(Handheld, MetricsAndShellQueriesAnswerAsAPocketPc) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 320);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 26);
    char type[260] = "";
    ASSERT_TRUE(SystemParametersInfo(SPI_GETPLATFORMTYPE, sizeof type, type, 0));
    EXPECT_STREQ(type, "PocketPC");
    RECT work;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.top, 26);
    EXPECT_EQ(work.bottom, 320);
    // The shell's task bar runs across the top of the screen.
    HWND bar = FindWindow("HHTaskBar", nullptr);
    ASSERT_NE(bar, nullptr);
    RECT r;
    GetWindowRect(bar, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 240);
    EXPECT_EQ(r.bottom, 26);
}

TEST_F(Handheld, ADialogIsPlacedOnTheDeviceScreenWithItsTabsAtTheBottom) {
    HWND dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(320), nullptr, PlainProc, 0);
    ASSERT_NE(dlg, nullptr);
    RECT r;
    GetClientRect(dlg, &r);
    EXPECT_EQ(r.right, 240);   // 160 dialog units
    // Below the task bar, as a Pocket PC program sizes its main dialog, in device coordinates.
    MoveWindow(dlg, 0, 26, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - 26 - 26, TRUE);
    GetWindowRect(dlg, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 26);
    EXPECT_EQ(r.bottom, 294);
    HWND tab = GetDlgItem(dlg, 321);
    MoveWindow(tab, 0, 0, 240, 268, TRUE);
    TCITEM item;
    item.mask = TCIF_TEXT;
    char status[] = "Status", about[] = "About";
    item.pszText = status;
    SendMessage(tab, TCM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    item.pszText = about;
    SendMessage(tab, TCM_INSERTITEM, 1, reinterpret_cast<LPARAM>(&item));
    zs::test::ProcessEvents();
    RECT first;
    ASSERT_TRUE(SendMessage(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)));
    EXPECT_GT(first.top, 200);
    EXPECT_LE(first.bottom, 268);
    RECT page{0, 0, 240, 268};
    SendMessage(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    EXPECT_LE(page.bottom, first.top);
    EXPECT_LT(page.top, 10);
    // The screenshot shows the tab texts in the bottom band and nothing dark in the top one.
    zs::test::Pixels px = zs::test::Grab(tab);
    ASSERT_EQ(px.height, 268);
    EXPECT_GT(DarkPixels(px, first.top, first.bottom, first.right), 10);
    EXPECT_EQ(DarkPixels(px, 1, 22, first.right), 0);
    // A click on the second tab at the bottom selects it.
    zs::test::ClickAt(tab, first.right + 10, (first.top + first.bottom) / 2);
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 1);
    // The device screen holds the task bar above the dialog; its screenshot is the size of the device.
    zs::test::Pixels screen = zs::test::GrabDeviceScreen();
    ASSERT_EQ(screen.width, 240);
    ASSERT_EQ(screen.height, 320);
    EXPECT_EQ(screen.At(5, 5), RGB(0, 0, 128));
    EXPECT_NE(screen.At(5, 40), RGB(0, 0, 128));
    // A file of its own: process ids repeat across pid namespaces that share /tmp.
    std::string path = std::filesystem::temp_directory_path().string() + "/zs_handheld_XXXXXX.png";
    const int fd = ::mkstemps(path.data(), 4);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(zs::test::SaveDeviceScreenshot(path));
    EXPECT_GT(std::filesystem::file_size(path), 100u);
    std::filesystem::remove(path);
    DestroyWindow(dlg);
}

TEST(DesktopProfile, TheDesktopHasNoHandheldShell) {
    EXPECT_EQ(FindWindow("HHTaskBar", nullptr), nullptr);
    char type[260];
    EXPECT_FALSE(SystemParametersInfo(SPI_GETPLATFORMTYPE, sizeof type, type, 0));
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 240);
}

// A message box on the device lies inside the device's screen, across its width, whatever the length of its text,
// and is drawn on the device's screen (not as a window of the desktop).
TEST_F(Handheld, AMessageBoxLiesInsideTheDeviceScreen) {
    HWND dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(320), nullptr, PlainProc, 0);
    ASSERT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    zs::test::ProcessEvents();
    const zs::test::Pixels before = zs::test::GrabDeviceScreen();
    struct Case {
        const char* text;
        UINT type;
    } cases[] = {
        {"Unknown Cmd!!", MB_OK},
        {"A long text that a desktop box would lay out on one wide line, far wider than the device's screen of 240 "
         "pixels, and which the device's box wraps instead.", MB_OKCANCEL | MB_ICONEXCLAMATION},
    };
    for (const auto& c : cases) {
        RECT rect{};
        bool differs = false;
        zs::test::OnNextToolkitWindow([&](const zs::test::ToolkitWindow& w) {
            rect = w.rect;
            const zs::test::Pixels shown = zs::test::GrabDeviceScreen();
            differs = shown.data != before.data;
            return std::string();
        });
        MessageBox(dlg, c.text, "Box", c.type);
        EXPECT_GE(rect.left, 0) << c.text;
        EXPECT_GE(rect.top, 26) << c.text;
        EXPECT_LE(rect.right, 240) << c.text;
        EXPECT_LE(rect.bottom, 320) << c.text;
        EXPECT_GT(rect.right - rect.left, 200) << c.text;
        EXPECT_TRUE(differs) << "the box does not show on the device's screen: " << c.text;
    }
    DestroyWindow(dlg);
}

// A message box on the device is opaque: nothing of the window beneath shows through it.
TEST_F(Handheld, AMessageBoxHidesTheWindowBeneathIt) {
    const COLORREF red = RGB(255, 0, 0);
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "RedBeneathTheBox";
    HBRUSH brush = CreateSolidBrush(red);
    wc.hbrBackground = brush;
    ASSERT_TRUE(RegisterClass(&wc));
    HWND beneath = CreateWindowEx(0, "RedBeneathTheBox", "Beneath", WS_POPUP | WS_VISIBLE, 0, 26, 240, 294, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(beneath, nullptr);
    zs::test::ProcessEvents();
    ASSERT_GT(zs::test::GrabDeviceScreen().Count(red, RECT{0, 26, 240, 320}), 240 * 200);
    RECT rect{};
    int seenThrough = -1;
    zs::test::OnNextToolkitWindow([&](const zs::test::ToolkitWindow& w) {
        rect = w.rect;
        seenThrough = zs::test::GrabDeviceScreen().Count(red, w.rect);
        return std::string();
    });
    MessageBox(beneath, "Unknown Cmd!!", "Box", MB_OK);
    EXPECT_GT(rect.bottom - rect.top, 20);
    EXPECT_EQ(seenThrough, 0);
    DestroyWindow(beneath);
    UnregisterClass("RedBeneathTheBox", nullptr);
    DeleteObject(brush);
}
