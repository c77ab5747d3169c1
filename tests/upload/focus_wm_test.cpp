// Where the keyboard is on the utility's "Track Log Setting" page, on a private X server under openbox (with_wm.sh):
// the user's keys and clicks come through the window manager (xdotool), the keyboard's place is what the platform's
// focus query says, and what Space and Enter then press.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include "tests/support/WindowManagerQueries.h"
#include "tests/upload/UploadFixture.h"

using namespace uploadtest;
using zs::test::wm::Managed;
using zs::test::wm::SettlesOn;
using zs::test::wm::Shell;
using zs::test::wm::WaitFor;

namespace {

// The user's steps run on a thread of their own, as a user's hands act beside the program; this thread serves the
// program's windows meanwhile. Every step has a bound of its own, so the steps end.
void AsUser(const std::function<void()>& steps) {
    std::atomic<bool> done{false};
    std::thread user([&] {
        steps();
        done = true;
    });
    while (!done) zs::test::WaitUntil([&] { return done.load(); });
    user.join();
}

void MoveAndClick(POINT at, int button) {
    Shell("xdotool mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " click " +
          std::to_string(button));
}

// The window manager's focus comes to the window; a window it leaves inactive is activated as the user would by a
// click on its title.
void ActivateWindow(unsigned long long window) {
    WaitFor([&] { return Managed(window); });
    if (!SettlesOn(window, 25)) Shell("xdotool windowactivate --sync " + std::to_string(window));
    SettlesOn(window);
}

// Whether a pop-up of this program (a menu: a window the window manager does not manage) is up on the screen. The
// toolkit hands the program's keys to a pop-up of its own from before it shows it.
bool PopupShown() {
    std::stringstream ids(Shell("xdotool search --onlyvisible --pid " + std::to_string(getpid())));
    for (std::string id; std::getline(ids, id);)
        if (!id.empty() && Shell("xwininfo -id " + id).find("Override Redirect State: yes") != std::string::npos)
            return true;
    return false;
}

// A point of the window's client area that none of its shown controls covers (a group box is only a frame).
POINT EmptyPoint(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    for (int y = client.bottom - 6; y > 6; y -= 3) {
        for (int x = 6; x < client.right - 6; x += 3) {
            POINT p{x, y};
            ClientToScreen(window, &p);
            bool covered = false;
            for (HWND c = GetWindow(window, GW_CHILD); c && !covered; c = GetWindow(c, GW_HWNDNEXT)) {
                if (!IsWindowVisible(c) || (GetWindowLongPtr(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX) continue;
                RECT r;
                GetWindowRect(c, &r);
                InflateRect(&r, 3, 3);
                covered = PtInRect(&r, p) != FALSE;
            }
            if (!covered) return p;
        }
    }
    return POINT{-1, -1};
}

POINT Middle(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class UploadFocus : public Upload {
protected:
    // Connected, on the track-log page, with the main dialog active under the window manager.
    void ShowThePage() {
        Connect(0x400);
        upload = zs::test::FindControl(CTrackLogPage::IDD, IDC_TRK_UPLOAD);
        ASSERT_NE(upload, nullptr);
        mainId = zs::test::NativeWindowId(dlg->m_hWnd);
        ASSERT_NE(mainId, 0u);
        AsUser([&] { ActivateWindow(mainId); });
    }

    // Waits until the platform says the keyboard is on `control` (at most 30 s: the window manager gives the main
    // dialog the keyboard back in its own time).
    bool KeyboardComesTo(HWND control) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        return zs::test::WaitUntil([&] { return GetFocus() == control || std::chrono::steady_clock::now() > until; }) &&
               GetFocus() == control;
    }

    // The user's `act` (typed or clicked into the main dialog) presses "Upload": "Transform to File" opens, and the
    // user cancels it with Escape. False when nothing opened.
    bool PressesUpload(const std::function<void()>& act) {
        std::atomic<unsigned long long> transform{0};
        HWND dialog = nullptr;
        zs::test::OnNextModalLoop([&](HWND d) {
            dialog = d;
            transform = zs::test::NativeWindowId(d);
        });
        bool opened = false;
        AsUser([&] {
            SettlesOn(mainId);
            act();
            opened = WaitFor([&] { return transform.load() != 0; }, 600);
            if (!opened) return;
            ActivateWindow(transform);
            Shell("xdotool key Escape");
        });
        zs::test::OnNextModalLoop(nullptr);
        if (!opened) return false;
        // A lost Escape must not leave the dialog up for ever: it is ended, and the test fails.
        const bool cancelled = zs::test::WaitUntil([&] { return !IsWindow(dialog); }, 3000);
        if (!cancelled && IsWindow(dialog)) PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(cancelled) << "Escape did not reach \"Transform to File\"";
        EXPECT_TRUE(WaitDownloadEnd());
        return true;
    }
    static std::function<void()> Key(const std::string& key) {
        return [key] { Shell("xdotool key " + key); };
    }

    HWND upload = nullptr;
    unsigned long long mainId = 0;
};

// "Upload" greys itself while it runs: the keyboard stays with it meanwhile, and it has the keyboard again once it is
// enabled, whether "Transform to File" was cancelled or the download ended with the status dialog's OK. Space and
// Enter then press it again (and Enter does not end the program through the main dialog's OK).
TEST_F(UploadFocus, TheKeyboardIsOnUploadAgainAfterACancelledTransformAndAfterTheStatusOk) {
    ShowThePage();
    const POINT uploadAt = Middle(upload);

    // Clicked, and "Transform to File" cancelled.
    ASSERT_TRUE(PressesUpload([&] { MoveAndClick(uploadAt, 1); }));
    ASSERT_TRUE(zs::test::WidgetEnabled(upload));
    EXPECT_TRUE(KeyboardComesTo(upload)) << "after the cancelled Transform the keyboard is on " << GetFocus();
    EXPECT_TRUE(PressesUpload(Key("space"))) << "Space after the cancelled Transform";
    EXPECT_TRUE(KeyboardComesTo(upload));
    EXPECT_TRUE(PressesUpload(Key("Return"))) << "Enter after the cancelled Transform";
    EXPECT_TRUE(IsWindowVisible(dlg->m_hWnd));

    // Pressed by Space, the tracks downloaded, the status dialog's OK clicked.
    ASSERT_TRUE(KeyboardComesTo(upload));
    std::atomic<bool> transformed{false};
    zs::test::OnNextModalLoop([&, answer = ChooseFolderAndOk()](HWND d) {
        answer(d);
        transformed = true;
    });
    AsUser([&] {
        SettlesOn(mainId);
        Shell("xdotool key space");
        WaitFor([&] { return transformed.load(); }, 600);
    });
    zs::test::OnNextModalLoop(nullptr);
    ASSERT_TRUE(transformed) << "Space did not press Upload";
    ASSERT_TRUE(WaitDownloadEnd());
    zs::test::ProcessEvents();
    HWND status = zs::test::FindDialog(kStatusDlg);
    ASSERT_TRUE(status && zs::test::WidgetVisible(status));
    HWND statusOk = zs::test::FindControl(kStatusDlg, IDOK);
    ASSERT_TRUE(zs::test::WaitUntil([&] { return zs::test::WidgetEnabled(statusOk); }));
    const unsigned long long statusId = zs::test::NativeWindowId(status);
    const POINT okAt = Middle(statusOk);
    AsUser([&] {
        ActivateWindow(statusId);
        MoveAndClick(okAt, 1);
    });
    ASSERT_TRUE(zs::test::WaitUntil([&] { return !IsWindow(status); }));
    EXPECT_TRUE(KeyboardComesTo(upload)) << "after the status dialog's OK the keyboard is on " << GetFocus();
    EXPECT_TRUE(PressesUpload(Key("space"))) << "Space after the status dialog's OK";
    EXPECT_TRUE(IsWindowVisible(dlg->m_hWnd));
}

// A click where nothing takes the keyboard leaves it where it was, as on Windows: Space then still presses "Upload".
TEST_F(UploadFocus, AClickOnTheBackgroundOrAStaticLeavesTheKeyboardOnTheButton) {
    ShowThePage();
    HWND page = dlg->m_pTrackLogPage->m_hWnd;
    const struct {
        const char* where;
        POINT at;
    } clicks[] = {
        {"an empty part of the page", EmptyPoint(page)},
        {"a static text of the page", Middle(zs::test::FindControl(CTrackLogPage::IDD, IDC_TRK_UPLOAD_LABEL))},
        {"an empty part of the main dialog", EmptyPoint(dlg->m_hWnd)},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.where);
        ASSERT_GE(click.at.x, 0);
        SetFocus(upload);
        ASSERT_TRUE(KeyboardComesTo(upload));
        AsUser([&] { MoveAndClick(click.at, 1); });
        zs::test::ProcessEvents();
        EXPECT_EQ(GetFocus(), upload) << "the click took the keyboard";
        EXPECT_TRUE(PressesUpload(Key("space"))) << "Space after the click";
    }
}

// The system menu, opened by a right click on the page (the way to About), and closed again or left through About:
// the keyboard is where it was before, and Space still presses "Upload".
TEST_F(UploadFocus, TheSystemMenuAndAboutGiveTheKeyboardBackToTheButton) {
    ShowThePage();
    const POINT at = EmptyPoint(dlg->m_pTrackLogPage->m_hWnd);
    ASSERT_GE(at.x, 0);
    for (bool about : {false, true}) {
        SCOPED_TRACE(about ? "About chosen" : "menu closed by Escape");
        SetFocus(upload);
        ASSERT_TRUE(KeyboardComesTo(upload));
        std::atomic<unsigned long long> aboutId{0};
        HWND aboutDialog = nullptr;
        zs::test::OnNextModalLoop([&](HWND d) {
            aboutDialog = d;
            aboutId = zs::test::NativeWindowId(d);
        });
        bool menuShown = false, aboutShown = false;
        AsUser([&] {
            SettlesOn(mainId);
            MoveAndClick(at, 3);
            menuShown = WaitFor(PopupShown, 600);
            if (!menuShown) return;
            if (about) {
                Shell("xdotool key a");   // "&About Zarvo Logger Utility..."
                aboutShown = WaitFor([&] { return aboutId.load() != 0; }, 600);
                if (aboutShown) ActivateWindow(aboutId);
            }
            // Escape ends About, or the menu (which would otherwise wait for ever).
            Shell("xdotool key Escape");
            for (int i = 0; i < 5 && WaitFor(PopupShown, 1); ++i) Shell("xdotool key Escape");
        });
        zs::test::OnNextModalLoop(nullptr);
        ASSERT_TRUE(menuShown) << "no system menu";
        if (about) {
            ASSERT_TRUE(aboutShown) << "About did not open";
            EXPECT_TRUE(zs::test::WaitUntil([&] { return !IsWindow(aboutDialog); }, 3000)) << "Escape did not end About";
        }
        EXPECT_TRUE(KeyboardComesTo(upload)) << "the keyboard is on " << GetFocus();
        EXPECT_TRUE(PressesUpload(Key("space"))) << "Space after the system menu";
    }
}

}  // namespace
