#include "tools/logger_sim/LoggerSim.h"

#include <algorithm>
#include <asm/termbits.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/ioctl.h>
#include <unistd.h>

// The C library's pty calls, declared here because <stdlib.h>'s declarations need _XOPEN_SOURCE,
// and the kernel's termios2 (for any line speed) cannot share a file with <termios.h>.
extern "C" {
int posix_openpt(int flags);
int grantpt(int fd);
int unlockpt(int fd);
char* ptsname(int fd);
}

namespace zs::sim {

namespace {

std::string Hex2(unsigned v, bool lower) {
    char b[3];
    std::snprintf(b, sizeof b, lower ? "%02x" : "%02X", v & 0xFF);
    return b;
}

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

// "\xHH" escapes in option texts, so names with any byte can be given.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() + 0 && s[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

uint32_t Number(const std::string& s) { return static_cast<uint32_t>(std::stoull(s, nullptr, 0)); }

void PutRecord(std::vector<uint8_t>& m, uint32_t addr, const uint8_t rec[16]) {
    for (int i = 0; i < 16; ++i) m[(addr + i) % LoggerSim::kMemorySize] = rec[i];
}

void MakePoint(uint8_t rec[16], uint32_t t, float lat, float lon, float alt, bool badCheck) {
    std::memcpy(rec, &t, 4);
    std::memcpy(rec + 4, &lat, 4);
    std::memcpy(rec + 8, &lon, 4);
    uint8_t a[4];
    std::memcpy(a, &alt, 4);
    rec[12] = a[1];
    rec[13] = a[2];
    rec[14] = a[3];
    uint8_t x = 0;
    for (int i = 0; i < 15; ++i) x ^= rec[i];
    rec[15] = badCheck ? static_cast<uint8_t>(x ^ 0x5A) : x;
}

void MakeText(uint8_t rec[16], const char* text) { std::memcpy(rec, text, 16); }

void WriteHeader(std::vector<uint8_t>& m, uint32_t sector) {
    uint32_t base = sector * LoggerSim::kSectorSize;
    for (uint32_t i = 0; i < LoggerSim::kHeaderSize; ++i) m[base + i] = static_cast<uint8_t>(i < 4 ? "HDR:"[i] : (sector + i) & 0x7F);
}

// Next free record slot at or after addr, outside sector headers, wrapping at the memory's end.
uint32_t SkipHeader(uint32_t addr) {
    addr %= LoggerSim::kMemorySize;
    if (addr % LoggerSim::kSectorSize < LoggerSim::kHeaderSize) addr = addr - addr % LoggerSim::kSectorSize + LoggerSim::kHeaderSize;
    return addr;
}

int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool Fault::Parse(const std::string& text) {
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string target = text.substr(0, colon);
    std::string action = text.substr(colon + 1);
    size_t hash = target.find('#');
    if (hash != std::string::npos) {
        occurrence = std::atoi(target.c_str() + hash + 1);
        target.erase(hash);
    }
    size_t at = target.find('@');
    if (at != std::string::npos) {
        hasAddress = true;
        address = Number(target.substr(at + 1));
        target.erase(at);
    }
    command = target;
    size_t eq = action.find('=');
    kind = action.substr(0, eq);
    if (eq != std::string::npos) value = action.substr(eq + 1);
    return !kind.empty();
}

bool ParseSimArgs(const std::vector<std::string>& args, SimOptions* o, std::string* error) {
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
            if (!value()) return fail("option " + a + " needs a value");
            if (a == "interval") o->interval = std::stoi(v);
            else if (a == "distance") o->distance = std::stoi(v);
            else if (a == "method") o->method = std::stoi(v);
            else if (a == "address") o->writeAddress = Number(v);
            else if (a == "version") o->version = Unescape(v);
            else if (a == "hardware") o->hardware = Unescape(v);
            else if (a == "user") o->user = Unescape(v);
            else if (a == "by-distance") o->byDistance = std::stoi(v);
            else if (a == "zone") o->zone = Unescape(v);
            else if (a == "unit") o->unit = std::stoi(v);
            else if (a == "logger-baud") o->loggerBaud = Number(v);
            else if (a == "delay") o->replyDelayMs = std::stoi(v);
            else if (a == "erase-delay") o->eraseDelayMs = std::stoi(v);
            else if (a == "com") o->comNumber = std::stoi(v);
            else if (a == "map") o->mapFile = v;
            else if (a == "log") o->logFile = v;
            else if (a == "link") o->linkPath = v;
            else if (a == "memory") o->memoryScript.push_back(v);
            else if (a == "fault") {
                Fault f;
                if (!f.Parse(v)) return fail("bad fault: " + v);
                o->faults.push_back(f);
            } else if (a == "memory-file" || a == "scenario") {
                std::ifstream in(v);
                if (!in) return fail("cannot read " + v);
                std::string line;
                std::vector<std::string> more;
                while (std::getline(in, line)) {
                    if (!line.empty() && line.back() == '\r') line.pop_back();
                    size_t s = line.find_first_not_of(" \t");
                    if (s == std::string::npos || line[s] == '#') continue;
                    line = line.substr(s);
                    if (a == "memory-file") {
                        o->memoryScript.push_back(line);
                        continue;
                    }
                    size_t sp = line.find_first_of(" \t");
                    more.push_back("--" + line.substr(0, sp));
                    if (sp != std::string::npos) more.push_back(line.substr(line.find_first_not_of(" \t", sp)));
                }
                if (a == "scenario" && !ParseSimArgs(more, o, error)) return false;
            } else return fail("unknown option " + a);
        } catch (const std::exception&) {
            return fail("bad value for " + a + ": " + v);
        }
    }
    return true;
}

std::string LoggerSim::Checksummed(const std::string& body, bool lower, bool bad) {
    unsigned x = 0;
    for (size_t i = 1; i < body.size(); ++i) x ^= static_cast<unsigned char>(body[i]);
    if (bad) x ^= 0x21;
    return body + "*" + Hex2(x, lower) + "\r\n";
}

// Memory script, one command a line (addresses and numbers decimal or 0x hex):
//   log COUNT [from ADDR] [start UTC] [step SEC] [track-every N] [waypoint-every M] [lat L] [lon L] [alt A] [bad-every K]
//       a track-start marker, then COUNT points written in address order past the sector headers,
//       wrapping at the memory's end; the write address follows the last record.
//   point ADDR UTC LAT LON ALT | bad-point ADDR UTC | track-start ADDR | waypoint ADDR | separator ADDR |
//   empty ADDR | bytes ADDR HEX... | header SECTOR | write-address ADDR | erase
bool LoggerSim::BuildMemory(const std::vector<std::string>& script, std::vector<uint8_t>* m, uint32_t* writeAddress,
                            std::string* error) {
    m->assign(kMemorySize, 0xFF);
    for (const auto& line : script) {
        std::istringstream w(line);
        std::string cmd;
        w >> cmd;
        std::vector<std::string> a;
        for (std::string t; w >> t;) a.push_back(t);
        uint8_t rec[16];
        try {
            if (cmd == "log") {
                if (a.empty()) throw std::invalid_argument("count");
                uint32_t count = Number(a[0]);
                uint32_t addr = *writeAddress;
                uint32_t start = static_cast<uint32_t>(std::time(nullptr)) - 86400;
                uint32_t step = 5, trackEvery = 0, waypointEvery = 0, badEvery = 0;
                float lat = 24.5f, lon = 121.0f, alt = 100.0f;
                for (size_t i = 1; i + 1 < a.size(); i += 2) {
                    const std::string& k = a[i];
                    const std::string& v = a[i + 1];
                    if (k == "from") addr = Number(v);
                    else if (k == "start") start = Number(v);
                    else if (k == "step") step = Number(v);
                    else if (k == "track-every") trackEvery = Number(v);
                    else if (k == "waypoint-every") waypointEvery = Number(v);
                    else if (k == "bad-every") badEvery = Number(v);
                    else if (k == "lat") lat = std::stof(v);
                    else if (k == "lon") lon = std::stof(v);
                    else if (k == "alt") alt = std::stof(v);
                    else throw std::invalid_argument(k);
                }
                auto put = [&](const uint8_t r[16]) {
                    addr = SkipHeader(addr);
                    if (addr % kSectorSize == kHeaderSize) WriteHeader(*m, addr / kSectorSize);
                    PutRecord(*m, addr, r);
                    addr = (addr + 16) % kMemorySize;
                };
                MakeText(rec, "ZARVOVN414LOGGER");
                put(rec);
                for (uint32_t i = 0; i < count; ++i) {
                    if (trackEvery && i && i % trackEvery == 0) {
                        MakeText(rec, "ZARVOVN414LOGGER");
                        put(rec);
                    }
                    if (waypointEvery && (i + 1) % waypointEvery == 0) {
                        MakeText(rec, "ZARVOVN414WAYPNT");
                        put(rec);
                    }
                    MakePoint(rec, start + i * step, lat + 0.0001f * static_cast<float>(i), lon + 0.0001f * static_cast<float>(i),
                              alt, badEvery && (i + 1) % badEvery == 0);
                    put(rec);
                }
                *writeAddress = SkipHeader(addr);
            } else if (cmd == "point" && a.size() >= 5) {
                MakePoint(rec, Number(a[1]), std::stof(a[2]), std::stof(a[3]), std::stof(a[4]), false);
                PutRecord(*m, Number(a[0]), rec);
            } else if (cmd == "bad-point" && a.size() >= 2) {
                MakePoint(rec, Number(a[1]), 1.0f, 2.0f, 3.0f, true);
                PutRecord(*m, Number(a[0]), rec);
            } else if (cmd == "track-start" && a.size() >= 1) {
                MakeText(rec, "ZARVOVN414LOGGER");
                PutRecord(*m, Number(a[0]), rec);
            } else if (cmd == "waypoint" && a.size() >= 1) {
                MakeText(rec, "ZARVOVN414WAYPNT");
                PutRecord(*m, Number(a[0]), rec);
            } else if (cmd == "separator" && a.size() >= 1) {
                uint8_t s[16] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 1, 2, 3, 4, 5, 0xBB, 0xBB, 0xBB, 0xBB};
                PutRecord(*m, Number(a[0]), s);
            } else if (cmd == "empty" && a.size() >= 1) {
                std::memset(rec, 0xFF, 16);
                PutRecord(*m, Number(a[0]), rec);
            } else if (cmd == "bytes" && a.size() >= 2) {
                uint32_t addr = Number(a[0]);
                for (size_t i = 1; i < a.size(); ++i) (*m)[(addr++) % kMemorySize] = static_cast<uint8_t>(std::stoul(a[i], nullptr, 16));
            } else if (cmd == "header" && a.size() >= 1) {
                WriteHeader(*m, Number(a[0]) % (kMemorySize / kSectorSize));
            } else if (cmd == "write-address" && a.size() >= 1) {
                *writeAddress = Number(a[0]);
            } else if (cmd == "erase") {
                m->assign(kMemorySize, 0xFF);
                *writeAddress = 0;
            } else {
                throw std::invalid_argument(cmd);
            }
        } catch (const std::exception&) {
            if (error) *error = "bad memory line: " + line;
            return false;
        }
    }
    return true;
}

LoggerSim::LoggerSim(SimOptions opts)
    : m_opts(std::move(opts)), m_interval(m_opts.interval), m_distance(m_opts.distance), m_method(m_opts.method),
      m_byDistance(m_opts.byDistance), m_writeAddress(m_opts.writeAddress), m_loggerBaud(m_opts.loggerBaud),
      m_user(m_opts.user) {}

LoggerSim::~LoggerSim() { Stop(); }

int64_t LoggerSim::NowMs() const { return SteadyMs() - m_start; }

bool LoggerSim::Start(std::string* error) {
    auto fail = [&](const std::string& m) {
        if (error) *error = m;
        return false;
    };
    uint32_t address = m_opts.writeAddress;
    if (!BuildMemory(m_opts.memoryScript, &m_memory, &address, error)) return false;
    m_writeAddress = address;
    m_start = SteadyMs();
    if (!m_opts.logFile.empty()) {
        m_log = std::fopen(m_opts.logFile.c_str(), "w");
        if (!m_log) return fail("cannot write " + m_opts.logFile);
    }
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return fail("cannot create a pseudo-terminal");
    m_slavePath = ptsname(m_master);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    // Keep the near end open too, so the utility can open and close it at will without hanging up the line.
    m_slave = open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) return fail("cannot open " + m_slavePath);
    // Leave the line as a fresh terminal would be (echo, translation), at 9600: the utility must set it up.
    struct termios2 t {};
    if (ioctl(m_slave, TCGETS2, &t) == 0) {
        t.c_cflag = (t.c_cflag & ~CBAUD) | BOTHER;
        t.c_ispeed = t.c_ospeed = 9600;
        ioctl(m_slave, TCSETS2, &t);
    }
    if (!m_opts.linkPath.empty()) {
        unlink(m_opts.linkPath.c_str());
        if (symlink(m_slavePath.c_str(), m_opts.linkPath.c_str()) != 0) return fail("cannot link " + m_opts.linkPath);
    }
    if (!m_opts.mapFile.empty() && !WriteMap(true)) return fail("cannot write the port map " + m_opts.mapFile);
    Log("START", m_slavePath + " " + ComName());
    m_thread = std::thread([this] { Loop(); });
    return true;
}

void LoggerSim::Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (!m_opts.mapFile.empty() && m_master >= 0) WriteMap(false);
    if (!m_opts.linkPath.empty()) unlink(m_opts.linkPath.c_str());
    if (m_slave >= 0) close(m_slave);
    if (m_master >= 0) close(m_master);
    m_slave = m_master = -1;
    if (m_log) std::fclose(m_log);
    m_log = nullptr;
}

void LoggerSim::Wait() {
    while (!m_stop && !m_hungUp) {
        struct timespec ts {0, 50 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
}

bool LoggerSim::WriteMap(bool add) {
    std::vector<std::string> keep;
    {
        std::ifstream in(m_opts.mapFile);
        std::string prefix = ComName() + " ";
        for (std::string line; std::getline(in, line);) {
            bool mine = line.rfind(prefix, 0) == 0 || line.find(" " + m_slavePath) != std::string::npos;
            if (!mine) keep.push_back(line);
        }
    }
    if (add)
        keep.push_back(ComName() + " " + m_slavePath +
                       (m_opts.bridge ? " usb CP210x USB to UART Bridge Controller" : " uart Communications Port"));
    std::string tmp = m_opts.mapFile + ".sim" + std::to_string(getpid());
    {
        std::ofstream out(tmp, std::ios::trunc);
        if (!out) return false;
        for (const auto& l : keep) out << l << "\n";
    }
    return std::rename(tmp.c_str(), m_opts.mapFile.c_str()) == 0;
}

void LoggerSim::Log(const std::string& kind, const std::string& text) {
    if (!m_log) return;
    std::fprintf(m_log, "%lld %s %s\n", static_cast<long long>(NowMs()), kind.c_str(), text.c_str());
    std::fflush(m_log);
}

LoggerSim::Line LoggerSim::CurrentLine() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_line;
}

std::vector<LoggerSim::Line> LoggerSim::LinesSeen() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lines;
}

std::string LoggerSim::User() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_user;
}

std::vector<std::string> LoggerSim::Sentences() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_sentences;
}

std::vector<std::string> LoggerSim::Chunks() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_chunks;
}

bool LoggerSim::WaitForSentences(size_t n, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_sentences.size() >= n; });
}

bool LoggerSim::WaitIdle(int quietMs, int timeoutMs) const {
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

// The line as the utility set it up, read from the far end.
void LoggerSim::ReadLine() {
    struct termios2 t {};
    if (ioctl(m_master, TCGETS2, &t) != 0) return;
    Line l;
    l.baud = t.c_ospeed;
    switch (t.c_cflag & CSIZE) {
    case CS5: l.bits = 5; break;
    case CS6: l.bits = 6; break;
    case CS7: l.bits = 7; break;
    default: l.bits = 8; break;
    }
    l.parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? 'O' : 'E') : 'N';
    l.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    l.raw = !(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN)) && !(t.c_oflag & OPOST) &&
            !(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | BRKINT | PARMRK));
    std::lock_guard<std::mutex> lock(m_lock);
    bool changed = l.baud != m_line.baud || l.bits != m_line.bits || l.parity != m_line.parity ||
                   l.stopBits != m_line.stopBits || l.raw != m_line.raw;
    m_line = l;
    if (changed) {
        m_lines.push_back(l);
        char b[96];
        std::snprintf(b, sizeof b, "%u %d%c%d %s", l.baud, l.bits, l.parity, l.stopBits, l.raw ? "raw" : "cooked");
        if (m_log) std::fprintf(m_log, "%lld LINE %s\n", static_cast<long long>(NowMs()), b);
    }
}

void LoggerSim::Loop() {
    char buf[4096];
    while (!m_stop) {
        int timeout = 20;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (!m_partial.empty()) timeout = 2;
            else if (!m_out.empty()) {
                int64_t due = std::max(m_out.front().dueMs, m_nextWriteMs) - NowMs();
                timeout = static_cast<int>(std::clamp<int64_t>(due, 0, 20));
            }
        }
        pollfd p{m_master, POLLIN, 0};
        int r = poll(&p, 1, timeout);
        if (r > 0 && (p.revents & POLLIN)) {
            ssize_t n = read(m_master, buf, sizeof buf);
            if (n > 0) {
                ReadLine();
                OnBytes(buf, static_cast<size_t>(n));
            }
        }
        if (!FlushOutput()) break;
    }
}

void LoggerSim::OnBytes(const char* p, size_t n) {
    std::string chunk(p, n);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_chunks.push_back(chunk);
        m_lastInputMs = NowMs();
    }
    Log("RXRAW", Printable(chunk));
    m_input += chunk;
    for (size_t end; (end = m_input.find("\r\n")) != std::string::npos;) {
        std::string line = m_input.substr(0, end);
        m_input.erase(0, end + 2);
        size_t dollar = line.rfind('$');
        if (dollar == std::string::npos) {
            Log("NOISE", Printable(line));
            continue;
        }
        OnSentence(line.substr(dollar));
    }
    if (m_input.size() > 4096) m_input.erase(0, m_input.size() - 256);
}

Fault* LoggerSim::MatchFault(const std::string& body) {
    for (auto& f : m_opts.faults) {
        if (f.command == "data") continue;
        bool match = f.command == "*" || body.rfind(f.command, 0) == 0;
        if (!match) continue;
        if (body.size() > f.command.size() && f.command != "*" && std::isdigit(static_cast<unsigned char>(body[f.command.size()])))
            continue;   // "PQZR182,2,1" must not catch "PQZR182,2,10"
        ++f.seen;
        if (f.occurrence == 0 || f.occurrence == f.seen) return &f;
    }
    return nullptr;
}

Fault* LoggerSim::MatchDataFault(uint32_t address) {
    for (auto& f : m_opts.faults) {
        if (f.command != "data") continue;
        if (f.hasAddress) {
            if (f.address != address) continue;
            ++f.seen;
            if (f.occurrence == 0 || f.occurrence == f.seen) return &f;
            continue;
        }
        ++f.seen;
        if (f.occurrence == 0 || f.occurrence == f.seen) return &f;
    }
    return nullptr;
}

void LoggerSim::Queue(Pending p) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_out.push_back(std::move(p));
}

void LoggerSim::OnSentence(const std::string& s) {
    // "$BODY*HH": upper-case digits of the XOR between "$" and "*".
    size_t star = s.rfind('*');
    bool good = star != std::string::npos && star + 3 == s.size();
    std::string body = good ? s.substr(0, star) : s;
    if (good) {
        std::string expect = Checksummed(body).substr(star + 1, 2);
        good = s.compare(star + 1, 2, expect) == 0;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_sentences.push_back(s);
    }
    m_changed.notify_all();
    Log(good ? "RX" : "BAD", Printable(s));
    if (!good) return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_line.baud != 0 && m_line.baud != m_loggerBaud) {
            Log("MISMATCH", "line " + std::to_string(m_line.baud) + " logger " + std::to_string(m_loggerBaud));
            return;   // a logger at another speed hears only noise
        }
    }
    std::vector<std::string> f;
    {
        std::string rest = body.substr(1);
        size_t pos = 0;
        for (;;) {
            size_t c = rest.find(',', pos);
            f.push_back(rest.substr(pos, c == std::string::npos ? std::string::npos : c - pos));
            if (c == std::string::npos) break;
            pos = c + 1;
        }
    }
    auto ack = [&](int cmd) { return "$PQZR001," + std::to_string(cmd) + ",3"; };
    if (f[0] == "PQZR400") return Answer(s, body, ack(400));
    if (f[0] == "PQZR182" && f.size() >= 2) {
        int type = std::atoi(f[1].c_str());
        int a = f.size() > 2 ? std::atoi(f[2].c_str()) : 0;
        if (type == 2) {
            std::string v;
            switch (a) {
            case 3: v = std::to_string(m_interval.load()); break;
            case 4: v = std::to_string(m_distance.load()); break;
            case 6: v = std::to_string(m_method.load()); break;
            case 8: {
                char b[16];
                std::snprintf(b, sizeof b, "%08X", m_writeAddress.load());
                v = b;
                break;
            }
            default: v = "0"; break;
            }
            return Answer(s, body, "$PQZR182,3," + std::to_string(a) + "," + v);
        }
        if (type == 1 && f.size() >= 4) {
            int v = std::atoi(f[3].c_str());
            if (a == 3) m_interval = v;
            else if (a == 4) m_distance = v;
            else if (a == 6) m_method = v;
            return Answer(s, body, ack(182));
        }
        if (type == 6 && a == 1) {
            std::fill(m_memory.begin(), m_memory.end(), 0xFF);
            m_writeAddress = 0;
            return Answer(s, body, ack(182), m_opts.eraseDelayMs);
        }
        if (type == 7 && f.size() >= 4) {
            return StreamMemory(s, static_cast<uint32_t>(std::stoul(f[2], nullptr, 16)),
                                static_cast<uint32_t>(std::stoul(f[3], nullptr, 16)));
        }
        if (type == 14 && f.size() >= 3) return Answer(s, body, ack(182), 0, static_cast<uint32_t>(std::atoi(f[2].c_str())));
        return;
    }
    if (f[0] == "ZARVO580" && f.size() >= 2) {
        int n = std::atoi(f[1].c_str());
        std::string v = "1";
        switch (n) {
        case 3: v = m_opts.version; break;
        case 4: {
            std::lock_guard<std::mutex> lock(m_lock);
            m_user = f.size() > 2 ? body.substr(body.find(',', body.find(',') + 1) + 1) : "";
            break;
        }
        case 5: {
            std::lock_guard<std::mutex> lock(m_lock);
            v = m_user;
            break;
        }
        case 7: v = m_opts.hardware; break;
        case 8: v = std::to_string(m_byDistance.load()); break;
        case 9: m_byDistance = f.size() > 2 ? std::atoi(f[2].c_str()) : 0; break;
        case 10: v = m_opts.zone; break;
        case 11: v = std::to_string(m_opts.unit); break;
        default: break;
        }
        return Answer(s, body, "$ZARVO001," + std::to_string(n) + "," + v);
    }
}

// Queues one reply (one write) after the delay, shaped by any fault set for this command.
void LoggerSim::Answer(const std::string& sentence, const std::string& body, const std::string& replyBody, int64_t extraMs,
                       uint32_t newBaud) {
    Fault* fault = MatchFault(body.substr(1));
    std::string kind = fault ? fault->kind : "";
    std::string reply = Checksummed(replyBody, kind == "lower-checksum", kind == "bad-checksum");
    std::string echo = sentence + "\r\n";
    int64_t due = NowMs() + m_opts.replyDelayMs + extraMs;
    if (kind == "late") due += fault->value.empty() ? 400 : std::atoi(fault->value.c_str());
    if (fault) Log("FAULT", fault->command + ":" + kind);
    auto push = [&](std::string bytes, int64_t at, uint32_t baud = 0) {
        Pending p;
        p.dueMs = at;
        p.bytes = std::move(bytes);
        p.newBaud = baud;
        Queue(std::move(p));
    };
    if (kind == "silent" || kind == "lost") return;
    if (kind == "hangup") {
        Pending p;
        p.dueMs = due;
        p.hangup = true;
        Queue(std::move(p));
        return;
    }
    if (kind == "echo-only") return push(echo, due);
    if (kind == "echo") push(echo, due);
    if (kind == "echo-reply") reply = echo + reply;
    if (kind == "garbage") reply = std::string("\xFF\x13#~x\x7F", 6) + reply;
    if (kind == "zeros") reply = std::string("\0\0", 2) + reply;   // line noise of zero bytes first
    if (kind == "foreign-first") push(Checksummed("$GPGGA,000000.000,,,,,0,0,,,M,,M,,"), due);
    if (kind == "stale-first") push(m_lastReply.empty() ? Checksummed("$PQZR182,3,3,77") : m_lastReply, due);
    if (kind == "unrelated") push(Checksummed("$PQZR182,3,99,0"), due);
    if (kind == "damage-head") reply[4] = '#';
    if (kind == "drop-bytes") {
        size_t at = fault->value.empty() ? 12 : static_cast<size_t>(std::atoi(fault->value.c_str()));
        if (at < reply.size()) reply.erase(at, std::min<size_t>(5, reply.size() - at));
    }
    m_lastReply = Checksummed(replyBody);
    if (kind == "split") {
        // split=star | crlf | <index>[,pauseMs]
        std::string where = fault->value.substr(0, fault->value.find(','));
        int pause = fault->value.find(',') != std::string::npos ? std::atoi(fault->value.c_str() + fault->value.find(',') + 1) : 100;
        size_t at = where == "star" ? reply.find('*') : where == "crlf" ? reply.size() - 2 : static_cast<size_t>(std::atoi(where.c_str()));
        at = std::min(at, reply.size());
        push(reply.substr(0, at), due);
        push(reply.substr(at), due + pause, newBaud);
        return;
    }
    push(reply, due, newBaud);
}

namespace {
bool ShapesEachReply(const std::string& kind) {
    return kind == "bad-checksum" || kind == "lower-checksum" || kind == "damage-head" || kind == "drop-bytes" ||
           kind == "unrelated" || kind == "split";
}
}  // namespace

void LoggerSim::StreamMemory(const std::string& sentence, uint32_t address, uint32_t size) {
    Fault* fault = MatchFault(sentence.substr(1, sentence.find('*') - 1));
    std::string kind = fault ? fault->kind : "";
    {
        // A new request ends the stream of the one before, unless that one was told to keep streaming.
        std::lock_guard<std::mutex> lock(m_lock);
        m_out.erase(std::remove_if(m_out.begin(), m_out.end(), [](const Pending& p) { return p.data && p.stream >= 0; }),
                    m_out.end());
    }
    if (kind == "silent" || kind == "lost") return;
    if (kind == "hangup") {
        Pending p;
        p.dueMs = NowMs() + m_opts.replyDelayMs;
        p.hangup = true;
        return Queue(std::move(p));
    }
    int stream = ++m_stream;
    if (kind == "keep-streaming") stream = -stream;
    int stallAt = kind == "stall" ? std::atoi(fault->value.c_str()) : -1;   // chunk index at which it falls silent
    int64_t due = NowMs() + m_opts.replyDelayMs;
    if (kind == "late") due += fault->value.empty() ? 400 : std::atoi(fault->value.c_str());
    if (kind == "echo" || kind == "echo-only") {
        Pending p;
        p.dueMs = due;
        p.bytes = sentence + "\r\n";
        Queue(std::move(p));
        if (kind == "echo-only") return;
    }
    int index = 0;
    for (uint32_t done = 0; done < size; done += kChunk, ++index) {
        if (index == stallAt) break;
        uint32_t at = (address + done) % kMemorySize;
        uint32_t n = std::min(kChunk, size - done);
        char head[32];
        std::snprintf(head, sizeof head, "$PQZR182,8,%08X,", at);
        std::string body = head;
        body.reserve(body.size() + 2 * n);
        for (uint32_t i = 0; i < n; ++i) body += Hex2(m_memory[(at + i) % kMemorySize], false);
        Fault* df = MatchDataFault(at);
        // A fault of the request that shapes a single reply shapes each reply of the request.
        if (!df && fault && ShapesEachReply(kind)) df = fault;
        std::string dk = df ? df->kind : "";
        if (dk == "silent" || dk == "lost") continue;
        std::string reply = Checksummed(body, dk == "lower-checksum", dk == "bad-checksum");
        if (dk == "damage-head") reply[4] = '#';
        if (dk == "drop-bytes") reply.erase(std::min<size_t>(reply.size() - 1, df && !df->value.empty() ? std::atoi(df->value.c_str()) : 100), 7);
        Pending p;
        p.dueMs = due;
        p.data = true;
        p.stream = stream;
        if (dk == "late") p.dueMs += df->value.empty() ? 400 : std::atoi(df->value.c_str());
        if (dk == "unrelated") {
            Pending u = p;
            u.bytes = Checksummed("$PQZR182,3,8,00012340");
            Queue(std::move(u));
        }
        if (dk == "stall") {
            Log("FAULT", "data stall");
            break;
        }
        if (dk == "split") {
            // split=star | after-star | crlf | <index>[,pauseMs]: the reply in two writes with a pause between.
            std::string where = df->value.substr(0, df->value.find(','));
            size_t comma = df->value.find(',');
            Pending second = p;
            second.pauseBeforeMs = comma != std::string::npos ? std::atoi(df->value.c_str() + comma + 1) : 100;
            size_t cut = where == "star" ? reply.find('*') : where == "after-star" ? reply.find('*') + 1
                       : where == "crlf" ? reply.size() - 2 : static_cast<size_t>(std::atoi(where.c_str()));
            cut = std::min(cut, reply.size());
            p.bytes = reply.substr(0, cut);
            p.wholeReply = false;
            second.bytes = reply.substr(cut);
            Queue(std::move(p));
            Queue(std::move(second));
            Log("FAULT", "data:split");
            continue;
        }
        p.bytes = std::move(reply);
        Queue(std::move(p));
        if (df) Log("FAULT", "data:" + dk);
    }
}

// Writes what is due, no faster than the line allows; false after a hang-up.
bool LoggerSim::FlushOutput() {
    for (;;) {
        int64_t now = NowMs();
        if (!m_partial.empty()) {
            ssize_t n = write(m_master, m_partial.data(), m_partial.size());
            if (n > 0) m_partial.erase(0, static_cast<size_t>(n));
            if (!m_partial.empty()) return true;
            continue;
        }
        Pending p;
        {
            std::lock_guard<std::mutex> lock(m_lock);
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
        if (p.hangup) {
            Log("HANGUP", "");
            // Told before the line drops, so whoever sees the dead line also sees the hang-up.
            m_hungUp = true;
            close(m_slave);
            close(m_master);
            m_slave = m_master = -1;
            m_stop = true;
            return false;
        }
        uint32_t baud;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            baud = m_line.baud ? m_line.baud : m_loggerBaud.load();
        }
        Log("TX", Printable(p.bytes));
        ssize_t n = write(m_master, p.bytes.data(), p.bytes.size());
        if (n < 0) n = 0;
        if (static_cast<size_t>(n) < p.bytes.size()) m_partial = p.bytes.substr(static_cast<size_t>(n));
        if (p.data && p.wholeReply) ++m_dataReplies;
        if (m_opts.pacing && baud) m_nextWriteMs = std::max(m_nextWriteMs, now) + static_cast<int64_t>(p.bytes.size()) * 10000 / baud;
        if (p.newBaud) {
            m_loggerBaud = p.newBaud;
            Log("SPEED", std::to_string(p.newBaud));
        }
    }
}

}  // namespace zs::sim
