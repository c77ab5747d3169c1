/*
 * Tests CUtility's date conversion and registry helpers, and the free function SplitRegPath. The
 * date cases turn record seconds into date fields and stamps, and check that both routes give the
 * same text. The registry cases point the store at a file in a temporary folder through
 * ZS_REGISTRY_FILE. They write and read values through CUtility, then inspect them either with the
 * registry calls directly or through a separate probe program that opens the same file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include "logger/tracks/Utility.h"
#include "tests/files/TestSupport.h"

namespace {

// One expected conversion: the input seconds and the fields SecondsToDate should give, with the
// year counted from 2000 (8 stands for 2008, as the stamp 03202008 confirms).
struct DateCase {
    int64_t seconds;
    int year, month, day, hour, minute, second;
};

TEST(UtilityDates, SecondsToDateFields) {
    // The first two cases expect every field to be zero for any time before 946685800. That time
    // itself is 1,000 seconds into 2000 and gives 00:16:40 on 1 January. The leap days of 2000 and
    // 2004 are checked, as are the last second of year 99 and 2147483648, which does not fit a
    // signed 32-bit value.
    const DateCase cases[] = {
        {946685799, 0, 0, 0, 0, 0, 0},  // before the first 1,000 seconds of 2000
        {0, 0, 0, 0, 0, 0, 0},
        {946685800, 0, 1, 1, 0, 16, 40},
        {951782400, 0, 2, 29, 0, 0, 0},
        {951868800, 0, 3, 1, 0, 0, 0},
        {978307199, 0, 12, 31, 23, 59, 59},
        {978307200, 1, 1, 1, 0, 0, 0},
        {1206000000, 8, 3, 20, 8, 0, 0},
        {1078012800, 4, 2, 29, 0, 0, 0},
        {4102444799LL, 99, 12, 31, 23, 59, 59},
        {2147483648LL, 38, 1, 19, 3, 14, 8},  // a record time past 2038 still converts
    };
    CUtility utility;
    for (const DateCase& c : cases) {
        DateFields f;
        // Filling the fields with 0xEE makes any field that SecondsToDate leaves unwritten fail
        // the test, which matters most for the all-zero cases.
        std::memset(&f, 0xEE, sizeof f);
        utility.SecondsToDate(c.seconds, &f);
        EXPECT_EQ(f.year, c.year) << c.seconds;
        EXPECT_EQ(f.month, c.month) << c.seconds;
        EXPECT_EQ(f.day, c.day) << c.seconds;
        EXPECT_EQ(f.hour, c.hour) << c.seconds;
        EXPECT_EQ(f.minute, c.minute) << c.seconds;
        EXPECT_EQ(f.second, c.second) << c.seconds;
    }
}

TEST(UtilityDates, Stamps) {
    // A stamp reads month, day, four-digit year, a space, then hour, minute and second: 951782400
    // is 29 February 2000 and gives 02292000 000000. The zero case keeps the year as 2000 but
    // prints month and day as 00.
    const std::pair<int64_t, const char*> cases[] = {
        {951782400, "02292000 000000"},
        {1206000000, "03202008 080000"},
        {946685800, "01012000 001640"},
        {0, "00002000 000000"},
    };
    CUtility utility;
    // Each stamp must come out the same from TimeToStamp as from SecondsToDate followed by
    // FormatDateStamp.
    for (const auto& [seconds, stamp] : cases) {
        CString text;
        utility.TimeToStamp(seconds, &text);
        EXPECT_EQ(text, stamp) << seconds;
        DateFields f;
        utility.SecondsToDate(seconds, &f);
        CString again;
        utility.FormatDateStamp(f, &again);
        EXPECT_EQ(again, stamp);
    }
}

TEST(UtilityRegistryPath, SplitRegPath) {
    struct Case {
        const char* key;
        const char* name;
        const char* newKey;
        const char* valueName;
    };
    // The name is split at its last backslash: the part before it joins the key and the rest
    // becomes the value name. A key that already ends in a backslash gets no second one. A name
    // whose only backslash comes first, as in the last case, adds just the separator to the key.
    const Case cases[] = {
        {"Software\\Zarvo\\T580", "T580BTMacAddress", "Software\\Zarvo\\T580", "T580BTMacAddress"},
        {"Software\\Zarvo\\T580", "a\\b\\c", "Software\\Zarvo\\T580\\a\\b", "c"},
        {"Software\\Zarvo\\T580\\", "a\\c", "Software\\Zarvo\\T580\\a", "c"},
        {"K", "\\v", "K\\", "v"},
    };
    for (const Case& c : cases) {
        CString key = c.key;
        CString value;
        SplitRegPath(key, c.name, &value);
        EXPECT_EQ(key, c.newKey) << c.name;
        EXPECT_EQ(value, c.valueName) << c.name;
    }
}

class UtilityRegistry : public ::testing::Test {
protected:
    // Each test gets its own store file in its temporary folder, so no value carries over from one
    // test to the next.
    void SetUp() override { setenv("ZS_REGISTRY_FILE", (m_dir / "registry").c_str(), 1); }
    void TearDown() override { unsetenv("ZS_REGISTRY_FILE"); }
    // Runs the probe program with the given arguments and collects all of its output. The status
    // is what pclose returns, or -1 when popen fails. The child inherits ZS_REGISTRY_FILE and so
    // works on the same store file.
    static std::string RunProbe(const std::string& args, int* status) {
        const std::string command = std::string(ZS_REGISTRY_PROBE) + " " + args;
        FILE* p = popen(command.c_str(), "r");
        std::string out;
        char buf[256];
        while (p && std::fgets(buf, sizeof buf, p)) out += buf;
        *status = p ? pclose(p) : -1;
        return out;
    }
    zs::test::TempDir m_dir;
    CUtility m_utility;
};

TEST_F(UtilityRegistry, BluetoothAddressReadsBack) {
    // The helpers report success as 1 and failure as 0.
    ASSERT_EQ(m_utility.SetRegString(HKEY_CURRENT_USER, "T580BTMacAddress", "01:02:03:04:05:06"), 1);
    CString value;
    EXPECT_EQ(m_utility.GetRegString(HKEY_CURRENT_USER, "T580BTMacAddress", value), 1);
    EXPECT_EQ(value, "01:02:03:04:05:06");
    // Stored below the utility's key as text with its terminating zero.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software\\Zarvo\\T580", &key), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueEx(key, "T580BTMacAddress", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // The 18 bytes are the 17 characters of the address plus the terminating zero.
    EXPECT_EQ(size, 18u);
    RegCloseKey(key);
}

TEST_F(UtilityRegistry, MissingValueGivesZeroWithLastError) {
    CString value = "unchanged";
    // Clearing the last error first proves that the 0 result is what set it; the value argument
    // must stay as it was on failure.
    SetLastError(0);
    EXPECT_EQ(m_utility.GetRegString(HKEY_CURRENT_USER, "T580BTMacAddress", value), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(value, "unchanged");
}

TEST_F(UtilityRegistry, ValueOfAnotherTypeGivesInvalidData) {
    HKEY key = nullptr;
    // A DWORD is written straight through the registry calls, so GetRegString meets a value that
    // is not text and must fail with error 13 instead of reading it.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Zarvo\\T580", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    const DWORD number = 7;
    ASSERT_EQ(RegSetValueEx(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    CString value;
    SetLastError(0);
    EXPECT_EQ(m_utility.GetRegString(HKEY_CURRENT_USER, "Count", value), 0);
    EXPECT_EQ(GetLastError(), 13u);
}

TEST_F(UtilityRegistry, BackslashesInTheNameReachASubkey) {
    // Backslashes in the name become subkeys below the utility's key, split as SplitRegPath shows,
    // and the value is read back both directly and through the helper.
    ASSERT_EQ(m_utility.SetRegString(HKEY_CURRENT_USER, "a\\b\\c", "deep"), 1);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software\\Zarvo\\T580\\a\\b", &key), ERROR_SUCCESS);
    char buffer[256] = {};
    DWORD size = sizeof buffer, type = 0;
    EXPECT_EQ(RegQueryValueEx(key, "c", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "deep");
    RegCloseKey(key);
    CString value;
    EXPECT_EQ(m_utility.GetRegString(HKEY_CURRENT_USER, "a\\b\\c", value), 1);
    EXPECT_EQ(value, "deep");
}

TEST_F(UtilityRegistry, AnotherProcessReadsAndWritesTheSameStore) {
    // This process must see the probe's write, and the probe must see this one, so each read has
    // to go to the shared file.
    ASSERT_EQ(m_utility.SetRegString(HKEY_CURRENT_USER, "T580BTMacAddress", "01:02:03:04:05:06"), 1);
    int status = 0;
    EXPECT_EQ(RunProbe("get T580BTMacAddress", &status), "01:02:03:04:05:06\n");
    EXPECT_EQ(status, 0);
    RunProbe("set T580BTMacAddress 0A:0B:0C:0D:0E:0F", &status);
    EXPECT_EQ(status, 0);
    CString value;
    EXPECT_EQ(m_utility.GetRegString(HKEY_CURRENT_USER, "T580BTMacAddress", value), 1);
    EXPECT_EQ(value, "0A:0B:0C:0D:0E:0F");
}

TEST_F(UtilityRegistry, TextLongerThanTheBufferIsRefused) {
    const std::string longText(300, 'x');
    // Writing 300 characters succeeds, but reading them back does not fit GetRegString's buffer:
    // the call returns 0 and sets ERROR_MORE_DATA.
    ASSERT_EQ(m_utility.SetRegString(HKEY_CURRENT_USER, "Long", longText.c_str()), 1);
    CString value;
    EXPECT_EQ(m_utility.GetRegString(HKEY_CURRENT_USER, "Long", value), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
}

}  // namespace
