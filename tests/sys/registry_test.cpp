/*
 * Tests the registry calls backed by a text file. Keys and typed values are created, queried and
 * deleted through RegCreateKeyEx, RegSetValueEx, RegQueryValueEx and RegDeleteValue, and each
 * change is saved to the store file named by ZS_REGISTRY_FILE. SetUp points that variable at a
 * file inside a subfolder that does not exist yet, so the code under test must create the folder
 * itself; TearDown unsets the variable and removes the temporary folder. Create, SetText and
 * QueryText wrap the calls for HKEY_CURRENT_USER and text values, and the tests cover the file's
 * format, a full or unreadable store, and writes from several threads.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "platform/sys/registry.h"
#include "tests/support/FullDisk.h"

namespace {

namespace fs = std::filesystem;

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zs_registry_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        // The sub folder is not created here; saving the first value has to make it.
        m_file = (m_dir / "sub" / "registry").string();
        setenv("ZS_REGISTRY_FILE", m_file.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ZS_REGISTRY_FILE");
        fs::remove_all(m_dir);
    }

    HKEY Create(const char* path) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        // The disposition is filled but not checked here; CreatingAnExistingKeyOpensIt checks it.
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, &key, &disposition),
                  ERROR_SUCCESS);
        return key;
    }
    static LONG SetText(HKEY key, const char* name, const char* text) {
        // The size includes the terminating zero, so "0123456789" is stored as 11 bytes, the
        // length the small-buffer test expects.
        return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             static_cast<DWORD>(std::strlen(text) + 1));
    }
    static std::string QueryText(HKEY key, const char* name, LONG* rc, DWORD* type = nullptr) {
        BYTE buffer[256] = {};
        DWORD size = sizeof buffer;
        DWORD t = 0;
        *rc = RegQueryValueEx(key, name, nullptr, &t, buffer, &size);
        if (type) *type = t;
        // The text runs to the first zero byte, which the stored value includes.
        return *rc == ERROR_SUCCESS ? std::string(reinterpret_cast<char*>(buffer)) : std::string();
    }

    fs::path m_dir;
    std::string m_file;
};

TEST_F(RegistryTest, StoreFollowsTheEnvironmentOrTheConfigFolder) {
    // The path comes from ZS_REGISTRY_FILE first, then XDG_CONFIG_HOME plus zarvo/registry, then
    // HOME plus .config/zarvo/registry.
    EXPECT_EQ(zs::sys::RegistryFilePath(), m_file);
    unsetenv("ZS_REGISTRY_FILE");
    setenv("XDG_CONFIG_HOME", "/some/config", 1);
    EXPECT_EQ(zs::sys::RegistryFilePath(), "/some/config/zarvo/registry");
    unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // HOME can be unset when tests run, so the last check runs only when it is present.
    if (home) {
        EXPECT_EQ(zs::sys::RegistryFilePath(), std::string(home) + "/.config/zarvo/registry");
    }
}

TEST_F(RegistryTest, ValuesOfEveryTypeReadBackWithTheirType) {
    HKEY key = Create("Software\\Zarvo\\T580");
    const DWORD number = 0x12345678;
    // The blob holds a zero, 0xff, a newline and a quote, bytes that must survive a store written
    // as lines of text.
    const BYTE blob[5] = {0, 1, 0xff, '\n', '"'};
    ASSERT_EQ(SetText(key, "Text", "01:02:03:04:05:06"), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
    // The value name contains =, quotes and brackets, the characters of the file's own key and
    // value syntax, and it still has to read back under the same name.
    ASSERT_EQ(RegSetValueEx(key, "Blob=\"[x]\"", 0, REG_BINARY, blob, 5), ERROR_SUCCESS);
    RegCloseKey(key);

    HKEY again = nullptr;
    // A lower-case key path here and the lower-case value name "text" below show that names match
    // without regard to case.
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "software\\zarvo\\t580", &again), ERROR_SUCCESS);
    LONG rc;
    DWORD type;
    EXPECT_EQ(QueryText(again, "text", &rc, &type), "01:02:03:04:05:06");
    EXPECT_EQ(type, REG_SZ);
    DWORD got = 0, size = 4;
    EXPECT_EQ(RegQueryValueEx(again, "Number", nullptr, &type, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(got, number);
    BYTE back[16] = {};
    size = sizeof back;
    EXPECT_EQ(RegQueryValueEx(again, "Blob=\"[x]\"", nullptr, &type, back, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    // The size is asserted before memcmp so a short read never compares bytes that were not
    // filled.
    ASSERT_EQ(size, 5u);
    EXPECT_EQ(std::memcmp(back, blob, 5), 0);
    EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);
    // A second close of the same handle is refused, so a closed handle is no longer taken as a
    // key.
    EXPECT_EQ(RegCloseKey(again), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, MissingKeysValuesAndSmallBuffersGiveTheirErrors) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software\\Nowhere", &key), ERROR_FILE_NOT_FOUND);
    key = Create("Software\\Zarvo");
    LONG rc;
    QueryText(key, "absent", &rc);
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(SetText(key, "long", "0123456789"), ERROR_SUCCESS);
    BYTE small[4];
    DWORD size = sizeof small;
    // A 4-byte buffer is too small for the 11 bytes of "0123456789" and its zero: the query fails
    // with ERROR_MORE_DATA and sets size to the length needed.
    EXPECT_EQ(RegQueryValueEx(key, "long", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 11u);
    size = 0;
    // A null data pointer asks only for the size; that succeeds and reports 11 whatever size held
    // before.
    EXPECT_EQ(RegQueryValueEx(key, "long", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 11u);
    RegCloseKey(key);
    EXPECT_EQ(RegQueryValueEx(key, "long", nullptr, nullptr, small, &size), ERROR_INVALID_HANDLE);
    // A parent of a created key exists too, and so does a root.
    HKEY parent = nullptr;
    // Creating Software\Zarvo made its parent Software openable as well.
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software", &parent), ERROR_SUCCESS);
    RegCloseKey(parent);
    // The keys exist under HKEY_CURRENT_USER only; the same path under HKEY_LOCAL_MACHINE is not
    // found.
    EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "Software\\Zarvo", &parent), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, CreatingAnExistingKeyOpensIt) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "A\\B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    // The first create reports REG_CREATED_NEW_KEY, and the second, spelled in lower case, reports
    // REG_OPENED_EXISTING_KEY, so both spellings name one key.
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "a\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);
}

TEST_F(RegistryTest, ChangesReplaceTheFileWholeAndLeaveNoTemporaryFile) {
    HKEY key = Create("Software\\Zarvo\\T580");
    ASSERT_EQ(SetText(key, "v", "one"), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, "v", "two"), ERROR_SUCCESS);
    RegCloseKey(key);
    // After two saves only the store and its lock file are in the folder, so no temporary file is
    // left behind.
    for (const auto& entry : fs::directory_iterator(m_dir / "sub"))
        EXPECT_TRUE(entry.path().filename() == "registry" || entry.path().filename() == "registry.lock")
            << entry.path();
    // What another program left in the file is read on the next call.
    std::ofstream(m_file, std::ios::app) << "[HKEY_CURRENT_USER\\Other]\n\"x\"=1:414200\nnot a line\n\"bad\"=z:00\n";
    HKEY other = nullptr;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Other", &other), ERROR_SUCCESS);
    LONG rc;
    EXPECT_EQ(QueryText(other, "x", &rc), "AB");
    QueryText(other, "bad", &rc);
    // The line with type z is skipped, so bad is not found, and the unreadable line before it does
    // not stop x from loading.
    EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
    RegCloseKey(other);
}

// A full disk answers ERROR_DISK_FULL, as Windows does; the settings already saved stay as they were.
TEST_F(RegistryTest, AFullDiskAnswersDiskFullAndKeepsTheStore) {
    HKEY key = Create("Software\\Zarvo\\T580");
    ASSERT_EQ(SetText(key, "v", "one"), ERROR_SUCCESS);
    // The file's bytes before the failing writes, for the comparison afterwards.
    const std::string before = [&] {
        std::ifstream in(m_file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }();
    {
        zs::test::FullDisk disk(0);
        // Adding a value, changing one and deleting one are each refused while the FullDisk object
        // is in scope.
        EXPECT_EQ(SetText(key, "w", "two"), ERROR_DISK_FULL);
        EXPECT_EQ(SetText(key, "v", "changed"), ERROR_DISK_FULL);
        EXPECT_EQ(RegDeleteValue(key, "v"), ERROR_DISK_FULL);
    }
    {
        zs::test::FullDisk readOnly(1 << 20, EROFS);
        // With EROFS as the cause the answer is ERROR_ACCESS_DENIED rather than ERROR_DISK_FULL.
        EXPECT_EQ(SetText(key, "w", "two"), ERROR_ACCESS_DENIED);
    }
    std::ifstream in(m_file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // The file is unchanged byte for byte and v still reads "one", so a failed save changes
    // neither the file nor what the open key returns.
    EXPECT_EQ(ss.str(), before);
    LONG rc;
    EXPECT_EQ(QueryText(key, "v", &rc), "one");
    for (const auto& entry : fs::directory_iterator(m_dir / "sub"))
        EXPECT_TRUE(entry.path().filename() == "registry" || entry.path().filename() == "registry.lock")
            << entry.path();
    RegCloseKey(key);
}

// A store edited by hand: every change rewrites a changed value in its place and keeps the comments, blank lines
// and lines not understood where they were; a new value follows its key's lines, a new key comes last.
TEST_F(RegistryTest, AHandEditedStoreKeepsItsCommentsWhenRewritten) {
    // hex writes each byte of the text and a terminating zero as two lower-case hex digits, the
    // form the store uses for text values: "x" becomes 7800.
    auto hex = [](const std::string& text) {
        static const char* digits = "0123456789abcdef";
        std::string out;
        for (unsigned char c : text + '\0') out += std::string{digits[c >> 4], digits[c & 15]};
        return out;
    };
    fs::create_directories(m_dir / "sub");
    const std::string head = "; my settings, kept by hand\n"
                             "\n"
                             "[HKEY_CURRENT_USER\\Software\\Zarvo\\T580]\n"
                             "; the logger's address, before the update of May\n";
    // The file starts with a comment, a blank line, a key header and a comment under it, then two
    // values and a line of unknown form.
    std::ofstream(m_file, std::ios::binary) << head << "\"T580BTMacAddress\"=1:" << hex("01:02:03:04:05:06") << "\n"
                                            << "\"Old\"=1:" << hex("x") << "\n"
                                            << "a line of another tool\n";
    HKEY key = Create("Software\\Zarvo\\T580");
    ASSERT_EQ(SetText(key, "T580BTMacAddress", "0A:1B:2C:3D:4E:5F"), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValue(key, "Old"), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, "New", "n"), ERROR_SUCCESS);
    HKEY other = Create("Software\\Zarvo\\Other");
    ASSERT_EQ(SetText(other, "v", "o"), ERROR_SUCCESS);
    std::ifstream in(m_file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // T580BTMacAddress is rewritten in its place, Old's line is gone, the unknown line stays, New
    // follows the key's lines, and the Other key comes last, with header lines for its parents
    // Software and Software\Zarvo, which the hand-made file did not list.
    EXPECT_EQ(text.str(), head + "\"T580BTMacAddress\"=1:" + hex("0A:1B:2C:3D:4E:5F") + "\n" +
                              "a line of another tool\n" +
                              "\"New\"=1:" + hex("n") + "\n" +
                              "[HKEY_CURRENT_USER\\Software]\n"
                              "[HKEY_CURRENT_USER\\Software\\Zarvo]\n"
                              "[HKEY_CURRENT_USER\\Software\\Zarvo\\Other]\n"
                              "\"v\"=1:" + hex("o") + "\n");
    LONG rc;
    EXPECT_EQ(QueryText(key, "T580BTMacAddress", &rc), "0A:1B:2C:3D:4E:5F");
    EXPECT_EQ(QueryText(other, "v", &rc), "o");
    RegCloseKey(key);
    RegCloseKey(other);
}

TEST_F(RegistryTest, AStoreThatCannotBeReadIsNeverOverwritten) {
    // A folder at the store's path makes reading fail; the create must then fail, and the folder
    // must still be there and not replaced by a new file.
    fs::create_directories(m_file);  // a folder where the file should be
    HKEY key = nullptr;
    EXPECT_NE(RegCreateKeyEx(HKEY_CURRENT_USER, "X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_directory(m_file));
}

// Four threads write ten values each through one shared handle, with distinct names; all 40 must
// read back afterwards, so concurrent saves do not drop each other's values.
TEST_F(RegistryTest, ThreadsWritingAtOnceLoseNothing) {
    HKEY key = Create("Software\\Zarvo\\T580");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([key, t] {
            for (int i = 0; i < 10; ++i) {
                const std::string name = "v" + std::to_string(t) + "_" + std::to_string(i);
                EXPECT_EQ(SetText(key, name.c_str(), name.c_str()), ERROR_SUCCESS);
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 10; ++i) {
            const std::string name = "v" + std::to_string(t) + "_" + std::to_string(i);
            LONG rc;
            EXPECT_EQ(QueryText(key, name.c_str(), &rc), name);
        }
    }
    RegCloseKey(key);
}

}  // namespace
