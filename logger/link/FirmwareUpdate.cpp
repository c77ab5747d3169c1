/*
 * Runs a firmware update of the logger through a flash library loaded at run time, and keeps the
 * logger's Bluetooth address across the update. OnDownload, on the user-interface thread, checks
 * the image and copies it to the temporary file, loads the library, locks the interface, prepares
 * the agent and image handles and starts FlashThreadBody. That thread reads the address over the
 * serial port, runs the library's download with progress callbacks, writes the address back,
 * releases the handles and reports through the view. Finish then unlocks the interface and clears
 * m_flashing. m_flashing and Join together allow only one run at a time.
 */
#include "logger/link/FirmwareUpdate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include "logger/link/AppSettings.h"
#include "logger/link/LoggerPort.h"
#include "logger/tracks/FileErrorTexts.h"
#include "platform/mfc/CString.h"
#include "platform/serial/comm.h"
#include "platform/sys/clock.h"
#include "platform/sys/filewrite.h"
#include "platform/win/winbase.h"

namespace {

constexpr UINT kIdsAppTitle = 300;
constexpr UINT kIdsStatusCaption = 404;      // "Download and Update Status", the status line before any update
constexpr UINT kIdsInitDownload = 405;       // "Initialize Download..."
constexpr UINT kIdsInitAgent = 406;          // "Initialize Download Agent(DA)..."
constexpr UINT kIdsDownloadAgent = 407;      // "Download Download Agent(DA)..."
constexpr UINT kIdsInitFirmware = 408;       // "Initialize Download Firmware..."
constexpr UINT kIdsDownloadFirmware = 409;   // "Download and Update Firmware..."
constexpr UINT kIdsFinishing = 410;          // "Process Finish Procedure..."
constexpr UINT kIdsSucceeded = 411;          // "Download and Update Successfully"
constexpr UINT kIdsSelectFile = 412;         // "Please select firmware file(*.bin)"
constexpr UINT kIdsPortFailed = 413;         // "Open COM Port failed! ..."
constexpr UINT kIdsWrongContent = 415;       // "The firmware file content is wrong, ..."
// Texts of our own.
constexpr UINT kIdsCannotOpenImage = 430;
constexpr UINT kIdsCannotWriteTemporary = 431;
constexpr UINT kIdsImageIsTemporary = 432;
constexpr UINT kIdsUpdateFailed = 433;       // "Download and Update Failed!"
constexpr UINT kIdsNoAgent = 434;
constexpr UINT kIdsNoLibrary = 435;
constexpr UINT kIdsSucceededAddressNotSaved = 436;   // "..., but the Bluetooth address was not saved:"

constexpr UINT kMbIconStop = 0x10;
constexpr char kAgentPattern[] = "DA*.bin";
constexpr char kFlashLibraryName[] = "tarnel.dll";   // looked for in the program's folder only
constexpr char kScatterName[] = "scat.txt";
constexpr char kPortPrefix[] = "COM";
constexpr char kLongPortPrefix[] = "//.//";
constexpr int kLongPortFrom = 10;            // ports from COM10 on are opened by their long name
constexpr int kMaxPortNumber = 255;          // the library takes the number in one byte
constexpr size_t kMacKeep = 256;             // characters of the address answer kept across reads

}  // namespace

// Fills each entry from its ordinal through `lookup`, so resolution can be driven without the real
// library. Entries not found stay null and make Complete false.
bool FlashEntries::Resolve(void* (*lookup)(void*, int), void* context) {
    auto get = [&](auto& entry, int ordinal) {
        // Each entry's own function-pointer type is taken from the reference, so one lambda serves
        // all thirteen entries.
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(lookup(context, ordinal));
    };
    get(createAgent, tarnel::kCreateAgent);
    get(createImage, tarnel::kCreateImage);
    get(agentSetup, tarnel::kAgentSetup);
    get(loadAgent, tarnel::kLoadAgent);
    get(loadScatter, tarnel::kLoadScatter);
    get(imageSetup, tarnel::kImageSetup);
    get(loadImage, tarnel::kLoadImage);
    get(imageOption, tarnel::kImageOption);
    get(download, tarnel::kDownload);
    get(unloadAgent, tarnel::kUnloadAgent);
    get(unloadImage, tarnel::kUnloadImage);
    get(destroyAgent, tarnel::kDestroyAgent);
    get(destroyImage, tarnel::kDestroyImage);
    return Complete();
}

bool FlashEntries::Complete() const {
    return createAgent && createImage && agentSetup && loadAgent && loadScatter && imageSetup && loadImage &&
           imageOption && download && unloadAgent && unloadImage && destroyAgent && destroyImage;
}

FirmwareUpdate::FirmwareUpdate(FirmwareView* view)
    : m_view(view),
      m_agentBlock(new tarnel::AgentBlock{}),
      m_imageBlock(new tarnel::ImageBlock{}),
      m_body(new BYTE[kMaxFirmwareBody]) {}

// The flash thread uses the library and this object, so it is joined before the library is freed.
FirmwareUpdate::~FirmwareUpdate() {
    Join();
    if (m_library) FreeLibrary(static_cast<HMODULE>(m_library));
}

void FirmwareUpdate::Join() {
    if (m_thread.joinable()) m_thread.join();
}

std::string FirmwareUpdate::Text(UINT id) const { return LoadText(id).str(); }

void FirmwareUpdate::Status(UINT id) { m_view->SetStatusLine(Text(id)); }

void FirmwareUpdate::Message(UINT id) { m_view->ShowMessage(Text(id), Text(kIdsAppTitle), kMbIconStop); }

void FirmwareUpdate::SetImagePath(const std::string& path) {
    m_imagePath = path;
    m_imageFolder = FolderOf(path);
    m_tempPath = TemporaryImagePath(path);
}

// ---- Start (user-interface thread) ----

bool FirmwareUpdate::LoadFlashLibrary() {
    // Resolved once; later runs reuse the loaded entries.
    if (m_flash.Complete()) return true;
    if (!m_library) m_library = LoadLibrary(kFlashLibraryName);
    if (!m_library) return false;
    FlashEntries entries;
    // Resolved into a local set and copied only when complete, so m_flash never holds a partly
    // filled table.
    const bool complete = entries.Resolve(
        [](void* library, int ordinal) {
            return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), MAKEINTRESOURCE(ordinal)));
        },
        m_library);
    if (complete) m_flash = entries;
    return complete;
}

bool FirmwareUpdate::OnDownload() {
    // m_flashing is non-zero while a run is going. Join then reaps a finished thread, because
    // assigning to a still joinable std::thread would terminate the program.
    if (m_flashing) return false;
    Join();
    if (m_imagePath.empty()) return Refuse(kIdsSelectFile);
    // Besides checking, this writes the temporary image that the library loads, and removes a
    // stale one on any failure.
    switch (CheckFirmwareImage()) {
    case ImageCheck::Good: break;
    case ImageCheck::CannotOpen: return Refuse(kIdsCannotOpenImage);
    case ImageCheck::CannotWriteTemporary: return Refuse(kIdsCannotWriteTemporary);
    case ImageCheck::IsTemporary: return Refuse(kIdsImageIsTemporary);
    case ImageCheck::TooLarge:
    case ImageCheck::TooSmall:
    case ImageCheck::Mismatch: return Refuse(kIdsWrongContent);
    }
    if (!LoadFlashLibrary()) {
        // The check above has already written the temporary image, and no thread will run to
        // remove it, so it is removed here.
        unlink(m_tempPath.c_str());
        return Refuse(kIdsNoLibrary);
    }
    // The lock and m_flashing are set before PrepareFlash and the thread start, so a second click
    // cannot reach this point in the meantime.
    m_view->LockInterface();
    m_flashing = 1;
    PrepareFlash();
    CString name;
    theSettings.GetPort(&name, &m_baud);
    m_portName = name.str();
    // Port names that ParsePortNumber rejects give 0, which OpenMacPort later refuses, so the run
    // ends with the port-failure status.
    m_portNumber = ParsePortNumber(m_portName);
    // Example: "COM12" becomes "//.//COM12", while "COM3" stays as it is.
    if (m_portNumber >= kLongPortFrom) m_portName = kLongPortPrefix + m_portName;
    m_thread = std::thread([this] { FlashThreadBody(); });
    return true;
}

void FirmwareUpdate::ClearResult() {
    Status(kIdsStatusCaption);
    ShowProgress(0);
}

// An earlier run's result and full bar belong to that run: a refused one shows neither beside its message.
bool FirmwareUpdate::Refuse(UINT message) {
    ClearResult();
    Message(message);
    return false;
}

int FirmwareUpdate::ParsePortNumber(const std::string& name) {
    // Examples: "COM3" gives 3; "COM", "COM3a" and "LPT1" give 0; "COM256" gives 0 because it
    // exceeds kMaxPortNumber.
    if (name.compare(0, std::strlen(kPortPrefix), kPortPrefix) != 0) return 0;
    const char* digits = name.c_str() + std::strlen(kPortPrefix);
    if (!*digits) return 0;
    for (const char* p = digits; *p; ++p)
        if (*p < '0' || *p > '9') return 0;
    const long n = std::strtol(digits, nullptr, 10);
    return n >= 1 && n <= kMaxPortNumber ? static_cast<int>(n) : 0;
}

ImageCheck FirmwareUpdate::CheckFirmwareImage() { return CheckImageFile(m_imagePath, m_tempPath, m_body.get()); }

void FirmwareUpdate::PrepareFlash() {
    Status(kIdsInitDownload);
    ShowProgress(0);
    m_agentLoaded = m_imageLoaded = false;
    m_stop = 0;
    m_agent = m_image = nullptr;
    // Handles are created here on the user-interface thread, and ReleaseFlash destroys them on the
    // flash thread at the end of every run.
    m_flash.createAgent(&m_agent);
    m_flash.createImage(&m_image);
    LoadDownloadAgent();
    LoadScatterFile();
    m_flash.imageSetup(m_image, kImageFlags);
    const int loaded = m_flash.loadImage(m_image, 0, m_tempPath.c_str());
    m_flash.imageOption(m_image, 0, 1);
    // The load counts as done only when bits 8 to 15 of its result are zero. For example, 0x0000
    // passes and 0x0100 fails.
    m_imageLoaded = (loaded & 0xFF00) == 0;
}

void FirmwareUpdate::LoadDownloadAgent() {
    // The first "DA*.bin" in name order, letters compared without regard to case.
    m_agentPath.clear();
    WIN32_FIND_DATA found{};
    HANDLE find = FindFirstFile((m_programFolder + "/" + kAgentPattern).c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        m_agentPath = m_programFolder + "/" + found.cFileName;
        FindClose(find);
    }
    m_flash.agentSetup(m_agent, kAgentFlags);
    const int loaded = m_flash.loadAgent(m_agent, m_agentPath.c_str());
    // loadAgent is called even when no agent was found, but an empty path always leaves
    // m_agentLoaded false, which FlashThreadBody reports as kIdsNoAgent.
    m_agentLoaded = !m_agentPath.empty() && (loaded & 0xFF00) == 0;
}

void FirmwareUpdate::LoadScatterFile() {
    m_scatterPath = m_programFolder + "/" + kScatterName;
    m_flash.loadScatter(m_image, m_scatterPath.c_str());
}

// ---- The flash thread ----

void FirmwareUpdate::FlashThreadBody() {
    // The address is read before anything is written to the logger, so it can be written back
    // after the update. This read also tests the port.
    ReadBluetoothMac();
    if (!m_portOk) {
        Status(kIdsPortFailed);
        ReleaseFlash();
    } else if (!m_agentLoaded || !m_imageLoaded) {
        // Nothing was written to the logger: its address stays as it is.
        ReleaseFlash();
        Status(m_agentPath.empty() ? kIdsNoAgent : kIdsUpdateFailed);
    } else {
        Sleep(kBeforeDownloadMs);
        m_downloadResult = RunFlashDownload();
        Status(kIdsFinishing);
        Sleep(kBeforeRestoreMs);
        // Written back whatever the download result, provided an address is known from the logger
        // or the registry.
        if (m_macKnown) WriteBluetoothMac();
        ReleaseFlash();
        if (m_downloadResult != tarnel::kDownloadDone)
            Status(kIdsUpdateFailed);
        else if (m_macSaveError != 0)
            // The update went well, but the copy that would bring the address back after a failed one is missing.
            m_view->SetStatusLine(Text(kIdsSucceededAddressNotSaved) + "\n" +
                                  FileErrorReason(zs::sys::ErrnoOfWin32FileError(m_macSaveError)));
        else
            Status(kIdsSucceeded);
    }
    Finish();
}

void FirmwareUpdate::Finish() {
    // The copy of the image is of no use after any ending.
    unlink(m_tempPath.c_str());
    m_view->UnlockInterface();
    // Reset for the next run, since only ReadBluetoothMac clears it.
    m_portOk = true;
    // Cleared last, after the interface is unlocked, so a new OnDownload is accepted only once
    // this run is over.
    m_flashing = 0;
}

int FirmwareUpdate::RunFlashDownload() {
    m_stop = 0;
    // The result and port blocks are rebuilt on each run, so no field from an earlier run carries
    // over.
    m_result = tarnel::ResultBlock{};
    m_portBlock = tarnel::PortBlock{};
    // The number fits in one byte because ParsePortNumber caps it at kMaxPortNumber.
    m_portBlock.portNumber = static_cast<uint8_t>(m_portNumber);
    m_portBlock.portEnabled = 1;
    m_portBlock.readTimeout = tarnel::kNoLimit;
    m_portBlock.writeTimeout = tarnel::kNoLimit;

    // The agent and image blocks live on the heap for the object's lifetime, so the addresses
    // handed to the library, a.self included, stay fixed during the call.
    tarnel::AgentBlock& a = *m_agentBlock;
    a = tarnel::AgentBlock{};
    a.agent = m_agent;
    a.onStart = &FirmwareUpdate::OnAgentInit;
    a.startUser = this;
    a.onProgress = &FirmwareUpdate::OnAgentProgress;
    a.progressUser = this;
    a.stageTimeout = tarnel::kNoLimit;
    a.checkAgent = 1;
    a.self = &a;
    a.agentFirst = 1;
    a.agentEnabled = 1;

    tarnel::ImageBlock& i = *m_imageBlock;
    i = tarnel::ImageBlock{};
    i.image = m_image;
    i.onStart = &FirmwareUpdate::OnImageInit;
    i.startUser = this;
    i.onProgress = &FirmwareUpdate::OnImageProgress;
    i.progressUser = this;
    i.verifyImage = 1;
    i.writeImage = 1;
    i.blockSize = kBlockSize;

    // Blocks until the library returns. The callbacks below receive `this` as their user pointer.
    const int r = m_flash.download(&m_portBlock, &a, &i, &m_stop, &m_result);
    if (r == tarnel::kDownloadDone) Sleep(kAfterDownloadMs);
    return r;
}

void FirmwareUpdate::ReleaseFlash() {
    // Only what was loaded is unloaded, but destroy is called in every case. The flags are cleared
    // so that a second call unloads nothing.
    if (m_agentLoaded) m_flash.unloadAgent(m_agent);
    if (m_imageLoaded) m_flash.unloadImage(m_image, 0);
    m_flash.destroyAgent(&m_agent);
    m_flash.destroyImage(&m_image);
    m_agentLoaded = m_imageLoaded = false;
}

void FirmwareUpdate::ShowProgress(int percent) {
    // Example: a callback value of 0x1FF is masked to 255 by the callers and clamped to 100.
    m_percent = std::clamp(percent, 0, 100);
    m_view->SetProgress(m_percent);
}

int FirmwareUpdate::OnAgentInit(void* user) {
    auto* self = static_cast<FirmwareUpdate*>(user);
    self->ShowProgress(0);
    self->Status(kIdsInitAgent);
    return 0;
}

// Only the low byte of the first argument is used as the percentage; the other two arguments are
// ignored.
int FirmwareUpdate::OnAgentProgress(uintptr_t percent, uintptr_t, uintptr_t, void* user) {
    auto* self = static_cast<FirmwareUpdate*>(user);
    self->ShowProgress(static_cast<int>(percent & 0xFF));
    self->Status(kIdsDownloadAgent);
    return 0;
}

int FirmwareUpdate::OnImageInit(void* user) {
    auto* self = static_cast<FirmwareUpdate*>(user);
    self->ShowProgress(0);
    self->Status(kIdsInitFirmware);
    return 0;
}

int FirmwareUpdate::OnImageProgress(uintptr_t percent, uintptr_t, uintptr_t, void* user) {
    auto* self = static_cast<FirmwareUpdate*>(user);
    self->ShowProgress(static_cast<int>(percent & 0xFF));
    self->Status(kIdsDownloadFirmware);
    return 0;
}

// ---- The Bluetooth address ----

bool FirmwareUpdate::OpenMacPort() {
    if (m_portNumber == 0) return false;
    HANDLE h = CreateFile(m_portName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // Stored before the port is configured, so CloseMacPort closes the handle whatever the
    // settings calls below return.
    m_macPort = h;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(h, &dcb);
    dcb.BaudRate = static_cast<DWORD>(m_baud);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    // Keeps the bits selected by kFlagMask and adds kFlagSet.
    dcb.Flags = (dcb.Flags & LoggerPort::kFlagMask) | LoggerPort::kFlagSet;
    SetCommState(h, &dcb);
    SetupComm(h, kInQueue, kOutQueue);
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = MAXDWORD;   // reads return at once with what is there
    SetCommTimeouts(h, &t);
    return true;
}

void FirmwareUpdate::CloseMacPort() {
    if (!m_macPort) return;
    PurgeComm(m_macPort, PURGE_TXCLEAR | PURGE_RXCLEAR);
    CloseHandle(m_macPort);
    m_macPort = nullptr;
}

DWORD FirmwareUpdate::ReadMacPort(char* buffer, DWORD count) {
    DWORD got = 0;
    // A failed read counts as nothing received, so the polling loops simply try again.
    if (!ReadFile(m_macPort, buffer, count, &got, nullptr)) return 0;
    return got;
}

bool FirmwareUpdate::WriteMacPort(const std::string& text) {
    DWORD written = 0;
    // A short write counts as a failure.
    return WriteFile(m_macPort, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

bool FirmwareUpdate::MacFromRegistry() {
    CString text;
    if (!m_utility.GetRegString(HKEY_CURRENT_USER, kMacRegistryValue, text)) return false;
    // On a malformed value, ParseMacRegistryText leaves m_addr untouched, so it keeps what the
    // caller put there.
    return ParseMacRegistryText(text.str(), m_addr);
}

void FirmwareUpdate::ReadBluetoothMac() {
    m_macKnown = false;
    m_macSaveError = 0;
    // All 0xFF is the blank address, and it is kept when nothing usable is found.
    std::memset(m_addr, 0xFF, sizeof m_addr);
    if (!OpenMacPort()) {
        m_portOk = false;
        return;
    }
    WriteMacPort(MacQuerySentence());
    // The answer may come in pieces: what arrives is gathered until a whole answer is there.
    std::string received;
    BYTE answer[kMacSize];
    MacReply reply = MacReply::None;
    // At most kMacRetries + 1 reads, the first without waiting; the loop ends early on a Valid
    // answer.
    for (int i = 0; i <= kMacRetries && reply != MacReply::Valid; ++i) {
        if (i > 0) Sleep(kMacPollMs);
        char buffer[kMacReadSize];
        received.append(buffer, ReadMacPort(buffer, kMacReadSize));
        // Only the last kMacKeep characters are kept. A whole answer is 26 characters, so both it
        // and a cut-off head survive the trimming.
        if (received.size() > kMacKeep) received.erase(0, received.size() - kMacKeep);
        reply = ParseMacReply(received, answer);
    }
    // A blank answer is treated like no answer, so an address the logger has lost is never saved
    // over the registry copy.
    if (reply == MacReply::Valid && !IsBlankMac(answer)) {
        std::memcpy(m_addr, answer, kMacSize);
        m_macKnown = true;
        // Only a freshly read address is saved. The GetLastError value is kept for the success
        // status shown after the update.
        if (!m_utility.SetRegString(HKEY_CURRENT_USER, kMacRegistryValue, MacRegistryText(m_addr).c_str()))
            m_macSaveError = GetLastError();
    } else {
        // No usable answer (or the logger has lost its address): only a well-formed copy is used.
        m_macKnown = MacFromRegistry();
        if (!m_macKnown) std::memset(m_addr, 0xFF, sizeof m_addr);
    }
    CloseMacPort();
}

void FirmwareUpdate::WriteBluetoothMac() {
    if (!OpenMacPort()) return;
    const std::string sentence = MacRestoreSentence(m_addr);
    Sleep(kRestoreWriteMs);
    WriteMacPort(sentence);
    std::string received;
    // Waits for the confirmation head. Trimming comes after the search, so a head split across two
    // reads is still found.
    for (int i = 0; i <= kConfirmRetries; ++i) {
        if (i > 0) Sleep(kConfirmPollMs);
        char buffer[kMacReadSize];
        received.append(buffer, ReadMacPort(buffer, kMacReadSize));
        if (received.find(kMacConfirmHead) != std::string::npos) {
            // The extra wait applies only when the confirmation arrived on a later poll.
            if (i > 0) Sleep(kAfterConfirmMs);
            break;
        }
        if (received.size() > kMacKeep) received.erase(0, received.size() - kMacKeep);
    }
    CloseMacPort();
}
