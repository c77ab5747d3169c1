// Orvex's form as the platform lays it out: the form is built in code, so every panel, group box and tab sheet of
// it is checked as a dialog is, its hidden pages too.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "platform/win/dialogs.h"
#include "platform/win/testing.h"
#include "receiver/desktop/MainForm.h"
#include "tests/shell/fit_check.h"
#include "tests/support/PrivatePorts.h"

namespace {

// Findings still open, one per line, as the checks print them: delete a line once its finding is mended (a line
// whose finding is gone fails the test).
const std::vector<std::string> kOpen = {
};
const std::vector<fit::Exception> kExceptions = {
    {"form MainForm/StatusBar2: outside the client area",
     "the status bar lies below the form's client area until the user asks for the version line; the form then grows by the bar's height"},
    {"form GroupBoxDatum/CmbDatum: \"(67) European 1950 \"Mean For Austria, Belgium,Denmark, Finland, France, W "
     "Germany, Gibraltar, Greece, Italy, Luxembourg, Netherlands Norway, Portuga,l Spain, Sweden, Switzerland\"\" "
     "does not fit",
     "the longest datum names are wider than the screen: the box shows what of a chosen long name fits, as an edit "
     "control scrolls it, and its dropped list is as wide as the longest name; the first name shows whole"},
};

// The program has one language, but the user's locale chooses the faces the toolkit falls back on.
class TextFitOrvex : public testing::TestWithParam<const char*> {};

TEST_P(TextFitOrvex, EveryPageOfTheFormLiesWholeAndItsTextsFit) {
    fit::UseLocale(GetParam());
    zs::test::PrivatePorts ports("zs-orvex-fit");
    zs::win::ScriptedDialogs dialogs;
    auto form = std::make_unique<TMainForm>();
    form->ShowForm();
    zs::test::ProcessEvents();
    std::vector<fit::Finding> found;
    fit::CheckTree(form->Handle(), "form", &found);
    fit::ExpectOnly(found, kOpen, kExceptions);
    form.reset();
    fit::UseLocale(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Locales, TextFitOrvex, testing::ValuesIn(fit::kDesktopLocales),
                         [](const testing::TestParamInfo<const char*>& i) { return fit::LocaleName(i.param); });

}  // namespace
