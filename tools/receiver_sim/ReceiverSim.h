// receiver-sim: plays the GPS receiver chip on a pseudo-terminal (through the port map) or on a TCP port of
// 127.0.0.1. It sends a paced NMEA stream (GGA, GLL, GSA, GSV, RMC, VTG, ZDA and the channel sentence) from a
// scripted fix or a captured log, answers every query and acknowledges every command, and logs each command it
// received with its time. Written apart from the receiver tools' own code (it shares only the checksum rule).
//
// Faults, as CMD[#n]:KIND[=VALUE]:
//   commands ("PQZR314", "PQZR605", "*"):  ack=done|failed|other|none   late=MS   dup
//   stream sentences ("GPGGA", "GPGSV", "PQZRCHN", "*"):  badsum  split  glue  garbage  nul  lf  long  hangup
//   GSV only: number=N (message number field)  count=N (satellites-in-view field)
// With --check-speed, a program whose line runs at another speed than the receiver's own hears noise, as on a
// real line: no "$" and no line end ever arrives.
//
// Beside a simulated signal generator (--signal-file, written by siggen-sim): while the generator is in test mode
// the sky is its one satellite. After a restart the receiver acquires it once the fix time has passed, if the
// level is at least the acquisition limit; it keeps tracking it while the level stays at least the tracking limit,
// and shows its SNR as the level plus an offset (0-99).
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tools/sim_base/DeviceSim.h"

namespace zs::sim {

struct ReceiverOptions {
    uint32_t baud = 38400;          // the receiver's own NMEA port speed
    int periodMs = 1000;            // one fix (one burst of sentences) per period
    int fixAfterMs = 3000;          // a restart loses the fix for this long
    int inView = 8;                 // satellites of the scripted sky (more than 20 allowed)
    std::string replayFile;         // a captured log played instead of the scripted fix
    bool holdOutput = false;        // silent until the wake-up command 188
    bool silent = false;            // never streams (answers still)
    bool checkSpeed = false;        // on a pty, a program listening at another speed hears only garbage
    // Settings the queries report.
    int fixIntervalMs = 1000;
    int correction = 0;
    int sbasMode = 1;
    int datum = 0;
    std::string tcxo = "0.0000025";
    int flashRemain = 10;
    int rtcmBaud = 9600;
    std::vector<int> rates = {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::string release = "R130", build = "B2007", model = "M1", sdk = "S2";
    // The signal generator's satellite.
    std::string signalFile;         // empty: no generator
    int signalOffset = 115;         // SNR = level (dBm) + offset: 30 at -85 dBm
    int acquireLimit = -108;        // lowest level acquired after a restart
    int trackLimit = -112;          // lowest level kept once tracked
};

// What the receiver makes of the generator's signal now, for tests that step with it.
struct GeneratorSky {
    bool active = false;            // the generator is in test mode: its satellite is the whole sky
    int sv = 0;
    int level = 0;
    int snr = 0;                    // 0: in view but not tracked
    uint64_t burstsSinceChange = 0; // bursts sent since any of the above (or a restart) changed
};

struct ReceivedCommand {
    int64_t ms = 0;
    std::string sentence;   // as received, without its line end
};

// Options for the receiver (the port's own options included); false with a message.
bool ParseReceiverArgs(const std::vector<std::string>& args, PortOptions* port, ReceiverOptions* receiver,
                       std::vector<Fault>* faults, std::string* error);

class ReceiverSim : public DeviceSim {
public:
    ReceiverSim(PortOptions port, ReceiverOptions options, std::vector<Fault> faults);
    ~ReceiverSim() override;

    std::vector<ReceivedCommand> Commands() const;
    // Waits until at least n commands have come (bounded).
    bool WaitCommands(size_t n, int timeoutMs) const;
    // Every byte queued for the program so far (stream, replies and acknowledgements, faults included), in order.
    std::string Sent() const;
    uint32_t ReceiverBaud() const;
    bool HasFix() const;
    // The receiver's own time to first fix after the last restart: from the restart command's arrival to the first
    // burst of the scripted stream that reports the fix again (-1 before any restart, or while it has not come back).
    int64_t FirstFixAfterRestartMs() const;
    GeneratorSky Sky() const;

protected:
    bool OnStart(std::string* error) override;
    void OnLine(const std::string& line) override;
    void OnTick(int64_t nowMs) override;

private:
    void Answer(const std::string& body);
    void SendAck(const std::string& command, int number, int result);
    void SendSentence(const std::string& body, int64_t due);
    void SendBurst(int64_t nowMs);
    void SendReplayBurst(int64_t nowMs);
    std::vector<std::string> ScriptedBurst(int64_t nowMs);
    void FollowGenerator(int64_t nowMs);
    void GeneratorSatellite(std::vector<std::string>* burst) const;

    ReceiverOptions m_opt;
    FaultSet m_faults;
    std::vector<std::string> m_replay;
    size_t m_replayAt = 0;
    std::vector<ReceivedCommand> m_commands;
    // The simulator's own state lives on its thread (OnLine, OnTick); only these are shared with tests.
    // Queues output and keeps a copy of its bytes for Sent().
    void Send(Output piece);
    mutable std::mutex m_sentLock;
    std::string m_sent;
    int64_t m_nextBurst = 0;
    std::atomic<int64_t> m_fixAt{0};   // no fix before this time
    int64_t m_restartAt = -1;          // arrival of the last restart command
    std::atomic<int64_t> m_firstFixAfterRestart{-1};
    uint64_t m_fixCount = 0;
    bool m_streaming = true;
    // The generator's satellite: its state lives on the simulator's thread; m_sky (under Mutex()) is the copy for tests.
    bool m_satTracked = false;
    GeneratorSky m_sky;
};

}  // namespace zs::sim
