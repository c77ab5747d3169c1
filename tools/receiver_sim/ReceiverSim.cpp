/*
 * Simulates the receiver on its own thread along two paths. OnLine records each line the program
 * writes with its time, checks its checksum and passes PQZR commands to Answer. Answer updates the
 * options, replies to queries and acknowledges with PQZR001. OnTick follows the signal file and,
 * once per period, sends a burst: either scripted from the options and the fix state, or the next
 * period of a replay log. Every byte leaves through Send, which may turn it into noise at a wrong
 * line speed and keeps a copy for Sent. m_commands and m_sky are shared with tests under Mutex(),
 * and m_sent has its own lock.
 */
#include "tools/receiver_sim/ReceiverSim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tools/sim_base/SignalFile.h"

namespace zs::sim {
namespace {

// XOR of every body byte, printed as two uppercase hex digits; for example, body "AB" gives 0x41 ^
// 0x42 = "03".
std::string Checksum(const std::string& body) {
    unsigned x = 0;
    for (unsigned char c : body) x ^= c;
    char b[3];
    std::snprintf(b, sizeof b, "%02X", x & 0xFF);
    return b;
}

std::string Frame(const std::string& body) { return "$" + body + "*" + Checksum(body) + "\r\n"; }

// The body of a received sentence ("$" to "*" exclusive) when its checksum holds; empty otherwise.
std::string CheckedBody(const std::string& line) {
    size_t star = line.rfind('*');
    // There must be a '$' first and at least two characters after the last '*'. The digits are
    // compared case-sensitively with the uppercase form, so lowercase checksum digits are
    // rejected.
    if (line.size() < 4 || line[0] != '$' || star == std::string::npos || star + 3 > line.size()) return {};
    std::string body = line.substr(1, star - 1);
    return line.substr(star + 1, 2) == Checksum(body) ? body : std::string();
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, sep)) out.push_back(item);
    // getline drops an empty last field, so a trailing separator adds it back: "a,b," gives {"a",
    // "b", ""}. An empty string gives no fields.
    if (!s.empty() && s.back() == sep) out.emplace_back();
    return out;
}

// Zero-pads to two digits; larger values keep all their digits (120 prints "120").
std::string Two(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

}  // namespace

bool ParseReceiverArgs(const std::vector<std::string>& args, PortOptions* port, ReceiverOptions* r,
                       std::vector<Fault>* faults, std::string* error) {
    // These three names take no value; all others in the callback expect one.
    const std::set<std::string> flags = {"hold-output", "silent", "check-speed"};
    return ParseOptions(args, port, faults, flags,
                        [&](const std::string& name, const std::string& v) {
                            if (name == "hold-output") r->holdOutput = true;
                            else if (name == "silent") r->silent = true;
                            else if (name == "check-speed") r->checkSpeed = true;
                            else if (name == "baud") r->baud = Number(v);
                            else if (name == "period") r->periodMs = std::stoi(v);
                            else if (name == "fix-after") r->fixAfterMs = std::stoi(v);
                            else if (name == "in-view") r->inView = std::stoi(v);
                            else if (name == "replay") r->replayFile = v;
                            else if (name == "fix-interval") r->fixIntervalMs = std::stoi(v);
                            else if (name == "correction") r->correction = std::stoi(v);
                            else if (name == "sbas") r->sbasMode = std::stoi(v);
                            else if (name == "datum") r->datum = std::stoi(v);
                            else if (name == "tcxo") r->tcxo = v;
                            else if (name == "flash-remain") r->flashRemain = std::stoi(v);
                            else if (name == "rtcm-baud") r->rtcmBaud = std::stoi(v);
                            else if (name == "signal-file") r->signalFile = v;
                            else if (name == "signal-offset") r->signalOffset = std::stoi(v);
                            else if (name == "acquire-limit") r->acquireLimit = std::stoi(v);
                            else if (name == "track-limit") r->trackLimit = std::stoi(v);
                            else if (name == "firmware") {
                                auto f = Split(v, ',');
                                // Missing parts become empty: "R1,B1" leaves model and sdk empty,
                                // so the 605 reply then omits them. Parts beyond the fourth are
                                // dropped.
                                f.resize(4);
                                r->release = f[0], r->build = f[1], r->model = f[2], r->sdk = f[3];
                            } else if (name == "rates") {
                                r->rates.clear();
                                for (auto& x : Split(v, ',')) r->rates.push_back(std::stoi(x));
                                // Pads with 0 or truncates to exactly 19 rates, the count
                                // ScriptedBurst indexes up to and command 314 writes.
                                r->rates.resize(19, 0);
                            } else return false;
                            return true;
                        },
                        error);
}

ReceiverSim::ReceiverSim(PortOptions port, ReceiverOptions options, std::vector<Fault> faults)
    : DeviceSim(std::move(port), options.baud), m_opt(std::move(options)) {
    m_faults.list = std::move(faults);
    // The stream runs from the start unless it is held for command 188 or is silent.
    m_streaming = !m_opt.holdOutput && !m_opt.silent;
}

ReceiverSim::~ReceiverSim() { Stop(); }

bool ReceiverSim::OnStart(std::string* error) {
    if (m_opt.replayFile.empty()) return true;
    std::ifstream in(m_opt.replayFile, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + m_opt.replayFile;
        return false;
    }
    std::string line;
    // Empty lines and '#' lines are skipped; a CR before the stripped LF stays part of the line.
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // The log's own line ends are kept (LF-only logs stay LF-only).
        m_replay.push_back(line + "\n");
    }
    return true;
}

std::vector<ReceivedCommand> ReceiverSim::Commands() const {
    std::lock_guard<std::mutex> g(Mutex());
    return m_commands;
}

bool ReceiverSim::WaitCommands(size_t n, int timeoutMs) const {
    return WaitUntil([&] { return m_commands.size() >= n; }, timeoutMs);
}

std::string ReceiverSim::Sent() const {
    std::lock_guard<std::mutex> g(m_sentLock);
    return m_sent;
}

void ReceiverSim::Send(Output piece) {
    // Noise only on a pty, and only once the program's line speed is known (non-zero) and differs.
    // Bytes 0, 2, 4… are kept with the top bit set: "$GPGGA" becomes '$', 'P', 'G' each with 0x80
    // set. So neither '$' nor CR/LF can arrive. Pieces with no bytes (a hangup or a callback) pass
    // unchanged.
    if (m_opt.checkSpeed && Port().tcpPort < 0 && CurrentLine().baud != 0 && CurrentLine().baud != DeviceBaud()) {
        // Bits sampled at the wrong rate: about one byte for two, none of them printable.
        std::string noise;
        for (size_t i = 0; i < piece.bytes.size(); i += 2)
            noise += static_cast<char>(0x80 | static_cast<unsigned char>(piece.bytes[i]));
        piece.bytes = noise;
    }
    {
        std::lock_guard<std::mutex> g(m_sentLock);
        // The copy is taken after any noising, so Sent shows what the program actually gets.
        m_sent += piece.bytes;
    }
    Queue(std::move(piece));
}

uint32_t ReceiverSim::ReceiverBaud() const { return DeviceBaud(); }

bool ReceiverSim::HasFix() const { return NowMs() >= m_fixAt; }

int64_t ReceiverSim::FirstFixAfterRestartMs() const { return m_firstFixAfterRestart; }

void ReceiverSim::OnLine(const std::string& raw) {
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    {
        std::lock_guard<std::mutex> g(Mutex());
        // Every line is recorded, including those ignored below, and waiters are notified only
        // after the lock is released.
        m_commands.push_back({NowMs(), line});
    }
    Notify();
    Log("CMD", line);
    std::string body = CheckedBody(line);
    // A prefix test; a failed checksum gives an empty body, which fails it too.
    if (body.rfind("PQZR", 0) != 0) {
        Log("NOTE", "ignored (no command or bad checksum)");
        return;
    }
    Answer(body);
}

void ReceiverSim::SendAck(const std::string& body, int number, int result) {
    Fault* f = m_faults.Match(body);
    int late = 0, copies = 1;
    if (f) {
        // An ack fault replaces the result: failed gives 2, other gives 1, and any other value
        // gives 3. none sends no acknowledgement at all.
        if (f->kind == "ack") {
            if (f->value == "none") return;
            result = f->value == "failed" ? 2 : f->value == "other" ? 1 : 3;
        } else if (f->kind == "late") {
            // late delays the acknowledgement by that many ms; dup sends it twice with the same
            // due time.
            late = std::atoi(f->value.c_str());
        } else if (f->kind == "dup") {
            copies = 2;
        }
    }
    for (int i = 0; i < copies; ++i) {
        Output o;
        o.dueMs = NowMs() + late;
        o.bytes = Frame("PQZR001," + std::to_string(number) + "," + std::to_string(result));
        Send(std::move(o));
    }
}

void ReceiverSim::Answer(const std::string& body) {
    std::vector<std::string> f = Split(body, ',');
    // atoi stops at the first comma, so "PQZR220,500" gives 220. field(i) reads a missing field as
    // 0, and f[0] is the command name itself.
    int number = std::atoi(body.c_str() + 4);
    auto reply = [&](const std::string& text) {
        Output o;
        o.dueMs = NowMs();
        o.bytes = Frame(text);
        Send(std::move(o));
    };
    auto field = [&](size_t i) { return i < f.size() ? std::atoi(f[i].c_str()) : 0; };
    int result = 3;
    switch (number) {
    // Commands 101 to 104 are restarts. The tracked flag belongs to this thread, while the SNR
    // copy is reset under the lock for tests. burstsSinceChange restarts so tests can count bursts
    // from the restart.
    case 101: case 102: case 103: case 104:
        // A restart: the fix returns after its time, and the generator's satellite is searched for again.
        m_fixAt = NowMs() + m_opt.fixAfterMs;
        m_restartAt = NowMs();
        m_firstFixAfterRestart = -1;
        if (m_satTracked) {
            m_satTracked = false;
            std::lock_guard<std::mutex> g(Mutex());
            m_sky.snr = 0;
        }
        {
            std::lock_guard<std::mutex> g(Mutex());
            m_sky.burstsSinceChange = 0;
        }
        break;
    case 160: break;
    case 188: m_streaming = !m_opt.silent; break;
    // An interval of 0, or none given, is refused with result 2 and leaves the setting unchanged.
    case 220: if (field(1) > 0) m_opt.fixIntervalMs = field(1); else result = 2; break;
    case 250: m_opt.rtcmBaud = field(3); break;
    case 251: {
        uint32_t baud = static_cast<uint32_t>(field(1));
        if (baud == 0) {
            result = 2;
            break;
        }
        // The new speed applies once the acknowledgement is out.
        SendAck(body, number, 3);
        Output o;
        o.dueMs = NowMs();
        o.sent = [this, baud] { SetDeviceBaud(baud); };
        Send(std::move(o));
        return;
    }
    case 301: m_opt.correction = field(1); break;
    case 313: break;
    case 314:
        // Expects the command name plus exactly 19 rates; any other count fails without changing
        // the rates.
        if (f.size() != 20) {
            result = 2;
            break;
        }
        for (size_t i = 0; i < 19; ++i) m_opt.rates[i] = field(i + 1);
        break;
    case 319: m_opt.sbasMode = field(1); break;
    case 320: break;
    case 330: m_opt.datum = field(1); break;
    case 390:
        // Each accepted 390 uses up one flash write; with none left, or without exactly 15 fields,
        // it fails and the count stays unchanged.
        if (m_opt.flashRemain <= 0 || f.size() != 15) result = 2;
        else --m_opt.flashRemain;
        break;
    // Queries queue their reply here; the acknowledgement from the SendAck below follows it.
    case 400: reply("PQZR500," + std::to_string(m_opt.fixIntervalMs)); break;
    case 401: reply("PQZR501," + std::to_string(m_opt.correction)); break;
    case 414: {
        std::string t = "PQZR514";
        for (int r : m_opt.rates) t += "," + std::to_string(r);
        reply(t);
        break;
    }
    case 419: reply("PQZR519," + std::to_string(m_opt.sbasMode)); break;
    case 430: reply("PQZR530," + std::to_string(m_opt.datum)); break;
    case 456: reply("PQZR556,0," + m_opt.tcxo); break;
    case 490: reply("PQZR590," + std::to_string(m_opt.flashRemain)); break;
    case 602: reply("PQZR702,1,0," + std::to_string(m_opt.rtcmBaud)); break;
    case 605: {
        std::string t = "PQZR705," + m_opt.release + "," + m_opt.build;
        if (!m_opt.model.empty() || !m_opt.sdk.empty()) t += "," + m_opt.model + "," + m_opt.sdk;
        reply(t);
        break;
    }
    // Unknown command numbers are acknowledged as failed (2).
    default: result = 2; break;
    }
    SendAck(body, number, result);
}

// One sentence of the stream, with the faults that hit it.
void ReceiverSim::SendSentence(const std::string& bodyIn, int64_t due) {
    std::string body = bodyIn;
    Fault* f = m_faults.Match(body);
    std::string kind = f ? f->kind : "";
    if (kind == "number" || kind == "count") {
        auto fields = Split(body, ',');
        // Field 0 is the sentence name, so number replaces the message number and count replaces
        // the satellites in view. For example, "GPGSV,3,1,08" with number=9 becomes
        // "GPGSV,3,9,08". A shorter sentence is rejoined unchanged.
        size_t i = kind == "number" ? 2 : 3;
        if (fields.size() > i) fields[i] = f->value;
        body.clear();
        for (size_t k = 0; k < fields.size(); ++k) body += (k ? "," : "") + fields[k];
    }
    if (kind == "long") {
        size_t comma = body.find(',');
        // The 300 nines go right after the first comma, pushing the sentence far beyond NMEA's
        // 82-character limit while its checksum stays right.
        if (comma != std::string::npos) body.insert(comma + 1, std::string(300, '9'));
    }
    std::string text = Frame(body);
    // The text ends "*HH\r\n", so size-3 is the second checksum digit. '0' becomes '1' and
    // anything else becomes '0'; for example, "*3A" turns into "*30".
    if (kind == "badsum") text[text.size() - 3] = text[text.size() - 3] == '0' ? '1' : '0';
    // glue drops CR LF so the next sentence runs into this one; lf removes only the CR.
    if (kind == "glue") text.resize(text.size() - 2);
    if (kind == "lf") text.erase(text.size() - 2, 1);
    if (kind == "garbage") text = "\x01\x7f#%&junk" + text;
    if (kind == "nul") text = std::string("\0\0", 2) + text;
    // hangup replaces this sentence only; SendBurst still sends the rest of the burst.
    if (kind == "hangup") {
        Output o;
        o.dueMs = due;
        o.hangup = true;
        Send(std::move(o));
        return;
    }
    if (kind == "split") {
        // The second half follows 150 ms later, so the sentence arrives in two reads.
        size_t half = text.size() / 2;
        Output a, b;
        a.dueMs = due;
        a.bytes = text.substr(0, half);
        b.dueMs = due + 150;
        b.bytes = text.substr(half);
        Send(std::move(a));
        Send(std::move(b));
        return;
    }
    Output o;
    o.dueMs = due;
    o.bytes = text;
    Send(std::move(o));
}

std::vector<std::string> ReceiverSim::ScriptedBurst(int64_t nowMs) {
    bool fix = nowMs >= m_fixAt;
    // m_restartAt is -1 before any restart, and each restart sets the first-fix time back to -1.
    // So the time is measured and logged once per restart, at the first burst with a fix.
    if (fix && m_restartAt >= 0 && m_firstFixAfterRestart < 0) {
        m_firstFixAfterRestart = nowMs - m_restartAt;
        Log("FIX", "first fix " + std::to_string(nowMs - m_restartAt) + " ms after the restart");
    }
    uint64_t n = ++m_fixCount;
    // The clock starts at 08:05:03 (29103 s) and advances by whole seconds of periods. Burst 3 at
    // 1000 ms is 29105 s, giving "080505.000". At 200 ms, burst 6 adds 1000/1000 = 1 s. It wraps
    // at 24 h.
    int64_t seconds = 8 * 3600 + 5 * 60 + 3 + static_cast<int64_t>(n - 1) * m_opt.periodMs / 1000;
    std::string time = Two(static_cast<int>(seconds / 3600 % 24)) + Two(static_cast<int>(seconds / 60 % 60)) +
                       Two(static_cast<int>(seconds % 60)) + ".000";
    std::string lat = "2503.1234", lon = "12134.5678";
    // A rate of r sends the sentence on every r-th burst (rate 5 on bursts 5, 10…); 0 never sends
    // it.
    auto due = [&](int rate) { return rate > 0 && n % static_cast<uint64_t>(rate) == 0; };
    const auto& r = m_opt.rates;   // GLL RMC VTG GGA GSA GSV ... ZDA MCHN
    std::vector<std::string> out;
    if (due(r[3]))
        out.push_back("GPGGA," + time + "," + (fix ? lat : "") + "," + (fix ? "N" : "") + "," + (fix ? lon : "") + "," +
                      (fix ? "E" : "") + "," + (fix ? "1" : "0") + ",08,0.9," + (fix ? "100.0" : "") + ",M," +
                      (fix ? "15.5" : "") + ",M,,0000");
    if (due(r[0]))
        out.push_back("GPGLL," + (fix ? lat + ",N," + lon + ",E," : std::string(",,,,")) + time + "," + (fix ? "A,A" : "V,N"));
    if (due(r[4])) {
        std::string s = std::string("GPGSA,A,") + (fix ? "3" : "1");
        // Up to 8 satellites (no more than inView) fill the 12 slots, and the rest stay empty;
        // without a fix all slots are empty.
        for (int i = 0; i < 12; ++i) s += "," + (fix && i < m_opt.inView && i < 8 ? Two(i + 1) : std::string());
        out.push_back(s + ",2.0,0.9,1.8");
    }
    // While the generator is in test mode, its satellite replaces the scripted GSV entirely.
    if (due(r[5]) && Sky().active) {
        GeneratorSatellite(&out);
    } else if (due(r[5])) {
        // Four satellites per message, rounded up: 10 in view gives 3 messages. With none in view,
        // one message with no satellites is still sent. SNR is filled in only with a fix.
        int total = (m_opt.inView + 3) / 4;
        for (int m = 1; m <= std::max(total, 1); ++m) {
            std::string s = "GPGSV," + std::to_string(std::max(total, 1)) + "," + std::to_string(m) + "," + Two(m_opt.inView);
            for (int k = 0; k < 4; ++k) {
                int i = (m - 1) * 4 + k;
                if (i >= m_opt.inView) break;
                s += "," + Two(i + 1) + "," + Two(10 + (i * 7) % 80) + "," + std::to_string((i * 37) % 360) + "," +
                     (fix ? Two(30 + i % 15) : std::string());
            }
            out.push_back(s);
        }
    }
    if (due(r[1]))
        out.push_back("GPRMC," + time + "," + (fix ? "A," + lat + ",N," + lon + ",E,10.0,45.0," : std::string("V,,,,,,,")) +
                      "311207,,," + (fix ? "A" : "N"));
    if (due(r[2])) out.push_back(std::string("GPVTG,45.0,T,,M,10.0,N,18.5,K,") + (fix ? "A" : "N"));
    if (due(r[17])) out.push_back("GPZDA," + time + ",31,12,2007,00,00");
    if (due(r[18])) {
        std::string s = "PQZRCHN";
        // 32 channels of PRN, SNR and state, where state is 2 with a fix, 1 without and 0 for an
        // unused channel. Channel 0 with a fix reads "01302".
        for (int c = 0; c < 32; ++c)
            s += "," + Two(c < m_opt.inView ? c + 1 : 0) + Two(c < m_opt.inView && fix ? 30 + c % 15 : 0) +
                 (c < m_opt.inView ? (fix ? "2" : "1") : "0");
        out.push_back(s);
    }
    return out;
}

void ReceiverSim::SendReplayBurst(int64_t nowMs) {
    // One period of the log: up to and including its next RMC sentence.
    for (int lines = 0; lines < 40 && !m_replay.empty(); ++lines) {
        const std::string& line = m_replay[m_replayAt];
        m_replayAt = (m_replayAt + 1) % m_replay.size();
        Fault* f = nullptr;
        if (line.size() > 1 && line[0] == '$') {
            std::string body = line.substr(1, line.find('*') == std::string::npos ? std::string::npos : line.find('*') - 1);
            f = m_faults.Match(body);
        }
        // Of all fault kinds, only hangup acts on a replayed line. That line is then skipped,
        // since m_replayAt already moved past it, and the rest of the period waits for the next
        // burst.
        if (f && f->kind == "hangup") {
            Output o;
            o.dueMs = nowMs;
            o.hangup = true;
            Send(std::move(o));
            return;
        }
        Output o;
        o.dueMs = nowMs;
        o.bytes = line;
        Send(std::move(o));
        if (line.compare(3, 3, "RMC") == 0) break;
    }
}

void ReceiverSim::SendBurst(int64_t nowMs) {
    if (!m_replay.empty()) {
        SendReplayBurst(nowMs);
        return;
    }
    for (const std::string& body : ScriptedBurst(nowMs)) SendSentence(body, nowMs);
}

GeneratorSky ReceiverSim::Sky() const {
    std::lock_guard<std::mutex> g(Mutex());
    return m_sky;
}

void ReceiverSim::FollowGenerator(int64_t nowMs) {
    if (m_opt.signalFile.empty()) return;
    RadiatedSignal s;
    GeneratorSky was = Sky();
    // An unreadable file is treated as an empty signal for this tick.
    if (!ReadSignalFile(m_opt.signalFile, &s)) s = RadiatedSignal{};
    bool active = s.test && s.sv > 0;
    // Leaving test mode or changing satellite drops tracking. Acquiring needs the fix time to have
    // passed and the level at the acquisition limit, and tracking ends below the lower tracking
    // limit. With the defaults (-108/-112), -110 dBm keeps a tracked satellite but cannot acquire
    // one. The default offset of 115 turns -85 dBm into an SNR of 30.
    if (!active || s.sv != was.sv) m_satTracked = false;
    if (active && !m_satTracked && nowMs >= m_fixAt && s.level >= m_opt.acquireLimit) m_satTracked = true;
    if (m_satTracked && s.level < m_opt.trackLimit) m_satTracked = false;
    int snr = m_satTracked ? std::clamp(s.level + m_opt.signalOffset, 0, 99) : 0;
    std::lock_guard<std::mutex> g(Mutex());
    // The copy is replaced, and its burst count zeroed, only when something changed, so the count
    // measures bursts at a steady sky.
    if (m_sky.active != active || m_sky.sv != s.sv || m_sky.level != s.level || m_sky.snr != snr) {
        m_sky = GeneratorSky{active, s.sv, s.level, snr, 0};
        Log("SKY", "sv " + std::to_string(s.sv) + " level " + std::to_string(s.level) + " snr " + std::to_string(snr) +
                       (active ? "" : " (generator off)"));
    }
}

// The generator's one satellite, high in the sky, with its SNR while tracked (empty while not).
void ReceiverSim::GeneratorSatellite(std::vector<std::string>* burst) const {
    GeneratorSky sky = Sky();
    burst->push_back("GPGSV,1,1,01," + Two(sky.sv) + ",45,090," + (sky.snr > 0 ? Two(sky.snr) : std::string()));
}

void ReceiverSim::OnTick(int64_t nowMs) {
    FollowGenerator(nowMs);
    // The generator is followed on every tick, even when no burst is due or the stream is held.
    if (!m_streaming || nowMs < m_nextBurst) return;
    // On a pty the stream starts once the program has set its line: a fresh terminal would echo it back.
    // A program that only listens never writes, so the line is looked at here as well.
    if (Port().tcpPort < 0 && !CurrentLine().raw) ReadLineSettings();
    if (Port().tcpPort < 0 && !CurrentLine().raw) return;
    // The next burst is timed from this tick, not from the previous due time, so a late tick
    // shifts all later bursts.
    m_nextBurst = nowMs + m_opt.periodMs;
    SendBurst(nowMs);
    {
        std::lock_guard<std::mutex> g(Mutex());
        ++m_sky.burstsSinceChange;
    }
    Notify();
}

}  // namespace zs::sim
