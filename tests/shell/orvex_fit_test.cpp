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
    "form TabSheet2/GroupBoxDatum: outside the client area",
    "form TabSheet2/BtnLog and BtnLogging overlap",
    "form GroupBoxDatum: outside the window holding it",
};
const std::vector<fit::Exception> kExceptions = {
    {"form MainForm/StatusBar2: outside the client area",
     "the status bar lies below the form's client area until the user asks for the version line; the form then grows by the bar's height"},
};

TEST(TextFitOrvex, EveryPageOfTheFormLiesWholeAndItsTextsFit) {
    fit::UseLocale("en_US.UTF-8");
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

}  // namespace
