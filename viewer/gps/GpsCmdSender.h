// Writes one receiver command at a time to the open port on a short-lived writer thread and
// reports completion through a done callback (called on the writer thread). The callback must not
// wait on the interface thread (post to a window, never send), since Stop there joins the writer.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/win/windef.h"

// written is 0 when the command could not be written and the sender gave up.
typedef void (*GpsSendDoneCallback)(const char* buffer, DWORD written, void* user);

class GpsCmdSender {
public:
    static constexpr int kBufferSize = 1024;
    static constexpr uint32_t kRetryPauseMs = 100;
    static constexpr int kMaxTries = 20;  // about 2 s of failing writes

    GpsCmdSender() = default;
    virtual ~GpsCmdSender();
    GpsCmdSender(const GpsCmdSender&) = delete;
    GpsCmdSender& operator=(const GpsCmdSender&) = delete;

    void SetDoneCallback(GpsSendDoneCallback callback, void* user) {
        done_ = callback;
        user_ = user;
    }
    void Clear();
    int PutByte(char byte);
    void Append(const char* text, bool withChecksum);
    int Start(HANDLE port);
    // From the writer thread (the done callback) it only flags; from any other thread it also
    // waits for the writer, so nothing writes to a port that is about to close.
    void Stop();
    bool IsBusy() const { return busy_.load() != 0; }
    const char* GetBuffer() const { return buffer_; }
    int GetLength() const { return length_; }

protected:
    void WriteLoop();
    static void WriterThreadProc(GpsCmdSender* sender);

private:
    std::atomic<int> busy_{0};
    char buffer_[kBufferSize] = {};
    int32_t length_ = 0;
    GpsSendDoneCallback done_ = nullptr;
    void* user_ = nullptr;
    HANDLE port_ = nullptr;
    std::thread writer_;
    std::atomic<int> stop_{0};
};
