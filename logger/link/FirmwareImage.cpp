#include "logger/link/FirmwareImage.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <string_view>
#include <unistd.h>
#include "platform/sys/filewrite.h"

namespace {

// Closes a descriptor on every way out.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

bool ReadAll(int fd, BYTE* out, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = read(fd, out + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

bool SameFile(const struct stat& a, const std::string& path) {
    struct stat b {};
    return stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

uint32_t Crc32(const BYTE* data, size_t size) {
    static const auto table = [] {
        struct Table {
            uint32_t v[256];
        } t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t.v[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = table.v[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string TemporaryImagePath(const std::string& imagePath) {
    return FolderOf(imagePath) + "/" + kFirmwareTempName;
}

ImageCheck CheckImageFile(const std::string& imagePath, const std::string& tempPath, BYTE* body) {
    // Not blocking on a fifo or a device: only a plain file is an image.
    Fd image(open(imagePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (image.fd < 0 || fstat(image.fd, &st) != 0 || !S_ISREG(st.st_mode)) return ImageCheck::CannotOpen;
    // Writing the temporary image would empty the chosen file, through any link to it.
    if (SameFile(st, tempPath)) return ImageCheck::IsTemporary;
    const auto size = static_cast<unsigned long long>(st.st_size);
    ImageCheck result = ImageCheck::Good;
    if (size > kMaxFirmwareBody + kFirmwareCrcSize) result = ImageCheck::TooLarge;
    // A CRC alone is no image: its empty body would check out (CRC 0) and reach the flash library.
    else if (size <= kFirmwareCrcSize) result = ImageCheck::TooSmall;
    const size_t bodySize = result == ImageCheck::Good ? static_cast<size_t>(size) - kFirmwareCrcSize : 0;
    BYTE stored[kFirmwareCrcSize] = {};
    if (result == ImageCheck::Good && (!ReadAll(image.fd, body, bodySize) || !ReadAll(image.fd, stored, sizeof stored)))
        result = ImageCheck::CannotOpen;
    if (result == ImageCheck::Good) {
        const uint32_t crc = static_cast<uint32_t>(stored[0]) | static_cast<uint32_t>(stored[1]) << 8 |
                             static_cast<uint32_t>(stored[2]) << 16 | static_cast<uint32_t>(stored[3]) << 24;
        if (Crc32(body, bodySize) != crc) result = ImageCheck::Mismatch;
    }
    // A new file of our own: whatever had the name before (a stale copy, a link) is removed, not written through.
    unlink(tempPath.c_str());
    if (result != ImageCheck::Good) return result;
    Fd temp(open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (temp.fd < 0) return ImageCheck::CannotWriteTemporary;
    if (zs::sys::WriteAllBytes(temp.fd, std::string_view(reinterpret_cast<const char*>(body), bodySize)) != 0 ||
        close(temp.fd) != 0) {
        temp.fd = -1;
        unlink(tempPath.c_str());
        return ImageCheck::CannotWriteTemporary;
    }
    temp.fd = -1;
    return ImageCheck::Good;
}
