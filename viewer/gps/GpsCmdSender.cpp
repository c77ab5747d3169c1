/*
 * Builds one command in a fixed buffer and writes it to the port on a writer thread, retrying
 * failed writes. Callers use Clear, then Append or PutByte, then Start. WriteLoop tries WriteFile
 * up to kMaxTries times and then calls the done callback with the written count, or 0 when it
 * gives up. stop_ ends the loop. busy_ is set by Start and cleared only by Stop, not when the
 * writer finishes.
 */
#include "viewer/gps/GpsCmdSender.h"

#include <cstdio>
#include <cstring>

#include "platform/serial/comm.h"
#include "platform/sys/clock.h"

namespace {
// Maps 0 to 15 to an uppercase hex digit, so 11 gives 'B'.
char HexDigit(int v) { return static_cast<char>(v < 10 ? '0' + v : 'A' + v - 10); }
}  // namespace

GpsCmdSender::~GpsCmdSender() {
    Stop();
    if (writer_.joinable()) writer_.join();
}

void GpsCmdSender::Clear() {
    length_ = 0;
    std::memset(buffer_, 0, sizeof buffer_);
}

int GpsCmdSender::PutByte(char byte) {
    // One byte is always kept spare, so a cleared buffer stays zero-terminated. Bytes past 1023
    // are dropped and the result is still 1.
    if (length_ < kBufferSize - 1) buffer_[length_++] = byte;
    return 1;
}

void GpsCmdSender::Append(const char* text, bool withChecksum) {
    if (!text) return;
    for (const char* p = text; *p; ++p) PutByte(*p);
    if (!withChecksum || text[0] != '$') return;
    int sum = 0;
    // XOR of every char after '$' up to '*' or the end. For "$A*" the sum is 0x41, and "41" is
    // appended, giving "$A*41".
    for (const char* p = text + 1; *p && *p != '*'; ++p) sum ^= static_cast<unsigned char>(*p);
    PutByte(HexDigit((sum >> 4) & 0xF));
    PutByte(HexDigit(sum & 0xF));
}

int GpsCmdSender::Start(HANDLE port) {
    if (!port) return 0;
    if (writer_.joinable()) {
        // Started from the done callback the previous writer is this very thread, about to end.
        if (writer_.get_id() == std::this_thread::get_id())
            writer_.detach();
        else
            writer_.join();
    }
    port_ = port;
    stop_ = 0;
    try {
        // If the thread cannot be made, Start returns 0 and busy_ stays as it was.
        writer_ = std::thread(&GpsCmdSender::WriterThreadProc, this);
    } catch (...) {
        return 0;
    }
    busy_ = 1;
    return 1;
}

void GpsCmdSender::WriterThreadProc(GpsCmdSender* sender) { sender->WriteLoop(); }

void GpsCmdSender::WriteLoop() {
    for (int tries = 0; !stop_.load(); ++tries) {
        // Twenty failed writes, each followed by a 100 ms pause, come before giving up. A Stop
        // during the pauses ends the loop with no callback.
        if (tries == kMaxTries) {
            std::fprintf(stderr, "viewer: a command could not be written to the port; giving up\n");
            if (done_) done_(buffer_, 0, user_);
            stop_ = 1;
            return;
        }
        DWORD written = 0;
        if (WriteFile(port_, buffer_, static_cast<DWORD>(length_), &written, nullptr)) {
            stop_ = 1;  // before the callback, which may start the next command
            if (done_) done_(buffer_, written, user_);
            return;
        }
        zs::sys::CurrentClock().SleepMs(kRetryPauseMs);
    }
}

void GpsCmdSender::Stop() {
    busy_ = 0;
    stop_ = 1;
    if (writer_.joinable() && writer_.get_id() != std::this_thread::get_id()) writer_.join();
}
