// The flash-download library: writes a firmware image into the logger, given a download agent file and
// a scatter file. The utility loads it at run time and reaches its entry points by ordinal only.
//
// The argument blocks of the download call were laid out for 32-bit callers: every field a 32-bit
// little-endian word unless noted, every byte not listed 0. On 64-bit hosts the structs below keep the
// same values in the same order, with callbacks, handles and user values as pointer-sized fields:
//
//   port block (16 bytes)   +0 port number (one byte)   +4 1   +8 0x0FFFFFFF   +12 0x0FFFFFFF
//   agent block (348 bytes) +16 agent handle   +20 agent-stage start callback   +24 its user value
//                           +28 agent-stage progress callback   +32 its user value   +52 0x0FFFFFFF
//                           +56 1   +336 the address of the agent block itself   +340 1 (one byte)   +344 1
//   image block (444 bytes) +0 image handle   +4 image-stage start callback   +8 its user value
//                           +16 image-stage progress callback   +20 its user value   +392 1   +416 1
//                           +432 0x100000
//   result block            six 32-bit words
#pragma once
#include <cstdint>

namespace tarnel {

// Ordinals of the entry points, in the order a caller uses them.
enum Ordinal : int {
    kCreateAgent = 25,
    kCreateImage = 13,
    kAgentSetup = 29,
    kLoadAgent = 31,
    kLoadScatter = 15,
    kImageSetup = 47,
    kLoadImage = 20,
    kImageOption = 50,
    kDownload = 10,
    kUnloadAgent = 33,
    kUnloadImage = 22,
    kDestroyAgent = 26,
    kDestroyImage = 14,
};

// Results of the loads: bits 8-15 all 0 means the file was accepted.
constexpr int kLoaded = 0;
constexpr int kRefused = 0x100;
constexpr int kMissing = 0x200;
// The download call returns 1 only when the device confirmed the whole image.
constexpr int kDownloadDone = 1;

constexpr uint32_t kNoLimit = 0x0FFFFFFF;

// Callbacks, called on the caller's thread from inside the download call; each returns 0.
typedef int (*StageStartCallback)(void* user);
// percent in the low byte of the first argument (0 to 100).
typedef int (*StageProgressCallback)(uintptr_t percent, uintptr_t done, uintptr_t total, void* user);

struct PortBlock {
    uint8_t portNumber;          // +0, "COM<n>"
    uintptr_t portEnabled;       // +4: 1
    uintptr_t readTimeout;       // +8: kNoLimit (the library's own bound applies)
    uintptr_t writeTimeout;      // +12: kNoLimit
};

struct AgentBlock {
    uintptr_t reserved0[4];                // +0 to +12
    void* agent;                           // +16
    StageStartCallback onStart;            // +20
    void* startUser;                       // +24
    StageProgressCallback onProgress;      // +28
    void* progressUser;                    // +32
    uintptr_t reserved36[4];               // +36 to +48
    uintptr_t stageTimeout;                // +52: kNoLimit
    uintptr_t checkAgent;                  // +56: 1
    uintptr_t reserved60[69];              // +60 to +332
    AgentBlock* self;                      // +336
    uint8_t agentFirst;                    // +340: 1, one byte
    uintptr_t agentEnabled;                // +344: 1
};

struct ImageBlock {
    void* image;                           // +0
    StageStartCallback onStart;            // +4
    void* startUser;                       // +8
    uintptr_t reserved12;                  // +12
    StageProgressCallback onProgress;      // +16
    void* progressUser;                    // +20
    uintptr_t reserved24[92];              // +24 to +388
    uintptr_t verifyImage;                 // +392: 1
    uintptr_t reserved396[5];              // +396 to +412
    uintptr_t writeImage;                  // +416: 1
    uintptr_t reserved420[3];              // +420 to +428
    uintptr_t blockSize;                   // +432: 0x100000
    uintptr_t reserved436[2];              // +436 to +440
};

struct ResultBlock {
    uint32_t words[6];                     // [0] error code, [1] bytes confirmed, [2] CRC-32 sent
};

// Entry point types, by ordinal.
typedef int (*CreateHandleProc)(void** handle);                 // 25, 13
typedef int (*DestroyHandleProc)(void** handle);                // 26, 14
typedef int (*AgentSetupProc)(void* agent, uint32_t flags);     // 29
typedef int (*LoadAgentProc)(void* agent, const char* path);    // 31
typedef int (*LoadScatterProc)(void* image, const char* path);  // 15
typedef int (*ImageSetupProc)(void* image, uint32_t flags);     // 47
typedef int (*LoadImageProc)(void* image, uint32_t index, const char* path);     // 20
typedef int (*ImageOptionProc)(void* image, uint32_t index, uint32_t value);     // 50
typedef int (*DownloadProc)(PortBlock* port, AgentBlock* agent, ImageBlock* image, uint32_t* stop,
                            ResultBlock* result);                                // 10
typedef int (*UnloadAgentProc)(void* agent);                                     // 33
typedef int (*UnloadImageProc)(void* image, uint32_t index);                     // 22

// The framed transfer to the device's boot loader. The agent stage wakes it with the line STX "ZFW" CR LF,
// which it answers with ACK. Then every frame is STX, a type letter, the payload length (16 bits,
// little-endian) and the payload; the device answers each frame with ACK or NAK:
//   'H' length (32 bits) image stage begins
//   'D' up to 1,024 bytes of the image, in order
//   'E' CRC-32 (32 bits) of the whole image: ACK only when length and CRC agree with what arrived
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
constexpr uint32_t kFrameData = 1024;
constexpr char kWakeUp[] = "\x02ZFW\r\n";

}  // namespace tarnel
