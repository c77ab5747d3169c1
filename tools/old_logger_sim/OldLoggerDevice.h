// A simulated older logger (VN-412/VN-413) at the byte level: it wakes on its sentences, answers with
// single characters, sends its memory as 514-byte blocks with a 7-bit sum and takes files as frames.
// Bytes from the PC go in through Receive; what the device sends is taken with TakeOutput. The same
// model runs in-process in tests and behind a pseudo-terminal in the simulator program.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace oldsim {

using Bytes = std::vector<uint8_t>;

struct DeviceOptions {
    Bytes memory;                      // sent by the upload; padded to whole 512-byte blocks
    bool answerWake = true;            // false: never answers the wake-up
    char wakeAnswer = '!';             // '$' gives "TRANSMISSION TYPE ERROR"
    int wakeRestarts = 0;              // answers '?' to this many wake-ups first
    char typeAnswer = '!';             // answer to "$TLG" or the "$WRT" header ('?', '#')
    std::set<int> badOnce;             // upload: blocks whose first sending carries a wrong check
    int silentAfterBlocks = -1;        // upload: sends nothing more after this many blocks
    int breakAfterBlocks = -1;         // upload: '^' instead of '&' after this many accepted blocks
    std::set<int> rejectFrameOnce;     // send: '@' for the first sending of these frames
    std::set<int> holdFrameOnce;       // send: '?' then '&' for these frames, then a verdict on the repeat wait
    int silentAfterFrames = -1;        // send: no answer after this many frames
    int endQuestions = 0;              // answers '?' to the first n "$END"
    bool answerEnd = true;
    bool answerCommands = true;        // replies to the settings commands
    // Recording settings, as the $PQZR182 queries (type 2) read them and the sets (type 1) change them.
    int interval = 10;                 // seconds; 0 when recording by distance
    int distance = 100;                // metres
    int recordMode = 1;                // 1 with cycle, 2 once
    int logging = 1;                   // 1 on, 2 off
};

class OldLoggerDevice {
public:
    explicit OldLoggerDevice(DeviceOptions options);

    // Bytes the PC wrote.
    void Receive(const uint8_t* data, size_t size);
    // Bytes the device sends (and forgets), in pieces the model chose.
    Bytes TakeOutput();
    bool HasOutput() const { return !m_output.empty(); }
    // Throws away what was not yet taken (the PC purged its port).
    void DropOutput() { m_output.clear(); }

    // Everything the PC wrote, in order.
    const Bytes& Received() const { return m_received; }
    // The data bytes of the accepted frames and the length the header announced.
    const Bytes& FileReceived() const { return m_file; }
    uint32_t AnnouncedLength() const { return m_announced; }
    std::vector<Bytes> Frames() const { return m_frames; }
    int BlocksSent() const { return m_blocksSent; }
    bool Finished() const { return m_finished; }

    static uint8_t Checksum7(const uint8_t* data, size_t size);
    const DeviceOptions& Settings() const { return m_options; }

private:
    enum class State { Idle, SendWoken, UploadType, UploadBlocks, Header, Frames, End, Done };

    void Line(const std::string& line);
    bool Command(const std::string& line);
    void SendSentence(const std::string& body);
    void Send(const std::string& text);
    void SendBlock();
    void SendVerdict(char verdict);
    void HandleBinary();
    bool TakeLine(std::string* line);

    DeviceOptions m_options;
    State m_state = State::Idle;
    Bytes m_in;
    Bytes m_received;
    Bytes m_output;
    Bytes m_file;
    std::vector<Bytes> m_frames;
    uint32_t m_announced = 0;
    int m_block = 0;
    int m_blocksSent = 0;
    int m_accepted = 0;
    int m_frame = 0;
    int m_wakeRestarts = 0;
    int m_endQuestions = 0;
    bool m_silent = false;
    bool m_finished = false;
    std::set<int> m_spoiled;
};

// The sentences a device wakes on: "$PQZR182,5" (the upload) with its right checksum, and the fixed
// "$PQZR182*21" whose checksum digits are wrong (the devices accept it as it is).
bool IsWakeSentence(const std::string& line, bool* fixed);
// The fields of a "$PQZR182,..." sentence with a right checksum; false for anything else.
bool CommandFields(const std::string& line, std::vector<long>* fields);

}  // namespace oldsim
