// The firmware update as the page runs it, against the logger simulator and the flash library with its
// trace on: the image check before anything else, the library's call order and blocks, the Bluetooth
// address kept across the update, and truthful endings.
#include "tests/firmware/UpdateHarness.h"
#include "tests/support/SmallDisk.h"

using namespace fwtest;

namespace {

const std::string kGoodImage = std::string("123456789") + "\x26\x39\xF4\xCB";

// The view records a message box as "message:<text>|<caption>|<type>". 16 is the value of
// MB_ICONSTOP, the "stop" icon the page test checks.
std::string Message(const std::string& text) { return "message:" + text + "|Zarvo Logger Utility|16"; }

}  // namespace

TEST_F(UpdateTest, NoImageChosenAsksForOne) {
    // With no image chosen, OnDownload refuses, and the view records nothing but the message: no
    // lock and no status.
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
        {"empty-body.bin", std::string(4, '\0'), wrongContent},  // the CRC of no bytes is 0
        {"large.bin", ImageOf(std::string(kMaxFirmwareBody + 1, 'x')), wrongContent},
        {kFirmwareTempName, kGoodImage,
         "The selected file is the temporary firmware file Zarvo_FW_Temp.bin, please select another firmware file."},
    };
    for (const auto& c : cases) {
        ChooseImage(c.bytes, c.name);
        EXPECT_FALSE(m_update->OnDownload()) << c.name;
        EXPECT_EQ(m_view.Events().back(), Message(c.message)) << c.name;
        EXPECT_FALSE(m_update->IsUpdateRunning());
        // Choosing the temporary file itself makes it exist, so the no-copy check holds only for
        // the other names. Each image is removed afterwards so cases do not see each other's
        // files.
        if (c.name != kFirmwareTempName) {
            EXPECT_FALSE(fs::exists(m_images + "/" + kFirmwareTempName)) << c.name;
        }
        fs::remove(m_images + "/" + c.name);
    }
    m_update->SetImagePath(m_images + "/missing.bin");
    EXPECT_FALSE(m_update->OnDownload());
    EXPECT_EQ(m_view.Events().back(), Message("The firmware file cannot be opened, please select another firmware file."));
    // None of these refusals sent the logger anything, and the absent trace file shows the library
    // was never loaded.
    EXPECT_TRUE(sim.Chunks().empty());
    EXPECT_FALSE(fs::exists(m_trace));
}

TEST_F(UpdateTest, TheTemporaryFileChosenAsImageIsKept) {
    // The refusal must not delete or rewrite the chosen file, even though its name is the one the
    // update uses for its own copy.
    const std::string path = ChooseImage(kGoodImage, kFirmwareTempName);
    EXPECT_FALSE(m_update->OnDownload());
    EXPECT_EQ(ReadText(path), kGoodImage);
    EXPECT_FALSE(fs::exists(m_trace));
}

TEST_F(UpdateTest, WithoutTheLibraryNothingStartsAndNoCopyRemains) {
    // Without the library in the program folder the run stops with its own message, and no
    // temporary copy is left behind.
    fs::remove(m_program + "/libtarnel.so");
    ChooseImage(kGoodImage);
    EXPECT_FALSE(m_update->OnDownload());
    EXPECT_EQ(m_view.Events().back(),
              Message("The flash-download library cannot be loaded, the firmware cannot be updated."));
    EXPECT_FALSE(fs::exists(m_images + "/" + kFirmwareTempName));
}

// The library calls of a full update in trace order. The release-only order is the same sequence
// without 10, the download: when the port cannot be opened, the loads and the releases still
// happen.
const std::vector<int> kFullOrder = {25, 13, 29, 31, 15, 47, 20, 50, 10, 33, 22, 26, 14};
const std::vector<int> kReleaseOnly = {25, 13, 29, 31, 15, 47, 20, 50, 33, 22, 26, 14};

TEST_F(UpdateTest, PortThatCannotBeOpenedEndsWithItsMessageAndNoCopy) {
    ChooseImage(kGoodImage);   // no simulator: COM12 is not in the port map
    m_clocks.Use<zs::sys::FastClock>();
    RunUpdate();
    EXPECT_EQ(m_view.LastStatus(), "Open COM Port failed! Please select correct COM Port and then download again.");
    EXPECT_EQ(TraceOrdinals(), kReleaseOnly);
    EXPECT_FALSE(TemporaryLeft());
    EXPECT_EQ(Registry(), "<none>");
    // The view is locked before anything else and unlocked last, even on this failure path.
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
        // The fault is set or cleared per case, and the trace removed, so TraceOrdinals sees only
        // this round's calls.
        if (*c.fault) setenv("TARNEL_FAULT", c.fault, 1);
        else unsetenv("TARNEL_FAULT");
        // The agent file is not restored. This case must stay last, or later rounds would also run
        // without an agent.
        if (c.removeAgent) fs::remove(m_program + "/DA_X.bin");
        fs::remove(m_trace);
        ChooseImage(kGoodImage);
        // Counted before the run, so each round checks only the sentences it caused.
        const size_t before = Received().size();
        // The logger does not answer the address query here: no real waiting.
        zs::sys::ScopedClock useFast(&m_clocks.Keep<zs::sys::FastClock>());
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
    // The trace is removed at the start of each round, so this is the missing-agent round's load
    // line. The library answered 0x200 for the empty path.
    const auto& agentLine = TraceLine(31);
    EXPECT_EQ(agentLine.substr(agentLine.find(", ")), ", \"\") = 0x200");   // the agent path handed over empty
}

// ---- Against a logger that answers ----

namespace {

const std::string kStatusSequence[] = {
    "Initialize Download...",           "Initialize Download Agent(DA)...", "Download Download Agent(DA)...",
    "Initialize Download Firmware...",  "Download and Update Firmware...",  "Process Finish Procedure...",
};

// Formats a pointer as the library's trace prints one, so the update object's address can be
// looked for among the block fields.
std::string Pointer(const void* p) {
    char b[32];
    std::snprintf(b, sizeof b, "%p", p);
    return b;
}

}  // namespace

TEST_F(UpdateTest, FullUpdateKeepsTheAddressAndEndsTruthfully) {
    auto& sim = StartSim({"--bt-address", "0A1B2C3D4E5F"});
    ChooseImage(kGoodImage);
    m_clocks.Use<PacedClock>(sim);
    RunUpdate();

    // The library's calls in their order, with the arguments and blocks the logger's update needs.
    EXPECT_EQ(TraceOrdinals(), kFullOrder);
    // The last space-separated token of each creation line is the handle, which the later lines
    // repeat as their first argument.
    const std::string agent = TraceLine(25).substr(TraceLine(25).rfind(' ') + 1);
    const std::string image = TraceLine(13).substr(TraceLine(13).rfind(' ') + 1);
    EXPECT_EQ(TraceLine(29), "29 agent_setup(" + agent + ", 0x100800) = 0");
    EXPECT_EQ(TraceLine(31), "31 load_agent(" + agent + ", \"" + m_program + "/DA_X.bin\") = 0x0");
    EXPECT_EQ(TraceLine(15), "15 load_scatter(" + image + ", \"" + m_program + "/scat.txt\") = 0x0");
    EXPECT_EQ(TraceLine(47), "47 image_setup(" + image + ", 0x100) = 0");
    // The library loads the temporary copy beside the chosen image, not the chosen file. Its size
    // is 9, the body without the four trailing check bytes.
    EXPECT_EQ(TraceLine(20), "20 load_image(" + image + ", 0, \"" + m_images + "/Zarvo_FW_Temp.bin\") = 0x0 size 9");
    EXPECT_EQ(TraceLine(50), "50 image_option(" + image + ", 0, 1) = 0");
    const std::string user = Pointer(m_update.get());
    const std::string download = TraceLine(10);
    // The download line lists each block as offset=value pairs. The port block carries 12, taken
    // from COM12, and the update object appears at several offsets as user data the library hands
    // back.
    EXPECT_NE(download.find("port{ 0=12 4=1 8=0x0FFFFFFF 12=0x0FFFFFFF }"), std::string::npos) << download;
    EXPECT_NE(download.find("agent{ 16=" + agent + " 20="), std::string::npos) << download;
    EXPECT_NE(download.find(" 24=" + user + " 28="), std::string::npos) << download;
    EXPECT_NE(download.find(" 32=" + user + " 52=0x0FFFFFFF 56=1 336=self 340=1 344=1 }"), std::string::npos) << download;
    EXPECT_NE(download.find("image{ 0=" + image + " 4="), std::string::npos) << download;
    EXPECT_NE(download.find(" 8=" + user + " 16="), std::string::npos) << download;
    EXPECT_NE(download.find(" 20=" + user + " 392=1 416=1 432=0x00100000 } stop=0) = 1 error 0"), std::string::npos)
        << download;
    EXPECT_EQ(TraceLine(33), "33 unload_agent(" + agent + ") = 0");
    EXPECT_EQ(TraceLine(22), "22 unload_image(" + image + ", 0) = 0");

    // The address: kept in the registry, written back after the flash and confirmed.
    EXPECT_EQ(Registry(), "5F:4E:3D:2C:1B:0A");
    ASSERT_TRUE(sim.WaitForSentences(2, 10000));
    // First the address query, then, after the flash, the restore sentence carrying the address
    // read before it.
    EXPECT_EQ(Received(), (std::vector<std::string>{"$PQZR492*36", "$PQZR392,0A1B2C,3D4E5F*37"}));
    EXPECT_EQ(sim.BtAddress(), "0A1B2C3D4E5F");
    EXPECT_EQ(sim.ImagesVerified(), 1);
    // The logger received only the nine body bytes, the same content as the temporary copy.
    EXPECT_EQ(sim.ImagesReceived(), std::vector<std::string>{"123456789"});

    std::vector<std::string> expected(std::begin(kStatusSequence), std::end(kStatusSequence));
    expected.push_back("Download and Update Successfully");
    EXPECT_EQ(m_view.Statuses(), expected);
    EXPECT_EQ(m_view.Progress().back(), 100);
    EXPECT_EQ(m_update->LastDownloadResult(), 1);
    EXPECT_FALSE(TemporaryLeft());
}

// Without a scatter file the library answers "missing", which the update does not examine: the image is
// written and the update ends as usual (what the README tells).
TEST_F(UpdateTest, AMissingScatterFileDoesNotStopTheUpdate) {
    auto& sim = StartSim();
    fs::remove(m_program + "/scat.txt");
    ChooseImage(kGoodImage);
    m_clocks.Use<PacedClock>(sim);
    RunUpdate();
    const std::string image = TraceLine(13).substr(TraceLine(13).rfind(' ') + 1);
    EXPECT_EQ(TraceLine(15), "15 load_scatter(" + image + ", \"" + m_program + "/scat.txt\") = 0x200");
    EXPECT_EQ(sim.ImagesReceived(), std::vector<std::string>{"123456789"});
    EXPECT_EQ(m_view.Statuses().back(), "Download and Update Successfully");
    EXPECT_FALSE(TemporaryLeft());
}

TEST_F(UpdateTest, AddressLostInTheLoggerComesFromTheRegistry) {
    SetRegistry("5F:4E:3D:2C:1B:0A");
    // The simulator reports the all-0xFF address. The blank reply is not stored, the restore sends
    // the registry's address, and the registry stays as it was.
    auto& sim = StartSim({"--bt-address", "FFFFFFFFFFFF"});
    ChooseImage(kGoodImage);
    m_clocks.Use<PacedClock>(sim);
    RunUpdate();
    ASSERT_TRUE(sim.WaitForSentences(2, 10000));
    EXPECT_EQ(Received(), (std::vector<std::string>{"$PQZR492*36", "$PQZR392,0A1B2C,3D4E5F*37"}));
    EXPECT_EQ(Registry(), "5F:4E:3D:2C:1B:0A");
    EXPECT_EQ(m_view.LastStatus(), "Download and Update Successfully");
}

// The address read from the logger cannot be kept in the registry (its disk full or read-only, a real small disk of
// its own where this user may mount one): the update still restores the address and succeeds, and its last status
// says the copy was not saved and why, instead of plain success; the registry stays as it was.
TEST_F(UpdateTest, AnAddressThatCannotBeKeptIsToldBesideTheSuccess) {
    const struct {
        bool readOnly;
        const char* reason;
    } cases[] = {
        {false, "There is not enough space on the disk."},
        {true, "Access is denied."},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // Each round gets its own small disk under a fresh folder name, because the previous
        // round's disk is left full or read-only.
        zs::test::SmallDisk disk(m_dir + "/config" + std::to_string(round++));
        if (!disk.Ready()) GTEST_SKIP() << disk.Why();
        // The registry is redirected onto the small disk and given a known value before the disk
        // is filled or made read-only. Its bytes are captured so an attempted save can be shown to
        // change nothing.
        setenv("ZS_REGISTRY_FILE", disk.Path("registry").c_str(), 1);
        SetRegistry("01:02:03:04:05:06");
        const std::string before = ReadText(disk.Path("registry"));
        if (c.readOnly)
            ASSERT_TRUE(disk.ReadOnly());
        else
            disk.Fill();
        auto& sim = StartSim({"--bt-address", "0A1B2C3D4E5F"});
        ChooseImage(kGoodImage);
        m_clocks.Use<PacedClock>(sim);
        RunUpdate();
        ASSERT_TRUE(sim.WaitForSentences(2, 10000));
        EXPECT_EQ(Received(), (std::vector<std::string>{"$PQZR492*36", "$PQZR392,0A1B2C,3D4E5F*37"}));
        EXPECT_EQ(m_view.LastStatus(),
                  std::string("Updated successfully, but the Bluetooth address was not saved:\n") + c.reason);
        EXPECT_EQ(ReadText(disk.Path("registry")), before);
        EXPECT_EQ(Registry(), "01:02:03:04:05:06");
        // The simulator is stopped and the registry pointed back at the usual file, so the next
        // round and TearDown start from the harness's normal state.
        m_ports->StopSims();
        m_sim = nullptr;
        setenv("ZS_REGISTRY_FILE", (m_dir + "/registry").c_str(), 1);
    }
}

struct AnswerCase {
    const char* name;
    std::vector<std::string> simArgs;
    const char* registryBefore;     // nullptr: none
    const char* registryAfter;
    // Whether the restore sentence was sent after the flash, which happens only when an address is
    // known from the answer or from a usable registry.
    bool restored;                  // $PQZR392,0A1B2C,3D4E5F went out after the flash
};

class AnswerTest : public UpdateTest, public ::testing::WithParamInterface<AnswerCase> {};

// Only a whole answer with a good checksum is taken; anything less leaves the registry as it was, and the
// address goes back to the logger only when one is known.
TEST_P(AnswerTest, RegistryAndRestore) {
    const AnswerCase& c = GetParam();
    if (c.registryBefore) SetRegistry(c.registryBefore);
    auto& sim = StartSim(c.simArgs);
    ChooseImage(kGoodImage);
    m_clocks.Use<PacedClock>(sim);
    RunUpdate();
    EXPECT_EQ(Registry(), c.registryAfter) << c.name;
    // Waits until the simulator has read everything sent, so a restore sentence that went out is
    // counted before comparing.
    EXPECT_TRUE(sim.WaitAllRead(10000));
    std::vector<std::string> expected{"$PQZR492*36"};
    if (c.restored) expected.push_back("$PQZR392,0A1B2C,3D4E5F*37");
    EXPECT_EQ(Received(), expected) << c.name;
    EXPECT_EQ(m_view.LastStatus(), "Download and Update Successfully") << c.name;   // the flash itself went well
    EXPECT_FALSE(TemporaryLeft());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AnswerTest,
    ::testing::Values(
        AnswerCase{"silent", {"--fault", "PQZR492:silent"}, nullptr, "<none>", false},
        AnswerCase{"silent-kept", {"--fault", "PQZR492:silent"}, "5F:4E:3D:2C:1B:0A", "5F:4E:3D:2C:1B:0A", true},
        AnswerCase{"truncated", {"--fault", "PQZR492:truncate=16"}, nullptr, "<none>", false},
        AnswerCase{"truncated-kept", {"--fault", "PQZR492:truncate=16"}, "5F:4E:3D:2C:1B:0A", "5F:4E:3D:2C:1B:0A", true},
        AnswerCase{"bad-checksum", {"--fault", "PQZR492:bad-checksum"}, "5F:4E:3D:2C:1B:0A", "5F:4E:3D:2C:1B:0A", true},
        AnswerCase{"drop-bytes", {"--fault", "PQZR492:drop-bytes=14"}, nullptr, "<none>", false},
        AnswerCase{"damaged-head", {"--fault", "PQZR492:damage-head"}, nullptr, "<none>", false},
        AnswerCase{"bad-registry", {"--fault", "PQZR492:silent"}, "5F:4E:3D:2C:1B", "5F:4E:3D:2C:1B", false},
        // An answer in two pieces is put together again.
        AnswerCase{"split", {"--fault", "PQZR492:split=14,100", "--bt-address", "0A1B2C3D4E5F"}, "01:02:03:04:05:06",
                   "5F:4E:3D:2C:1B:0A", true}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == '-') ch = '_';
        return n;
    });

TEST_F(UpdateTest, FailedDownloadsSayTheyFailed) {
    SetRegistry("5F:4E:3D:2C:1B:0A");
    struct Case {
        const char* name;
        const char* fault;                 // library fault
        std::vector<std::string> simArgs;
        bool downloadCalled;
        bool restored;
    };
    const Case cases[] = {
        {"library", "download-failed", {}, true, true},
        {"device refuses the image", "", {"--fault", "image#2:corrupt"}, true, true},
        {"device goes quiet", "", {"--fault", "image#2:silent"}, true, true},
        {"image refused", "image-refused", {}, false, false},
    };
    for (const auto& c : cases) {
        if (*c.fault) setenv("TARNEL_FAULT", c.fault, 1);
        else unsetenv("TARNEL_FAULT");
        fs::remove(m_trace);
        auto& sim = StartSim(c.simArgs);
        ChooseImage(kGoodImage);
        {
            zs::sys::ScopedClock useClock(&m_clocks.Keep<PacedClock>(sim));
            RunUpdate();
        }
        EXPECT_EQ(m_view.LastStatus(), "Download and Update Failed!") << c.name;
        const auto order = TraceOrdinals();
        // Counts calls to ordinal 10, the download: exactly one when it ran, none when the image
        // load was refused first.
        EXPECT_EQ(std::count(order.begin(), order.end(), 10), c.downloadCalled ? 1 : 0) << c.name;
        EXPECT_TRUE(sim.WaitAllRead(10000));
        std::vector<std::string> expected{"$PQZR492*36"};
        if (c.restored) expected.push_back("$PQZR392,0A1B2C,3D4E5F*37");
        EXPECT_EQ(Received(), expected) << c.name;
        EXPECT_EQ(sim.ImagesVerified(), 0) << c.name;
        EXPECT_FALSE(TemporaryLeft()) << c.name;
        m_ports->StopSims();
        m_sim = nullptr;
        // A fresh update object per round, pointed at the program folder again, so no state from a
        // failed run carries into the next case.
        m_update = std::make_unique<FirmwareUpdate>(&m_view);
        m_update->SetProgramFolder(m_program);
    }
}
