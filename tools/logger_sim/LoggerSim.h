// logger-sim: plays the track logger on the far end of a pseudo-terminal.
// Written apart from the utility's own protocol code on purpose (it shares only the checksum rule),
// so a misreading on one side does not hide in the other. It runs as its own program (main.cpp) or
// on a thread inside a test.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zs::sim {

// A fault injected into the logger's answers.
// Fault text: "<command>[#n]:<kind>[=<value>]" where command is a sentence prefix without "$"
// ("PQZR182,2,8", "ZARVO580,3", "PQZR182,7"), "data" for the memory-read data replies
// (n counts data replies; "data@ADDR" picks the reply of one chunk address), or "*" for all.
// n is the 1-based occurrence; without it the fault hits every occurrence.
struct Fault {
    std::string command;
    int occurrence = 0;
    bool hasAddress = false;
    uint32_t address = 0;
    std::string kind;
    std::string value;
    int seen = 0;
    bool Parse(const std::string& text);
};

struct SimOptions {
    // Logger state.
    int interval = 50;
    int distance = 1000;
    int method = 2;
    uint32_t writeAddress = 0x00012340;
    std::string version = "123";
    std::string hardware = "12A";
    std::string user = "alice";
    int byDistance = 0;
    std::string zone = "+8";
    int unit = 0;
    uint32_t loggerBaud = 38400;     // the speed the logger itself talks at
    // Behaviour.
    int replyDelayMs = 10;
    int eraseDelayMs = 200;
    bool pacing = true;              // no faster than the line speed the utility set (baud / 10 bytes/s)
    std::vector<Fault> faults;
    std::vector<std::string> memoryScript;   // lines of the memory script (see LoggerSim.cpp)
    // Where it shows up.
    std::string mapFile;             // port map to enter itself in; empty: none
    int comNumber = 12;
    bool bridge = true;              // as a CP210x bridge; else a plain port
    std::string logFile;             // everything received and sent, with timestamps
    std::string linkPath;            // a symlink to the pty's far end, if wanted
};

// Parses command-line style options (also used for scenario files); false with a message on errors.
bool ParseSimArgs(const std::vector<std::string>& args, SimOptions* opts, std::string* error);

class LoggerSim {
public:
    explicit LoggerSim(SimOptions opts);
    ~LoggerSim();
    LoggerSim(const LoggerSim&) = delete;
    LoggerSim& operator=(const LoggerSim&) = delete;

    bool Start(std::string* error = nullptr);
    void Stop();
    // Runs until Stop() or a hang-up (the program's main loop).
    void Wait();

    std::string PortPath() const { return m_slavePath; }
    bool HungUp() const { return m_hungUp; }
    std::string ComName() const { return "COM" + std::to_string(m_opts.comNumber); }

    // What the logger received: whole sentences without CR LF, in order.
    std::vector<std::string> Sentences() const;
    std::vector<std::string> Chunks() const;
    // Waits (real time, bounded) until at least n sentences arrived.
    bool WaitForSentences(size_t n, int timeoutMs) const;
    // Waits until nothing is pending for output and no input came for quietMs.
    bool WaitIdle(int quietMs, int timeoutMs) const;

    struct Line {
        uint32_t baud = 0;
        int bits = 0;
        char parity = 'N';
        int stopBits = 1;
        bool raw = false;
    };
    Line CurrentLine() const;
    std::vector<Line> LinesSeen() const;   // each distinct line setting seen while commands arrived

    // State snapshot.
    int Interval() const { return m_interval; }
    int Distance() const { return m_distance; }
    int Method() const { return m_method; }
    int ByDistance() const { return m_byDistance; }
    uint32_t WriteAddress() const { return m_writeAddress; }
    uint32_t LoggerBaud() const { return m_loggerBaud; }
    std::string User() const;
    const std::vector<uint8_t>& Memory() const { return m_memory; }
    int DataRepliesSent() const { return m_dataReplies; }

    static constexpr uint32_t kMemorySize = 0x200000;
    static constexpr uint32_t kSectorSize = 0x10000;
    static constexpr uint32_t kHeaderSize = 512;
    static constexpr uint32_t kChunk = 2048;

    // Builds a memory image from script lines; false with a message on errors.
    static bool BuildMemory(const std::vector<std::string>& script, std::vector<uint8_t>* memory,
                            uint32_t* writeAddress, std::string* error);
    static std::string Checksummed(const std::string& body, bool lower = false, bool bad = false);

private:
    struct Pending {
        int64_t dueMs = 0;
        std::string bytes;
        bool hangup = false;
        bool data = false;           // part of a memory-read stream
        int stream = 0;
        uint32_t newBaud = 0;        // switch the logger's speed after this write
        int pauseBeforeMs = 0;       // quiet time on the line before this piece goes out
        bool wholeReply = true;      // false for the first piece of a split data reply
    };

    void Loop();
    void OnBytes(const char* p, size_t n);
    void OnSentence(const std::string& s);
    void Answer(const std::string& sentence, const std::string& body, const std::string& reply, int64_t extraMs = 0,
                uint32_t newBaud = 0);
    void StreamMemory(const std::string& sentence, uint32_t address, uint32_t size);
    Fault* MatchFault(const std::string& body);
    Fault* MatchDataFault(uint32_t address);
    void Queue(Pending p);
    bool FlushOutput();
    void Log(const std::string& kind, const std::string& text);
    int64_t NowMs() const;
    void ReadLine();
    bool WriteMap(bool add);

    SimOptions m_opts;
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_hungUp{false};
    int64_t m_start = 0;

    std::string m_input;
    std::deque<Pending> m_out;
    std::string m_partial;           // rest of a write the pty did not take yet
    int64_t m_nextWriteMs = 0;
    int m_stream = 0;
    std::string m_lastReply;         // for stale replies

    std::atomic<int> m_interval, m_distance, m_method, m_byDistance;
    std::atomic<uint32_t> m_writeAddress, m_loggerBaud;
    std::atomic<int> m_dataReplies{0};
    std::vector<uint8_t> m_memory;

    mutable std::mutex m_lock;       // guards what tests read while the loop runs
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_sentences;
    std::vector<std::string> m_chunks;
    std::vector<Line> m_lines;
    Line m_line;
    std::string m_user;
    int64_t m_lastInputMs = 0;
    FILE* m_log = nullptr;
};

}  // namespace zs::sim
