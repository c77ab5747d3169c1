/*
 * Converts UTC seconds to calendar fields and to a "MMDD20YY hhmmss" stamp, and reads and writes
 * registry text values below a key path loaded from a string resource. SecondsToDate fills the
 * fields from a table of month starts over a four-year cycle. TimeToStamp runs it and
 * FormatDateStamp on one shared buffer under a mutex. Both registry calls first split the value
 * name with SplitRegPath, then return 1 on success, or 0 with the Win32 error set as the thread's
 * last error.
 */
#include "logger/tracks/Utility.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// String resource id of the key path; each registry call loads it again on every use.
constexpr UINT kIdsRegistryKey = 112;  // "Software\Zarvo\T580"
constexpr int64_t kSeconds2000 = 946684800;
constexpr int64_t kSecondsPerCycle = 126230400;  // four years, 1,461 days
constexpr int64_t kSecondsPerDay = 86400;
constexpr DWORD kRegBufferSize = 256;

// Start of each month of a four-year cycle that begins with a leap year, in days; 13 entries a year.
constexpr int kMonthStartDays[4][13] = {
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
    {366, 397, 425, 456, 486, 517, 547, 578, 609, 639, 670, 700, 731},
    {731, 762, 790, 821, 851, 882, 912, 943, 974, 1004, 1035, 1065, 1096},
    {1096, 1127, 1155, 1186, 1216, 1247, 1277, 1308, 1339, 1369, 1400, 1430, 1461},
};

// The program's one stamp buffer, as the pages share it.
DateFields g_stampFields;
// Guards g_stampFields so that two threads in TimeToStamp cannot interleave the fill of one with
// the formatting of the other.
std::mutex g_stampMutex;

}  // namespace

void CUtility::SecondsToDate(int64_t seconds, DateFields* fields) {
    std::memset(fields, 0, sizeof *fields);
    const int64_t x = seconds - kSeconds2000;
    // Any time before 1,000 seconds past 2000 leaves every field zero, which formats as month 00
    // and day 00.
    if (x < 1000) return;
    // q counts whole four-year cycles and r is the offset inside the current one; the year field
    // becomes 4q plus the year found inside the cycle.
    const int64_t q = x / kSecondsPerCycle;
    const int64_t r = x - q * kSecondsPerCycle;
    for (int y = 0; y < 4; ++y) {
        for (int m = 0; m < 12; ++m) {
            const int64_t start = kMonthStartDays[y][m] * kSecondsPerDay;
            const int64_t next = kMonthStartDays[y][m + 1] * kSecondsPerDay;
            // Picks the month whose [start, next) range of seconds holds r. Example: 5,184,000
            // seconds after 2000 is 60 days in, which falls in year 0's entry that starts at day
            // 60, giving 1 March 2000 00:00:00.
            if (start > r || next <= r) continue;
            const int64_t d = r - start;
            fields->year = static_cast<BYTE>(4 * q + y);
            fields->month = static_cast<BYTE>(m + 1);
            fields->day = static_cast<BYTE>(d / kSecondsPerDay + 1);
            fields->hour = static_cast<BYTE>(std::min<int64_t>(d % kSecondsPerDay / 3600, 23));
            fields->minute = static_cast<BYTE>(std::min<int64_t>(d % 3600 / 60, 59));
            fields->second = static_cast<BYTE>(std::min<int64_t>(d % 60, 59));
            return;
        }
    }
}

void CUtility::FormatDateStamp(const DateFields& fields, CString* text) {
    // Month, day and two-digit year come first, with "20" written literally: 1 March of year 0 at
    // midnight gives "03012000 000000".
    text->Format("%02d%02d20%02d %02d%02d%02d", fields.month, fields.day, fields.year, fields.hour, fields.minute,
                 fields.second);
}

void CUtility::TimeToStamp(int64_t seconds, CString* text) {
    std::lock_guard<std::mutex> lock(g_stampMutex);
    // The fields pass through the shared buffer, so the lock spans both the conversion and the
    // formatting.
    SecondsToDate(seconds, &g_stampFields);
    FormatDateStamp(g_stampFields, text);
}

void SplitRegPath(CString& key, const CString& name, CString* valueName) {
    // Only the last backslash splits. "A\B\Val" appends "A\B" to the key and leaves "Val" as the
    // value name; with no backslash the key is left as it is.
    const int last = name.ReverseFind('\\');
    if (last < 0) {
        *valueName = name;
        return;
    }
    // A separator is added only when the key does not already end in one.
    if (key.IsEmpty() || key[key.GetLength() - 1] != '\\') key += '\\';
    key += name.Left(last);
    *valueName = name.Mid(last + 1);
}

int CUtility::GetRegString(HKEY root, LPCTSTR name, CString& value) {
    CString key;
    key.LoadString(kIdsRegistryKey);
    CString valueName;
    SplitRegPath(key, CString(name), &valueName);
    HKEY hKey = nullptr;
    // Opens an existing key only, so a missing key fails here; SetRegString creates it instead.
    LONG rc = RegOpenKey(root, key, &hKey);
    if (rc != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(rc));
        return 0;
    }
    // At most 256 bytes are read; a longer value makes the query fail, and the call then returns
    // 0.
    BYTE buffer[kRegBufferSize] = {};
    DWORD size = sizeof buffer;
    DWORD type = REG_NONE;
    rc = RegQueryValueEx(hKey, valueName, nullptr, &type, buffer, &size);
    RegCloseKey(hKey);
    // A stored value of any type other than REG_SZ is reported as ERROR_INVALID_DATA rather than
    // returned as text.
    if (rc == ERROR_SUCCESS && type != REG_SZ) rc = ERROR_INVALID_DATA;
    if (rc != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(rc));
        return 0;
    }
    // The text ends at its terminating zero, or at the end of what was stored.
    const size_t length = strnlen(reinterpret_cast<const char*>(buffer), size);
    value = CString(reinterpret_cast<const char*>(buffer), static_cast<int>(length));
    return 1;
}

int CUtility::SetRegString(HKEY root, LPCTSTR name, LPCTSTR value) {
    CString key;
    key.LoadString(kIdsRegistryKey);
    CString valueName;
    SplitRegPath(key, CString(name), &valueName);
    HKEY hKey = nullptr;
    DWORD disposition = 0;
    // Creates the key path if it is missing, then opens it with full access.
    LONG rc = RegCreateKeyEx(root, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &hKey,
                             &disposition);
    if (rc != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(rc));
        return 0;
    }
    // A null value is stored as an empty string.
    const char* text = value ? value : "";
    rc = RegSetValueEx(hKey, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(hKey);
    if (rc != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(rc));
        return 0;
    }
    return 1;
}
