// logger-sim: plays the track logger on the far end of a pseudo-terminal.
// Written apart from the utility's own protocol code on purpose (it shares only the checksum rule),
// so a misreading on one side does not hide in the other. It runs as its own program (main.cpp) or
// on a thread inside a test. The port, line, pacing, log and fault syntax come from the simulator base;
// this class holds the logger's state and answers.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/sim_base/DeviceSim.h"

namespace zs::sim {

// Faults of the logger: "<command>[#n]:<kind>[=<value>]" where command is a sentence prefix without "$"
// ("PQZR182,2,8", "ZARVO580,3", "PQZR182,7"), "data" for the memory-read data replies
// (n counts data replies; "data@ADDR" picks the reply of one chunk address), or "*" for all.
// n is the 1-based occurrence; without it the fault hits every occurrence.
struct SimOptions : PortOptions {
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
    std::vector<Fault> faults;
    std::vector<std::string> memoryScript;   // lines of the memory script (see LoggerSim.cpp)
    // The Bluetooth address as the $PQZR592 answer gives it: 12 hexadecimal digits.
    std::string btAddress = "0A1B2C3D4E5F";
};

// Parses command-line style options (also used for scenario files); false with a message on errors.
bool ParseSimArgs(const std::vector<std::string>& args, SimOptions* opts, std::string* error);

class LoggerSim : public DeviceSim {
public:
    explicit LoggerSim(SimOptions opts);
    ~LoggerSim() override;

    // What the logger received: whole sentences without CR LF, in order.
    std::vector<std::string> Sentences() const;
    // Waits (real time, bounded) until at least n sentences arrived.
    bool WaitForSentences(size_t n, int timeoutMs) const;

    // State snapshot.
    int Interval() const { return m_interval; }
    int Distance() const { return m_distance; }
    int Method() const { return m_method; }
    int ByDistance() const { return m_byDistance; }
    uint32_t WriteAddress() const { return m_writeAddress; }
    uint32_t LoggerBaud() const { return DeviceBaud(); }
    std::string User() const;
    const std::vector<uint8_t>& Memory() const { return m_memory; }
    int DataRepliesSent() const { return m_dataReplies; }
    // The Bluetooth address now (a $PQZR392 restore changes it).
    std::string BtAddress() const;
    // Firmware images received through the boot loader, and how many of them checked out.
    std::vector<std::string> ImagesReceived() const;
    int ImagesVerified() const;

    static constexpr uint32_t kMemorySize = 0x200000;
    static constexpr uint32_t kSectorSize = 0x10000;
    static constexpr uint32_t kHeaderSize = 512;
    static constexpr uint32_t kChunk = 2048;

    // Builds a memory image from script lines; false with a message on errors.
    static bool BuildMemory(const std::vector<std::string>& script, std::vector<uint8_t>* memory,
                            uint32_t* writeAddress, std::string* error);
    static std::string Checksummed(const std::string& body, bool lower = false, bool bad = false);

protected:
    bool OnStart(std::string* error) override;
    void OnLine(const std::string& line) override;
    size_t OnRaw(const std::string& bytes) override;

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

    void OnSentence(const std::string& s);
    void Answer(const std::string& sentence, const std::string& body, const std::string& reply, int64_t extraMs = 0,
                uint32_t newBaud = 0);
    void StreamMemory(const std::string& sentence, uint32_t address, uint32_t size);
    void EnterBootLoader();
    bool OnBootFrame(char type, const std::string& payload);
    void BootAnswer(char answer);
    Fault* MatchFault(const std::string& body) { return m_faults.Match(body); }
    Fault* MatchDataFault(uint32_t address) { return m_faults.MatchEvent("data", &address); }
    void Queue(Pending p);

    SimOptions m_opts;
    FaultSet m_faults;
    int m_stream = 0;
    std::string m_lastReply;         // for stale replies

    std::atomic<int> m_interval, m_distance, m_method, m_byDistance;
    std::atomic<uint32_t> m_writeAddress;
    std::atomic<int> m_dataReplies{0};
    std::vector<uint8_t> m_memory;

    // Guarded by Mutex().
    std::vector<std::string> m_sentences;
    std::string m_user;
    std::string m_btAddress;
    std::vector<std::string> m_images;
    int m_imagesVerified = 0;

    // The boot loader (simulator thread only): the image as it arrives.
    std::string m_bootImage;
    uint32_t m_bootLength = 0;
    bool m_bootCorrupt = false;
};

}  // namespace zs::sim
