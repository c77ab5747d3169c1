// How a run-time library of ours offers its entry points by ordinal: ELF symbols have no ordinals, so the
// library exports one table, ordinal to entry point, ended by an entry with ordinal 0:
//
//   extern "C" ZS_EXPORT const ZsOrdinalEntry zs_ordinal_table[] = {
//       {13, reinterpret_cast<FARPROC>(&CreateImageHandle)}, ..., {0, nullptr}};
//
// GetProcAddress(module, MAKEINTRESOURCE(13)) reads that table; GetProcAddress by name uses dlsym.
#pragma once
#include "platform/win/winbase.h"

struct ZsOrdinalEntry {
    WORD ordinal;
    FARPROC proc;
};

#define ZS_ORDINAL_TABLE_SYMBOL "zs_ordinal_table"
#define ZS_EXPORT __attribute__((visibility("default")))
