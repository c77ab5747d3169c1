// LoadLibrary and GetProcAddress over dlopen.
#include <dlfcn.h>
#include <link.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/sys/module.h"
#include "platform/win/libexport.h"

namespace {

// Libraries this process loaded, with their load counts: a call on any other module value fails
// instead of handing dlsym a pointer it cannot check.
std::mutex g_lock;
std::map<void*, int> g_loaded;

bool IsLoaded(HMODULE module) {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_loaded.count(module) != 0;
}

// A symbol of this very library: dlsym also searches the libraries it depends on, GetProcAddress never does.
void* OwnSymbol(HMODULE module, const char* name) {
    void* symbol = ::dlsym(module, name);
    if (!symbol) return nullptr;
    link_map* map = nullptr;
    Dl_info info{};
    if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !::dladdr(symbol, &info) || !info.dli_fname ||
        std::string(info.dli_fname) != map->l_name)
        return nullptr;
    return symbol;
}

bool EndsWithNoCase(const std::string& s, const char* tail) {
    const std::string t(tail);
    if (s.size() < t.size()) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        char a = s[s.size() - t.size() + i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != t[i]) return false;
    }
    return true;
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file of `name` in `folder`, its case ignored as Windows ignores it; empty when there is none.
std::string FindNoCase(const std::string& folder, const std::string& name) {
    if (IsFile(folder + name)) return folder + name;
    if (name.find_first_of("*?") != std::string::npos) return std::string();
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile((folder + name).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return std::string();
    FindClose(find);
    return folder + data.cFileName;
}

// Where a library name may be: a path as it is; a bare name in the program's folder only, never on the
// system's search path, so no library of the same name elsewhere is taken for ours.
std::vector<std::string> Candidates(const std::string& name) {
    if (name.find('/') != std::string::npos) return {name};
    const std::string folder = zs::sys::ProgramFolder() + "/";
    std::vector<std::string> names{name};
    if (EndsWithNoCase(name, ".dll")) {
        const std::string stem = name.substr(0, name.size() - 4);
        names.push_back(stem + ".so");
        names.push_back("lib" + stem + ".so");
    }
    std::vector<std::string> out;
    for (const std::string& n : names) {
        const std::string path = FindNoCase(folder, n);
        if (!path.empty()) out.push_back(path);
    }
    return out;
}

}  // namespace

HMODULE LoadLibrary(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    for (const std::string& path : Candidates(name)) {
        if (!IsFile(path)) continue;
        if (void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            std::lock_guard<std::mutex> lock(g_lock);
            ++g_loaded[lib];
            SetLastError(ERROR_SUCCESS);
            return static_cast<HMODULE>(lib);
        }
        SetLastError(ERROR_BAD_FORMAT);   // there, but not a library we can load
        return nullptr;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR nameOrOrdinal) {
    if (!IsLoaded(module)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (!nameOrOrdinal) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    if (IS_INTRESOURCE(nameOrOrdinal)) {
        const WORD ordinal = static_cast<WORD>(reinterpret_cast<uintptr_t>(nameOrOrdinal));
        const auto* table = static_cast<const ZsOrdinalEntry*>(OwnSymbol(module, ZS_ORDINAL_TABLE_SYMBOL));
        for (; ordinal != 0 && table && table->ordinal != 0; ++table) {
            if (table->ordinal == ordinal && table->proc) {
                SetLastError(ERROR_SUCCESS);
                return table->proc;
            }
        }
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    if (void* symbol = OwnSymbol(module, nameOrOrdinal)) {
        SetLastError(ERROR_SUCCESS);
        return reinterpret_cast<FARPROC>(symbol);
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        auto it = g_loaded.find(module);
        if (it == g_loaded.end()) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return FALSE;
        }
        if (--it->second == 0) g_loaded.erase(it);
    }
    ::dlclose(module);
    return TRUE;
}
