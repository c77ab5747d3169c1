/*
 * Plays the signal generator. Each received line is parsed as MAIN:TEST, MAIN:SV or MAIN:RFLVL
 * followed by a whole number, stored in m_signal under Mutex(), and written to the signal file
 * that receiver-sim reads. DeviceSim::Start calls OnStart before it opens the port, so the file
 * exists from the start. A command is added to m_commands, and waiters are notified, only after
 * its signal has been written. A test returning from WaitCommands can therefore read the new
 * signal at once.
 */
#include "tools/siggen_sim/SigGenSim.h"

#include <cerrno>
#include <cstdlib>

namespace zs::sim {
namespace {

// The whole text as a signed decimal number; false for anything else.
bool WholeNumber(const std::string& text, int* value) {
    // More than 9 characters is refused, so strtol's result always fits an int: the widest inputs
    // are "999999999" and "-99999999".
    if (text.empty() || text.size() > 9) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    // strtol skips leading blanks and accepts a '+' sign. A character left after the digits, as in
    // "12a", or no digits at all, as in "-", gives false.
    if (errno != 0 || *end != '\0' || end == text.c_str()) return false;
    *value = static_cast<int>(v);
    return true;
}

}  // namespace

bool ParseSigGenArgs(const std::vector<std::string>& args, SigGenOptions* o, std::string* error) {
    std::vector<Fault> faults;
    // There are no value-less device flags. The faults vector is filled by any --fault and then
    // dropped.
    return ParseOptions(args, o, &faults, {},
                        [&](const std::string& name, const std::string& v) {
                            // Number reads any base, so "0x4B00" works; text it cannot read ends
                            // the parse with a "bad value" message.
                            if (name == "baud") o->baud = Number(v);
                            else if (name == "signal-file") o->signalFile = v;
                            else return false;
                            return true;
                        },
                        error);
}

// The base takes its PortOptions copy and the baud before m_opt moves from options, because base
// classes are built first.
SigGenSim::SigGenSim(SigGenOptions options) : DeviceSim(options, options.baud), m_opt(std::move(options)) {}

// Stop joins the loop thread here, while m_opt and m_signal still exist, because that thread calls
// OnLine.
SigGenSim::~SigGenSim() { Stop(); }

bool SigGenSim::OnStart(std::string* error) {
    // The receiver sees nothing radiated until the first command.
    if (!m_opt.signalFile.empty() && !WriteSignalFile(m_opt.signalFile, m_signal)) {
        if (error) *error = "cannot write " + m_opt.signalFile;
        return false;
    }
    return true;
}

std::vector<std::string> SigGenSim::Commands() const {
    std::lock_guard<std::mutex> g(Mutex());
    return m_commands;
}

bool SigGenSim::WaitCommands(size_t n, int timeoutMs) const {
    return WaitUntil([&] { return m_commands.size() >= n; }, timeoutMs);
}

RadiatedSignal SigGenSim::Signal() const {
    std::lock_guard<std::mutex> g(Mutex());
    return m_signal;
}

void SigGenSim::Publish() {
    if (m_opt.signalFile.empty()) return;
    // Signal takes the lock itself, so Publish must be called with the lock not held.
    RadiatedSignal s = Signal();
    if (!WriteSignalFile(m_opt.signalFile, s)) Log("NOTE", "cannot write " + m_opt.signalFile);
}

void SigGenSim::OnLine(const std::string& raw) {
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    Log("CMD", line);
    size_t blank = line.find(' ');
    // Without a space, head is the whole line and the command counts as unknown.
    std::string head = line.substr(0, blank);
    int value = 0;
    bool number = blank != std::string::npos && WholeNumber(line.substr(blank + 1), &value);
    bool known = number && (head == "MAIN:TEST" || head == "MAIN:SV" || head == "MAIN:RFLVL");
    {
        std::lock_guard<std::mutex> g(Mutex());
        if (known) {
            // Any non-zero number turns test mode on, so "MAIN:TEST 2" does too.
            if (head == "MAIN:TEST") m_signal.test = value != 0;
            else if (head == "MAIN:SV") m_signal.sv = value;
            else m_signal.level = value;
        }
    }
    // The file is written outside the lock, because Publish locks again through Signal.
    if (known) Publish();
    else Log("NOTE", "ignored (not a command of the generator)");
    // The command counts as handled once the signal it sets is published.
    {
        std::lock_guard<std::mutex> g(Mutex());
        // Unknown lines are recorded too, so Commands holds every line received.
        m_commands.push_back(line);
    }
    Notify();
}

}  // namespace zs::sim
