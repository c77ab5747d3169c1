// Version resources: the reader calls over the version block that the resource compiler builds from a VERSIONINFO
// script block. The block has the Windows layout (UTF-16 keys and texts); the texts come back as UTF-8.
#pragma once
#include <string>
#include <utility>
#include <vector>
#include "platform/win/windef.h"

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;          // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52, "the fixed version record is 52 bytes");

#define VS_FFI_SIGNATURE 0xFEEF04BDu

// Size of the buffer GetFileVersionInfo needs for the file's version block (more than the block: the texts'
// UTF-8 copies ride behind it); 0 when the file has none (last error set). *handle is set to 0.
DWORD GetFileVersionInfoSize(LPCSTR file, LPDWORD handle);
// Copies the file's version block into data; FALSE when the file has none or size is too small.
BOOL GetFileVersionInfo(LPCSTR file, DWORD handle, DWORD size, LPVOID data);
// Looks up "\" (the fixed record), "\VarFileInfo\Translation" (4-byte entries: language in the low word, code
// page in the high word) or "\StringFileInfo\<lang><cp>\<name>" (a UTF-8 text; length in bytes with its zero) in
// a block filled by GetFileVersionInfo. Keys compare without regard to case. FALSE when absent.
BOOL VerQueryValue(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length);

namespace zs::test {

// Hands the reader a block for `path` instead of what the file holds (an empty block: the file has none).
void SetFileVersionBlock(const std::string& path, std::vector<unsigned char> block);
void ClearFileVersionBlocks();

struct VersionStringTable {
    std::string key;                                            // "040704B0": language and code page in hex
    std::vector<std::pair<std::string, std::string>> values;    // name, UTF-8 text
};
struct VersionBlockSpec {
    std::vector<unsigned char> root;                // the root's value: normally a VS_FIXEDFILEINFO's 52 bytes
    std::vector<VersionStringTable> stringTables;
    std::vector<std::pair<WORD, WORD>> translations;  // (language, code page); none: no VarFileInfo block
};
// Builds a block in the layout the resource compiler writes.
std::vector<unsigned char> MakeVersionBlock(const VersionBlockSpec& blockDesc);
// The 52 bytes of a fixed record with these file and product versions (each as major, minor, build, revision).
std::vector<unsigned char> FixedInfoBytes(const WORD fileVersion[4], const WORD productVersion[4]);

}  // namespace zs::test
