/*
 * Tests the emulated LoadLibrary, GetProcAddress and FreeLibrary. The fixture sets the program
 * folder to ZS_TEST_LIBRARY_DIR before each test and clears it afterwards, so libraries are found
 * there. The tests expect a Windows name, in any case, and the file's own name to load the same
 * library. Entries are expected by ordinal and by name, and each failure should leave its own last
 * error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include "platform/sys/module.h"
#include "platform/win/winbase.h"

namespace {

using CreateFn = int (*)(int*);

class LibraryTest : public ::testing::Test {
protected:
    // A test may point the folder elsewhere, as the broken-library test does. TearDown still
    // resets it to "" so the next test starts clean.
    void SetUp() override { zs::sys::SetProgramFolderForTests(ZS_TEST_LIBRARY_DIR); }
    void TearDown() override { zs::sys::SetProgramFolderForTests(""); }
};

TEST_F(LibraryTest, ALibraryBesideTheProgramIsFoundByItsWindowsName) {
    // A Windows name in either case and the file's own name, libzstest.so, all load the same
    // library.
    for (const char* name : {"zstest.dll", "ZSTEST.DLL", "libzstest.so"}) {
        HMODULE lib = LoadLibrary(name);
        ASSERT_NE(lib, nullptr) << name;
        EXPECT_TRUE(FreeLibrary(lib));
    }
}

TEST_F(LibraryTest, EntriesAreFoundByOrdinalAndByName) {
    HMODULE lib = LoadLibrary("zstest.dll");
    ASSERT_NE(lib, nullptr);
    // MAKEINTRESOURCE(13) asks for ordinal 13. The lookup by name reaches an entry with the same
    // results: it returns 13 and stores 0x1234 in *handle.
    auto byOrdinal = reinterpret_cast<CreateFn>(GetProcAddress(lib, MAKEINTRESOURCE(13)));
    ASSERT_NE(byOrdinal, nullptr);
    int handle = 0;
    EXPECT_EQ(byOrdinal(&handle), 13);
    EXPECT_EQ(handle, 0x1234);
    auto byName = reinterpret_cast<CreateFn>(GetProcAddress(lib, "ZsTestCreate"));
    ASSERT_NE(byName, nullptr);
    handle = 0;
    EXPECT_EQ(byName(&handle), 13);
    EXPECT_EQ(handle, 0x1234);
    // Ordinal 14 is also exported.
    EXPECT_NE(GetProcAddress(lib, MAKEINTRESOURCE(14)), nullptr);
    EXPECT_TRUE(FreeLibrary(lib));
}

TEST_F(LibraryTest, MissingLibrariesAndEntriesFailWithTheirLastErrors) {
    struct Case {
        const char* library;
        bool libraryMissing;
        const char* entry;
        DWORD error;
    };
    // Ordinals 12 and 0 are not exported. "malloc" fails even though the process has it, so
    // lookups see only the library's own entries.
    const Case cases[] = {
        {"UxTheme.dll", true, nullptr, ERROR_MOD_NOT_FOUND},
        {"tarnel.dll", true, nullptr, ERROR_MOD_NOT_FOUND},
        {"zstest.dll", false, MAKEINTRESOURCE(12), ERROR_PROC_NOT_FOUND},
        {"zstest.dll", false, MAKEINTRESOURCE(0), ERROR_PROC_NOT_FOUND},
        {"zstest.dll", false, "NoSuchEntry", ERROR_PROC_NOT_FOUND},
        {"zstest.dll", false, "malloc", ERROR_PROC_NOT_FOUND},   // the C library's, not this library's
    };
    for (const Case& c : cases) {
        HMODULE lib = LoadLibrary(c.library);
        if (c.libraryMissing) {
            EXPECT_EQ(lib, nullptr) << c.library;
            EXPECT_EQ(GetLastError(), c.error) << c.library;
            continue;
        }
        ASSERT_NE(lib, nullptr);
        // IS_INTRESOURCE separates an ordinal from a name, so a small integer is never printed as
        // a C string.
        EXPECT_EQ(GetProcAddress(lib, c.entry), nullptr)
            << (IS_INTRESOURCE(c.entry) ? "ordinal" : c.entry);
        EXPECT_EQ(GetLastError(), c.error);
        FreeLibrary(lib);
    }
}

TEST_F(LibraryTest, AFileThatIsNoLibraryAndAnUnknownModuleAreRefused) {
    std::string folder = (std::filesystem::temp_directory_path() / "zs_lib_XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    // A file with the right name but text content is refused with ERROR_BAD_FORMAT rather than
    // ERROR_MOD_NOT_FOUND.
    std::ofstream(folder + "/broken.dll") << "not a library";
    zs::sys::SetProgramFolderForTests(folder);
    EXPECT_EQ(LoadLibrary("broken.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT));
    std::filesystem::remove_all(folder);
    int notAModule = 0;
    // The address of a local int is not a loaded module. GetProcAddress fails with
    // ERROR_MOD_NOT_FOUND and FreeLibrary returns FALSE.
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&notAModule), "x"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(&notAModule)));
}

}  // namespace
