// The block-transfer protocol: exact bytes both ways, the device's answers and faults, and the bounds
// of every wait (on a clock where a 10 s silence passes at once).
#include <gtest/gtest.h>

#include "TransferHarness.h"
#include "logger/link/LoggerProtocol.h"

namespace {

using oldsim::Bytes;
using oldsim::DeviceOptions;
using oldsim::OldLoggerDevice;
using namespace oldtest;

class Transfer : public ::testing::Test {
protected:
    // Each test starts with the wake flag set. A completed upload clears it, and a send with it
    // cleared skips the fixed wake sentence.
    void SetUp() override { theSettings.m_commandSent = 1; }

    // The 5 appears in the wake sentence as "$PQZR182,5". The callback copies each block into
    // stored at its offset and grows stored as needed.
    OldTransferResult Upload(OldLoggerDevice& device, DeviceLink& link, Bytes* stored) {
        OldBlockTransfer transfer(link, view);
        auto result = transfer.Upload(5, [&](const BYTE* data, DWORD size, uint64_t offset) {
            if (stored->size() < offset + size) stored->resize(offset + size);
            std::copy_n(data, size, stored->begin() + static_cast<long>(offset));
        });
        // Total is read while the transfer still exists, so tests can check it after it is gone.
        total = transfer.Total();
        return result;
    }

    OldTransferResult Send(OldLoggerDevice& device, DeviceLink& link, const Bytes& file) {
        OldBlockTransfer transfer(link, view);
        auto result = transfer.Send(file);
        total = transfer.Total();
        return result;
    }

    // Waits pass at once while NowMs still advances, so elapsed time can be checked exactly. The
    // clock is declared before scoped so that it exists when scoped installs it.
    zs::sys::FastClock clock;
    zs::sys::ScopedClock scoped{&clock};
    RecordingView view;
    uint64_t total = 0;
};

// 0x41 + 0x42 + 0x0D = 0x90, whose low seven bits are 0x10.
TEST(BlockProtocol, Checksum7IsTheLowSevenBitsOfTheSum) {
    BYTE data[] = {0x41, 0x42, 0x0D};
    EXPECT_EQ(OldBlockTransfer::Checksum7(data, 3), 0x10);
    BYTE ff[512];
    std::fill(std::begin(ff), std::end(ff), 0xFF);
    EXPECT_EQ(OldBlockTransfer::Checksum7(ff, 512), 0x00);   // 512 x 0xFF = 0x1FE00
}

TEST(BlockProtocol, LengthRecordCountsBlocksInThreeBytes) {
    BYTE three[] = {3, 0, 0, 0x5A};
    // 3 blocks × 512 = 1536. The fourth byte, 0x5A, does not count.
    EXPECT_EQ(OldBlockTransfer::TotalFromLengthRecord(three), 1536u);
    BYTE most[] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(OldBlockTransfer::TotalFromLengthRecord(most), 0xFFFFFFull * 512);   // past 32 bits
}

TEST(BlockProtocol, PaddedLengthAndHeader) {
    // Lengths round up to a multiple of 512, and 0 stays 0.
    struct { uint64_t in, out; } cases[] = {{0, 0}, {1, 512}, {512, 512}, {1000, 1024}, {1024, 1024}, {1025, 1536}};
    for (auto c : cases) EXPECT_EQ(OldBlockTransfer::PaddedLength(c.in), c.out) << c.in;
    // The header is the four-letter command, the length as four little-endian bytes (512 is 00 02
    // 00 00), and CRLF.
    EXPECT_EQ(OldBlockTransfer::TransferHeader("$WRT", 512), std::string("$WRT\x00\x02\x00\x00\r\n", 10));
    EXPECT_EQ(OldBlockTransfer::WakeCommand(5), "$PQZR182,5*2B\r\n");
}

TEST(BlockProtocol, FramesEndAtALineOrAfter512Bytes) {
    // 4 + 508 = 512 bytes, exactly one announced block.
    std::string text = "AB\r\n" + std::string(508, 'x');
    Bytes file(text.begin(), text.end());
    uint64_t consumed = 0;
    Bytes first = OldBlockTransfer::BuildFrame(file, 0, 512, &consumed);
    // A frame is 0x01, the 7-bit checksum, the data and CR LF. The data stops after the first CR
    // ("AB\r" sums to 0x90, checksum 0x10), so the LF opens the next frame.
    EXPECT_EQ(first, (Bytes{0x01, 0x10, 'A', 'B', 0x0D, 0x0D, 0x0A}));
    EXPECT_EQ(consumed, 3u);
    Bytes second = OldBlockTransfer::BuildFrame(file, 3, 512, &consumed);
    // From offset 3, the LF and 508 'x' hold no CR, so the frame runs to the announced 512: 509
    // data bytes with checksum 0x2A.
    ASSERT_EQ(second.size(), 2u + 509 + 2);
    EXPECT_EQ(second[0], 0x01);
    EXPECT_EQ(second[1], 0x2A);
    EXPECT_EQ(second[2], 0x0A);
    EXPECT_EQ(consumed, 509u);
    // A long run without lines: 512 data bytes.
    Bytes run(700, 'y');
    // With no CR, a frame carries 512 data bytes: 2 + 512 + 2 = 516.
    Bytes full = OldBlockTransfer::BuildFrame(run, 0, 1024, &consumed);
    EXPECT_EQ(full.size(), 516u);
    EXPECT_EQ(consumed, 512u);
    // Past the file's end: 0xFF up to the announced length, never beyond.
    Bytes tail = OldBlockTransfer::BuildFrame(run, 512, 1024, &consumed);
    EXPECT_EQ(consumed, 512u);
    EXPECT_EQ(tail[2 + 187], 'y');
    EXPECT_EQ(tail[2 + 188], 0xFF);
    EXPECT_EQ(tail[2 + 511], 0xFF);
}

// Block 1 is answered '@' once and sent again, which gives the extra '!'. Progress moves once per
// good block: 1/3 is 33, 2/3 is 66, then 100.
TEST_F(Transfer, UploadAnswersEachBlockAndRepeatsABadOne) {
    DeviceOptions o;
    o.memory = Pattern(1536);
    o.badOnce = {1};
    OldLoggerDevice device(o);
    DeviceLink link(device);
    Bytes stored;
    EXPECT_EQ(Upload(device, link, &stored), OldTransferResult::Completed);
    EXPECT_EQ(AsText(device.Received()), "$PQZR182,5*2B\r\n$TLG\r\n!\r\n@\r\n!\r\n!\r\n$END\r\n");
    EXPECT_EQ(stored, o.memory);
    EXPECT_EQ(total, 1536u);
    EXPECT_EQ(view.statuses, (std::vector<std::string>{"Uploading...", "Waiting for Finishing..."}));
    EXPECT_EQ(view.progress, (std::vector<int>{33, 66, 100}));
    EXPECT_TRUE(view.messages.empty());
    // A completed upload clears the wake flag.
    EXPECT_EQ(theSettings.m_commandSent, 0);
}

TEST_F(Transfer, UploadGathersBlocksThatArriveInPieces) {
    DeviceOptions o;
    o.memory = Pattern(2048);
    OldLoggerDevice device(o);
    DeviceLink link(device);
    // Blocks of 512 arrive in 37-byte reads. Each of the four blocks is still answered once.
    link.piece = 37;
    Bytes stored;
    EXPECT_EQ(Upload(device, link, &stored), OldTransferResult::Completed);
    EXPECT_EQ(stored, o.memory);
    EXPECT_EQ(AsText(device.Received()), "$PQZR182,5*2B\r\n$TLG\r\n!\r\n!\r\n!\r\n!\r\n$END\r\n");
}

TEST_F(Transfer, UploadFromADeviceThatFallsSilentEndsWithin10Seconds) {
    DeviceOptions o;
    o.memory = Pattern(2048);
    o.silentAfterBlocks = 2;
    OldLoggerDevice device(o);
    DeviceLink link(device);
    Bytes stored;
    uint64_t start = clock.NowMs();
    EXPECT_EQ(Upload(device, link, &stored), OldTransferResult::Failed);
    uint64_t spent = clock.NowMs() - start;
    EXPECT_EQ(view.messages, (std::vector<std::string>{"Checking the COM port connection."}));
    // Only the two blocks sent before the silence are stored.
    EXPECT_EQ(stored.size(), 1024u);
    // Wake-up (1,020 ms) and the short pauses, then one silence limit.
    EXPECT_GE(spent, OldBlockTransfer::kSilenceMs);
    EXPECT_LT(spent, OldBlockTransfer::kSilenceMs + 2000);
    EXPECT_EQ(view.closes, 0);
}

// With empty memory, the upload goes from $TLG straight to $END and sends no block answers.
TEST_F(Transfer, ZeroLengthUploadReachesItsEnd) {
    DeviceOptions o;
    OldLoggerDevice device(o);
    DeviceLink link(device);
    Bytes stored;
    EXPECT_EQ(Upload(device, link, &stored), OldTransferResult::Completed);
    EXPECT_EQ(AsText(device.Received()), "$PQZR182,5*2B\r\n$TLG\r\n$END\r\n");
}

TEST_F(Transfer, EndWithoutPercentFinishesAfterItsReadsOnceComplete) {
    DeviceOptions o;
    o.memory = Pattern(512);
    // The device gives no answer to $END. The upload still completes without a message once its
    // one block is read.
    o.answerEnd = false;
    OldLoggerDevice device(o);
    DeviceLink link(device);
    Bytes stored;
    EXPECT_EQ(Upload(device, link, &stored), OldTransferResult::Completed);
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(Transfer, QuestionAtTheEndSendsTheEndSentenceTwiceMore) {
    DeviceOptions o;
    o.memory = Pattern(512);
    // One '?' after $END makes the PC send $END twice more, three times in all.
    o.endQuestions = 1;
    OldLoggerDevice device(o);
    DeviceLink link(device);
    Bytes stored;
    EXPECT_EQ(Upload(device, link, &stored), OldTransferResult::Completed);
    EXPECT_EQ(AsText(device.Received()), "$PQZR182,5*2B\r\n$TLG\r\n!\r\n$END\r\n$END\r\n$END\r\n");
    EXPECT_TRUE(device.Finished());
}

// A name for the test's suffix, the device's options, and the one message the upload must show.
struct AnswerCase {
    const char* name;
    DeviceOptions options;
    const char* message;
};

// Built on the Transfer fixture, so each case gets the fast clock and a fresh view.
class UploadAnswers : public Transfer, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(UploadAnswers, StopWithTheirMessage) {
    DeviceOptions o = GetParam().options;
    o.memory = Pattern(1536);
    OldLoggerDevice device(o);
    DeviceLink link(device);
    Bytes stored;
    EXPECT_EQ(Upload(device, link, &stored), OldTransferResult::Failed);
    EXPECT_EQ(view.messages, (std::vector<std::string>{GetParam().message}));
    EXPECT_EQ(view.closes, 0);
}

DeviceOptions WakeDollar() { DeviceOptions o; o.wakeAnswer = '$'; return o; }
DeviceOptions TypeQuestion() { DeviceOptions o; o.typeAnswer = '?'; return o; }
DeviceOptions BreakAfterOne() { DeviceOptions o; o.breakAfterBlocks = 1; return o; }
// An answer the transfer does not recognise ends with the port-check message.
DeviceOptions SilentType() { DeviceOptions o; o.typeAnswer = 'x'; return o; }

INSTANTIATE_TEST_SUITE_P(Cases, UploadAnswers, ::testing::Values(
    AnswerCase{"WakeDollar", WakeDollar(), "TRANSMISSION TYPE ERROR"},
    AnswerCase{"TypeQuestion", TypeQuestion(), "Not the right file type or not upload"},
    AnswerCase{"UserBreak", BreakAfterOne(), "User break!"},
    AnswerCase{"NoTypeAnswer", SilentType(), "Checking the COM port connection."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Transfer, UploadWakeQuestionRestartsTheAttempts) {
    DeviceOptions o;
    o.memory = Pattern(512);
    // The device answers the wake with a question three times. Each one restarts the attempts, and
    // the upload still completes.
    o.wakeRestarts = 3;
    OldLoggerDevice device(o);
    DeviceLink link(device);
    Bytes stored;
    EXPECT_EQ(Upload(device, link, &stored), OldTransferResult::Completed);
    EXPECT_EQ(stored, o.memory);
}

TEST_F(Transfer, SilentDeviceOnTheUploadClosesTheProgramAfterItsAttempts) {
    DeviceOptions o;
    o.answerWake = false;
    OldLoggerDevice device(o);
    DeviceLink link(device);
    Bytes stored;
    uint64_t start = clock.NowMs();
    EXPECT_EQ(Upload(device, link, &stored), OldTransferResult::NoAnswer);
    EXPECT_EQ(view.messages, (std::vector<std::string>{OldBlockTransfer::kNoResponseText}));
    EXPECT_EQ(view.closes, 1);
    // Exact, because the fast clock moves only by the transfer's own waits.
    EXPECT_EQ(clock.NowMs() - start, 10u * 1000 + 20);   // ten attempts on a bridge
    // The wake sentence is sent only once, across all ten attempts.
    EXPECT_EQ(AsText(device.Received()), "$PQZR182,5*2B\r\n");
}

TEST_F(Transfer, UploadOffABridgeScansFromCom1AndStopsAfterNineChanges) {
    DeviceOptions o;
    OldLoggerDevice device(o);
    DeviceLink link(device);
    link.bridge = false;
    // Ports 0 to 19 all fail to open, so no port in the scan can be used.
    for (int i = 0; i < 20; ++i) link.missingPorts.insert(i);
    Bytes stored;
    EXPECT_EQ(Upload(device, link, &stored), OldTransferResult::Failed);
    EXPECT_EQ(view.messages, (std::vector<std::string>{"Checking the COM port connection."}));
    // The scan starts at COM1, moves through COM2 to COM10 (nine changes), then resets the port
    // name.
    std::vector<std::string> expected{"port:COM1"};
    for (int i = 2; i <= 10; ++i) expected.push_back("port:COM" + std::to_string(i));
    expected.push_back("reset");
    EXPECT_EQ(link.events, expected);
    EXPECT_TRUE(device.Received().empty());   // nothing is sent on a port that is not open
}

TEST_F(Transfer, AnswerInTheLastAttemptOfAPortIsTooLate) {
    DeviceOptions o;
    o.answerWake = false;
    OldLoggerDevice device(o);
    DeviceLink link(device);
    // The device speaks only once the PC reads for the tenth time.
    struct LateLink : DeviceLink {
        using DeviceLink::DeviceLink;
        int reads = 0;
        DWORD Read(void* buffer, DWORD count) override {
            if (++reads == 10) {
                *static_cast<BYTE*>(buffer) = '!';
                return 1;
            }
            return 0;
        }
    } late(device);
    OldBlockTransfer transfer(late, view);
    // With no block callback, the upload ends before any block is taken.
    EXPECT_EQ(transfer.Upload(5, nullptr), OldTransferResult::NoAnswer);
}

TEST_F(Transfer, StopRequestEndsQuietly) {
    DeviceOptions o;
    o.answerWake = false;
    OldLoggerDevice device(o);
    DeviceLink link(device);
    OldBlockTransfer transfer(link, view);
    // A stop requested before Upload starts gives Stopped, with no message and no close.
    transfer.RequestStop();
    EXPECT_EQ(transfer.Upload(5, nullptr), OldTransferResult::Stopped);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.closes, 0);
}

// ---- send side ----

TEST_F(Transfer, SendWritesHeaderAndOneFramePerLine) {
    DeviceOptions o;
    OldLoggerDevice device(o);
    DeviceLink link(device);
    std::string text = "AB\r\n" + std::string(508, 'x');
    Bytes file(text.begin(), text.end());
    EXPECT_EQ(Send(device, link, file), OldTransferResult::Completed);
    // With the wake flag set, the send opens with the fixed wake sentence and $BEG. Then come the
    // header announcing 512 bytes and the two frames traced in the frame test above, and finally
    // $END.
    std::string expected = std::string("$PQZR182*21\r\n$BEG\r\n") + std::string("$WRT\x00\x02\x00\x00\r\n", 10) +
                           std::string("\x01\x10" "AB\r\r\n") + "\x01\x2A\n" + std::string(508, 'x') + "\r\n" +
                           "$END\r\n";
    EXPECT_EQ(AsText(device.Received()), expected);
    // The device rebuilds the file from the frames' data alone.
    EXPECT_EQ(device.FileReceived(), file);
    EXPECT_EQ(view.statuses, (std::vector<std::string>{"Downloading...", "Waiting for Finishing..."}));
    EXPECT_EQ(view.progress.back(), 100);
}

TEST_F(Transfer, SendPadsTheLastFrameUpToTheAnnouncedLength) {
    DeviceOptions o;
    OldLoggerDevice device(o);
    DeviceLink link(device);
    Bytes file(1000, 'z');
    EXPECT_EQ(Send(device, link, file), OldTransferResult::Completed);
    // 1000 bytes are announced as 1024, and the last frame is padded with 0xFF.
    EXPECT_EQ(device.AnnouncedLength(), 1024u);
    Bytes expected = file;
    expected.resize(1024, 0xFF);
    EXPECT_EQ(device.FileReceived(), expected);
    EXPECT_EQ(total, 1024u);
}

TEST_F(Transfer, EmptyFileGoesFromTheHeaderToTheEnd) {
    DeviceOptions o;
    OldLoggerDevice device(o);
    DeviceLink link(device);
    EXPECT_EQ(Send(device, link, {}), OldTransferResult::Completed);
    EXPECT_EQ(device.AnnouncedLength(), 0u);
    // An announced length of 0 goes from the header to $END without any frame.
    EXPECT_TRUE(device.Frames().empty());
}

TEST_F(Transfer, RejectedFrameIsSentAgainAndAHeldOneIsNot) {
    DeviceOptions o;
    // Frame indices the device rejects, or holds back, on their first arrival only.
    o.rejectFrameOnce = {0};
    o.holdFrameOnce = {1};
    OldLoggerDevice device(o);
    DeviceLink link(device);
    Bytes file(1024, 'q');
    EXPECT_EQ(Send(device, link, file), OldTransferResult::Completed);
    EXPECT_EQ(device.Frames().size(), 3u);   // frame 0 twice, frame 1 once
    EXPECT_EQ(device.FileReceived(), file);
}

TEST_F(Transfer, SendWithoutTheWakeFlagSendsOnlyTheStartSentence) {
    // With the flag cleared, the fixed wake sentence is not sent and $BEG comes first.
    theSettings.m_commandSent = 0;
    DeviceOptions o;
    OldLoggerDevice device(o);
    DeviceLink link(device);
    EXPECT_EQ(Send(device, link, Bytes(10, 'a')), OldTransferResult::Completed);
    EXPECT_EQ(AsText(device.Received()).substr(0, 6), "$BEG\r\n");
}

TEST_F(Transfer, SendRefusals) {
    // '?' refuses the type without the error icon. '#' reports a full card with the error icon.
    struct { char answer; const char* message; bool error; } cases[] = {
        {'?', "Not the right file type", false},
        {'#', "Insufficient Memory Card Space!!", true},
    };
    for (auto c : cases) {
        theSettings.m_commandSent = 1;
        // The view and the wake flag are both reset, so the second case starts just like the
        // first.
        view = RecordingView{};
        DeviceOptions o;
        o.typeAnswer = c.answer;
        OldLoggerDevice device(o);
        DeviceLink link(device);
        EXPECT_EQ(Send(device, link, Bytes(10, 'a')), OldTransferResult::Failed);
        EXPECT_EQ(view.messages, (std::vector<std::string>{c.message}));
        EXPECT_EQ(view.errorIcons, (std::vector<bool>{c.error}));
    }
}

TEST_F(Transfer, SendToADeviceThatFallsSilentStopsWith104) {
    DeviceOptions o;
    // The device goes quiet after one frame, while 2048 bytes need several.
    o.silentAfterFrames = 1;
    OldLoggerDevice device(o);
    DeviceLink link(device);
    EXPECT_EQ(Send(device, link, Bytes(2048, 'a')), OldTransferResult::Failed);
    EXPECT_EQ(view.messages, (std::vector<std::string>{"Checking the COM port connection."}));
}

TEST_F(Transfer, SendScansPortsWhenNoneAnswers) {
    DeviceOptions o;
    o.answerWake = false;
    OldLoggerDevice device(o);
    DeviceLink link(device);
    EXPECT_EQ(Send(device, link, Bytes(10, 'a')), OldTransferResult::Failed);
    // The bridge port first, then COM1 to COM9 with 30 attempts each.
    std::vector<std::string> expected;
    // The events start at COM1 because the bridge port is tried first under the link's starting
    // port number, which logs no event.
    for (int i = 1; i <= 9; ++i) expected.push_back("port:COM" + std::to_string(i));
    expected.push_back("reset");
    EXPECT_EQ(link.events, expected);
    EXPECT_EQ(view.messages, (std::vector<std::string>{"Checking the COM port connection."}));
    EXPECT_EQ(view.closes, 0);
}

}  // namespace

namespace {

// The device model's settings commands, as the older loggers' page sends them.
TEST(DeviceModel, AnswersSettingsQueriesAndSets) {
    oldsim::DeviceOptions o;
    // The interval the device reports when asked with query 3.
    o.interval = 5;
    oldsim::OldLoggerDevice device(o);
    // Frames the body with FrameSentence, feeds it to the device, and returns all of the device's
    // output since the last call.
    auto send = [&](const std::string& body) {
        std::string s = FrameSentence(body);
        device.Receive(reinterpret_cast<const uint8_t*>(s.data()), s.size());
        return oldtest::AsText(device.TakeOutput());
    };
    // Query 3 returns the interval, 5. Query 4 returns the distance, 100 in this model, before any
    // set.
    EXPECT_EQ(send("$PQZR182,2,3"), FrameSentence("$PQZR182,3,3,5"));
    EXPECT_EQ(send("$PQZR182,2,4"), FrameSentence("$PQZR182,3,4,100"));
    // Setting 4 to 250 is answered "$PQZR001,182,3" and changes the stored distance.
    EXPECT_EQ(send("$PQZR182,1,4,250"), FrameSentence("$PQZR001,182,3"));
    EXPECT_EQ(device.Settings().distance, 250);
    // Command 11 gets the same answer and sets logging to 2.
    EXPECT_EQ(send("$PQZR182,11"), FrameSentence("$PQZR001,182,3"));
    EXPECT_EQ(device.Settings().logging, 2);
    // The upload's wake-up is answered with one character; the fixed wake sentence with nothing.
    EXPECT_EQ(send("$PQZR182,5"), "!");
}

TEST(DeviceModel, FixedWakeSentenceIsAcceptedDespiteItsChecksum) {
    bool fixed = false;
    // "*21" is accepted only as the fixed wake sentence, and it sets fixed.
    EXPECT_TRUE(oldsim::IsWakeSentence("$PQZR182*21", &fixed));
    EXPECT_TRUE(fixed);
    EXPECT_FALSE(oldsim::IsWakeSentence("$PQZR182*32", &fixed));   // the right checksum is not the fixed sentence
    EXPECT_TRUE(oldsim::IsWakeSentence("$PQZR182,5*2B", &fixed));
    // A wake sentence with arguments must carry its right checksum.
    EXPECT_FALSE(oldsim::IsWakeSentence("$PQZR182,5*2C", &fixed));
}

}  // namespace
