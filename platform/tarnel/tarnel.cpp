// The flash-download library. Loads check only that the files are there and readable (their formats
// belong to the device); the download sends the image over the framed transfer of tarnel.h.
//
// For tests, two environment variables:
//   TARNEL_TRACE=<file>   one line per call with its arguments and result, appended to the file
//   TARNEL_FAULT=<list>   comma-separated: agent-refused, image-refused, download-failed, stall=<percent>
//                         (the image stage stops at that percentage until the file TARNEL_STALL_FILE exists)
#include "platform/tarnel/tarnel.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/serial/comm.h"
#include "platform/sys/clock.h"
#include "platform/win/libexport.h"

using namespace tarnel;

namespace {

constexpr DWORD kLineSpeed = 115200;
constexpr DWORD kAnswerMs = 3000;          // a frame the device does not answer within this fails the download
constexpr DWORD kPollMs = 5;
constexpr DWORD kStallLimitMs = 60000;     // a stall fault gives up after this long
constexpr size_t kMaxImage = 16u << 20;

enum Error : uint32_t { kOk = 0, kBadArgument = 1, kNotLoaded = 2, kPortFailed = 3, kNoAnswer = 4, kRefusedByDevice = 5,
                        kStopped = 6, kInjected = 7 };

struct Agent {
    int id = 0;
    bool loaded = false;
};

struct Image {
    int id = 0;
    bool loaded = false;
    std::vector<uint8_t> data;
};

std::mutex g_lock;
int g_nextAgent = 1;
int g_nextImage = 1;

// ---- Trace and faults ----

void Trace(const char* format, ...) {
    const char* path = std::getenv("TARNEL_TRACE");
    if (!path || !*path) return;
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(g_lock);
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line);
        std::fclose(f);
    }
}

// The value of fault `name` ("" when set without a value), or null when it is not set.
bool HasFault(const std::string& name, std::string* value = nullptr) {
    const char* list = std::getenv("TARNEL_FAULT");
    if (!list) return false;
    std::string all = list;
    for (size_t pos = 0; pos <= all.size();) {
        size_t comma = all.find(',', pos);
        std::string item = all.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        size_t eq = item.find('=');
        if (item.substr(0, eq) == name) {
            if (value) *value = eq == std::string::npos ? "" : item.substr(eq + 1);
            return true;
        }
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return false;
}

std::string AgentName(const void* h) {
    if (!h) return "null";
    return "agent#" + std::to_string(static_cast<const Agent*>(h)->id);
}

std::string ImageName(const void* h) {
    if (!h) return "null";
    return "image#" + std::to_string(static_cast<const Image*>(h)->id);
}

std::string Quoted(const char* s) { return s ? "\"" + std::string(s) + "\"" : "null"; }

bool Readable(const char* path) {
    if (!path || !*path) return false;
    struct stat st {};
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::ifstream in(path, std::ios::binary);
    return static_cast<bool>(in);
}

uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// ---- Entry points ----

int CreateAgent(void** handle) {
    if (!handle) return kRefused;
    auto* a = new Agent;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        a->id = g_nextAgent++;
    }
    *handle = a;
    Trace("25 create_agent() = 0 %s", AgentName(a).c_str());
    return 0;
}

int CreateImage(void** handle) {
    if (!handle) return kRefused;
    auto* i = new Image;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        i->id = g_nextImage++;
    }
    *handle = i;
    Trace("13 create_image() = 0 %s", ImageName(i).c_str());
    return 0;
}

int AgentSetup(void* agent, uint32_t flags) {
    int r = agent ? 0 : kRefused;
    Trace("29 agent_setup(%s, 0x%X) = %d", AgentName(agent).c_str(), flags, r);
    return r;
}

int LoadAgent(void* agent, const char* path) {
    int r = kLoaded;
    if (!agent) r = kRefused;
    else if (!Readable(path)) r = kMissing;
    else if (HasFault("agent-refused")) r = kRefused;
    if (agent) static_cast<Agent*>(agent)->loaded = r == kLoaded;
    Trace("31 load_agent(%s, %s) = 0x%X", AgentName(agent).c_str(), Quoted(path).c_str(), r);
    return r;
}

int LoadScatter(void* image, const char* path) {
    int r = !image ? kRefused : Readable(path) ? kLoaded : kMissing;
    Trace("15 load_scatter(%s, %s) = 0x%X", ImageName(image).c_str(), Quoted(path).c_str(), r);
    return r;
}

int ImageSetup(void* image, uint32_t flags) {
    int r = image ? 0 : kRefused;
    Trace("47 image_setup(%s, 0x%X) = %d", ImageName(image).c_str(), flags, r);
    return r;
}

int LoadImage(void* image, uint32_t index, const char* path) {
    int r = kLoaded;
    size_t size = 0;
    if (!image) {
        r = kRefused;
    } else if (!Readable(path)) {
        r = kMissing;
    } else {
        auto* img = static_cast<Image*>(image);
        std::ifstream in(path, std::ios::binary);
        img->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        size = img->data.size();
        if (size == 0 || size > kMaxImage || HasFault("image-refused")) r = kRefused;
        img->loaded = r == kLoaded;
        if (!img->loaded) img->data.clear();
    }
    Trace("20 load_image(%s, %u, %s) = 0x%X size %zu", ImageName(image).c_str(), index, Quoted(path).c_str(), r, size);
    return r;
}

int ImageOption(void* image, uint32_t index, uint32_t value) {
    int r = image ? 0 : kRefused;
    Trace("50 image_option(%s, %u, %u) = %d", ImageName(image).c_str(), index, value, r);
    return r;
}

int UnloadAgent(void* agent) {
    if (agent) static_cast<Agent*>(agent)->loaded = false;
    Trace("33 unload_agent(%s) = 0", AgentName(agent).c_str());
    return 0;
}

int UnloadImage(void* image, uint32_t index) {
    if (image) {
        static_cast<Image*>(image)->loaded = false;
        static_cast<Image*>(image)->data.clear();
    }
    Trace("22 unload_image(%s, %u) = 0", ImageName(image).c_str(), index);
    return 0;
}

int DestroyAgent(void** handle) {
    std::string name = handle ? AgentName(*handle) : "null";
    if (handle) {
        delete static_cast<Agent*>(*handle);
        *handle = nullptr;
    }
    Trace("26 destroy_agent(%s) = 0", name.c_str());
    return 0;
}

int DestroyImage(void** handle) {
    std::string name = handle ? ImageName(*handle) : "null";
    if (handle) {
        delete static_cast<Image*>(*handle);
        *handle = nullptr;
    }
    Trace("14 destroy_image(%s) = 0", name.c_str());
    return 0;
}

// ---- The download ----

// One download on an open port.
class Transfer {
public:
    Transfer(HANDLE port, const uint32_t* stop) : m_port(port), m_stop(stop) {}

    uint32_t RunAgentStage(const AgentBlock& b) {
        if (b.onStart) b.onStart(b.startUser);
        if (b.onProgress) b.onProgress(0, 0, 1, b.progressUser);
        if (uint32_t e = SendBytes(reinterpret_cast<const uint8_t*>(kWakeUp), sizeof kWakeUp - 1)) return e;
        if (b.onProgress) b.onProgress(100, 1, 1, b.progressUser);
        return kOk;
    }

    uint32_t RunImageStage(const ImageBlock& b, const std::vector<uint8_t>& data, uint32_t* confirmed) {
        if (b.onStart) b.onStart(b.startUser);
        if (b.onProgress) b.onProgress(0, 0, data.size(), b.progressUser);
        if (HasFault("download-failed")) return kInjected;
        std::string stallValue;
        int stallAt = HasFault("stall", &stallValue) ? std::atoi(stallValue.c_str()) : -1;
        const uint32_t size = static_cast<uint32_t>(data.size());
        uint8_t word[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
        if (uint32_t e = SendFrame('H', word, 4)) return e;
        for (uint32_t done = 0; done < size;) {
            uint32_t n = std::min<uint32_t>(kFrameData, size - done);
            if (uint32_t e = SendFrame('D', data.data() + done, n)) return e;
            done += n;
            const int percent = static_cast<int>(static_cast<uint64_t>(done) * 100 / size);
            if (stallAt >= 0 && percent >= stallAt) {
                if (uint32_t e = Stall()) return e;
                stallAt = -1;
            }
            if (b.onProgress) b.onProgress(static_cast<uintptr_t>(percent), done, size, b.progressUser);
        }
        const uint32_t crc = Crc32(data.data(), data.size());
        uint8_t check[4] = {uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16), uint8_t(crc >> 24)};
        if (uint32_t e = SendFrame('E', check, 4)) return e;
        *confirmed = size;
        return kOk;
    }

private:
    uint32_t SendFrame(char type, const uint8_t* payload, uint32_t n) {
        std::vector<uint8_t> frame = {kStx, static_cast<uint8_t>(type), static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
        if (n) frame.insert(frame.end(), payload, payload + n);
        return SendBytes(frame.data(), static_cast<uint32_t>(frame.size()));
    }

    // Writes and waits for the device's answer.
    uint32_t SendBytes(const uint8_t* bytes, uint32_t n) {
        if (m_stop && *m_stop) return kStopped;
        DWORD written = 0;
        if (!WriteFile(m_port, bytes, n, &written, nullptr) || written != n) return kPortFailed;
        return WaitAnswer();
    }

    // The first ACK or NAK within the bound; anything else on the line is passed over.
    uint32_t WaitAnswer() {
        const DWORD start = GetTickCount();
        for (;;) {
            uint8_t buffer[64];
            DWORD got = 0;
            if (!ReadFile(m_port, buffer, sizeof buffer, &got, nullptr)) return kPortFailed;
            for (DWORD i = 0; i < got; ++i) {
                if (buffer[i] == kAck) return kOk;
                if (buffer[i] == kNak) return kRefusedByDevice;
            }
            if (GetTickCount() - start >= kAnswerMs) return kNoAnswer;
            if (got == 0) Sleep(kPollMs);
        }
    }

    uint32_t Stall() {
        const char* release = std::getenv("TARNEL_STALL_FILE");
        Trace("stall");
        const DWORD start = GetTickCount();
        for (;;) {
            struct stat st {};
            if (release && stat(release, &st) == 0) return kOk;
            if (m_stop && *m_stop) return kStopped;
            if (GetTickCount() - start >= kStallLimitMs) return kNoAnswer;
            Sleep(kPollMs);
        }
    }

    HANDLE m_port;
    const uint32_t* m_stop;
};

HANDLE OpenDevicePort(unsigned number) {
    char name[32];
    std::snprintf(name, sizeof name, "COM%u", number);
    HANDLE h = CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return h;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(h, &dcb);
    dcb.BaudRate = kLineSpeed;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.Flags = DCB_FBINARY;
    SetCommState(h, &dcb);
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = MAXDWORD;   // reads return at once with what is there
    SetCommTimeouts(h, &t);
    PurgeComm(h, PURGE_TXCLEAR | PURGE_RXCLEAR);
    return h;
}

// The blocks' values by their 32-bit offsets, for the trace.
std::string Word(const char* offset, uintptr_t v) {
    char b[48];
    std::snprintf(b, sizeof b, v > 0xFFFF ? " %s=0x%08lX" : " %s=%lu", offset, static_cast<unsigned long>(v));
    return b;
}

std::string Pointer(const char* offset, const void* p) {
    char b[48];
    std::snprintf(b, sizeof b, " %s=%p", offset, p);
    return b;
}

std::string Describe(const PortBlock* p, const AgentBlock* a, const ImageBlock* i, const uint32_t* stop) {
    std::string s = "port{";
    if (p) s += Word("0", p->portNumber) + Word("4", p->portEnabled) + Word("8", p->readTimeout) + Word("12", p->writeTimeout);
    s += " } agent{";
    if (a) {
        s += " 16=" + AgentName(a->agent) + Pointer("20", reinterpret_cast<const void*>(a->onStart)) +
             Pointer("24", a->startUser) + Pointer("28", reinterpret_cast<const void*>(a->onProgress)) +
             Pointer("32", a->progressUser) + Word("52", a->stageTimeout) + Word("56", a->checkAgent) +
             (a->self == a ? std::string(" 336=self") : Pointer("336", a->self)) + Word("340", a->agentFirst) +
             Word("344", a->agentEnabled);
    }
    s += " } image{";
    if (i) {
        s += " 0=" + ImageName(i->image) + Pointer("4", reinterpret_cast<const void*>(i->onStart)) +
             Pointer("8", i->startUser) + Pointer("16", reinterpret_cast<const void*>(i->onProgress)) +
             Pointer("20", i->progressUser) + Word("392", i->verifyImage) + Word("416", i->writeImage) +
             Word("432", i->blockSize);
    }
    s += " } stop=" + (stop ? std::to_string(*stop) : std::string("null"));
    return s;
}

int Download(PortBlock* port, AgentBlock* agentBlock, ImageBlock* imageBlock, uint32_t* stop, ResultBlock* result) {
    const std::string args = Describe(port, agentBlock, imageBlock, stop);
    uint32_t error = kOk;
    uint32_t confirmed = 0;
    uint32_t crc = 0;
    auto* agent = agentBlock ? static_cast<Agent*>(agentBlock->agent) : nullptr;
    auto* image = imageBlock ? static_cast<Image*>(imageBlock->image) : nullptr;
    if (!port || !agentBlock || !imageBlock) {
        error = kBadArgument;
    } else if (!agent || !agent->loaded || !image || !image->loaded) {
        error = kNotLoaded;
    } else {
        crc = Crc32(image->data.data(), image->data.size());
        HANDLE h = OpenDevicePort(port->portNumber);
        if (h == INVALID_HANDLE_VALUE) {
            error = kPortFailed;
        } else {
            Transfer transfer(h, stop);
            error = transfer.RunAgentStage(*agentBlock);
            if (error == kOk) error = transfer.RunImageStage(*imageBlock, image->data, &confirmed);
            CloseHandle(h);
        }
    }
    if (result) {
        std::memset(result, 0, sizeof *result);
        result->words[0] = error;
        result->words[1] = confirmed;
        result->words[2] = crc;
    }
    const int r = error == kOk ? kDownloadDone : 0;
    Trace("10 download(%s) = %d error %u", args.c_str(), r, error);
    return r;
}

}  // namespace

// The one exported symbol: the entry points by ordinal.
extern "C" ZS_EXPORT const ZsOrdinalEntry zs_ordinal_table[] = {
    {kDownload, reinterpret_cast<FARPROC>(&Download)},
    {kCreateImage, reinterpret_cast<FARPROC>(&CreateImage)},
    {kDestroyImage, reinterpret_cast<FARPROC>(&DestroyImage)},
    {kLoadScatter, reinterpret_cast<FARPROC>(&LoadScatter)},
    {kLoadImage, reinterpret_cast<FARPROC>(&LoadImage)},
    {kUnloadImage, reinterpret_cast<FARPROC>(&UnloadImage)},
    {kCreateAgent, reinterpret_cast<FARPROC>(&CreateAgent)},
    {kDestroyAgent, reinterpret_cast<FARPROC>(&DestroyAgent)},
    {kAgentSetup, reinterpret_cast<FARPROC>(&AgentSetup)},
    {kLoadAgent, reinterpret_cast<FARPROC>(&LoadAgent)},
    {kUnloadAgent, reinterpret_cast<FARPROC>(&UnloadAgent)},
    {kImageSetup, reinterpret_cast<FARPROC>(&ImageSetup)},
    {kImageOption, reinterpret_cast<FARPROC>(&ImageOption)},
    {0, nullptr},
};
