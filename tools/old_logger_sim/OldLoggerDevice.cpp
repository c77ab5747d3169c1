/*
 * Simulates an older logger byte by byte: bytes given to Receive are split into CR LF lines or
 * binary headers and frames, and replies collect in an output buffer that TakeOutput hands over. A
 * state machine links the two transfer directions. An upload wake followed by "$TLG" streams
 * 512-byte blocks that are acknowledged line by line. The fixed wake, or "$BEG"/"$STA", leads to a
 * length header and then checksummed frames gathered into m_file. Settings sentences with an XOR
 * checksum are handled in Idle and Done, and DeviceOptions fields inject faults such as refused
 * answers, single bad blocks or frames, and silence after a count.
 */
#include "tools/old_logger_sim/OldLoggerDevice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace oldsim {

namespace {
constexpr size_t kData = 512;
constexpr size_t kHeaderSize = 10;   // four type characters, a 32-bit length, CR LF

// XOR of every character; callers pass the text between '$' and '*', and the result is compared or
// printed as two uppercase hex digits.
uint8_t Xor(const std::string& body) {
    uint8_t x = 0;
    for (char c : body) x ^= static_cast<uint8_t>(c);
    return x;
}
}  // namespace

// Accepts only "$PQZR182," sentences whose '*' sits two characters before the end and whose digits
// equal the uppercase XOR checksum; fields are parsed as decimal, and an empty or non-numeric
// field gives 0.
bool CommandFields(const std::string& line, std::vector<long>* fields) {
    if (line.rfind("$PQZR182,", 0) != 0) return false;
    size_t star = line.find('*');
    if (star == std::string::npos || star + 3 != line.size()) return false;
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", Xor(line.substr(1, star - 1)));
    if (line.compare(star + 1, 2, digits) != 0) return false;
    fields->clear();
    std::string body = line.substr(9, star - 9);
    size_t at = 0;
    // The <= keeps the field after the last comma even when it is empty: body "2," yields {2, 0}.
    while (at <= body.size()) {
        size_t comma = body.find(',', at);
        if (comma == std::string::npos) comma = body.size();
        fields->push_back(std::strtol(body.substr(at, comma - at).c_str(), nullptr, 10));
        at = comma + 1;
    }
    return !fields->empty();
}

// A wake is either the exact fixed sentence, reported through fixed and used by the send side, or
// a valid command whose only field is 5.
bool IsWakeSentence(const std::string& line, bool* fixed) {
    *fixed = line == "$PQZR182*21";
    if (*fixed) return true;
    std::vector<long> fields;
    return CommandFields(line, &fields) && fields.size() == 1 && fields[0] == 5;
}

void OldLoggerDevice::SendSentence(const std::string& body) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", Xor(body.substr(1)));
    Send(body + "*" + digits + "\r\n");
}

// The settings commands: queries answered "$PQZR182,3,<item>,<value>", the rest acknowledged.
bool OldLoggerDevice::Command(const std::string& line) {
    std::vector<long> f;
    // Field 5 is the wake and is left to Line; when answerCommands is off, returning true swallows
    // the command with no reply.
    if (!CommandFields(line, &f) || f[0] == 5) return false;
    if (!m_options.answerCommands) return true;
    long item = f.size() > 1 ? f[1] : 0;
    long value = f.size() > 2 ? f[2] : 0;
    switch (f[0]) {
    case 2: {
        // A query for item 3 answers interval, item 4 distance, item 6 recordMode, and any other
        // item 0.
        long answer = item == 3 ? m_options.interval : item == 4 ? m_options.distance : item == 6 ? m_options.recordMode : 0;
        SendSentence("$PQZR182,3," + std::to_string(item) + "," + std::to_string(answer));
        return true;
    }
    case 1:
        // Item 1 with value 2 keeps the current interval, or uses 10 when it is 0; any other value
        // sets it to 0.
        if (item == 1) m_options.interval = value == 2 ? (m_options.interval ? m_options.interval : 10) : 0;
        if (item == 3) m_options.interval = static_cast<int>(value);
        if (item == 4 || item == 5) m_options.distance = static_cast<int>(value);
        if (item == 6) m_options.recordMode = static_cast<int>(value);
        break;
    case 10: m_options.logging = 1; break;
    case 11: m_options.logging = 2; break;
    default: break;
    }
    // Every non-query command gets this same acknowledgement, unknown ones included.
    SendSentence("$PQZR001,182,3");
    return true;
}

// Byte sum modulo 256 kept to 7 bits: bytes 0x80 and 0x81 sum to 0x101, giving 0x01.
uint8_t OldLoggerDevice::Checksum7(const uint8_t* data, size_t size) {
    uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum + data[i]);
    return sum & 0x7F;
}

OldLoggerDevice::OldLoggerDevice(DeviceOptions options) : m_options(std::move(options)) {
    // Pads memory with 0xFF to whole 512-byte blocks, so 1000 bytes become 1024 and SendBlock
    // always copies a full block.
    m_options.memory.resize((m_options.memory.size() + kData - 1) / kData * kData, 0xFF);
}

Bytes OldLoggerDevice::TakeOutput() {
    Bytes out;
    out.swap(m_output);
    return out;
}

void OldLoggerDevice::Send(const std::string& text) {
    if (m_silent) return;
    m_output.insert(m_output.end(), text.begin(), text.end());
}

bool OldLoggerDevice::TakeLine(std::string* line) {
    // Only CR directly followed by LF ends a line; the line is returned without them and removed
    // from m_in together with them.
    for (size_t i = 0; i + 1 < m_in.size(); ++i) {
        if (m_in[i] == '\r' && m_in[i + 1] == '\n') {
            line->assign(m_in.begin(), m_in.begin() + static_cast<long>(i));
            m_in.erase(m_in.begin(), m_in.begin() + static_cast<long>(i) + 2);
            return true;
        }
    }
    return false;
}

void OldLoggerDevice::Receive(const uint8_t* data, size_t size) {
    m_received.insert(m_received.end(), data, data + size);
    m_in.insert(m_in.end(), data, data + size);
    for (;;) {
        size_t before = m_in.size();
        // After a send wake, a '$' that does not begin $BEG, $STA or $PQZ starts the 10-byte
        // binary header; with fewer than four bytes the input is parsed as a line.
        if (m_state == State::SendWoken && m_in.size() >= 4 && m_in[0] == '$' &&
            std::memcmp(m_in.data(), "$BEG", 4) != 0 && std::memcmp(m_in.data(), "$STA", 4) != 0 &&
            std::memcmp(m_in.data(), "$PQZ", 4) != 0) {
            if (m_in.size() < kHeaderSize) return;
            HandleBinary();
        } else if (m_state == State::Frames && !m_in.empty() && m_in[0] == 0x01) {
            HandleBinary();
        } else {
            std::string line;
            if (!TakeLine(&line)) return;
            Line(line);
        }
        // A pass that consumed nothing needs more input and ends the loop, for example an
        // incomplete frame.
        if (m_in.size() == before) return;
    }
}

void OldLoggerDevice::HandleBinary() {
    if (m_state == State::SendWoken) {
        // Bytes 4 to 7 give the length, little-endian: 00 10 00 00 announces 4096 bytes, and a
        // zero length goes straight to End.
        m_announced = static_cast<uint32_t>(m_in[4]) | (static_cast<uint32_t>(m_in[5]) << 8) |
                      (static_cast<uint32_t>(m_in[6]) << 16) | (static_cast<uint32_t>(m_in[7]) << 24);
        m_in.erase(m_in.begin(), m_in.begin() + kHeaderSize);
        Send(std::string(1, m_options.typeAnswer));
        if (m_options.typeAnswer == '!') m_state = m_announced ? State::Frames : State::End;
        else m_state = State::Idle;
        return;
    }
    // A frame: 0x01, check, data up to the first CR LF (at most 512 bytes), CR LF.
    size_t end = 0;
    // The search starts after the start and check bytes and stops at index 514, so data holds at
    // most 512 bytes and never contains CR LF.
    for (size_t i = 2; i + 1 < m_in.size() && i <= kData + 2; ++i) {
        if (m_in[i] == '\r' && m_in[i + 1] == '\n') {
            end = i;
            break;
        }
    }
    if (!end) return;   // not complete yet
    Bytes data(m_in.begin() + 2, m_in.begin() + static_cast<long>(end));
    uint8_t check = m_in[1];
    m_in.erase(m_in.begin(), m_in.begin() + static_cast<long>(end) + 2);
    // Rejected frames are recorded in m_frames too; index counts frames by their position in the
    // file.
    int index = m_frame++;
    m_frames.push_back(data);
    if (m_options.silentAfterFrames >= 0 && index >= m_options.silentAfterFrames) {
        m_silent = true;
        return;
    }
    // A listed frame is refused only the first time; decrementing m_frame gives the repeat the
    // same index.
    if (m_options.rejectFrameOnce.count(index) && !m_spoiled.count(index)) {
        m_spoiled.insert(index);
        --m_frame;   // the repeat is the same frame
        Send("@&");
        return;
    }
    if (check != Checksum7(data.data(), data.size())) {
        --m_frame;
        Send("@&");
        return;
    }
    m_file.insert(m_file.end(), data.begin(), data.end());
    Send(m_options.holdFrameOnce.count(index) ? "?&!&" : "!&");
    if (m_file.size() >= m_announced) m_state = State::End;
}

void OldLoggerDevice::SendBlock() {
    // Once silentAfterBlocks blocks have gone out the device falls silent; a negative value turns
    // this off.
    if (m_options.silentAfterBlocks >= 0 && m_blocksSent >= m_options.silentAfterBlocks) {
        m_silent = true;
        return;
    }
    Bytes block(2 + kData);
    block[0] = 0x02;
    std::memcpy(block.data() + 2, m_options.memory.data() + static_cast<size_t>(m_block) * kData, kData);
    block[1] = Checksum7(block.data() + 2, kData);
    // A listed block goes out once with its check raised by one within 7 bits, so the first copy
    // fails and the resend is correct.
    if (m_options.badOnce.count(m_block) && !m_spoiled.count(m_block)) {
        m_spoiled.insert(m_block);
        block[1] = static_cast<uint8_t>((block[1] + 1) & 0x7F);
    }
    ++m_blocksSent;
    Send(std::string(block.begin(), block.end()));
}

void OldLoggerDevice::Line(const std::string& line) {
    if (line == "$END") {
        // In any state, $END is answered with endQuestions question marks, then with '%' if
        // answerEnd is set, which marks the transfer finished.
        if (m_endQuestions < m_options.endQuestions) {
            ++m_endQuestions;
            Send("?");
        } else if (m_options.answerEnd) {
            Send("%");
            m_finished = true;
            m_state = State::Done;
        }
        return;
    }
    bool fixed = false;
    std::vector<long> fields;
    // Only a valid settings sentence lifts silence, and it also resets the state to Idle.
    if (m_silent && CommandFields(line, &fields)) {
        // Restarted by its user after it fell silent: it listens from the start again.
        m_silent = false;
        m_state = State::Idle;
    }
    if ((m_state == State::Idle || m_state == State::Done) && Command(line)) return;
    switch (m_state) {
    case State::Idle:
    case State::Done:
        if (IsWakeSentence(line, &fixed)) {
            if (fixed) {
                m_state = State::SendWoken;   // the send side's wake: its start sentence is answered
            } else if (m_options.answerWake) {
                // m_wakeRestarts is never reset, so the '?' answers stop once wakeRestarts of them
                // have been sent in total.
                for (; m_wakeRestarts < m_options.wakeRestarts; ++m_wakeRestarts) Send("?");
                Send(std::string(1, m_options.wakeAnswer));
                if (m_options.wakeAnswer == '!') m_state = State::UploadType;
            }
        } else if (line == "$BEG" || line == "$STA") {
            if (m_options.answerWake) {
                Send(std::string(1, m_options.wakeAnswer));
                if (m_options.wakeAnswer == '!') m_state = State::SendWoken;
            }
        }
        break;
    case State::SendWoken:
        if ((line == "$BEG" || line == "$STA") && m_options.answerWake) Send(std::string(1, m_options.wakeAnswer));
        break;
    case State::UploadType:
        if (line == "$TLG") {
            Send(std::string(1, m_options.typeAnswer));
            if (m_options.typeAnswer != '!') {
                m_state = State::Idle;
                break;
            }
            uint32_t blocks = static_cast<uint32_t>(m_options.memory.size() / kData);
            // The block count goes in three little-endian bytes plus a zero, then eight zero
            // bytes: 1024 bytes of memory give 02 00 00 00.
            std::string record{static_cast<char>(blocks & 0xFF), static_cast<char>((blocks >> 8) & 0xFF),
                               static_cast<char>((blocks >> 16) & 0xFF), 0};
            Send(record + std::string(8, '\0'));
            m_block = 0;
            if (blocks == 0) {
                m_state = State::End;
            } else {
                m_state = State::UploadBlocks;
                SendBlock();
            }
        }
        break;
    case State::UploadBlocks:
        if (line == "!") {
            ++m_accepted;
            ++m_block;
            // After breakAfterBlocks acknowledged blocks the logger sends '^' and ends the upload.
            if (m_accepted == m_options.breakAfterBlocks) {
                Send("^");
                m_state = State::Done;
                break;
            }
            Send("&");
            if (static_cast<size_t>(m_block) * kData < m_options.memory.size()) SendBlock();
            else m_state = State::End;
        } else if (line == "@") {
            Send("&");
            SendBlock();
        }
        break;
    default:
        break;
    }
}

}  // namespace oldsim
