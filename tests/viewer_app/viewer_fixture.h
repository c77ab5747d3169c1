// The desktop viewer's main window made for a test, with a private port map, and its setup panel's controls.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/windows.h"
#include "tests/support/PrivatePorts.h"
#include "viewer/app/GpsViewer.h"

namespace zs::test {

// Whether a line of a draw log holds `part`; the log as one text for a failure message.
inline bool Contains(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

inline std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (auto& l : lines) all += l + "\n";
    return all;
}

// The lines of a list box, in order.
inline std::vector<std::string> ListLines(HWND list) {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        std::string text(static_cast<size_t>(std::max<LRESULT>(SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0), 0)) + 1, '\0');
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        out.push_back(text.c_str());
    }
    return out;
}

class DesktopViewerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(1, viewer_.InitInstance(GetModuleHandle(nullptr), SW_SHOW)); }
    void TearDown() override {
        if (IsWindow(viewer_.GetHwnd())) DestroyWindow(viewer_.GetHwnd());
        UnregisterClass("GpsViewerClass", GetModuleHandle(nullptr));
        // The panels post quit messages when they go; take them off the queue for the next test.
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    HWND Control(int id) { return GetDlgItem(viewer_.Setup().GetHwnd(), id); }
    std::vector<std::string> LogLines() { return ListLines(Control(IDC_LOG)); }
    zs::test::PrivatePorts ports_{"zs-viewer"};
    GpsViewerWnd viewer_;
};

}  // namespace zs::test
