// The firmware update: checks the image, loads the flash library's agent, scatter and image, reads the
// logger's Bluetooth address (keeping a copy in the registry), runs the library's download on a flash
// thread and writes the address back. The firmware page owns one and implements FirmwareView.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include "logger/link/BluetoothAddress.h"
#include "logger/link/FirmwareImage.h"
#include "logger/link/FirmwareView.h"
#include "logger/tracks/Utility.h"
#include "platform/tarnel/tarnel.h"

// The flash library's entry points, found by ordinal.
struct FlashEntries {
    tarnel::CreateHandleProc createAgent = nullptr;    // 25
    tarnel::CreateHandleProc createImage = nullptr;    // 13
    tarnel::AgentSetupProc agentSetup = nullptr;       // 29
    tarnel::LoadAgentProc loadAgent = nullptr;         // 31
    tarnel::LoadScatterProc loadScatter = nullptr;     // 15
    tarnel::ImageSetupProc imageSetup = nullptr;       // 47
    tarnel::LoadImageProc loadImage = nullptr;         // 20
    tarnel::ImageOptionProc imageOption = nullptr;     // 50
    tarnel::DownloadProc download = nullptr;           // 10
    tarnel::UnloadAgentProc unloadAgent = nullptr;     // 33
    tarnel::UnloadImageProc unloadImage = nullptr;     // 22
    tarnel::DestroyHandleProc destroyAgent = nullptr;  // 26
    tarnel::DestroyHandleProc destroyImage = nullptr;  // 14
    // Each entry by its ordinal, from a lookup (null when the library lacks it); false when any is missing.
    bool Resolve(void* (*lookup)(void* context, int ordinal), void* context);
    bool Complete() const;
};

class FirmwareUpdate {
public:
    // Bounds and pauses of the update.
    static constexpr int kMacReadSize = 80;           // characters per read of the address answer
    static constexpr int kMacRetries = 100;           // reads after the first, kMacPollMs apart
    static constexpr DWORD kMacPollMs = 38;
    static constexpr int kConfirmRetries = 100;       // reads for the restore's confirmation, kConfirmPollMs apart
    static constexpr DWORD kConfirmPollMs = 100;
    static constexpr DWORD kAfterConfirmMs = 1000;
    static constexpr DWORD kBeforeDownloadMs = 2000;
    static constexpr DWORD kAfterDownloadMs = 1500;
    static constexpr DWORD kBeforeRestoreMs = 2000;   // after the status "Process Finish Procedure..."
    static constexpr DWORD kRestoreWriteMs = 2000;    // before the restore sentence goes out
    static constexpr int kInQueue = 4096;
    static constexpr int kOutQueue = 256;
    static constexpr uint32_t kAgentFlags = 0x100800;
    static constexpr uint32_t kImageFlags = 0x100;
    static constexpr uint32_t kBlockSize = 0x100000;

    explicit FirmwareUpdate(FirmwareView* view = nullptr);
    ~FirmwareUpdate();
    FirmwareUpdate(const FirmwareUpdate&) = delete;
    FirmwareUpdate& operator=(const FirmwareUpdate&) = delete;
    void SetView(FirmwareView* view) { m_view = view; }

    // The library's entry points (tests); otherwise the first update loads the library from the program's
    // folder and finds them by ordinal. Without them the update refuses to start.
    void SetFlashEntries(const FlashEntries& entries) { m_flash = entries; }
    bool HasFlashEntries() const { return m_flash.Complete(); }

    // The browse result: image path, its folder, the temporary image beside it, and the program folder
    // where the download agent and scatter file lie.
    void SetImagePath(const std::string& path);
    void SetProgramFolder(const std::string& folder) { m_programFolder = folder; }
    const std::string& ImagePath() const { return m_imagePath; }

    // "Download" (user-interface thread): checks, locks the interface, prepares the library and starts
    // the flash thread; false when the update did not start (a message told why).
    bool OnDownload();
    // The status line and the bar as they were before any update (a new image, a refused run).
    void ClearResult();
    bool IsUpdateRunning() const { return m_flashing != 0; }
    // Waits for the flash thread (it ends by itself; every wait in it is bounded).
    void Join();
    bool HasFlashThread() const { return m_thread.joinable(); }

    // The flash thread.
    void FlashThreadBody();

    // Steps, in the order an update runs them.
    ImageCheck CheckFirmwareImage();
    void PrepareFlash();
    void LoadDownloadAgent();
    void LoadScatterFile();
    void ReadBluetoothMac();
    int RunFlashDownload();
    void WriteBluetoothMac();
    void ReleaseFlash();
    void ShowProgress(int percent);

    // Library callbacks (flash thread); the user value is the update.
    static int OnAgentInit(void* user);
    static int OnAgentProgress(uintptr_t percent, uintptr_t done, uintptr_t total, void* user);
    static int OnImageInit(void* user);
    static int OnImageProgress(uintptr_t percent, uintptr_t done, uintptr_t total, void* user);

    // For tests and the page.
    const std::string& TemporaryPath() const { return m_tempPath; }
    const std::string& AgentPath() const { return m_agentPath; }
    const std::string& ScatterPath() const { return m_scatterPath; }
    const std::string& PortName() const { return m_portName; }
    int PortNumber() const { return m_portNumber; }
    bool MacKnown() const { return m_macKnown; }
    const BYTE* Mac() const { return m_addr; }
    int LastDownloadResult() const { return m_downloadResult; }

private:
    bool LoadFlashLibrary();
    bool OpenMacPort();
    void CloseMacPort();
    DWORD ReadMacPort(char* buffer, DWORD count);
    bool WriteMacPort(const std::string& text);
    bool MacFromRegistry();
    void Finish();
    void Status(UINT id);
    std::string Text(UINT id) const;
    void Message(UINT id);
    bool Refuse(UINT message);
    static int ParsePortNumber(const std::string& name);

    FirmwareView* m_view;
    FlashEntries m_flash;
    void* m_library = nullptr;   // the flash library, loaded at the first update
    CUtility m_utility;

    std::string m_imagePath;
    std::string m_imageFolder;
    std::string m_programFolder;
    std::string m_tempPath;
    std::string m_agentPath;
    std::string m_scatterPath;
    std::string m_portName;
    int m_portNumber = 0;
    int m_baud = 0;
    HANDLE m_macPort = nullptr;

    BYTE m_addr[kMacSize] = {};
    bool m_macKnown = false;
    DWORD m_macSaveError = 0;   // why the address could not be kept in the registry (0: kept, or not to keep)
    void* m_agent = nullptr;
    void* m_image = nullptr;
    bool m_agentLoaded = false;
    bool m_imageLoaded = false;
    uint32_t m_stop = 0;
    tarnel::ResultBlock m_result{};
    tarnel::PortBlock m_portBlock{};
    std::unique_ptr<tarnel::AgentBlock> m_agentBlock;
    std::unique_ptr<tarnel::ImageBlock> m_imageBlock;
    int m_downloadResult = 0;
    bool m_portOk = true;
    std::atomic<int> m_flashing{0};
    int m_percent = 0;
    std::unique_ptr<BYTE[]> m_body;   // the image body, read in one piece

    std::thread m_thread;
};
