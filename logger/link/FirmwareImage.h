// The firmware image file: the body followed by the CRC-32 of the body as a little-endian word.
// The check copies a good body into the temporary image beside the file, which the flash library loads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "platform/win/windef.h"

constexpr size_t kMaxFirmwareBody = 819200;
constexpr size_t kFirmwareCrcSize = 4;
constexpr char kFirmwareTempName[] = "Zarvo_FW_Temp.bin";

// CRC-32 of IEEE 802.3: reflected polynomial 0xEDB88320, initial value and final XOR 0xFFFFFFFF.
uint32_t Crc32(const BYTE* data, size_t size);

enum class ImageCheck {
    Good,                  // the body is in the temporary image
    CannotOpen,            // missing, unreadable or not a plain file
    TooLarge,              // more than kMaxFirmwareBody + 4 bytes
    TooSmall,              // no body: at most the 4 bytes of the CRC
    Mismatch,              // the stored CRC is not the CRC of the body
    IsTemporary,           // the chosen file is the temporary image itself
    CannotWriteTemporary,
};

// Checks the image at imagePath, reading its body into `body` (kMaxFirmwareBody bytes), and only then
// writes the temporary image at tempPath. Nothing is written, and a stale temporary image is removed,
// unless the image is good; the chosen file is never opened for writing.
ImageCheck CheckImageFile(const std::string& imagePath, const std::string& tempPath, BYTE* body);

// "<folder>/Zarvo_FW_Temp.bin" for an image path; the folder is the path up to its last separator.
std::string FolderOf(const std::string& path);
std::string TemporaryImagePath(const std::string& imagePath);
