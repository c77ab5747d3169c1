// The simulator base: what every simulated device shares, apart from its answers.
//
// A DeviceSim plays a device on the far end of a pseudo-terminal (or, for a receiver that also talks over
// the network, of a TCP connection on 127.0.0.1). It gives:
//   - the port: a pty whose near end it keeps open (so the program may open and close it freely), left at
//     9600 baud cooked as a fresh terminal; optionally a symlink to it and an entry "COMn <pty> usb|uart ..."
//     in a port map (as a CP210x bridge, or a plain port), removed again by Stop(). It does not start on a COM
//     name another line of the map already gives to a device.
//   - the line the program set (speed, bits, parity, stop bits, raw or cooked), read from the far end before
//     each piece of input is handled: CurrentLine(), LinesSeen().
//   - output: Queue() pieces with a due time; they go out in order, no faster than the line speed the program
//     set (or the device's own speed before that) allows, when pacing is on. A piece may wait for quiet on
//     the line (pauseBeforeMs), end the connection (hangup), or run `sent` once written (speed switches,
//     counters). DropQueued() takes back what is not sent yet. With trickle on, a piece leaves in 1-ms slices
//     at the line rate, as a UART or a USB bridge hands bytes over, instead of in one write.
//   - input as lines (split at a line end, "\r\n" unless told) through OnLine(), or as raw bytes through
//     OnRaw(), which takes what it needs (a 514-byte block, a firmware record) and leaves the rest; SetInput()
//     switches at any time, even inside a handler (a binary block after a text command, and back).
//     Every read is kept as a chunk: Chunks().
//   - OnTick() on the simulator's thread at least every 20 ms, for devices that talk unasked (an NMEA stream).
//   - a log file: one line per event, "<ms since start> <KIND> <text>", bytes shown by Printable().
//   - faults in the form CMD[@ADDR][#n]:KIND[=VALUE] (FaultSet): CMD is a sentence prefix without "$", "*" for
//     every sentence, or an event name the device defines (the logger's "data"); n the 1-based occurrence.
//   - options: ParseOptions() reads "--name value", "--name=value", flags and "--scenario FILE" (options one
//     a line without "--"), the port's own options (map, com, plain, bridge, link, log, no-pacing, trickle,
//     fault, tcp) and hands the rest to the device.
//   - waits for tests, all bounded: WaitAllRead() returns once everything the program wrote before the call has
//     been read and handled (so a test can then look at what the device saw), WaitIdle(), WaitUntil().
// A device derives from DeviceSim, overrides OnLine/OnRaw/OnTick (and OnStart to prepare before the port
// appears), answers through Queue(), guards its own shared state with Mutex() and calls Notify() when it
// changes. Its destructor must call Stop() (the thread calls the device's handlers).
#pragma once
#include <sys/types.h>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zs::sim {

// Bytes as a log shows them: \r, \n, \\ and \xHH for other control and non-ASCII bytes.
std::string Printable(const std::string& bytes);
// "\xHH" escapes in option texts, so that names with any byte can be given.
std::string Unescape(const std::string& text);
// A number in decimal or 0x hex (throws on bad text).
uint32_t Number(const std::string& text);
int64_t SteadyMs();
// One write of the device's bytes to its line. A TCP client that went away makes it fail (EPIPE) instead of
// ending the whole process with SIGPIPE: the next read of the line finds the client gone.
ssize_t WriteToLine(int fd, const void* bytes, size_t size, bool socket);

struct Fault {
    std::string command;
    int occurrence = 0;          // 0: every occurrence
    bool hasAddress = false;
    uint32_t address = 0;
    std::string kind;
    std::string value;
    int seen = 0;
    bool Parse(const std::string& text);
};

struct FaultSet {
    std::vector<Fault> list;
    std::set<std::string> events;   // commands that name device events, not sentence prefixes

    // The fault for a sentence body (without "$" and checksum), counting this occurrence. A prefix matches
    // only where the command ends: "PQZR182,2,1" does not catch "PQZR182,2,10".
    Fault* Match(const std::string& body);
    // The fault for an occurrence of event `name`, at `address` where the event has one.
    Fault* MatchEvent(const std::string& name, const uint32_t* address = nullptr);
};

struct PortOptions {
    std::string mapFile;         // port map to enter the port in; empty: none
    int comNumber = 12;
    bool bridge = true;          // as a CP210x bridge; else a plain port
    std::string logFile;         // every event with its time; empty: none
    std::string linkPath;        // a symlink to the pty, if wanted
    bool pacing = true;          // no faster than the line speed (baud / 10 bytes a second)
    bool trickle = false;        // paced, and written a millisecond's worth of bytes at a time
    int tcpPort = -1;            // 0 or more: listen on 127.0.0.1 (0: any free port) instead of a pty
};

// Parses options for a device. `deviceFlags` names the device's options that take no value; `device` gets
// every option the port does not know (value empty for flags) and returns false for an unknown one; it may
// throw on a bad value. False with a message on errors.
using DeviceOption = std::function<bool(const std::string& name, const std::string& value)>;
bool ParseOptions(const std::vector<std::string>& args, PortOptions* port, std::vector<Fault>* faults,
                  const std::set<std::string>& deviceFlags, const DeviceOption& device, std::string* error);

class DeviceSim {
public:
    DeviceSim(PortOptions port, uint32_t deviceBaud);
    virtual ~DeviceSim();
    DeviceSim(const DeviceSim&) = delete;
    DeviceSim& operator=(const DeviceSim&) = delete;

    bool Start(std::string* error = nullptr);
    void Stop();

    std::string PortPath() const { return m_portPath; }   // the pty, or "127.0.0.1:<port>"
    std::string ComName() const { return "COM" + std::to_string(m_port.comNumber); }
    int TcpPort() const { return m_tcpPort; }
    bool HungUp() const { return m_hungUp; }

    struct Line {
        uint32_t baud = 0;
        int bits = 0;
        char parity = 'N';
        int stopBits = 1;
        bool raw = false;
    };
    Line CurrentLine() const;
    std::vector<Line> LinesSeen() const;     // each distinct line setting seen while input arrived
    std::vector<std::string> Chunks() const; // every read, in order
    uint32_t DeviceBaud() const { return m_deviceBaud; }
    void SetDeviceBaud(uint32_t baud) { m_deviceBaud = baud; }

    enum class Input { Lines, Raw };
    void SetInput(Input mode, std::string lineEnd = "\r\n");

    // Everything the program wrote before this call has been read and handled (false after timeoutMs or when
    // the simulator stopped).
    bool WaitAllRead(int timeoutMs) const;
    // Nothing is waiting to go out and no input came for quietMs.
    bool WaitIdle(int quietMs, int timeoutMs) const;
    // `done` runs under Mutex() each time the device calls Notify(), and at least every 20 ms.
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs) const;

protected:
    struct Output {
        int64_t dueMs = 0;
        std::string bytes;
        bool hangup = false;
        int pauseBeforeMs = 0;       // quiet time on the line before this piece goes out
        int tag = 0;                 // the device's own mark, for DropQueued
        std::function<void()> sent;  // runs on the simulator's thread once the piece is written
    };

    virtual bool OnStart(std::string* error) { return true; }
    virtual void OnLine(const std::string& line) {}
    // Bytes while the input is raw; returns how many it took. The rest is offered again with the next input,
    // or read as lines if the handler switched back with SetInput(Input::Lines).
    virtual size_t OnRaw(const std::string& bytes) { return bytes.size(); }
    virtual void OnTick(int64_t nowMs) {}

    void Queue(Output piece);
    void DropQueued(const std::function<bool(const Output&)>& which);
    void Log(const std::string& kind, const std::string& text);
    int64_t NowMs() const;
    std::mutex& Mutex() const { return m_lock; }
    void Notify() const { m_changed.notify_all(); }
    const PortOptions& Port() const { return m_port; }
    // Reads the line the program set now, for a device that talks before the program has written anything.
    void ReadLineSettings();

private:
    void Loop();
    bool ReadInput(bool* drained);
    void HandleInput(const char* p, size_t n);
    bool FlushOutput();
    bool WriteMap(bool add);
    std::string m_mapError;   // why the last map rewrite failed, or why its COM name is not free
    bool m_inMap = false;     // its line is in the map
    bool OpenPty(std::string* error);
    bool OpenTcp(std::string* error);
    void CloseAll();

    PortOptions m_port;
    std::atomic<uint32_t> m_deviceBaud;
    int m_io = -1;                   // pty far end or the TCP client
    int m_near = -1;                 // pty near end, kept open
    int m_listen = -1;
    int m_tcpPort = -1;
    std::string m_portPath;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_hungUp{false};
    int64_t m_start = 0;

    Input m_mode = Input::Lines;     // changed only on the simulator's thread or before Start
    std::string m_lineEnd = "\r\n";
    std::string m_input;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::deque<Output> m_out;
    std::string m_partial;           // rest of a write the port did not take yet (or not due yet, trickling)
    int64_t m_trickleFromMs = 0;     // trickling: when the line began carrying m_partial's run of bytes
    int64_t m_trickleSent = 0;       // ... and how many of them it has carried since
    int64_t m_nextWriteMs = 0;
    std::vector<std::string> m_chunks;
    std::vector<Line> m_lines;
    Line m_line;
    int64_t m_lastInputMs = 0;
    uint64_t m_roundsStarted = 0;    // rounds of the loop
    uint64_t m_roundsDrained = 0;    // the last round that ended with nothing left to read
    bool m_ended = false;
    FILE* m_log = nullptr;
    std::mutex m_logLock;
};

}  // namespace zs::sim
