// A firmware image file chosen by the user: checked (size, stored CRC) before anything is written, and only a
// good one copied into the temporary image. An input whose first byte is odd gets its right CRC appended, so
// the good path is reached as often as the refusals.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include "logger/link/FirmwareImage.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string file(reinterpret_cast<const char*>(data), size);
    if (size > 0 && (data[0] & 1)) {
        const uint32_t crc = Crc32(data, size);
        for (int i = 0; i < 4; ++i) file += static_cast<char>((crc >> (8 * i)) & 0xFF);
    }
    const std::string image = zs::fuzz::WriteScratchFile("image.bin", file);
    const std::string temp = TemporaryImagePath(image);
    static std::unique_ptr<BYTE[]> body(new BYTE[kMaxFirmwareBody]);
    const ImageCheck check = CheckImageFile(image, temp, body.get());
    std::error_code ec;
    const bool tempWritten = std::filesystem::exists(temp, ec);
    if ((check == ImageCheck::Good) != tempWritten) std::abort();
    if (check == ImageCheck::Good && std::filesystem::file_size(temp, ec) != file.size() - kFirmwareCrcSize) std::abort();
    std::filesystem::remove(temp, ec);
    return 0;
}
