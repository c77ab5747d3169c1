// OrvexCE's main dialog on the handheld's screen, with a port map and program folder of the test's own.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "platform/sys/module.h"
#include "platform/win/screen.h"
#include "receiver/handheld/NemaView.h"
#include "receiver/handheld/ReceiverToolDlg.h"
#include "tests/support/PrivatePorts.h"

namespace zs::test {

class OrvexCEOnDevice : public testing::Test {
protected:
    explicit OrvexCEOnDevice(const char* name) : m_name(name) {}
    void SetUp() override {
        zs::win::UseScreenProfile(zs::sys::ScreenProfile::kHandheld);
        m_ports = std::make_unique<zs::test::PrivatePorts>(m_name);
        zs::sys::SetProgramFolderForTests(m_ports->Dir());
    }
    void TearDown() override {
        if (theNemaView.m_hWnd) theNemaView.DestroyWindow();
        if (m_main.m_hWnd) m_main.DestroyWindow();
        zs::sys::SetProgramFolderForTests("");
        m_ports.reset();
        zs::win::UseScreenProfile(zs::sys::ScreenProfile::kDesktop);
    }

    const char* m_name;
    CWinApp m_app{"OrvexCE"};   // the program's name, the caption of its message boxes
    std::unique_ptr<zs::test::PrivatePorts> m_ports;
    CReceiverToolDlg m_main;
};

}  // namespace zs::test
