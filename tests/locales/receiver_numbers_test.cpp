// Orvex's status labels of one replayed fix, the same texts on every desktop.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/win/dialogs.h"
#include "platform/win/testing.h"
#include "receiver/desktop/MainForm.h"
#include "tests/locales/replay.h"
#include "tests/support/DesktopLocales.h"

namespace {

// Opens COM5 in the main form against the simulated receiver and waits until ten label captions
// match the expected texts exactly.
TEST(DesktopNumbers, OrvexShowsTheFixAsTheReceiverSentIt) {
    zs::test::PrivatePorts ports{"zs-orvex-numbers"};
    zs::win::ScriptedDialogs dialogs;
    // COM5 in the private port map; ReplayOneFix appends the period and replay arguments itself,
    // so no extra arguments are passed.
    auto sim = zs::test::ReplayOneFix(ports, 5, {});
    auto form = std::make_unique<TMainForm>();
    form->ShowForm();
    form->CmbCom->SetText("COM5");
    // Clicking the open button is what opens the port. The assertion ends the test at once when it
    // fails, because no caption could ever match.
    zs::test::Click(form->BtnOpen->Handle());
    ASSERT_TRUE(form->FComHandle.IsOpen());
    // The altitude shown is the sum of the height above the sea and the geoid's (115.5 + 15.0 m).
    const std::map<std::string, std::string> expected = {
        {"date", "2026/12/15"}, {"time", "6:49:51.250"}, {"lat", "N   25.05206"}, {"lon", "E 121.57610"},
        {"alt", "130.5"},       {"speed", "1.0"},        {"track", "180.3"},      {"pdop", "1.6"},
        {"hdop", "0.9"},        {"vdop", "1.3"},
    };
    std::map<std::string, std::string> shown;
    // Each call refills shown, so after the wait it holds the last captions read, whether they
    // matched or not.
    const auto read = [&] {
        shown = {{"date", form->LabelDate->Caption()}, {"time", form->LabelTime->Caption()},
                 {"lat", form->LabelLat->Caption()},   {"lon", form->LabelLon->Caption()},
                 {"alt", form->LabelAlt->Caption()},   {"speed", form->LabelSpeed->Caption()},
                 {"track", form->LabelTrack->Caption()}, {"pdop", form->LabelPDOP->Caption()},
                 {"hdop", form->LabelHDOP->Caption()}, {"vdop", form->LabelVDOP->Caption()}};
        return shown == expected;
    };
    // WaitUntilShown gives false once the simulator has sent the replay file more than a hundred
    // times over without a match.
    EXPECT_TRUE(zs::test::WaitUntilShown(*sim, read));
    // Every caption is reported under an "orvex-" key, whether or not it matched.
    for (auto& [key, text] : shown) zs::test::ReportValue("orvex-" + key, text);
    // Compared again so that a mismatch prints both maps.
    EXPECT_EQ(shown, expected);
    form.reset();
    sim->Stop();
}

TEST(DesktopNumbers, OrvexShowsTheSameTextsOnEveryDesktop) {
    // The test named here is the one above, given by its suite and test name.
    zs::test::ExpectTheSameUnderEveryDesktop("DesktopNumbers.OrvexShowsTheFixAsTheReceiverSentIt");
}

}  // namespace
