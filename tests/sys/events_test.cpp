/*
 * Tests the Windows-style events from winbase.h: manual and auto reset, timed waits, a set from
 * another thread, events shared by name, and refusal of closed or invalid handles. Each test
 * creates its own events and closes them before it ends. Where a test waits with a timeout, a
 * FastClock is held by a ScopedClock for that test's scope, and the wait is measured by that
 * clock's NowMs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include "platform/sys/clock.h"
#include "platform/win/winbase.h"

namespace {

// A manual-reset event, once set, satisfies any number of waits, including one with a 5000 ms
// bound. Only ResetEvent clears it.
TEST(Events, ManualResetStaysSignalledUntilReset) {
    HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(e, nullptr);
    zs::sys::FastClock clock;
    zs::sys::ScopedClock scoped(&clock);
    // The event was created unsignalled, so a zero-timeout wait returns WAIT_TIMEOUT at once.
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(e));
}

TEST(Events, AutoResetLetsOneWaitThrough) {
    // An auto-reset event created signalled: the first successful wait consumes the signal.
    HANDLE e = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    ASSERT_NE(e, nullptr);
    zs::sys::FastClock clock;
    zs::sys::ScopedClock scoped(&clock);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    // The first wait cleared the event, so a second wait with no timeout finds it unsignalled.
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(e));
}

// The scan dialog's 5,000 ms wait for a receiver passes at once on the test clock, by the clock's own time.
TEST(Events, ATimeOutRunsOnTheClockSeam) {
    zs::sys::FastClock clock;
    zs::sys::ScopedClock scoped(&clock);
    HANDLE e = CreateEvent(nullptr, TRUE, FALSE, "GPS_DETECT_EVENT");
    const uint64_t before = clock.NowMs();
    EXPECT_EQ(WaitForSingleObject(e, 5000), WAIT_TIMEOUT);
    // The clock must advance by at least the full 5000 ms and by less than 5100 ms.
    EXPECT_GE(clock.NowMs() - before, 5000u);
    EXPECT_LT(clock.NowMs() - before, 5100u);
    CloseHandle(e);
}

TEST(Events, AnotherThreadsSetEndsAWaitWithoutBound) {
    HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // The setter may run before or during the wait. Either way the auto-reset signal stays until
    // this wait takes it, so the wait cannot hang.
    std::thread setter([e] { SetEvent(e); });
    EXPECT_EQ(WaitForSingleObject(e, INFINITE), WAIT_OBJECT_0);
    setter.join();
    CloseHandle(e);
}

TEST(Events, ANamedEventIsSharedWhileAnyHandleHoldsIt) {
    HANDLE a = CreateEvent(nullptr, TRUE, FALSE, "GPS_DETECT_EVENT");
    // The second CreateEvent with the same name reports ERROR_ALREADY_EXISTS and gets a distinct
    // handle to the same event, so setting it through b is seen through a.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE b = CreateEvent(nullptr, TRUE, FALSE, "GPS_DETECT_EVENT");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_NE(a, b);
    SetEvent(b);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    CloseHandle(a);
    CloseHandle(b);
    // Both handles are closed, so the name is free again: a fresh, unsignalled event comes back
    // with ERROR_SUCCESS.
    HANDLE c = CreateEvent(nullptr, TRUE, FALSE, "GPS_DETECT_EVENT");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));   // a new event: the old one ended
    EXPECT_EQ(WaitForSingleObject(c, 0), WAIT_TIMEOUT);
    CloseHandle(c);
}

// After CloseHandle, every call on the old handle fails: SetEvent and a second close return FALSE
// with ERROR_INVALID_HANDLE, and a wait returns WAIT_FAILED.
TEST(Events, AClosedHandleIsRefusedEvenWhenItsSlotIsReused) {
    HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(CloseHandle(e));
    EXPECT_FALSE(SetEvent(e));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
    for (int i = 0; i < 3000; ++i) {   // more than the table holds: every slot is used again
        HANDLE other = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(other, nullptr);
        EXPECT_FALSE(SetEvent(e));
        CloseHandle(other);
    }
    // Both the null handle and INVALID_HANDLE_VALUE are refused.
    EXPECT_FALSE(SetEvent(nullptr));
    EXPECT_FALSE(SetEvent(INVALID_HANDLE_VALUE));
}

}  // namespace
