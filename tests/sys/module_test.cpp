/*
 * Tests GetModuleFileName and ProgramFolder. With no override they report the running executable's
 * canonical path from /proc/self/exe. SetProgramFolderForTests replaces the folder but keeps the
 * executable's file name, and TearDown clears it. The truncation cases expect the Windows results
 * for the returned count and the last error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include "platform/sys/module.h"
#include "platform/win/winbase.h"

namespace {

class ModuleTest : public ::testing::Test {
protected:
    void TearDown() override { zs::sys::SetProgramFolderForTests(""); }
};

std::string ModulePath(DWORD size, DWORD* result) {
    // The buffer gets 8 bytes of '#' beyond size. If no terminator is written, find returns npos
    // and the '#' bytes appear in the result, which makes the test fail. A size of 0 passes
    // nullptr.
    std::string buffer(size + 8, '#');
    *result = GetModuleFileName(nullptr, size ? buffer.data() : nullptr, size);
    return buffer.substr(0, buffer.find('\0'));
}

TEST_F(ModuleTest, WithoutTheSeamItIsTheRunningProgram) {
    DWORD n = 0;
    const std::string path = ModulePath(4096, &n);
    EXPECT_EQ(path, std::filesystem::canonical("/proc/self/exe").string());
    // The returned count excludes the terminating NUL.
    EXPECT_EQ(n, path.size());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(zs::sys::ProgramFolder(), std::filesystem::path(path).parent_path().string());
}

TEST_F(ModuleTest, TheSeamMovesTheProgramIntoAnotherFolder) {
    // The trailing slash is not doubled in the path, and ProgramFolder returns the folder without
    // it.
    zs::sys::SetProgramFolderForTests("/tmp/zs_program/");
    DWORD n = 0;
    const std::string name = std::filesystem::canonical("/proc/self/exe").filename().string();
    EXPECT_EQ(ModulePath(4096, &n), "/tmp/zs_program/" + name);
    EXPECT_EQ(zs::sys::ProgramFolder(), "/tmp/zs_program");
    // The instance handle of the program names it as well.
    EXPECT_EQ(GetModuleFileName(reinterpret_cast<HMODULE>(0x400000), nullptr, 0), 0u);
    char path[MAX_PATH];
    EXPECT_EQ(GetModuleFileName(reinterpret_cast<HMODULE>(0x400000), path, MAX_PATH), n);
}

TEST_F(ModuleTest, AShortBufferGetsTheTruncatedPathAndTheSizeAsWindowsGivesThem) {
    zs::sys::SetProgramFolderForTests("/abcdef");
    const std::string full = "/abcdef/" + std::filesystem::canonical("/proc/self/exe").filename().string();
    struct Case {
        DWORD size;
        std::string text;
        DWORD result;
        DWORD error;
    };
    // With a size of full+1 the path fits along with its NUL. With any smaller size, the buffer
    // holds size-1 characters plus a NUL, the result equals size, and the error is
    // ERROR_INSUFFICIENT_BUFFER. For example, size 4 gives "/ab" and 4, and size 1 gives "" and 1.
    const Case cases[] = {
        {static_cast<DWORD>(full.size() + 1), full, static_cast<DWORD>(full.size()), ERROR_SUCCESS},
        {static_cast<DWORD>(full.size()), full.substr(0, full.size() - 1), static_cast<DWORD>(full.size()),
         ERROR_INSUFFICIENT_BUFFER},
        {4, "/ab", 4, ERROR_INSUFFICIENT_BUFFER},
        {1, "", 1, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Case& c : cases) {
        DWORD n = 0;
        EXPECT_EQ(ModulePath(c.size, &n), c.text) << c.size;
        EXPECT_EQ(n, c.result) << c.size;
        EXPECT_EQ(GetLastError(), c.error) << c.size;
    }
    // A handle that names no module returns 0 with ERROR_MOD_NOT_FOUND.
    EXPECT_EQ(GetModuleFileName(reinterpret_cast<HMODULE>(0x1234000), nullptr, 0), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

}  // namespace
