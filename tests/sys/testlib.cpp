// A run-time library of ours for the loader tests: two entry points offered by ordinal and by name.
#include "platform/win/libexport.h"

namespace {
int CreateHandle(int* out) {
    *out = 0x1234;
    return 13;
}
int Destroy(int* handle) {
    *handle = 0;
    return 14;
}
}  // namespace

extern "C" ZS_EXPORT int ZsTestCreate(int* out) { return CreateHandle(out); }

extern "C" ZS_EXPORT const ZsOrdinalEntry zs_ordinal_table[] = {
    {13, reinterpret_cast<FARPROC>(&CreateHandle)},
    {14, reinterpret_cast<FARPROC>(&Destroy)},
    {0, nullptr},
};
