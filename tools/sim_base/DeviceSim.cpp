/*
 * Runs a simulated serial device on a pseudo-terminal or a loopback TCP port, and holds the
 * option, fault and text helpers the simulators share. Start calls the subclass's OnStart, opens
 * the log and the port, enters the port in the map, and then starts a thread running Loop. Each
 * Loop round calls OnTick and waits on the port. Input goes through HandleInput to OnRaw or
 * OnLine, and FlushOutput writes queued Output pieces no faster than the line allows. The queue,
 * line settings, chunks and round counters are shared with callers under m_lock; WaitUntil sleeps
 * on m_changed until a round's Notify. Stop undoes what Start set up.
 */
#include "tools/sim_base/DeviceSim.h"

#include <algorithm>
#include <arpa/inet.h>
#include <asm/termbits.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/serial/portmap.h"
#include "platform/sys/filewrite.h"

// The C library's pty calls, declared here because <stdlib.h>'s declarations need _XOPEN_SOURCE,
// and the kernel's termios2 (for any line speed) cannot share a file with <termios.h>.
extern "C" {
int posix_openpt(int flags);
int grantpt(int fd);
int unlockpt(int fd);
char* ptsname(int fd);
}

namespace zs::sim {

// Turns bytes into one log line: CR, LF and backslash become \r, \n and a doubled backslash, and
// any other control or non-ASCII byte becomes \xHH.
std::string Printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\\') out += "\\\\";
        else if (c < 0x20 || c >= 0x7F) {
            char b[5];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            out += b;
        } else out += static_cast<char>(c);
    }
    return out;
}

// Decodes only \xHH escapes that have two hex digits after the x, so "A\x0D" gives A and a
// carriage return. Any other backslash, including \r or a doubled one from Printable, is copied as
// it stands.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Base 0 reads "0x1F" as hex and a leading 0 as octal. Text stoull cannot read throws, which
// ParseOptions reports as a bad value; a value wider than 32 bits keeps only its low 32 bits.
uint32_t Number(const std::string& s) { return static_cast<uint32_t>(std::stoull(s, nullptr, 0)); }

// Milliseconds on the monotonic clock, so log times and deadlines do not jump with the wall clock.
int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Reads CMD[#n][@ADDR]:KIND[=VALUE]. For "GPGSV#1:number=0" the command is GPGSV, the occurrence
// 1, the kind number and the value 0. Parsing fails when nothing precedes the colon or the kind is
// empty, as in "GPGGA:=1".
bool Fault::Parse(const std::string& text) {
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string target = text.substr(0, colon);
    std::string action = text.substr(colon + 1);
    size_t hash = target.find('#');
    if (hash != std::string::npos) {
        // atoi stops at the first non-digit. With no digits the occurrence becomes 0, which both
        // Match methods treat as every occurrence.
        occurrence = std::atoi(target.c_str() + hash + 1);
        target.erase(hash);
    }
    size_t at = target.find('@');
    if (at != std::string::npos) {
        hasAddress = true;
        // The address is read by Number, so hex with 0x is accepted.
        address = Number(target.substr(at + 1));
        target.erase(at);
    }
    command = target;
    size_t eq = action.find('=');
    kind = action.substr(0, eq);
    if (eq != std::string::npos) value = action.substr(eq + 1);
    return !kind.empty();
}

Fault* FaultSet::Match(const std::string& body) {
    for (auto& f : list) {
        // A fault whose command is a name in events fires only through MatchEvent.
        if (events.count(f.command)) continue;
        // The command must be a prefix of the body; "*" matches any body.
        bool match = f.command == "*" || body.rfind(f.command, 0) == 0;
        if (!match) continue;
        // A match that runs on into a digit is a different command, so a fault on PQZR31 does not
        // fire on PQZR314.
        if (body.size() > f.command.size() && f.command != "*" && std::isdigit(static_cast<unsigned char>(body[f.command.size()])))
            continue;
        // seen counts every matching body, so "#3" fires on the third match only, while occurrence
        // 0 fires on each match. The first fault that fires is returned, and faults after it in
        // the list are not looked at on that call.
        ++f.seen;
        if (f.occurrence == 0 || f.occurrence == f.seen) return &f;
    }
    return nullptr;
}

Fault* FaultSet::MatchEvent(const std::string& name, const uint32_t* address) {
    for (auto& f : list) {
        if (f.command != name) continue;
        // A fault with an address fires only when the event gives the same address. A fault
        // without one fires whether or not an address is given.
        if (f.hasAddress && (!address || f.address != *address)) continue;
        ++f.seen;
        if (f.occurrence == 0 || f.occurrence == f.seen) return &f;
    }
    return nullptr;
}

// Reads --name value or --name=value, with the leading -- optional. Port options go to o, faults
// to faults, and any other name to device, which returns false for a name it does not know. The
// first problem returns false with its message in error, and options already read stay set.
bool ParseOptions(const std::vector<std::string>& args, PortOptions* o, std::vector<Fault>* faults,
                  const std::set<std::string>& deviceFlags, const DeviceOption& device, std::string* error) {
    auto fail = [&](const std::string& m) {
        if (error) *error = m;
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        if (a.rfind("--", 0) == 0) a = a.substr(2);
        std::string v;
        size_t eq = a.find('=');
        if (eq != std::string::npos) {
            v = a.substr(eq + 1);
            a.erase(eq);
        }
        // Takes the value from the next argument unless it came after '=', moving i past it.
        // Returns false at the end of the list.
        auto value = [&]() -> bool {
            if (eq != std::string::npos) return true;
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        try {
            if (a == "plain") { o->bridge = false; continue; }
            if (a == "bridge") { o->bridge = true; continue; }
            if (a == "no-pacing") { o->pacing = false; continue; }
            // --trickle also turns pacing on.
            if (a == "trickle") { o->pacing = o->trickle = true; continue; }
            // A device flag takes no value, so device gets an empty one.
            if (deviceFlags.count(a)) {
                if (!device(a, "")) return fail("unknown option " + a);
                continue;
            }
            if (!value()) {
                // Only an option that exists can lack its value; any other name is unknown.
                static const std::set<std::string> kValueOptions = {"com", "map", "log", "link", "tcp", "fault",
                                                                    "scenario"};
                bool known = kValueOptions.count(a) != 0;
                if (!known) {
                    try {
                        // The device is asked with an empty value only to learn whether it knows
                        // the name.
                        known = device(a, "");
                    } catch (const std::exception&) {
                        known = true;   // the device knows it but cannot take an empty value
                    }
                }
                return fail(known ? "option " + a + " needs a value" : "unknown option " + a);
            }
            if (a == "com") {
                // stoi throws on text such as "abc", which the catch below reports as a bad value.
                o->comNumber = std::stoi(v);
                // The port map names COM1 to COM255 only.
                if (o->comNumber < 1 || o->comNumber > 255) return fail("COM number must be 1 to 255: " + v);
            }
            else if (a == "map") o->mapFile = v;
            else if (a == "log") o->logFile = v;
            else if (a == "link") o->linkPath = v;
            else if (a == "tcp") o->tcpPort = std::stoi(v);
            else if (a == "fault") {
                Fault f;
                if (!f.Parse(v)) return fail("bad fault: " + v);
                faults->push_back(f);
            } else if (a == "scenario") {
                // Each scenario line is a name and, after blanks, a value, so "baud 9600" becomes
                // --baud 9600. Blank lines and lines starting with '#' are skipped. A nested call
                // parses the result into the same outputs, so a scenario may name another
                // scenario, and a later setting overwrites an earlier one.
                std::ifstream in(v);
                if (!in) return fail("cannot read " + v);
                std::vector<std::string> more;
                for (std::string line; std::getline(in, line);) {
                    if (!line.empty() && line.back() == '\r') line.pop_back();
                    size_t s = line.find_first_not_of(" \t");
                    if (s == std::string::npos || line[s] == '#') continue;
                    line = line.substr(s);
                    size_t sp = line.find_first_of(" \t");
                    more.push_back("--" + line.substr(0, sp));
                    // Only the blanks right after the name are skipped; the value keeps its inner
                    // blanks and everything after them.
                    if (sp != std::string::npos) more.push_back(line.substr(line.find_first_not_of(" \t", sp)));
                }
                if (!ParseOptions(more, o, faults, deviceFlags, device, error)) return false;
            } else if (!device(a, v)) {
                return fail("unknown option " + a);
            }
        } catch (const std::runtime_error& e) {
            return fail(e.what());
        } catch (const std::exception&) {
            return fail("bad value for " + a + ": " + v);
        }
    }
    return true;
}

DeviceSim::DeviceSim(PortOptions port, uint32_t deviceBaud) : m_port(std::move(port)), m_deviceBaud(deviceBaud) {}

// Repeating Stop finds the thread already joined, the map line removed and the descriptors at -1.
DeviceSim::~DeviceSim() { Stop(); }

int64_t DeviceSim::NowMs() const { return SteadyMs() - m_start; }

bool DeviceSim::Start(std::string* error) {
    auto fail = [&](const std::string& m) {
        if (error) *error = m;
        return false;
    };
    // OnStart runs before the clock starts, the log opens or the port exists, so a device that
    // fails its own setup leaves nothing behind.
    if (!OnStart(error)) return false;
    // NowMs counts from here, so log times start near 0.
    m_start = SteadyMs();
    if (!m_port.logFile.empty()) {
        m_log = std::fopen(m_port.logFile.c_str(), "w");
        if (!m_log) return fail("cannot write " + m_port.logFile);
    }
    // A negative tcpPort means no --tcp was given, so a pseudo-terminal is used.
    if (m_port.tcpPort >= 0) {
        if (!OpenTcp(error)) return false;
    } else if (!OpenPty(error)) {
        return false;
    }
    Log("START", m_portPath + " " + ComName());
    // The thread starts last, once the port, log and map entry exist, because Loop reads and
    // writes them.
    m_thread = std::thread([this] { Loop(); });
    return true;
}

bool DeviceSim::OpenPty(std::string* error) {
    auto fail = [&](const std::string& m) {
        if (error) *error = m;
        return false;
    };
    // m_io is the master side; the program under test opens the slave side at m_portPath.
    m_io = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_io < 0 || grantpt(m_io) != 0 || unlockpt(m_io) != 0) return fail("cannot create a pseudo-terminal");
    m_portPath = ptsname(m_io);
    // Non-blocking, so ReadInput can tell an empty port (EAGAIN) from data, and Loop never stalls
    // on a read.
    fcntl(m_io, F_SETFL, fcntl(m_io, F_GETFL) | O_NONBLOCK);
    fcntl(m_io, F_SETFD, FD_CLOEXEC);
    // Keep the near end open too, so the program can open and close it at will without hanging up the line.
    m_near = open(m_portPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_near < 0) return fail("cannot open " + m_portPath);
    // Leave the line as a fresh terminal would be (echo, translation), at 9600: the program must set it up.
    struct termios2 t {};
    if (ioctl(m_near, TCGETS2, &t) == 0) {
        // BOTHER with c_ispeed and c_ospeed sets the speed as a number rather than through a Bnnn
        // constant.
        t.c_cflag = (t.c_cflag & ~CBAUD) | BOTHER;
        t.c_ispeed = t.c_ospeed = 9600;
        ioctl(m_near, TCSETS2, &t);
    }
    if (!m_port.linkPath.empty()) {
        // Any file or link already at the path is replaced.
        unlink(m_port.linkPath.c_str());
        if (symlink(m_portPath.c_str(), m_port.linkPath.c_str()) != 0) return fail("cannot link " + m_port.linkPath);
    }
    // The map entry is written last; on failure m_mapError says why.
    if (!m_port.mapFile.empty() && !WriteMap(true)) return fail(m_mapError);
    return true;
}

bool DeviceSim::OpenTcp(std::string* error) {
    // Non-blocking, so the accept4 in Loop never waits beyond its poll.
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel for any free port. getsockname then reads the chosen port into
    // m_tcpPort and the path shown in the START log line.
    a.sin_port = htons(static_cast<uint16_t>(m_port.tcpPort));
    socklen_t len = sizeof a;
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m_listen, 1) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (error) *error = "cannot listen on 127.0.0.1:" + std::to_string(m_port.tcpPort);
        return false;
    }
    m_tcpPort = ntohs(a.sin_port);
    m_portPath = "127.0.0.1:" + std::to_string(m_tcpPort);
    return true;
}

void DeviceSim::CloseAll() {
    if (m_near >= 0) close(m_near);
    if (m_io >= 0) close(m_io);
    if (m_listen >= 0) close(m_listen);
    // Resetting to -1 makes a second call, such as Stop after a hang-up, close nothing twice.
    m_near = m_io = m_listen = -1;
}

void DeviceSim::Stop() {
    // The flag ends Loop at the end of its current round, before the join.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_inMap) WriteMap(false);   // after a hang-up too: the pty it names is gone
    if (!m_port.linkPath.empty()) unlink(m_port.linkPath.c_str());
    CloseAll();
    if (m_log) std::fclose(m_log);
    m_log = nullptr;
}

// The simulator's own line is the one naming its pty, compared whole: the simulator on /dev/pts/1 leaves
// /dev/pts/10 to whoever has it. A COM name another line gives to a device stays with it: the simulator does
// not start then, rather than take the user's line away.
bool DeviceSim::WriteMap(bool add) {
    // The lock object lives until the new text is written, covering both the read and the rewrite
    // of the map.
    zs::serial::PortMapLock lock(m_port.mapFile);
    std::string text;
    {
        std::ifstream in(m_port.mapFile);
        for (std::string line; std::getline(in, line);) {
            zs::serial::PortMapEntry e;
            const bool declares = zs::serial::ParsePortMapLine(line, &e);
            // Lines that do not parse as entries are kept unchanged.
            const bool mine = declares && e.path == m_portPath;
            // A clashing COM number stops only an add; a removal leaves other lines alone.
            if (add && declares && !mine && e.number == m_port.comNumber) {
                m_mapError = ComName() + " already names " + e.path + " in the port map " + m_port.mapFile + " (\"" +
                             line + "\"): choose another number with --com, or take that line out";
                return false;
            }
            // The simulator's own old line is dropped either way, so adding twice leaves a single
            // line.
            if (!mine) text += line + "\n";
        }
    }
    if (add) {
        zs::serial::PortMapEntry e;
        e.number = m_port.comNumber;
        e.path = m_portPath;
        e.bus = m_port.bridge ? "usb" : "uart";
        e.friendlyName = m_port.bridge ? "CP210x USB to UART Bridge Controller" : "Communications Port";
        text += zs::serial::PortMapLine(e) + "\n";
    }
    // A non-zero return is an errno value.
    if (const int err = zs::sys::ReplaceFileContents(m_port.mapFile, text)) {
        m_mapError = "cannot write the port map " + m_port.mapFile + ": " + std::strerror(err);
        return false;
    }
    // m_inMap tells Stop whether there is a line to take out.
    m_inMap = add;
    return true;
}

// Called from the loop thread and from callers, so the mutex keeps lines whole. Without --log, or
// before Start opens the log, nothing is written. Each line is flushed at once, so the file can be
// followed while the simulator runs.
void DeviceSim::Log(const std::string& kind, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_logLock);
    if (!m_log) return;
    // A line looks like "1234 CMD MAIN:RFLVL -90", with milliseconds since Start.
    std::fprintf(m_log, "%lld %s %s\n", static_cast<long long>(NowMs()), kind.c_str(), text.c_str());
    std::fflush(m_log);
}

// Each getter copies under m_lock, so the caller gets a consistent snapshot while the loop goes
// on.
DeviceSim::Line DeviceSim::CurrentLine() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_line;
}

std::vector<DeviceSim::Line> DeviceSim::LinesSeen() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lines;
}

std::vector<std::string> DeviceSim::Chunks() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_chunks;
}

// Changes how HandleInput splits input. Set from OnLine or OnRaw, the new mode applies to the rest
// of the same read.
void DeviceSim::SetInput(Input mode, std::string lineEnd) {
    m_mode = mode;
    m_lineEnd = std::move(lineEnd);
}

// FlushOutput in the loop thread writes pieces in queue order, none earlier than its dueMs.
void DeviceSim::Queue(Output piece) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_out.push_back(std::move(piece));
    }
}

// Removes queued pieces that which accepts. A piece already moved into m_partial is no longer in
// the queue.
void DeviceSim::DropQueued(const std::function<bool(const Output&)>& which) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_out.erase(std::remove_if(m_out.begin(), m_out.end(), which), m_out.end());
}

// done runs with m_lock held, so it may read fields under that lock but must not take the lock
// itself. The wait wakes at least every 20 ms to check done and the deadline again. A timeout of 0
// or less checks done once.
bool DeviceSim::WaitUntil(const std::function<bool()>& done, int timeoutMs) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(m_lock);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        m_changed.wait_until(lock, std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(20)));
    }
    return true;
}

bool DeviceSim::WaitAllRead(int timeoutMs) const {
    uint64_t target;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The target is the next round to begin, because a round already running may have polled
        // before the caller's bytes arrived.
        target = m_roundsStarted + 1;   // a round that starts after this call and ends with nothing left to read
    }
    // m_ended stops the wait early when the loop has finished; that counts as failure unless the
    // target round was reached.
    bool ok = WaitUntil([&] { return m_roundsDrained >= target || m_ended; }, timeoutMs);
    std::lock_guard<std::mutex> lock(m_lock);
    return ok && m_roundsDrained >= target;
}

// Idle means nothing queued, nothing half-written and no input for quietMs. It is checked every 5
// ms until timeoutMs passes.
bool DeviceSim::WaitIdle(int quietMs, int timeoutMs) const {
    int64_t end = SteadyMs() + timeoutMs;
    while (SteadyMs() < end) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_out.empty() && m_partial.empty() && NowMs() - m_lastInputMs >= quietMs) return true;
        }
        struct timespec ts {0, 5 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
    return false;
}

// The line as the program set it up, read from the far end.
void DeviceSim::ReadLineSettings() {
    struct termios2 t {};
    // Only a pseudo-terminal has line settings; on TCP, m_line keeps what it had.
    if (m_port.tcpPort >= 0 || ioctl(m_io, TCGETS2, &t) != 0) return;
    Line l;
    // The output speed is taken as the line speed.
    l.baud = t.c_ospeed;
    switch (t.c_cflag & CSIZE) {
    case CS5: l.bits = 5; break;
    case CS6: l.bits = 6; break;
    case CS7: l.bits = 7; break;
    default: l.bits = 8; break;
    }
    l.parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? 'O' : 'E') : 'N';
    l.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    // XON/XOFF flow control does not make a line cooked: a program may keep what a fresh port had.
    l.raw = !(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN)) && !(t.c_oflag & OPOST) &&
            !(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK));
    bool changed;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Only a change is recorded and logged, so LinesSeen lists each setting once, for example
        // "9600 8N1 cooked" and then "38400 8N1 raw".
        changed = l.baud != m_line.baud || l.bits != m_line.bits || l.parity != m_line.parity ||
                  l.stopBits != m_line.stopBits || l.raw != m_line.raw;
        m_line = l;
        if (changed) m_lines.push_back(l);
    }
    if (changed) {
        char b[96];
        std::snprintf(b, sizeof b, "%u %d%c%d %s", l.baud, l.bits, l.parity, l.stopBits, l.raw ? "raw" : "cooked");
        Log("LINE", b);
    }
}

void DeviceSim::HandleInput(const char* p, size_t n) {
    // Each read is kept whole in m_chunks for Chunks, and m_lastInputMs feeds WaitIdle.
    std::string chunk(p, n);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_chunks.push_back(chunk);
        m_lastInputMs = NowMs();
    }
    Log("RXRAW", Printable(chunk));
    m_input += chunk;
    for (;;) {
        if (m_mode == Input::Raw) {
            if (m_input.empty()) return;
            // OnRaw gets all the buffered input and returns how many bytes it used; a larger count
            // is clamped to the buffer size.
            size_t used = std::min(OnRaw(m_input), m_input.size());
            m_input.erase(0, used);
            if (m_mode == Input::Raw) return;   // what it left waits for more input
            continue;                           // back to lines: the rest is read as lines
        }
        // With an empty line end, no line is ever cut out and the input only collects until the
        // cap below.
        size_t end = m_lineEnd.empty() ? std::string::npos : m_input.find(m_lineEnd);
        if (end == std::string::npos) break;
        std::string line = m_input.substr(0, end);
        // The line end itself is dropped. OnLine may switch the mode, and the next pass of the
        // loop follows it.
        m_input.erase(0, end + m_lineEnd.size());
        OnLine(line);
    }
    // A line that never ends is cut back, so noise cannot grow the buffer without bound.
    if (m_input.size() > 4096) m_input.erase(0, m_input.size() - 256);
}

// One read of the port; `drained` when nothing was left to read. False when the TCP client went away.
bool DeviceSim::ReadInput(bool* drained) {
    char buf[4096];
    ssize_t n = read(m_io, buf, sizeof buf);
    if (n > 0) {
        // Settings are read on every read that brings data, so a change the program made shows
        // before its bytes are handled.
        ReadLineSettings();
        HandleInput(buf, static_cast<size_t>(n));
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        *drained = true;
        return true;
    }
    // On TCP, a read of 0 or an error other than EAGAIN means the client left. m_io goes back to
    // -1, and Loop accepts the next client on the still-open listening socket.
    if (m_port.tcpPort >= 0) {
        Log("CLOSED", "");
        close(m_io);
        m_io = -1;
        *drained = true;
        return false;
    }
    *drained = true;
    return true;
}

void DeviceSim::Loop() {
    while (!m_stop) {
        uint64_t round;
        int timeout = 20;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Numbered rounds let WaitAllRead tell a round that began after its call from one
            // already running.
            round = ++m_roundsStarted;
        }
        // OnTick runs every round with the time since Start, before the wait, so output it queues
        // for now is written this round.
        OnTick(NowMs());
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Bytes still to go bring the loop back within 1 ms when trickling and 2 ms otherwise.
            // Queued output wakes it when due, and any wait is at most 20 ms.
            if (!m_partial.empty()) timeout = m_port.trickle ? 1 : 2;
            else if (!m_out.empty()) {
                int64_t due = std::max(m_out.front().dueMs, m_nextWriteMs) - NowMs();
                timeout = static_cast<int>(std::clamp<int64_t>(due, 0, 20));
            }
        }
        bool drained = false;
        if (m_io < 0 && m_listen >= 0) {
            // Waiting for a TCP client; output due meanwhile is heard by nobody.
            pollfd p{m_listen, POLLIN, 0};
            if (poll(&p, 1, timeout) > 0) {
                m_io = accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (m_io >= 0) Log("CONNECTED", "");
            }
            // Without a client there is nothing to read, so the round counts as drained.
            drained = true;
        } else {
            pollfd p{m_io, POLLIN, 0};
            int r = poll(&p, 1, timeout);
            if (r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) ReadInput(&drained);
            else ReadInput(&drained);   // a read that finds nothing also takes in what the kernel still held
        }
        // FlushOutput returns false only after a hang-up piece, which ends the thread.
        if (!FlushOutput()) break;
        if (drained) {
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_roundsDrained = round;
            }
            Notify();
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // m_ended tells waiters that no further round will come.
        m_ended = true;
    }
    Notify();
}

ssize_t WriteToLine(int fd, const void* bytes, size_t size, bool socket) {
    // MSG_NOSIGNAL makes a send to a client that has left fail with an error instead of raising
    // SIGPIPE.
    return socket ? send(fd, bytes, size, MSG_NOSIGNAL) : write(fd, bytes, size);
}

// Writes what is due, no faster than the line allows; false after a hang-up.
bool DeviceSim::FlushOutput() {
    // Each pass first writes what is left of the previous piece. It then takes the next queued
    // piece once both its dueMs and m_nextWriteMs have passed, and returns true as soon as it has
    // to wait.
    for (;;) {
        int64_t now = NowMs();
        Output p;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (!m_partial.empty()) {
                size_t k = m_partial.size();
                if (m_port.trickle) {
                    // What the line has carried since this run of bytes began, less what is out already.
                    const uint32_t rate = m_line.baud ? m_line.baud : m_deviceBaud.load();
                    const int64_t due = (now - m_trickleFromMs) * rate / 10000 - m_trickleSent;
                    k = static_cast<size_t>(std::clamp<int64_t>(due, 0, static_cast<int64_t>(k)));
                    if (k == 0) return true;
                }
                // Without a client, the bytes count as written and go nowhere.
                ssize_t n = m_io >= 0 ? WriteToLine(m_io, m_partial.data(), k, m_port.tcpPort >= 0) : static_cast<ssize_t>(k);
                if (n > 0) {
                    m_partial.erase(0, static_cast<size_t>(n));
                    m_trickleSent += n;
                }
                // A short write leaves the rest for a later pass.
                if (!m_partial.empty()) return true;
                continue;
            }
            // m_nextWriteMs holds the next piece back until the previous one has had its time on
            // the line.
            if (m_out.empty() || m_out.front().dueMs > now || m_nextWriteMs > now) return true;
            if (m_out.front().pauseBeforeMs > 0) {
                // The pause starts once the piece before it has left the line.
                m_out.front().dueMs = std::max(now, m_nextWriteMs) + m_out.front().pauseBeforeMs;
                m_out.front().pauseBeforeMs = 0;
                continue;
            }
            p = std::move(m_out.front());
            m_out.pop_front();
        }
        // A hangup piece closes the port and any listening socket, stops the loop, and leaves the
        // map entry for Stop to remove.
        if (p.hangup) {
            Log("HANGUP", "");
            // Told before the line drops, so whoever sees the dead line also sees the hang-up.
            m_hungUp = true;
            CloseAll();
            m_stop = true;
            return false;
        }
        uint32_t baud;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Once the program has set a speed, that speed paces the output; before then, the
            // device's own speed does.
            baud = m_line.baud ? m_line.baud : m_deviceBaud.load();
        }
        Log(m_io >= 0 ? "TX" : "UNHEARD", Printable(p.bytes));
        if (m_port.trickle) {
            // The piece goes out slice by slice through the rest above, from now on.
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_trickleFromMs = now;
                m_trickleSent = 0;
                m_partial = p.bytes;
            }
            // sent fires when the piece is handed to the trickle, before its last byte has left.
            if (p.sent) p.sent();
            // The line is reserved for the piece's full time, so the next queued piece waits until
            // the trickle should be done.
            if (baud) m_nextWriteMs = std::max(m_nextWriteMs, now) + static_cast<int64_t>(p.bytes.size()) * 10000 / baud;
            continue;
        }
        ssize_t n = m_io >= 0 ? WriteToLine(m_io, p.bytes.data(), p.bytes.size(), m_port.tcpPort >= 0) : static_cast<ssize_t>(p.bytes.size());
        // A failed write counts as 0 bytes, so the whole piece stays in m_partial for a later
        // pass.
        if (n < 0) n = 0;
        if (static_cast<size_t>(n) < p.bytes.size()) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_partial = p.bytes.substr(static_cast<size_t>(n));
        }
        // sent runs after the first write, even while part of the piece still waits in m_partial.
        if (p.sent) p.sent();
        // Pacing reserves the line for the piece's time: 100 bytes at 38400 baud take 100 × 10000
        // / 38400 = 26 ms. The time counts from now, or from the end of the previous piece if that
        // is later.
        if (m_port.pacing && baud) m_nextWriteMs = std::max(m_nextWriteMs, now) + static_cast<int64_t>(p.bytes.size()) * 10000 / baud;
    }
}

}  // namespace zs::sim
