// Whole downloads against the logger simulator: the exact sentences the logger received, the files
// written and what the interface was told.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <thread>
#include "platform/serial/comm.h"
#include "tests/download/DownloadHarness.h"
#include "tests/photos/PhotoTestSupport.h"
#include "platform/sys/timezone.h"

using dltest::Harness;
using dltest::Jan2Noon;
using dltest::Marker;
using dltest::Point;
using dltest::RecordLine;
using dltest::TrackName;
using dltest::WaypointMarker;

namespace {

const int Y = MemoryRecords::CurrentUtcYear();
const uint32_t T = Jan2Noon(Y);

bool IsCrLfText(const std::string& s) {
    if (s.empty()) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) return false;
    return s.find("\r\n") != std::string::npos;
}

// One sector with two tracks; the header slots hold marker-like bytes that must be ignored.
std::vector<std::string> TwoTrackSector() {
    std::vector<std::string> script;
    for (uint32_t slot = 0; slot < 32; ++slot) script.push_back(RecordLine(slot * 16, slot % 2 ? WaypointMarker() : Marker()));
    script.push_back(RecordLine(0x200, Marker()));
    script.push_back(RecordLine(0x210, Point(T)));
    script.push_back(RecordLine(0x220, Point(T + 10)));
    script.push_back(RecordLine(0x230, Point(T + 20)));
    const BYTE separator[16] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x13, 0x00, 0xFF, 0x7E, 0x42, 0xBB, 0xBB, 0xBB, 0xBB};
    script.push_back(dltest::BytesLine(0x240, separator, 16));
    script.push_back(RecordLine(0x250, Marker()));
    script.push_back(RecordLine(0x260, Point(T + 100)));
    script.push_back(RecordLine(0x270, Point(T + 110)));
    return script;
}

const std::string kFirstTrack = TrackName(T, T + 20);
const std::string kSecondTrack = TrackName(T + 100, T + 110);

// The outcome of the two-track sector, whatever happened on the line.
void ExpectTwoTrackFiles(const Harness& h) {
    EXPECT_EQ(h.Files(), (std::vector<std::string>{kFirstTrack + ".kml", kFirstTrack + ".trl", kSecondTrack + ".kml",
                                                   kSecondTrack + ".trl"}));
    EXPECT_EQ(h.Read(kFirstTrack + ".trl"), h.MemorySlots({0x210, 0x220, 0x230}));
    EXPECT_EQ(h.Read(kSecondTrack + ".trl"), h.MemorySlots({0x260, 0x270}));
    EXPECT_TRUE(IsCrLfText(h.Read(kFirstTrack + ".kml")));
    EXPECT_TRUE(IsCrLfText(h.Read(kSecondTrack + ".kml")));
    EXPECT_EQ(h.view.Status(), "Upload Succeed!");
    ASSERT_FALSE(h.view.Progress().empty());
    EXPECT_EQ(h.view.Progress().back(), 100);
    const std::string ok = "Create File OK " + h.out + "/";
    EXPECT_EQ(h.view.Lines(), (std::vector<std::string>{ok + kFirstTrack + ".trl", ok + kSecondTrack + ".trl",
                                                        ok + kFirstTrack + ".kml", ok + kSecondTrack + ".kml"}));
}

size_t IndexOf(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<size_t>(std::find(v.begin(), v.end(), s) - v.begin());
}

}  // namespace

// Check 1.
TEST(Download, OneSectorTwoTracks) {
    Harness h;
    h.sim.memoryScript = TwoTrackSector();
    ASSERT_TRUE(h.Connect(0x400, false));
    ASSERT_TRUE(h.Upload());
    ASSERT_TRUE(h.logger->WaitForSentences(4, 5000));
    EXPECT_EQ(h.logger->Sentences(), (std::vector<std::string>{"$PQZR182,14,921600*3B", "$ZARVO580,6*77",
                                                              "$PQZR182,7,0,10000*28", "$PQZR182,14,38400*08"}));
    ExpectTwoTrackFiles(h);
    // The status dialog exists before the download thread locks the interface.
    EXPECT_LT(IndexOf(h.view.Events(), "prepare"), IndexOf(h.view.Events(), "lock"));
    EXPECT_TRUE(h.view.Saw("status-ok"));
    EXPECT_TRUE(h.view.Saw("unlock"));
    EXPECT_FALSE(h.view.Saw("disconnect"));
    EXPECT_EQ(theSettings.m_highSpeed, 0);
    EXPECT_EQ(h.download->ResumedPasses(), 0);
}

// A download whose files cannot all be written is no success: "Clear" after "Upload Succeed!" would erase the
// only copy. The status says so and the message names the folder; the files that could be written are kept.
TEST(Download, FilesThatCannotBeWrittenMakeTheUploadAFailureNamingTheFolder) {
    struct Case {
        const char* what;
        bool folderIsAFile;          // the chosen "folder" is a file: nothing can be created in it
        bool firstKmlBlocked;        // a folder stands where the first KML file goes
        size_t filesLeft;
    };
    const Case cases[] = {
        {"folder that holds no files", true, false, 0},
        {"one KML file blocked", false, true, 4},   // three files and the blocking folder
    };
    for (const auto& c : cases) {
        Harness h;
        h.sim.memoryScript = TwoTrackSector();
        if (c.folderIsAFile) {
            std::filesystem::remove(h.out);
            std::ofstream(h.out) << "a file, not a folder";
        }
        if (c.firstKmlBlocked) std::filesystem::create_directory(h.out + "/" + kFirstTrack + ".kml");
        ASSERT_TRUE(h.Connect(0x400, false)) << c.what;
        ASSERT_TRUE(h.Upload()) << c.what;
        EXPECT_EQ(h.view.Status(), "Upload Failed! Some files were not written.") << c.what;
        EXPECT_TRUE(h.view.Saw("message:Some track log files could not be written into the folder:\n" + h.out +
                               "|Zarvo Logger Utility|48"))
            << c.what;
        EXPECT_TRUE(h.view.Saw("status-ok")) << c.what;
        if (!c.folderIsAFile) {
            EXPECT_EQ(h.Files().size(), c.filesLeft) << c.what;
            EXPECT_EQ(h.Read(kFirstTrack + ".trl"), h.MemorySlots({0x210, 0x220, 0x230}));
            EXPECT_FALSE(h.Read(kSecondTrack + ".kml").empty());
        }
        // Every file that failed says so in the status dialog.
        size_t failures = 0;
        for (const auto& line : h.view.Lines()) failures += line.rfind("Cannot create file ", 0) == 0;
        EXPECT_EQ(failures, c.folderIsAFile ? 2u : 1u) << c.what;
    }
}

// Check 2.
// Check 6: a reply caught between its "*" and its checksum digits is waited for, not asked for again.
TEST(Download, RepliesSplitAfterTheStarNeedNoResumedPass) {
    Harness h;
    h.sim.memoryScript = TwoTrackSector();
    zs::sim::Fault f;
    ASSERT_TRUE(f.Parse("PQZR182,7:split=after-star,30"));
    h.sim.faults = {f};
    ASSERT_TRUE(h.Connect(0x400, false));
    ASSERT_TRUE(h.Upload());
    ASSERT_TRUE(h.logger->WaitForSentences(4, 5000));
    EXPECT_EQ(h.ReadRequests(), (std::vector<std::string>{"$PQZR182,7,0,10000*28"}));
    EXPECT_EQ(h.logger->DataRepliesSent(), 32);
    EXPECT_EQ(h.download->ResumedPasses(), 0);
    ExpectTwoTrackFiles(h);
}

TEST(Download, WrappedMemoryIsReadWholeAndOrderedFromTheOldest) {
    Harness h;
    h.sim.pacing = false;
    const uint32_t slots = 32 * 4064;
    // Starts mid-memory, runs past its end and overwrites its own oldest records (and its marker).
    h.sim.memoryScript = {"log " + std::to_string(slots + 700) + " from 0x100200 start " + std::to_string(T) + " step 5"};
    ASSERT_TRUE(h.Connect(0x100200, true));
    ASSERT_TRUE(h.Upload());
    std::vector<std::string> reads = h.ReadRequests();
    ASSERT_EQ(reads.size(), 32u);
    EXPECT_EQ(reads[0], "$PQZR182,7,0,10000*28");
    EXPECT_EQ(reads[1], "$PQZR182,7,10000,10000*29");
    EXPECT_EQ(reads[31], "$PQZR182,7,1F0000,10000*6F");
    std::vector<std::string> files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    std::string trl = h.Read(files[1]);
    ASSERT_EQ(trl.size(), slots * 16);
    uint32_t previous = 0;
    bool ordered = true;
    for (size_t i = 0; i < slots; ++i) {
        TrackRecord r;
        std::memcpy(r.bytes, trl.data() + i * 16, 16);
        ordered = ordered && r.IsGood() && r.RawTime() == T + 5 * (700 + static_cast<uint32_t>(i)) &&
                  (i == 0 || r.RawTime() > previous);
        previous = r.RawTime();
    }
    EXPECT_TRUE(ordered);
    EXPECT_EQ(files[1], TrackName(T + 5 * 700, T + 5 * (slots + 699)) + ".trl");
}

// Check 3.
TEST(Download, WaypointAfterMarkerAndBadCheckByte) {
    Harness h;
    TrackRecord bad = Point(T + 10);
    bad.bytes[15] ^= 0x5A;
    h.sim.memoryScript = {RecordLine(0x200, Point(T)), RecordLine(0x210, WaypointMarker()), RecordLine(0x220, bad),
                          RecordLine(0x230, Point(T + 20)), RecordLine(0x240, Point(T + 30))};
    h.view.options.writeTotal = true;
    ASSERT_TRUE(h.Connect(0x400, false));
    ASSERT_TRUE(h.Upload());
    const std::string track = TrackName(T, T + 30);
    const std::string total = "alice_T-580_Total_Start_" + track.substr(std::string("alice_T-580_Start_").size());
    EXPECT_EQ(h.Read("alice_T-580_Waypoints.trl"), h.MemorySlots({0x230}));
    EXPECT_EQ(h.Read(track + ".trl"), h.MemorySlots({0x200, 0x240}));
    EXPECT_EQ(h.Read(total + ".trl"), h.MemorySlots({0x200, 0x240}));
    EXPECT_EQ(h.Files().size(), 6u);
}

// Check 4.
TEST(Download, YearWindow) {
    Harness h;
    std::vector<std::string> script;
    uint32_t address = 0x200;
    for (int d : {-4, -3, 0, 3, 4}) {
        script.push_back(RecordLine(address, Point(Jan2Noon(Y + d))));
        address += 16;
    }
    h.sim.memoryScript = script;
    ASSERT_TRUE(h.Connect(0x400, false));
    ASSERT_TRUE(h.Upload());
    const std::string track = TrackName(Jan2Noon(Y - 3), Jan2Noon(Y + 3));
    EXPECT_EQ(h.Files(), (std::vector<std::string>{track + ".kml", track + ".trl"}));
    EXPECT_EQ(h.Read(track + ".trl"), h.MemorySlots({0x210, 0x220, 0x230}));
}

// Check 5. The replies after a bad one are still taken, so the resumed request asks for the missing chunk alone
// (address L + 0x2000, size 0x800), once the old stream has ended, and the chunks before and after it stay.
TEST(Download, BadChecksumResumesOnceAfterTheOldStreamEnds) {
    Harness h;
    h.sim.memoryScript = TwoTrackSector();
    zs::sim::Fault bad, keep;
    ASSERT_TRUE(bad.Parse("data@0x2000#1:bad-checksum"));
    ASSERT_TRUE(keep.Parse("PQZR182,7#1:keep-streaming"));
    h.sim.faults = {bad, keep};
    ASSERT_TRUE(h.Connect(0x400, false));
    ASSERT_TRUE(h.Upload());
    std::vector<std::string> s = h.logger->Sentences();
    EXPECT_EQ(s, (std::vector<std::string>{"$PQZR182,14,921600*3B", "$ZARVO580,6*77", "$PQZR182,7,0,10000*28",
                                           "$ZARVO580,6*77", "$PQZR182,7,2000,800*13", "$PQZR182,14,38400*08"}));
    EXPECT_EQ(std::count(s.begin(), s.end(), "$PQZR182,7,2000,800*13"), 1);
    EXPECT_EQ(h.download->ResumedPasses(), 1);
    ExpectTwoTrackFiles(h);
}

// Check 7.
TEST(Download, LostReplyIsAskedForAgain) {
    Harness h;
    h.sim.memoryScript = TwoTrackSector();
    zs::sim::Fault lost;
    ASSERT_TRUE(lost.Parse("data@0x3800#1:lost"));
    h.sim.faults = {lost};
    ASSERT_TRUE(h.Connect(0x400, false));
    ASSERT_TRUE(h.Upload());
    EXPECT_EQ(h.ReadRequests(), (std::vector<std::string>{"$PQZR182,7,0,10000*28", "$PQZR182,7,3800,800*1A"}));
    ExpectTwoTrackFiles(h);
}

// Replies that stop short of the sector's end (the last ones lost) are asked for again from the first missing one
// after about a second of quiet, not left to the silence limit that ends the whole download.
TEST(Download, LostLastRepliesOfASectorAreAskedForAgain) {
    struct Case {
        std::vector<const char*> faults;
        const char* resumed;
    } cases[] = {
        {{"data@0xF800#1:lost"}, "$PQZR182,7,F800,800"},
        {{"data@0xE800#1:lost", "data@0xF000#1:lost", "data@0xF800#1:lost"}, "$PQZR182,7,E800,1800"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resumed);
        Harness h;
        h.sim.memoryScript = TwoTrackSector();
        for (const char* text : c.faults) {
            zs::sim::Fault f;
            ASSERT_TRUE(f.Parse(text));
            h.sim.faults.push_back(f);
        }
        ASSERT_TRUE(h.Connect(0x400, false));
        ASSERT_TRUE(h.Upload());
        std::vector<std::string> reads = h.ReadRequests();
        ASSERT_EQ(reads.size(), 2u);
        EXPECT_EQ(reads[1].substr(0, reads[1].find('*')), c.resumed);
        EXPECT_EQ(h.download->ResumedPasses(), 1);
        EXPECT_FALSE(h.view.Saw("message:Transmission interrupt !|Zarvo Logger Utility|0"));
        ExpectTwoTrackFiles(h);
    }
}

// A reader that runs late (a loaded machine) leaves bytes waiting at the port: the line is not quiet while they
// wait, so the stream is taken whole and the resumed pass is asked for once, not again and again.
TEST(Download, ASlowReaderDoesNotMakeTheLineLookQuiet) {
    // The reader's short pauses (2 ms) last 400 ms, longer than the quiet a resumed pass waits for: replies pile up at the port between its reads.
    class SlowReaderClock : public zs::sys::Clock {
    public:
        uint64_t NowMs() override { return m_real.NowMs(); }
        void SleepMs(uint32_t ms) override { m_real.SleepMs(ms == TrackLogDownload::kReaderPollMs ? 400 : ms); }

    private:
        zs::sys::RealClock m_real;
    } slow;
    zs::sys::ScopedClock scoped(&slow);
    Harness h;
    h.sim.memoryScript = TwoTrackSector();
    zs::sim::Fault bad, keep;
    ASSERT_TRUE(bad.Parse("data@0x2000#1:bad-checksum"));
    ASSERT_TRUE(keep.Parse("PQZR182,7#1:keep-streaming"));
    h.sim.faults = {bad, keep};
    ASSERT_TRUE(h.Connect(0x400, false));
    ASSERT_TRUE(h.Upload());
    EXPECT_EQ(h.ReadRequests(), (std::vector<std::string>{"$PQZR182,7,0,10000*28", "$PQZR182,7,2000,800*13"}));
    EXPECT_EQ(h.download->ResumedPasses(), 1);
    ExpectTwoTrackFiles(h);
}

// A reader held off for over a second while half a reply is in hand and the rest waits at the port: the reply is
// not damaged (the line is not quiet), so no pass is asked for again.
TEST(Download, AReaderHeldOffMidReplyDoesNotMakeTheReplyLookDamaged) {
    class HeldOffReaderClock : public zs::sys::Clock {
    public:
        uint64_t NowMs() override { return m_real.NowMs(); }
        void SleepMs(uint32_t ms) override {
            m_real.SleepMs(ms == TrackLogDownload::kReaderPollMs ? TrackLogDownload::kStalledReplyMs + 300 : ms);
        }

    private:
        zs::sys::RealClock m_real;
    } held;
    zs::sys::ScopedClock scoped(&held);   // before the harness: it outlives the download's threads
    Harness h;
    h.sim.memoryScript = TwoTrackSector();
    ASSERT_TRUE(h.Connect(0x400, false));
    ASSERT_TRUE(h.Upload());
    EXPECT_EQ(h.ReadRequests(), (std::vector<std::string>{"$PQZR182,7,0,10000*28"}));
    EXPECT_EQ(h.download->ResumedPasses(), 0);
    ExpectTwoTrackFiles(h);
}

// Damaged replies of any kind lead to a resumed pass for the damaged chunk alone, and the files come out whole.
TEST(Download, DamagedRepliesAreAskedForAgain) {
    struct Case {
        const char* fault;
        const char* resumed;
    } cases[] = {
        {"data@0x800#1:damage-head", "$PQZR182,7,800,800"},
        {"data@0x1000#1:drop-bytes=300", "$PQZR182,7,1000,800"},
        {"data@0xF800#1:drop-bytes=300", "$PQZR182,7,F800,800"},   // the sector's last reply
        {"data@0x1800#1:lower-checksum", "$PQZR182,7,1800,800"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Harness h;
        h.sim.memoryScript = TwoTrackSector();
        zs::sim::Fault f;
        ASSERT_TRUE(f.Parse(c.fault));
        h.sim.faults = {f};
        ASSERT_TRUE(h.Connect(0x400, false));
        ASSERT_TRUE(h.Upload());
        std::vector<std::string> reads = h.ReadRequests();
        ASSERT_EQ(reads.size(), 2u);
        EXPECT_EQ(reads[1].substr(0, reads[1].find('*')), std::string(c.resumed).substr(0, std::string(c.resumed).find('*')));
        ExpectTwoTrackFiles(h);
    }
}

// Two damaged replies apart in one sector: one resumed pass from the first to the last of them; the good chunks
// around and between them are kept (the ones between come again and change nothing).
TEST(Download, DamagedRepliesApartAreAskedForInOneSpan) {
    Harness h;
    h.sim.memoryScript = TwoTrackSector();
    zs::sim::Fault first, second;
    ASSERT_TRUE(first.Parse("data@0x2000#1:bad-checksum"));
    ASSERT_TRUE(second.Parse("data@0x5000#1:drop-bytes=300"));
    h.sim.faults = {first, second};
    ASSERT_TRUE(h.Connect(0x400, false));
    ASSERT_TRUE(h.Upload());
    EXPECT_EQ(h.ReadRequests(), (std::vector<std::string>{"$PQZR182,7,0,10000*28", "$PQZR182,7,2000,3800*20"}));
    EXPECT_EQ(h.download->ResumedPasses(), 1);
    ExpectTwoTrackFiles(h);
}

// An unrelated $PQZR182 sentence between replies is skipped, not taken for a bad chunk.
TEST(Download, UnrelatedSentenceBetweenRepliesIsSkipped) {
    Harness h;
    h.sim.memoryScript = TwoTrackSector();
    zs::sim::Fault f;
    ASSERT_TRUE(f.Parse("data@0x4000#1:unrelated"));
    h.sim.faults = {f};
    ASSERT_TRUE(h.Connect(0x400, false));
    ASSERT_TRUE(h.Upload());
    EXPECT_EQ(h.ReadRequests().size(), 1u);
    ExpectTwoTrackFiles(h);
}

// A logger that answers every request with a bad chunk: five resumed passes, then the interrupt.
TEST(Download, ResumedPassesAreLimited) {
    Harness h;
    h.sim.memoryScript = TwoTrackSector();
    zs::sim::Fault f;
    ASSERT_TRUE(f.Parse("data@0x1000:bad-checksum"));
    h.sim.faults = {f};
    ASSERT_TRUE(h.Connect(0x400, false));
    ASSERT_TRUE(h.Upload());
    EXPECT_EQ(h.ReadRequests().size(), 1u + TrackLogDownload::kMaxResumes);
    EXPECT_TRUE(h.view.Saw("message:Transmission interrupt !|Zarvo Logger Utility|0"));
    EXPECT_TRUE(h.Files().empty());
}

// Check 8.
TEST(Download, SilenceMidSectorEndsInTheInterruptAtNormalSpeed) {
    dltest::JumpClock clock;
    zs::sys::ScopedClock scoped(&clock);
    Harness h;
    h.sim.memoryScript = TwoTrackSector();
    zs::sim::Fault f, silent;
    ASSERT_TRUE(f.Parse("PQZR182,7#1:stall=10"));
    ASSERT_TRUE(silent.Parse("PQZR182,7:silent"));   // the request asked again goes unanswered too
    h.sim.faults = {f, silent};
    ASSERT_TRUE(h.Connect(0x400, false));
    h.download->OnUpload();
    // Ten replies, then nothing: the rest is asked for again, and after that the silence limit passes at once.
    for (int i = 0; i < 600 && h.logger->DataRepliesSent() < 10; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(h.logger->DataRepliesSent(), 10);
    // The request asked again has reached the logger, which stays silent: from now on nothing comes.
    ASSERT_TRUE(h.WaitForReadRequests(2));
    for (int jumps = 0; jumps < 10 && !h.download->JoinDownload(0); ++jumps) {
        h.logger->WaitAllRead(dltest::Harness::kAllReadBoundMs);
        clock.Jump(TrackLogDownload::kSilenceLimitMs);
        h.download->JoinDownload(2000);
    }
    ASSERT_TRUE(h.download->JoinDownload(60000));
    std::vector<std::string> s = h.logger->Sentences();
    size_t restore = IndexOf(s, "$PQZR182,14,38400*08");
    size_t goodbye = IndexOf(s, "$ZARVO580,2*73");
    ASSERT_LT(restore, s.size());
    ASSERT_LT(goodbye, s.size());
    EXPECT_LT(restore, goodbye);
    EXPECT_EQ(std::count(s.begin(), s.end(), "$PQZR182,14,38400*08"), 1);
    EXPECT_EQ(h.logger->LinesSeen().back().baud, 38400u);
    EXPECT_EQ(h.logger->LoggerBaud(), 38400u);
    EXPECT_TRUE(h.Files().empty());
    EXPECT_TRUE(h.view.Saw("message:Transmission interrupt !|Zarvo Logger Utility|0"));
    EXPECT_TRUE(h.view.Saw("connection-page"));
    EXPECT_EQ(h.view.Status(), "Start Uploading...");
    EXPECT_TRUE(h.view.Saw("status-ok"));
}

// The watchdog ends a sector whose first reply never comes.
TEST(Download, WatchdogEndsASilentSectorStart) {
    Harness h;
    h.sim.memoryScript = TwoTrackSector();
    zs::sim::Fault f;
    ASSERT_TRUE(f.Parse("PQZR182,7#1:silent"));
    h.sim.faults = {f};
    ASSERT_TRUE(h.Connect(0x400, false));
    h.download->OnUpload();
    ASSERT_TRUE(h.WaitForReadRequests(1));
    ASSERT_EQ(h.ReadRequests().size(), 1u);
    ASSERT_TRUE(h.view.TimerRunning());
    EXPECT_TRUE(h.view.Saw("timer:1324:15000"));
    h.download->OnTimer(TrackLogDownload::kWatchdogTimerId);
    ASSERT_TRUE(h.download->JoinDownload(60000));
    EXPECT_TRUE(h.view.Saw("message:Transmission interrupt !|Zarvo Logger Utility|0"));
    EXPECT_FALSE(h.view.TimerRunning());
    EXPECT_EQ(h.logger->LoggerBaud(), 38400u);
    EXPECT_TRUE(h.Files().empty());
}

// Check 9: Cancel on a bridge.
TEST(Download, CancelOnABridgeRestoresNormalSpeedOnly) {
    Harness h;
    h.view.cancel = true;
    ASSERT_TRUE(h.Connect(0x400, false));
    ASSERT_TRUE(h.Upload());
    ASSERT_TRUE(h.logger->WaitForSentences(1, 5000));
    EXPECT_EQ(h.logger->Sentences(), (std::vector<std::string>{"$PQZR182,14,38400*08"}));
    EXPECT_EQ(h.logger->Chunks(), (std::vector<std::string>{"$PQZR182,14,3840", "0*08\r\n"}));
    EXPECT_EQ(h.view.Status(), "Upload/Clear Status Message");
    EXPECT_TRUE(h.view.Saw("status-ok"));
}

// Check 9: the speed switch and the pieces of each request on a bridge.
TEST(Download, BridgeSwitchesSpeedAndWritesInPieces) {
    Harness h;
    h.sim.memoryScript = TwoTrackSector();
    ASSERT_TRUE(h.Connect(0x400, false));
    ASSERT_TRUE(h.Upload());
    std::vector<std::string> chunks = h.logger->Chunks();
    ASSERT_GE(chunks.size(), 2u);
    EXPECT_EQ(chunks[0], "$PQZR182,14,9216");
    EXPECT_EQ(chunks[1], "00*3B\r\n");
    // The piece must be there before the one after it is looked at.
    ASSERT_LT(IndexOf(chunks, "$PQZR182,7,0,100") + 1, chunks.size());
    EXPECT_EQ(chunks[IndexOf(chunks, "$PQZR182,7,0,100") + 1], "00*28\r\n");
    std::vector<uint32_t> speeds;
    for (const auto& l : h.logger->LinesSeen()) speeds.push_back(l.baud);
    EXPECT_EQ(speeds, (std::vector<uint32_t>{38400, 921600}));
    // Back at normal speed at the end, logger and port.
    EXPECT_EQ(h.logger->LoggerBaud(), 38400u);
    EXPECT_EQ(zs::serial::CurrentLineSpeed(h.port.m_hPort), 38400u);
}

TEST(Download, PlainPortStaysAtNormalSpeed) {
    Harness h;
    h.sim.bridge = false;
    h.sim.pacing = false;
    h.sim.memoryScript = TwoTrackSector();
    ASSERT_TRUE(h.Connect(0x400, false));
    ASSERT_TRUE(h.Upload());
    EXPECT_EQ(h.logger->Sentences(), (std::vector<std::string>{"$ZARVO580,6*77", "$PQZR182,7,0,10000*28"}));
    EXPECT_NE(IndexOf(h.logger->Chunks(), "$PQZR182,7,0,10000*28\r\n"), h.logger->Chunks().size());
    for (const auto& l : h.logger->LinesSeen()) EXPECT_EQ(l.baud, 38400u);
    EXPECT_FALSE(h.view.Saw("timer:1324:15000"));
    ExpectTwoTrackFiles(h);
}

// Check 10.
TEST(Download, WriteAddressBeyondTheMemoryReadsThirtyTwoSectors) {
    Harness h;
    h.sim.pacing = false;
    h.sim.memoryScript = TwoTrackSector();
    ASSERT_TRUE(h.Connect(0x00300000, false));
    ASSERT_TRUE(h.Upload());
    std::vector<std::string> reads = h.ReadRequests();
    EXPECT_EQ(reads.size(), 32u);
    EXPECT_EQ(reads.back(), "$PQZR182,7,1F0000,10000*6F");
    ExpectTwoTrackFiles(h);
}

TEST(Download, HangUpEndsInTheInterrupt) {
    Harness h;
    h.sim.pacing = false;
    h.sim.memoryScript = TwoTrackSector();
    zs::sim::Fault f;
    ASSERT_TRUE(f.Parse("PQZR182,7#3:hangup"));
    h.sim.faults = {f};
    ASSERT_TRUE(h.Connect(0x00300000, false));
    // The reader sees the line gone and ends the download at once: no wait for the silence limit, no spin.
    ASSERT_TRUE(h.Upload(60000));
    EXPECT_TRUE(h.logger->HungUp());
    EXPECT_TRUE(h.view.Saw("message:Transmission interrupt !|Zarvo Logger Utility|0"));
    EXPECT_TRUE(h.Files().empty());
    EXPECT_EQ(h.ReadRequests().size(), 3u);
}

// Combining photos: a UTF-16 photo KML beside every track file, and the GPS copy of the matched photo.
TEST(Download, CombinePhotosWritesPhotoKmlAndGpsCopies) {
    Harness h;
    h.sim.memoryScript = TwoTrackSector();
    const std::string photos = h.out + "-photos";
    std::filesystem::create_directories(photos);
    phototest::WritePhoto(photos + "/p.jpg", T + 5);
    theSettings.m_timeZone = 0;
    theSettings.m_writeGpsToPhoto = 1;
    h.view.options.combinePhotos = true;
    h.view.options.photoFolder = photos;
    ASSERT_TRUE(h.Connect(0x400, false));
    ASSERT_TRUE(h.Upload());
    theSettings.m_writeGpsToPhoto = 0;
    EXPECT_EQ(h.Files(), (std::vector<std::string>{kFirstTrack + ".kml", kFirstTrack + ".trl", kSecondTrack + ".kml",
                                                   kSecondTrack + ".trl"}));
    for (const std::string& kml : {kFirstTrack + ".kml", kSecondTrack + ".kml"}) {
        const std::string text = h.Read(kml);
        ASSERT_GE(text.size(), 4u);
        EXPECT_EQ(text.substr(0, 4), std::string("\xFF\xFE<\0", 4)) << kml;
    }
    EXPECT_NE(h.Read(kFirstTrack + ".kml").find(std::string("p\0.\0j\0p\0g\0", 10)), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(photos + "/GPS/p_GPS.jpg"));
    EXPECT_EQ(h.view.Status(), "Upload Succeed!");
    // At 921600 baud the logger is kept awake while the photos are linked.
    const std::vector<std::string> events = h.view.Events();
    const size_t first = IndexOf(events, "link:" + kFirstTrack + ".kml");
    const size_t second = IndexOf(events, "link:" + kSecondTrack + ".kml");
    ASSERT_LT(second, events.size());
    EXPECT_LT(first, second);
    EXPECT_EQ(events[first - 1], "keepalive:1");
    EXPECT_EQ(events[second + 1], "keepalive:0");
    const std::string ok = "Create File OK " + h.out + "/";
    EXPECT_EQ(h.view.Lines(), (std::vector<std::string>{ok + kFirstTrack + ".trl", ok + kSecondTrack + ".trl",
                                                        ok + kFirstTrack + ".kml", ok + kSecondTrack + ".kml"}));
    std::filesystem::remove_all(photos);
}

TEST(Download, NoPortSaysSoAndReadsNothing) {
    Harness h;
    ASSERT_TRUE(h.Connect(0x400, false));
    h.port.ClosePort();
    g_PortOpen = 0;
    ASSERT_TRUE(h.Upload());
    EXPECT_EQ(h.view.Status(), "Upload Failed! No Device Connected! ");
    EXPECT_FALSE(h.view.Saw("transform:ok"));
    EXPECT_TRUE(h.view.Saw("status-ok"));
}

// Check 11 (engine side): the page's destructor stops a running download; no message on that path.
TEST(Download, StopDuringTransferEndsQuietly) {
    Harness h;
    h.sim.memoryScript = TwoTrackSector();
    ASSERT_TRUE(h.Connect(0x00300000, false));
    h.download->OnUpload();
    for (int i = 0; i < 600 && h.logger->DataRepliesSent() < 5; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(h.logger->DataRepliesSent(), 5);
    h.download->StopDownload();
    EXPECT_FALSE(h.download->IsDownloading());
    for (const auto& e : h.view.Events()) EXPECT_EQ(e.rfind("message:", 0), std::string::npos) << e;
    EXPECT_FALSE(h.view.Saw("unlock"));
    h.download.reset();   // destroyed after the stop, as the page is
}

// A memory-read request that cannot be written is no empty sector: a few tries, then the interrupt.
TEST(Download, UnwritableRequestEndsInTheInterrupt) {
    Harness h;
    h.sim.pacing = false;
    h.sim.memoryScript = TwoTrackSector();
    zs::sim::Fault f;
    ASSERT_TRUE(f.Parse("ZARVO580,6#2:hangup"));   // the line dies before the second sector's request
    h.sim.faults = {f};
    ASSERT_TRUE(h.Connect(0x00300000, false));
    ASSERT_TRUE(h.Upload(60000));
    EXPECT_EQ(h.ReadRequests().size(), 1u);
    EXPECT_TRUE(h.view.Saw("message:Transmission interrupt !|Zarvo Logger Utility|0"));
    EXPECT_TRUE(h.view.Saw("disconnect"));
    EXPECT_TRUE(h.Files().empty());
}
