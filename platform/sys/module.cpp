/*
 * Finds the running program's path and folder from /proc/self/exe. A test may set a seam folder,
 * and then the program's file name is placed inside that folder instead. GetModuleFileName copies
 * that path into a caller's buffer with Windows-style truncation and last errors.
 */
#include "platform/sys/module.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/win/winbase.h"

namespace zs::sys {

namespace {
std::mutex g_lock;
std::string g_folderSeam;

std::string RealProgramPath() {
    std::error_code ec;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    // On failure the path is empty, which GetModuleFileName reports as ERROR_FILE_NOT_FOUND.
    return ec ? std::string() : path.string();
}
}  // namespace

std::string ProgramPath() {
    const std::string real = RealProgramPath();
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_folderSeam.empty()) return real;
    const size_t slash = real.rfind('/');
    // Only the file name of the real path is kept: real "/usr/bin/app" under seam "/tmp/t" gives
    // "/tmp/t/app".
    return g_folderSeam + "/" + (slash == std::string::npos ? real : real.substr(slash + 1));
}

std::string ProgramFolder() {
    const std::string path = ProgramPath();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    // A program directly under the root, "/app", has folder "/" rather than an empty string.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void SetProgramFolderForTests(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_folderSeam = folder;
    while (g_folderSeam.size() > 1 && g_folderSeam.back() == '/') g_folderSeam.pop_back();
}

}  // namespace zs::sys

// The instance handle the window core gives the program (GetModuleHandle(nullptr)) names it too.
constexpr uintptr_t kProgramInstance = 0x400000;

DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size) {
    // Only the program itself is known here: a null module or the program's instance value.
    if (module && reinterpret_cast<uintptr_t>(module) != kProgramInstance) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const std::string path = zs::sys::ProgramPath();
    if (path.empty()) {
        buffer[0] = '\0';
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // Too small a buffer gets the truncated path, still terminated, and the return is `size`: a
    // 12-character path into size 8 copies 7 characters plus the NUL and returns 8.
    if (path.size() >= size) {
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}
