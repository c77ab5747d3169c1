// The log-memory download: reads the logger's 2 MB track memory in 64 KB sectors of 2 KB hexadecimal
// replies, checks and decodes every record, orders them by time and has the track files and their KML
// written. A download thread runs DownloadLog; a reader thread beside it fills the receive buffer.
// The track-log page inherits this class and implements DownloadView.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include "logger/link/DownloadView.h"
#include "logger/link/LoggerSender.h"
#include "logger/tracks/MemoryRecords.h"
#include "logger/tracks/TrackFiles.h"

// Set while the reader may fill the receive buffer (the replies of other commands are read by their senders).
extern std::atomic<int> g_ReaderEnabled;

class TrackLogDownload : public LoggerSender {
public:
    static constexpr DWORD kMemorySize = 0x200000;
    static constexpr DWORD kSectorSize = 0x10000;
    static constexpr DWORD kChunkSize = 2048;
    static constexpr DWORD kChunksPerSector = kSectorSize / kChunkSize;
    static_assert(kChunksPerSector == 32, "one bit a chunk in a 32-bit mask");
    static constexpr DWORD kReaderReadSize = 4096;
    static constexpr UINT kWatchdogTimerId = 1324;
    static constexpr UINT kWatchdogMs = 15000;
    static constexpr DWORD kKeepAliveStopMs = 1000;    // after asking the keep-alive loop to end
    static constexpr DWORD kSpeedSwitchMs = 500;       // between the speed command and the port's new speed
    static constexpr DWORD kAfterRestoreMs = 1000;
    static constexpr DWORD kEarlyEndMs = 500;
    static constexpr int kHighBaud = 921600;
    static constexpr int kNormalBaud = 38400;
    // Bounds of the waits on the logger.
    static constexpr DWORD kSilenceLimitMs = 8000;     // the reader gives up after this long without a byte
    static constexpr DWORD kReaderPollMs = 2;          // pause of the reader between empty reads
    static constexpr DWORD kWaitSliceMs = 50;          // a reply wait looks at its flags at least this often
    static constexpr DWORD kStalledReplyMs = 1000;     // a reply begun but not ended for this long is bad
    static constexpr DWORD kResumeQuietMs = 150;       // quiet line before a resumed request
    static constexpr int kMaxResumes = 5;              // resumed passes in a row without a new good chunk
    static constexpr int kRequestRetries = 3;          // a memory-read request that cannot be written
    static constexpr DWORD kRequestRetryMs = 100;
    static constexpr int kTimerStopTries = 10;

    enum class Outcome { Completed, Aborted, EarlyEnd };

    explicit TrackLogDownload(LoggerPort* port = nullptr, DownloadView* view = nullptr);
    ~TrackLogDownload() override;
    void SetView(DownloadView* view) { m_view = view; }

    // "Upload": prepares the page and the new status dialog, then starts the download thread.
    void OnUpload();
    // The page's destructor: stop flags set, the download and reader threads joined; no message on this path.
    // RequestStop returns at once; JoinDownload waits up to `milliseconds` (true when the thread has ended).
    void RequestStop();
    bool JoinDownload(DWORD milliseconds);
    void StopDownload();
    bool IsDownloading() const { return m_downloadRunning; }

    // Download thread.
    void DownloadLog();
    // Reader thread.
    void ReadSerialLoop();
    // The data of the reply of `expected` at or after *search (which moves past what was examined), or null.
    // Null after a damaged reply leaves *search at the next sentence (the rest of the pass still comes);
    // ReplyDamaged() tells it from a pass that stopped short.
    const char* WaitDataReply(size_t* search, DWORD expected, bool repliesBegan);
    bool ReplyDamaged() const { return m_replyDamaged; }
    // Nothing read and nothing waiting at the port for `ms` (the caller holds m_bufferLock).
    bool LineQuietFor(uint64_t ms);
    int CheckDataReply(const char* reply, int* result);
    static size_t CollectSectorRecords(const BYTE* sector, TrackRecord* out);
    void ParseSectorRecords(const BYTE* sector);
    void ResetRecordBuffers();
    BOOL StartWatchdog(UINT milliseconds, UINT id);
    BOOL StopWatchdog(UINT id);
    // The watchdog expired (user-interface thread).
    void OnTimer(UINT id);
    bool ConvertTrackFiles();             // true when every KML file was written
    // True when every photo KML was written; `copiesFailed` receives how many GPS copies were not.
    bool ConvertTrackFilesWithPhotos(size_t* copiesFailed);

    // Bytes of memory a download reads for a write address: min(address, 2 MB); 0 or wrapped: 2 MB.
    static DWORD DownloadAmount(DWORD writeAddress, bool wrapped);
    static int ProgressPercent(DWORD sector, DWORD chunk, DWORD amount);

    const MemoryRecords& Records() const { return *m_records; }
    const TrackFileNames& Names() const { return m_names; }
    const TransformOptions& Options() const { return m_options; }
    int ResumedPasses() const { return m_resumedPasses; }

private:
    enum class PassResult { Complete, Resume, Aborted, EarlyEnd };

    Outcome RunTransfer();
    void SwitchToHighSpeed();
    void RestoreSpeed();
    Outcome ReadSectors();
    Outcome ReadSector(DWORD sector);
    bool RequestChunks(DWORD address, DWORD size);
    PassResult ReceiveChunks(DWORD sector, DWORD first, DWORD end);
    void StoreChunk(DWORD sector, DWORD chunk, const char* data);
    bool HaveChunk(DWORD chunk) const { return (m_chunksHeld >> (chunk / kChunkSize)) & 1u; }
    void DrainBeforeResume();
    void FinishCompleted();
    void FinishAborted();
    void FinishDownload();
    void FinishEarly();
    bool ConvertOne(const std::string& base);

    void StartReader();
    void StopReader();
    void EnableReader();
    void DisableReader();
    void WaitForPortData();
    void AbortFromReader();

    bool PortIsOpen() const;
    bool Stopping() const { return m_stopRequested; }
    std::string Text(UINT id) const;
    DWORD LineBaud() const;

    DownloadView* m_view;
    std::unique_ptr<MemoryRecords> m_records;
    std::unique_ptr<BYTE[]> m_sector;
    std::unique_ptr<TrackRecord[]> m_collected;
    TrackFileNames m_names;
    TransformOptions m_options;

    bool m_onBridge = false;
    bool m_speedRestored = false;
    DWORD m_amount = 0;
    // Good chunks of the current sector, one bit each; a resumed pass asks for the span of the missing ones.
    uint32_t m_chunksHeld = 0;
    DWORD m_highestChunk = 0;
    bool m_resume = false;
    bool m_passCut = false;        // the pass ended before all its replies came: the line may still carry them
    bool m_replyDamaged = false;
    int m_replyChecksumGood = 1;
    int m_resumesWithoutProgress = 0;
    int m_resumedPasses = 0;

    std::atomic<int> m_abort{0};
    std::atomic<bool> m_readerStop{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_watchdogRunning{false};
    std::atomic<bool> m_downloadRunning{false};

    // The receive buffer as the reader fills it: bytes below m_replyFill do not change until the
    // download thread clears it; the reader appends under m_bufferLock.
    mutable std::mutex m_bufferLock;
    std::condition_variable m_bufferChanged;
    size_t m_replyFill = 0;
    bool m_bufferFull = false;
    uint64_t m_lastByteMs = 0;
    uint64_t m_lastWaitingMs = 0;   // last time bytes were seen waiting at the port, unread

    std::thread m_readerThread;
    std::thread m_downloadThread;
    std::mutex m_doneLock;
    std::condition_variable m_done;
};
