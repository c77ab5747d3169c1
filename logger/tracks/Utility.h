// Date and registry helpers that several pages hold as a member.
#pragma once
#include <cstdint>
#include "platform/mfc/CString.h"
#include "platform/sys/registry.h"

// year - 2000, month 1-12, day 1-31, hour, minute, second.
struct DateFields {
    BYTE year;
    BYTE month;
    BYTE day;
    BYTE hour;
    BYTE minute;
    BYTE second;
};
static_assert(sizeof(DateFields) == 6);

class CUtility {
public:
    CUtility() = default;
    virtual ~CUtility() = default;

    // UTC seconds since 1970 to calendar fields; every field 0 before 2000-01-01 00:16:40.
    // Right from 2000 to 2099 (every fourth year a leap year).
    void SecondsToDate(int64_t seconds, DateFields* fields);
    // "MMDD20YY hhmmss".
    void FormatDateStamp(const DateFields& fields, CString* text);
    void TimeToStamp(int64_t seconds, CString* text);

    // Text value `name` below "Software\Zarvo\T580" of `root`; a name with backslashes reaches a subkey.
    // 1 and the text, or 0 with the error code as the thread's last error.
    int GetRegString(HKEY root, LPCTSTR name, CString& value);
    int SetRegString(HKEY root, LPCTSTR name, LPCTSTR value);
};

// Moves the part of `name` before its last backslash onto `key`; the rest is the value name.
void SplitRegPath(CString& key, const CString& name, CString* valueName);
