// The launcher's dialogs as the platform lays them out: the picture buttons on the medium's picture, the About box,
// in every desktop language (its string table is traditional Chinese, and every desktop shows the same texts).
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "launcher/SetupApp.h"
#include "launcher/res/resource.h"
#include "platform/win/resources.h"
#include "platform/win/testing.h"
#include "tests/shell/fit_check.h"

namespace {

// Findings still open, one per line (each is a line of text the checks print; delete it once mended).
const std::vector<std::string> kOpen = {
};

// Strings that no control of a dialog shows, and where they go instead.
const std::vector<UINT> kElsewhere = {
    IDS_ABOUTBOX,            // the system menu's item
    IDS_INSTALLER_MISSING,   // message boxes
    IDS_INSTALLER_FAILED,
};

class TextFitLauncher : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override { fit::UseLocale(GetParam()); }
    void TearDown() override { fit::UseLocale(nullptr); }
};

TEST_P(TextFitLauncher, EveryTemplateLiesWholeInItsDialogAndItsTextsFit) {
    auto setup = std::make_unique<CSetupDlg>();
    ASSERT_TRUE(setup->Create(CSetupDlg::IDD));
    setup->ShowWindow(SW_SHOW);
    auto about = std::make_unique<CSetupAboutDlg>(setup.get());
    ASSERT_TRUE(about->Create(CSetupAboutDlg::IDD, setup.get()));
    zs::test::ProcessEvents();
    std::vector<fit::Finding> found;
    EXPECT_EQ(fit::CheckEveryTemplate(setup->m_hWnd, &found), 0);
    fit::ExpectOnly(found, kOpen);
    about->DestroyWindow();
    setup->DestroyWindow();
}

TEST(TextFitLauncherStrings, EveryStringHasItsPlace) {
    for (LANGID lang : zs::win::StringTableLanguages())
        for (UINT id : zs::win::StringIds(lang))
            EXPECT_NE(std::find(kElsewhere.begin(), kElsewhere.end(), id), kElsewhere.end()) << "string " << id;
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFitLauncher, testing::ValuesIn(fit::kDesktopLocales),
                         [](const testing::TestParamInfo<const char*>& i) { return fit::LocaleName(i.param); });

}  // namespace
