// The firmware update as the page runs it, against the logger simulator and the flash library with its
// trace on: the image check before anything else, the library's call order and blocks, the Bluetooth
// address kept across the update, and truthful endings.
#include "tests/firmware/UpdateHarness.h"

using namespace fwtest;

namespace {

const std::string kGoodImage = std::string("123456789") + "\x26\x39\xF4\xCB";

std::string Message(const std::string& text) { return "message:" + text + "|Zarvo Logger Utility|16"; }

}  // namespace

TEST_F(UpdateTest, NoImageChosenAsksForOne) {
    EXPECT_FALSE(m_update->OnDownload());
    EXPECT_EQ(m_view.Events(), std::vector<std::string>{Message("Please select firmware file(*.bin)")});
}

TEST_F(UpdateTest, RefusedImagesTouchNeitherLoggerNorLibrary) {
    auto& sim = StartSim();
    struct Case {
        std::string name;
        std::string bytes;
        std::string message;
    };
    std::string wrong = kGoodImage;
    wrong.back() = '\xCA';
    const std::string wrongContent =
        "The firmware file content is wrong, please select correct firmware file and then download again.";
    const Case cases[] = {
        {"wrong.bin", wrong, wrongContent},
        {"short.bin", "\x01\x02\x03", wrongContent},
        {"large.bin", ImageOf(std::string(kMaxFirmwareBody + 1, 'x')), wrongContent},
        {kFirmwareTempName, kGoodImage,
         "The selected file is the temporary firmware file Zarvo_FW_Temp.bin, please select another firmware file."},
    };
    for (const auto& c : cases) {
        ChooseImage(c.bytes, c.name);
        EXPECT_FALSE(m_update->OnDownload()) << c.name;
        EXPECT_EQ(m_view.Events().back(), Message(c.message)) << c.name;
        EXPECT_FALSE(m_update->IsUpdateRunning());
        if (c.name != kFirmwareTempName) {
            EXPECT_FALSE(fs::exists(m_images + "/" + kFirmwareTempName)) << c.name;
        }
        fs::remove(m_images + "/" + c.name);
    }
    m_update->SetImagePath(m_images + "/missing.bin");
    EXPECT_FALSE(m_update->OnDownload());
    EXPECT_EQ(m_view.Events().back(), Message("The firmware file cannot be opened, please select another firmware file."));
    EXPECT_TRUE(sim.Chunks().empty());
    EXPECT_FALSE(fs::exists(m_trace));
}

TEST_F(UpdateTest, TheTemporaryFileChosenAsImageIsKept) {
    const std::string path = ChooseImage(kGoodImage, kFirmwareTempName);
    EXPECT_FALSE(m_update->OnDownload());
    EXPECT_EQ(ReadText(path), kGoodImage);
    EXPECT_FALSE(fs::exists(m_trace));
}

TEST_F(UpdateTest, WithoutTheLibraryNothingStartsAndNoCopyRemains) {
    fs::remove(m_program + "/libtarnel.so");
    ChooseImage(kGoodImage);
    EXPECT_FALSE(m_update->OnDownload());
    EXPECT_EQ(m_view.Events().back(),
              Message("The flash-download library cannot be loaded, the firmware cannot be updated."));
    EXPECT_FALSE(fs::exists(m_images + "/" + kFirmwareTempName));
}

const std::vector<int> kFullOrder = {25, 13, 29, 31, 15, 47, 20, 50, 10, 33, 22, 26, 14};
const std::vector<int> kReleaseOnly = {25, 13, 29, 31, 15, 47, 20, 50, 33, 22, 26, 14};

TEST_F(UpdateTest, PortThatCannotBeOpenedEndsWithItsMessageAndNoCopy) {
    ChooseImage(kGoodImage);   // no simulator: COM12 is not in the port map
    zs::sys::FastClock fast;
    zs::sys::ScopedClock useFast(&fast);
    RunUpdate();
    EXPECT_EQ(m_view.LastStatus(), "Open COM Port failed! Please select correct COM Port and then download again.");
    EXPECT_EQ(TraceOrdinals(), kReleaseOnly);
    EXPECT_FALSE(TemporaryLeft());
    EXPECT_EQ(Registry(), "<none>");
    const auto events = m_view.Events();
    EXPECT_EQ(events.front(), "lock");
    EXPECT_EQ(events.back(), "unlock");
}

TEST_F(UpdateTest, RefusedLoadsSkipTheDownloadAndSayItFailed) {
    SetRegistry("5F:4E:3D:2C:1B:0A");
    struct Case {
        const char* fault;
        bool removeAgent;
        std::string status;
        std::vector<int> order;
    };
    const Case cases[] = {
        {"agent-refused", false, "Download and Update Failed!", {25, 13, 29, 31, 15, 47, 20, 50, 22, 26, 14}},
        {"image-refused", false, "Download and Update Failed!", {25, 13, 29, 31, 15, 47, 20, 50, 33, 26, 14}},
        {"", true, "Download and Update Failed! No download agent (DA*.bin) in the program folder.",
         {25, 13, 29, 31, 15, 47, 20, 50, 22, 26, 14}},
    };
    StartSim();
    for (const auto& c : cases) {
        if (*c.fault) setenv("TARNEL_FAULT", c.fault, 1);
        else unsetenv("TARNEL_FAULT");
        if (c.removeAgent) fs::remove(m_program + "/DA_X.bin");
        fs::remove(m_trace);
        ChooseImage(kGoodImage);
        const size_t before = Received().size();
        zs::sys::FastClock fast;   // the logger does not answer the address query here: no real waiting
        zs::sys::ScopedClock useFast(&fast);
        RunUpdate();
        EXPECT_EQ(m_view.LastStatus(), c.status) << c.fault;
        EXPECT_EQ(TraceOrdinals(), c.order) << c.fault;
        EXPECT_FALSE(TemporaryLeft()) << c.fault;
        // Only the address query went out: nothing was written, so nothing is restored.
        EXPECT_TRUE(m_sim->WaitForSentences(before + 1, 10000));
        const auto sent = Received();
        ASSERT_EQ(sent.size(), before + 1) << c.fault;
        EXPECT_EQ(sent.back(), "$PQZR492*36");
        EXPECT_EQ(Registry(), "5F:4E:3D:2C:1B:0A");
    }
    const auto& agentLine = TraceLine(31);
    EXPECT_EQ(agentLine.substr(agentLine.find(", ")), ", \"\") = 0x200");   // the agent path handed over empty
}
