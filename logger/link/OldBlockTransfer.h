// The older loggers' block-transfer protocol: short ASCII sentences from the PC, one-character answers
// from the device, 514-byte blocks (upload) or frames (send) protected by a 7-bit sum. A transfer runs
// on its page's worker thread; the page implements OldTransferView and reaches the port through
// OldTransferLink. Every wait on the device has a bound on the process clock.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "platform/win/windef.h"

class LoggerPort;

// What a transfer needs of the serial port.
class OldTransferLink {
public:
    virtual ~OldTransferLink() = default;
    virtual bool IsUsbBridgePort() = 0;
    // 0 for "COM1"; -1 when the port's name is no "COMn".
    virtual int PortNumber() = 0;
    virtual void SetPortNumber(int n) = 0;
    // The port's name back to "COM1" after a failed scan.
    virtual void ResetPortName() = 0;
    virtual bool EnsurePortOpen() = 0;
    virtual void PurgePort() = 0;
    // Returns at once with what has arrived (0 when nothing).
    virtual DWORD Read(void* buffer, DWORD count) = 0;
    virtual bool Write(const void* buffer, DWORD count) = 0;
};

// The connection page's port as a transfer link.
class LoggerPortLink : public OldTransferLink {
public:
    explicit LoggerPortLink(LoggerPort& port) : m_port(port) {}
    bool IsUsbBridgePort() override;
    int PortNumber() override;
    void SetPortNumber(int n) override;
    void ResetPortName() override;
    bool EnsurePortOpen() override;
    void PurgePort() override;
    DWORD Read(void* buffer, DWORD count) override;
    bool Write(const void* buffer, DWORD count) override;

private:
    LoggerPort& m_port;
};

// What a transfer shows. Called on the transfer's thread: the page carries each call to its window.
class OldTransferView {
public:
    virtual ~OldTransferView() = default;
    virtual void SetTransferStatus(const std::string& text) = 0;
    // The progress bar (0-100) and its label ("%d%%").
    virtual void SetTransferProgress(int percent) = 0;
    // A message box with an OK button, with the error icon when `error` is set.
    virtual void ShowTransferMessage(const std::string& text, bool error) = 0;
    // The device never answered the upload's wake-up: the main dialog closes.
    virtual void CloseMainDialog() = 0;
};

enum class OldTransferResult {
    Completed,   // the end phase finished
    Failed,      // stopped on a message
    NoAnswer,    // the wake-up found no device
    Stopped,     // RequestStop: ended without a message
};

class OldBlockTransfer {
public:
    static constexpr DWORD kBlockSize = 514;          // byte 0 unused, byte 1 check, 512 data bytes
    static constexpr DWORD kBlockData = 512;
    static constexpr DWORD kMaxFrameData = 512;       // "$WRT" frames
    static constexpr uint32_t kMaxBlocks = 0xFFFFFF;  // 24-bit block count of the length record
    static constexpr int kUploadAttempts = 300;
    static constexpr int kUploadBridgeAttempts = 10;
    static constexpr int kSendAttempts = 30;
    static constexpr int kSendBridgeAttempts = 80;
    static constexpr int kMaxPortChanges = 9;
    static constexpr int kMaxWakeRestarts = 50;       // "?" answers to the upload's wake-up in a row
    static constexpr DWORD kAttemptWaitMs = 1000;
    static constexpr DWORD kFirstAttemptExtraMs = 20;
    static constexpr DWORD kSendPortPauseMs = 200;
    static constexpr DWORD kAfterTypeMs = 20;
    static constexpr DWORD kAfterHeaderMs = 10;
    static constexpr DWORD kBeforeLengthMs = 100;
    static constexpr DWORD kAfterFrameMs = 20;
    static constexpr DWORD kBeforeEndMs = 20;
    static constexpr int kEndReads = 100;
    // Bounds of the waits: a block or record stops after this long without a byte, an answer after
    // this long without a recognised character.
    static constexpr DWORD kSilenceMs = 10000;
    static constexpr DWORD kPollMs = 10;

    static constexpr const char* kNoResponseText = "Get no response from device. Please restart device again.";
    static constexpr const char* kFixedWake = "$PQZR182*21\r\n";   // the checksum digits are the devices' own

    // Called with each accepted block's 512 data bytes and the count accepted before it.
    using BlockSink = std::function<void(const BYTE* data, DWORD size, uint64_t offset)>;

    OldBlockTransfer(OldTransferLink& link, OldTransferView& view);

    // Receive side: the track-log upload with transfer type "$TLG".
    OldTransferResult Upload(int wakeType, const BlockSink& sink);
    // Send side: the file's bytes with the type "$WRT", start sentence "$BEG" (or "$STA").
    OldTransferResult Send(const std::vector<BYTE>& file, bool startFlag = true);

    // Any thread: the transfer ends at its next wait, without a message.
    void RequestStop() { m_stop = true; }
    bool StopRequested() const { return m_stop; }

    uint64_t Total() const { return m_total; }
    uint64_t Accepted() const { return m_accepted; }

    static BYTE Checksum7(const BYTE* data, size_t size);
    static std::string WakeCommand(int type);
    static uint64_t PaddedLength(uint64_t length);
    static uint64_t TotalFromLengthRecord(const BYTE record[4]);
    static std::string TransferHeader(const char* type, uint32_t total);
    // One frame from `position` of the file, padded with 0xFF up to `total`: 0x01, check, data, CR LF.
    // *consumed: the bytes of the file (or padding) it carries, without a line's final LF.
    static std::vector<BYTE> BuildFrame(const std::vector<BYTE>& file, uint64_t position, uint64_t total,
                                        uint64_t* consumed);
    static int ProgressPercent(uint64_t accepted, uint64_t total);

private:
    enum : int { kTimeout = -1, kStop = -2 };

    OldTransferResult WakeUp(bool upload, int wakeType, bool startFlag);
    OldTransferResult TransferLog(const BlockSink& sink);
    OldTransferResult TransferFile(const std::vector<BYTE>& file);
    OldTransferResult SendEnd(bool sendSide);

    bool Pause(DWORD ms);
    bool WriteText(const std::string& text);
    int ReadByte();
    int WaitAnswer(const char* answers);
    // Up to `count` bytes into `buffer`; false after kSilenceMs without a byte or on a stop.
    bool ReadExact(BYTE* buffer, DWORD count);
    void ShowProgress();
    OldTransferResult Fail(UINT messageId, bool error = false);
    OldTransferResult Lost();
    std::string Text(UINT id) const;

    OldTransferLink& m_link;
    OldTransferView& m_view;
    std::atomic<bool> m_stop{false};
    uint64_t m_total = 0;
    uint64_t m_accepted = 0;
    int m_lastPercent = 0;
    bool m_firstAttempt = true;
};
