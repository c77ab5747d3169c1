/*
 * Simulates a memory logger on a serial line for tests: ParseSimArgs fills SimOptions, and OnStart
 * turns the memory script into a byte image with a write address before any traffic. Lines of
 * input arrive through OnLine, which either switches to the raw boot-loader input or hands a
 * sentence to OnSentence; that checks the checksum and the line speed, then answers settings,
 * erase, memory-read, speed and identity queries. Answers go through Answer or StreamMemory, which
 * shape them by any matching fault and hand timed writes to DeviceSim::Queue through Queue. The
 * sentence log, user text, Bluetooth address and received images are read from other threads under
 * Mutex(), and Notify() follows each change.
 */
#include "tools/logger_sim/LoggerSim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zs::sim {

namespace {

// Formats only the low byte as two hex digits, so 0x1AB gives "AB", or "ab" when `lower` is set.
std::string Hex2(unsigned v, bool lower) {
    char b[3];
    std::snprintf(b, sizeof b, lower ? "%02x" : "%02X", v & 0xFF);
    return b;
}

// Each of the 16 bytes wraps on its own, so a record that starts 8 bytes before the memory's end
// puts its last 8 bytes at addresses 0 to 7.
void PutRecord(std::vector<uint8_t>& m, uint32_t addr, const uint8_t rec[16]) {
    for (int i = 0; i < 16; ++i) m[(addr + i) % LoggerSim::kMemorySize] = rec[i];
}

// Record layout: bytes 0-3 the time, 4-7 latitude, 8-11 longitude (all in host byte order), 12-14
// the upper three bytes of the altitude's float, dropping its lowest byte, and byte 15 the XOR of
// bytes 0-14.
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
    // With `badCheck` the stored check is XORed with a nonzero constant, so it never matches the
    // recomputed XOR.
    rec[15] = badCheck ? static_cast<uint8_t>(x ^ 0x5A) : x;
}

// Copies exactly 16 bytes with no terminator, so `text` must hold at least 16 characters.
void MakeText(uint8_t rec[16], const char* text) { std::memcpy(rec, text, 16); }

// Fills the sector's first kHeaderSize bytes with "HDR:" and then (sector + i) & 0x7F; for sector
// 2 the byte at i = 4 is 6.
void WriteHeader(std::vector<uint8_t>& m, uint32_t sector) {
    uint32_t base = sector * LoggerSim::kSectorSize;
    for (uint32_t i = 0; i < LoggerSim::kHeaderSize; ++i) m[base + i] = static_cast<uint8_t>(i < 4 ? "HDR:"[i] : (sector + i) & 0x7F);
}

// Next free record slot at or after addr, outside sector headers, wrapping at the memory's end.
uint32_t SkipHeader(uint32_t addr) {
    // Reduces the address into memory first, then moves any address inside a header to the first
    // byte after it: 3*kSectorSize + 1 becomes 3*kSectorSize + kHeaderSize, while an address past
    // the header stays as it is.
    addr %= LoggerSim::kMemorySize;
    if (addr % LoggerSim::kSectorSize < LoggerSim::kHeaderSize) addr = addr - addr % LoggerSim::kSectorSize + LoggerSim::kHeaderSize;
    return addr;
}

}  // namespace

// Handles only the logger's own keys and returns false for any other, which hands that key back to
// the shared ParseOptions; a malformed number makes std::stoi throw.
bool ParseSimArgs(const std::vector<std::string>& args, SimOptions* o, std::string* error) {
    auto device = [o](const std::string& a, const std::string& v) {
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
        else if (a == "memory") o->memoryScript.push_back(v);
        else if (a == "bt-address") {
            // The Bluetooth address must be exactly 12 hex digits in either case, and it is stored
            // as given.
            if (v.size() != 12 || v.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
                throw std::invalid_argument("bt-address");
            o->btAddress = v;
        }
        else if (a == "memory-file") {
            // Each usable line of the file becomes one memory-script command after the --memory
            // ones already given; CR line ends are cut, leading blanks and tabs are stripped, and
            // blank lines or lines starting with '#' are skipped.
            std::ifstream in(v);
            if (!in) throw std::runtime_error("cannot read " + v);
            for (std::string line; std::getline(in, line);) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                size_t s = line.find_first_not_of(" \t");
                if (s == std::string::npos || line[s] == '#') continue;
                o->memoryScript.push_back(line.substr(s));
            }
        } else return false;
        return true;
    };
    // The logger keys are tried by the lambda; faults parsed from the arguments land in o->faults.
    return ParseOptions(args, o, &o->faults, {}, device, error);
}

// The XOR starts at index 1, so `body` must begin with "$" and the "$" is left out: "$A" gives
// "$A*41\r\n". With `bad` the sum is flipped by a nonzero constant, so it never matches.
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
    // Memory starts fully erased (every byte 0xFF) before any command; `*writeAddress` is both the
    // starting write address and the result.
    m->assign(kMemorySize, 0xFF);
    for (const auto& line : script) {
        std::istringstream w(line);
        std::string cmd;
        w >> cmd;
        // Everything after the command word, split on whitespace; `rec` is reused for every record
        // the line writes.
        std::vector<std::string> a;
        for (std::string t; w >> t;) a.push_back(t);
        uint8_t rec[16];
        try {
            if (cmd == "log") {
                // Any exception from a number conversion or from a throw below turns into the "bad
                // memory line" error, and no later line is read.
                if (a.empty()) throw std::invalid_argument("count");
                uint32_t count = Number(a[0]);
                uint32_t addr = *writeAddress;
                // Without "start", the first point is stamped one day (86400 s) before the current
                // time.
                uint32_t start = static_cast<uint32_t>(std::time(nullptr)) - 86400;
                uint32_t step = 5, trackEvery = 0, waypointEvery = 0, badEvery = 0;
                float lat = 24.5f, lon = 121.0f, alt = 100.0f;
                // Options are read as key/value pairs after COUNT; a trailing key with no value is
                // ignored, and an unknown key fails the line.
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
                // Every record of a log goes through here: it skips a sector header, writes a
                // fresh header when the record is the first one of its sector, and advances by 16
                // bytes with wrap-around.
                auto put = [&](const uint8_t r[16]) {
                    addr = SkipHeader(addr);
                    if (addr % kSectorSize == kHeaderSize) WriteHeader(*m, addr / kSectorSize);
                    PutRecord(*m, addr, r);
                    addr = (addr + 16) % kMemorySize;
                };
                MakeText(rec, "ZARVOVN414LOGGER");
                put(rec);
                // With count 3, track-every 2 and waypoint-every 3 the records run: marker, point
                // 0, point 1, marker, waypoint, point 2, since markers come before index i when i
                // % N == 0 (not at 0) and waypoints before the point whose (i+1) % M == 0.
                for (uint32_t i = 0; i < count; ++i) {
                    if (trackEvery && i && i % trackEvery == 0) {
                        MakeText(rec, "ZARVOVN414LOGGER");
                        put(rec);
                    }
                    if (waypointEvery && (i + 1) % waypointEvery == 0) {
                        MakeText(rec, "ZARVOVN414WAYPNT");
                        put(rec);
                    }
                    // Time grows by `step` per point, and latitude and longitude by 0.0001 each;
                    // with bad-every K every K-th point (1-based) gets a wrong check byte.
                    MakePoint(rec, start + i * step, lat + 0.0001f * static_cast<float>(i), lon + 0.0001f * static_cast<float>(i),
                              alt, badEvery && (i + 1) % badEvery == 0);
                    put(rec);
                }
                *writeAddress = SkipHeader(addr);
            } else if (cmd == "point" && a.size() >= 5) {
                // The single-record commands write at the given address with no header skipping
                // and leave the write address unchanged; a command with too few arguments falls
                // through to the unknown-command throw.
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
                // A fixed 16-byte pattern written as given.
                uint8_t s[16] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 1, 2, 3, 4, 5, 0xBB, 0xBB, 0xBB, 0xBB};
                PutRecord(*m, Number(a[0]), s);
            } else if (cmd == "empty" && a.size() >= 1) {
                std::memset(rec, 0xFF, 16);
                PutRecord(*m, Number(a[0]), rec);
            } else if (cmd == "bytes" && a.size() >= 2) {
                uint32_t addr = Number(a[0]);
                // Each further token is one byte in hex, written in sequence and wrapping at the
                // memory's end.
                for (size_t i = 1; i < a.size(); ++i) (*m)[(addr++) % kMemorySize] = static_cast<uint8_t>(std::stoul(a[i], nullptr, 16));
            } else if (cmd == "header" && a.size() >= 1) {
                // The sector number is taken modulo the sector count, so a number that is too
                // large still lands on a real sector.
                WriteHeader(*m, Number(a[0]) % (kMemorySize / kSectorSize));
            } else if (cmd == "write-address" && a.size() >= 1) {
                *writeAddress = Number(a[0]);
            } else if (cmd == "erase") {
                // Erase restores the all-0xFF memory and sets the write address to 0, as the
                // logger's own erase command does.
                m->assign(kMemorySize, 0xFF);
                *writeAddress = 0;
            } else {
                throw std::invalid_argument(cmd);
            }
        } catch (const std::exception&) {
            // `error` may be null; in that case only the false return reports the failure.
            if (error) *error = "bad memory line: " + line;
            return false;
        }
    }
    return true;
}

// The port speed given to DeviceSim is the logger's own baud. The interval, distance, method,
// by-distance, write address and user start from the options and are then changed by commands,
// while the other options stay fixed.
LoggerSim::LoggerSim(SimOptions opts)
    : DeviceSim(opts, opts.loggerBaud), m_opts(std::move(opts)), m_interval(m_opts.interval), m_distance(m_opts.distance),
      m_method(m_opts.method), m_byDistance(m_opts.byDistance), m_writeAddress(m_opts.writeAddress), m_user(m_opts.user) {
    // Faults are matched against the sentence bodies, plus the "data" event for memory chunks and
    // the "image" event for boot-loader frames.
    m_faults.list = m_opts.faults;
    m_faults.events = {"data", "image"};
    m_btAddress = m_opts.btAddress;
}

LoggerSim::~LoggerSim() { Stop(); }

// The memory is built from the script at start, and m_writeAddress takes the result only when the
// script succeeds.
bool LoggerSim::OnStart(std::string* error) {
    uint32_t address = m_opts.writeAddress;
    if (!BuildMemory(m_opts.memoryScript, &m_memory, &address, error)) return false;
    m_writeAddress = address;
    return true;
}

std::vector<std::string> LoggerSim::Sentences() const {
    std::lock_guard<std::mutex> lock(Mutex());
    return m_sentences;
}

bool LoggerSim::WaitForSentences(size_t n, int timeoutMs) const {
    return WaitUntil([&] { return m_sentences.size() >= n; }, timeoutMs);
}

std::string LoggerSim::User() const {
    std::lock_guard<std::mutex> lock(Mutex());
    return m_user;
}

// Turns a Pending reply into a DeviceSim output. `tag` marks which memory stream a data chunk
// belongs to, so StreamMemory can drop a stream that was cut off.
void LoggerSim::Queue(Pending p) {
    Output o;
    o.dueMs = p.dueMs;
    o.bytes = std::move(p.bytes);
    o.hangup = p.hangup;
    o.pauseBeforeMs = p.pauseBeforeMs;
    o.tag = p.data ? p.stream : 0;   // data streams are numbered from 1; keep-streaming ones negative
    // Only whole data replies are counted, and the speed change is attached to the reply's `sent`
    // callback, not applied when the reply is queued.
    const bool counts = p.data && p.wholeReply;
    const uint32_t newBaud = p.newBaud;
    if (counts || newBaud)
        o.sent = [this, counts, newBaud] {
            if (counts) ++m_dataReplies;
            if (newBaud) {
                SetDeviceBaud(newBaud);
                Log("SPEED", std::to_string(newBaud));
            }
        };
    DeviceSim::Queue(std::move(o));
}

// A line of input: the sentence starts at its last "$"; a line without one is noise, unless it wakes the
// boot loader for a firmware image.
void LoggerSim::OnLine(const std::string& line) {
    // The wake-up is recognised only when it ends the line, and it switches input before any
    // sentence handling.
    if (line.size() >= 4 && line.compare(line.size() - 4, 4, "\x02ZFW") == 0) return EnterBootLoader();
    // The last "$" is used, so leading noise such as "\xFF$PQZR400*.." still yields the sentence
    // "$PQZR400*..".
    size_t dollar = line.rfind('$');
    if (dollar == std::string::npos) {
        Log("NOISE", Printable(line));
        return;
    }
    OnSentence(line.substr(dollar));
}

void LoggerSim::OnSentence(const std::string& s) {
    // "$BODY*HH": upper-case digits of the XOR between "$" and "*".
    size_t star = s.rfind('*');
    // Good only when exactly two characters follow the last '*'. The expected digits are cut from
    // Checksummed's output, whose "*HH" starts at the same index, so lower-case digits from the
    // program count as bad.
    bool good = star != std::string::npos && star + 3 == s.size();
    std::string body = good ? s.substr(0, star) : s;
    if (good) {
        std::string expect = Checksummed(body).substr(star + 1, 2);
        good = s.compare(star + 1, 2, expect) == 0;
    }
    {
        // Every sentence, good or bad, is recorded for the tests before it is acted on.
        std::lock_guard<std::mutex> lock(Mutex());
        m_sentences.push_back(s);
    }
    Notify();
    Log(good ? "RX" : "BAD", Printable(s));
    if (!good) return;
    // A zero line speed skips the speed check; otherwise a sentence sent at a speed other than the
    // logger's gets no answer.
    if (const uint32_t line = CurrentLine().baud; line != 0 && line != DeviceBaud()) {
        Log("MISMATCH", "line " + std::to_string(line) + " logger " + std::to_string(DeviceBaud()));
        return;   // a logger at another speed hears only noise
    }
    std::vector<std::string> f;
    {
        // Fields split on every comma after the "$", empty ones kept: "$PQZR182,2,3" gives
        // {"PQZR182", "2", "3"}, answered with "$PQZR182,3,3," and the interval.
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
        // Type 2 reads a setting: 3 interval, 4 distance, 6 method, 8 write address as eight
        // upper-case hex digits, and any other item reads "0".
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
        // Type 1 writes item 3, 4 or 6 from the fourth field; any other item is still acknowledged
        // and changes nothing.
        if (type == 1 && f.size() >= 4) {
            int v = std::atoi(f[3].c_str());
            if (a == 3) m_interval = v;
            else if (a == 4) m_distance = v;
            else if (a == 6) m_method = v;
            return Answer(s, body, ack(182));
        }
        // Erase clears the memory and write address at once, but the acknowledgment waits a
        // further eraseDelayMs.
        if (type == 6 && a == 1) {
            std::fill(m_memory.begin(), m_memory.end(), 0xFF);
            m_writeAddress = 0;
            return Answer(s, body, ack(182), m_opts.eraseDelayMs);
        }
        if (type == 7 && f.size() >= 4) {
            // Type 7 asks for a memory read: address and size in hex, answered as a stream of
            // chunks rather than a single reply.
            return StreamMemory(s, static_cast<uint32_t>(std::stoul(f[2], nullptr, 16)),
                                static_cast<uint32_t>(std::stoul(f[3], nullptr, 16)));
        }
        // Type 14 gives the new speed in decimal; Answer attaches it to the acknowledgment, so the
        // acknowledgment goes out before the logger changes speed. Any other type gets no answer.
        if (type == 14 && f.size() >= 3) return Answer(s, body, ack(182), 0, static_cast<uint32_t>(std::atoi(f[2].c_str())));
        return;
    }
    if (f[0] == "PQZR492") return Answer(s, body, "$PQZR592," + BtAddress());
    if (f[0] == "PQZR392" && f.size() >= 3) {
        {
            std::lock_guard<std::mutex> lock(Mutex());
            // The new address is the two fields joined, with no check of length or digits.
            m_btAddress = f[1] + f[2];
        }
        Notify();
        return Answer(s, body, "$PQZR010");
    }
    if (f[0] == "ZARVO580" && f.size() >= 2) {
        int n = std::atoi(f[1].c_str());
        std::string v = "1";
        switch (n) {
        case 3: v = m_opts.version; break;
        case 4: {
            std::lock_guard<std::mutex> lock(Mutex());
            // Item 4 stores everything after the second comma, commas included: "$ZARVO580,4,A,B"
            // sets the user to "A,B", and the reply still carries "1".
            m_user = f.size() > 2 ? body.substr(body.find(',', body.find(',') + 1) + 1) : "";
            break;
        }
        case 5: {
            std::lock_guard<std::mutex> lock(Mutex());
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
        // Items that are not read back, and unknown items, answer "1".
        return Answer(s, body, "$ZARVO001," + std::to_string(n) + "," + v);
    }
}

// Queues one reply (one write) after the delay, shaped by any fault set for this command.
void LoggerSim::Answer(const std::string& sentence, const std::string& body, const std::string& replyBody, int64_t extraMs,
                       uint32_t newBaud) {
    // The fault is matched on the body without its "$". Every kind below is compared against this
    // one string, so only one of them takes effect for any reply.
    Fault* fault = MatchFault(body.substr(1));
    std::string kind = fault ? fault->kind : "";
    std::string reply = Checksummed(replyBody, kind == "lower-checksum", kind == "bad-checksum");
    std::string echo = sentence + "\r\n";
    // A "late" fault adds its value in ms on top of the normal delay, or 400 ms when it has no
    // value.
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
    // Silent and lost faults queue nothing, so the program sees no answer at all.
    if (kind == "silent" || kind == "lost") return;
    if (kind == "hangup") {
        Pending p;
        p.dueMs = due;
        p.hangup = true;
        Queue(std::move(p));
        return;
    }
    // "echo" sends the echo and the reply as two writes due at the same time, while "echo-reply"
    // joins them into one write.
    if (kind == "echo-only") return push(echo, due);
    if (kind == "echo") push(echo, due);
    if (kind == "echo-reply") reply = echo + reply;
    if (kind == "garbage") reply = std::string("\xFF\x13#~x\x7F", 6) + reply;
    if (kind == "zeros") reply = std::string("\0\0", 2) + reply;   // line noise of zero bytes first
    if (kind == "foreign-first") push(Checksummed("$GPGGA,000000.000,,,,,0,0,,,M,,M,,"), due);
    if (kind == "stale-first") push(m_lastReply.empty() ? Checksummed("$PQZR182,3,3,77") : m_lastReply, due);
    if (kind == "unrelated") push(Checksummed("$PQZR182,3,99,0"), due);
    if (kind == "damage-head") reply[4] = '#';
    // Truncate keeps only the first N bytes the fault names, and the rest of the reply is never
    // sent.
    if (kind == "truncate") reply.resize(std::min<size_t>(reply.size(), std::atoi(fault->value.c_str())));
    if (kind == "drop-bytes") {
        // Removes up to 5 bytes starting at the given index (12 by default); an index past the end
        // leaves the reply whole.
        size_t at = fault->value.empty() ? 12 : static_cast<size_t>(std::atoi(fault->value.c_str()));
        if (at < reply.size()) reply.erase(at, std::min<size_t>(5, reply.size() - at));
    }
    // The clean form of this reply is kept for a later "stale-first" fault, which sends it ahead
    // of the next answer.
    m_lastReply = Checksummed(replyBody);
    if (kind == "split") {
        // split=star | crlf | <index>[,pauseMs]
        std::string where = fault->value.substr(0, fault->value.find(','));
        // The pause defaults to 100 ms. "crlf" cuts just before the line end, and an index past
        // the end is clamped, leaving the second write empty.
        int pause = fault->value.find(',') != std::string::npos ? std::atoi(fault->value.c_str() + fault->value.find(',') + 1) : 100;
        size_t at = where == "star" ? reply.find('*') : where == "crlf" ? reply.size() - 2 : static_cast<size_t>(std::atoi(where.c_str()));
        at = std::min(at, reply.size());
        push(reply.substr(0, at), due);
        // Any speed change rides on the second half, so it follows the whole reply.
        push(reply.substr(at), due + pause, newBaud);
        return;
    }
    push(reply, due, newBaud);
}

namespace {
// Kinds that, when set on the read request, are applied to each data chunk unless a data fault
// already matches that chunk.
bool ShapesEachReply(const std::string& kind) {
    return kind == "bad-checksum" || kind == "lower-checksum" || kind == "damage-head" || kind == "drop-bytes" ||
           kind == "unrelated" || kind == "split";
}
}  // namespace

void LoggerSim::StreamMemory(const std::string& sentence, uint32_t address, uint32_t size) {
    // Faults are matched on the text between "$" and "*".
    Fault* fault = MatchFault(sentence.substr(1, sentence.find('*') - 1));
    std::string kind = fault ? fault->kind : "";
    {
        // A new request ends the stream of the one before, unless that one was told to keep streaming.
        DropQueued([](const Output& p) { return p.tag > 0; });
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
    // -1 never equals a chunk index, so without a stall fault every chunk is sent.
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
    // Chunks are kChunk bytes, with a shorter last one: a size of kChunk + 1 gives two chunks, the
    // second holding one byte. Each chunk's address wraps at the memory's end.
    for (uint32_t done = 0; done < size; done += kChunk, ++index) {
        if (index == stallAt) break;
        uint32_t at = (address + done) % kMemorySize;
        uint32_t n = std::min(kChunk, size - done);
        char head[32];
        // Each chunk reply is "$PQZR182,8," with the chunk's address as eight hex digits, then two
        // upper-case hex digits per byte.
        std::snprintf(head, sizeof head, "$PQZR182,8,%08X,", at);
        std::string body = head;
        body.reserve(body.size() + 2 * n);
        for (uint32_t i = 0; i < n; ++i) body += Hex2(m_memory[(at + i) % kMemorySize], false);
        // A data fault is matched by the chunk's address, ahead of the request's own fault.
        Fault* df = MatchDataFault(at);
        // A fault of the request that shapes a single reply shapes each reply of the request.
        if (!df && fault && ShapesEachReply(kind)) df = fault;
        std::string dk = df ? df->kind : "";
        // A silent or lost chunk is skipped, but the chunks after it still go out.
        if (dk == "silent" || dk == "lost") continue;
        std::string reply = Checksummed(body, dk == "lower-checksum", dk == "bad-checksum");
        if (dk == "damage-head") reply[4] = '#';
        // Removes up to 7 bytes at the given index (100 by default), clamped to the last byte.
        if (dk == "drop-bytes") reply.erase(std::min<size_t>(reply.size() - 1, df && !df->value.empty() ? std::atoi(df->value.c_str()) : 100), 7);
        Pending p;
        p.dueMs = due;
        p.data = true;
        p.stream = stream;
        if (dk == "late") p.dueMs += df->value.empty() ? 400 : std::atoi(df->value.c_str());
        // The unrelated reply is queued first, with the same due time as the chunk.
        if (dk == "unrelated") {
            Pending u = p;
            u.bytes = Checksummed("$PQZR182,3,8,00012340");
            Queue(std::move(u));
        }
        // A stall on a chunk ends the stream there; neither this chunk nor any later one is
        // queued.
        if (dk == "stall") {
            Log("FAULT", "data stall");
            break;
        }
        if (dk == "split") {
            // split=star | after-star | crlf | <index>[,pauseMs]: the reply in two writes with a pause between.
            std::string where = df->value.substr(0, df->value.find(','));
            size_t comma = df->value.find(',');
            Pending second = p;
            // The second half waits pauseBeforeMs (100 by default) after the first. Cut points:
            // "star" before the '*', "after-star" after it, "crlf" before the line end, or a byte
            // index.
            second.pauseBeforeMs = comma != std::string::npos ? std::atoi(df->value.c_str() + comma + 1) : 100;
            size_t cut = where == "star" ? reply.find('*') : where == "after-star" ? reply.find('*') + 1
                       : where == "crlf" ? reply.size() - 2 : static_cast<size_t>(std::atoi(where.c_str()));
            cut = std::min(cut, reply.size());
            p.bytes = reply.substr(0, cut);
            // The first half is marked as not a whole reply, so it does not add to the data reply
            // count.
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

// ---- The boot loader: a firmware image in frames ----
// After the wake-up line "\x02ZFW" the logger answers ACK and reads frames: STX, a type letter, the
// payload length (16 bits, little-endian) and the payload. 'H' carries the image length, 'D' a piece of
// the image, 'E' the CRC-32 of the whole image. Each frame is answered ACK or NAK; 'E' gets ACK only when
// length and CRC agree with what arrived, and ends the boot loader. Faults, event "image" (n counts frames):
// silent (no answer), nak, corrupt (a byte of a piece changes on the way), hangup.

namespace {

// The ASCII ACK and NAK control codes, sent as single bytes.
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;

// CRC-32 of IEEE 802.3, bit by bit (the simulator's own, apart from the utility's table-driven one).
uint32_t Crc32Of(const std::string& bytes) {
    // Reflected polynomial 0xEDB88320, starting from all ones and inverted at the end; an empty
    // string gives 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// Little-endian: the bytes 01 02 03 04 give 0x04030201. The caller must supply at least four
// bytes.
uint32_t Word32(const std::string& p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(p[static_cast<size_t>(i)]);
    return v;
}

}  // namespace

std::string LoggerSim::BtAddress() const {
    std::lock_guard<std::mutex> lock(Mutex());
    return m_btAddress;
}

std::vector<std::string> LoggerSim::ImagesReceived() const {
    std::lock_guard<std::mutex> lock(Mutex());
    return m_images;
}

int LoggerSim::ImagesVerified() const {
    std::lock_guard<std::mutex> lock(Mutex());
    return m_imagesVerified;
}

// A new wake-up discards any earlier partial image before the ACK goes out.
void LoggerSim::EnterBootLoader() {
    Log("BOOT", "wake-up");
    m_bootImage.clear();
    m_bootLength = 0;
    m_bootCorrupt = false;
    SetInput(Input::Raw);
    BootAnswer(kAck);
}

void LoggerSim::BootAnswer(char answer) {
    Output o;
    o.dueMs = NowMs() + m_opts.replyDelayMs;
    o.bytes = std::string(1, answer);
    DeviceSim::Queue(std::move(o));
}

// Takes whole frames only; a frame still arriving is offered again with the next input.
size_t LoggerSim::OnRaw(const std::string& bytes) {
    size_t taken = 0;
    // Four bytes are the smallest frame head, so fewer stay unread until more input arrives.
    while (bytes.size() - taken >= 4) {
        // The bytes from the "$" on are left unconsumed, so after the switch back to lines they
        // are read as a sentence.
        if (bytes[taken] == '$') {
            // The program gave up on the boot loader and talks to the logger again.
            Log("BOOT", "left for a sentence");
            SetInput(Input::Lines);
            return taken;
        }
        // Anything other than STX ends the boot loader with a NAK, and all remaining input is
        // consumed.
        if (bytes[taken] != '\x02') {
            Log("BOOT", "not a frame: " + Printable(bytes.substr(taken)));
            BootAnswer(kNak);
            SetInput(Input::Lines);
            return bytes.size();
        }
        // The length is little-endian: the bytes 0x10 0x02 give 0x0210 = 528 payload bytes.
        const size_t length = static_cast<unsigned char>(bytes[taken + 2]) |
                              static_cast<size_t>(static_cast<unsigned char>(bytes[taken + 3])) << 8;
        // A frame whose payload has not fully arrived stays unconsumed and is tried again with the
        // next input.
        if (bytes.size() - taken < 4 + length) break;
        const char type = bytes[taken + 1];
        const std::string payload = bytes.substr(taken + 4, length);
        taken += 4 + length;
        // Once a frame ends the boot loader, input after it goes back to line handling.
        if (!OnBootFrame(type, payload)) {
            SetInput(Input::Lines);
            return taken;
        }
    }
    return taken;
}

// Handles one frame; false when the boot loader is done.
bool LoggerSim::OnBootFrame(char type, const std::string& payload) {
    // The image fault is matched once per frame, so a fault can hit a chosen frame.
    Fault* fault = m_faults.MatchEvent("image");
    const std::string kind = fault ? fault->kind : "";
    if (fault) Log("FAULT", "image:" + kind);
    // A hangup answers nothing and ends the boot loader.
    if (kind == "hangup") {
        Output o;
        o.dueMs = NowMs();
        o.hangup = true;
        DeviceSim::Queue(std::move(o));
        return false;
    }
    const char answer = kind == "nak" ? kNak : kAck;
    bool more = true;
    // A header frame restarts the image, so pieces sent before it are thrown away.
    if (type == 'H' && payload.size() == 4) {
        m_bootLength = Word32(payload);
        m_bootImage.clear();
        Log("BOOT", "image of " + std::to_string(m_bootLength) + " bytes");
    } else if (type == 'D') {
        std::string piece = payload;
        // Corruption flips the lowest bit of the piece's first byte before it is kept, so the CRC
        // check at the end fails.
        if (kind == "corrupt" && !piece.empty()) piece[0] = static_cast<char>(piece[0] ^ 0x01);
        m_bootImage += piece;
    } else if (type == 'E' && payload.size() == 4) {
        // Both the arrived length and the CRC must match. The image is recorded whether it passes
        // or not, and a failed one is always answered NAK.
        const bool good = m_bootImage.size() == m_bootLength && Crc32Of(m_bootImage) == Word32(payload);
        Log("BOOT", good ? "image verified" : "image refused: length or CRC");
        {
            std::lock_guard<std::mutex> lock(Mutex());
            m_images.push_back(m_bootImage);
            if (good) ++m_imagesVerified;
        }
        Notify();
        if (kind != "silent") BootAnswer(good ? answer : kNak);
        return false;
    } else {
        Log("BOOT", "unknown frame");
        BootAnswer(kNak);
        return false;
    }
    // A silent fault still keeps the frame's effect on the image and only drops the answer.
    if (kind != "silent") BootAnswer(answer);
    return more;
}

}  // namespace zs::sim
