// Resource tables registered by the generated sources, string loading by thread language, and the language ids.
#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>
#include "platform/win/resources.h"
#include "platform/win/winnls.h"
#include "platform/win/winuser.h"

namespace zs::win {
namespace {

// Construct-on-first-use keeps the lock and list valid even when RegisterResources runs during
// another file's static initialization.
std::mutex& TablesLock() {
    static std::mutex m;
    return m;
}
std::vector<const ResourceTables*>& Tables() {
    static std::vector<const ResourceTables*> t;
    return t;
}

// Per thread: SetThreadLocale changes only the calling thread's lookups.
thread_local LCID t_locale = 0;  // 0: not set, the system default applies

struct LangName {
    const char* name;
    LANGID id;
};
// POSIX language_TERRITORY names and their Windows language ids.
const LangName kLangs[] = {
    {"zh_TW", 0x0404}, {"zh_CN", 0x0804}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"zh_MO", 0x1404},
    {"de_DE", 0x0407}, {"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"de_LU", 0x1007}, {"de_LI", 0x1407},
    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en_NZ", 0x1409},
    {"en_IE", 0x1809}, {"en_ZA", 0x1C09}, {"en_IN", 0x4009},
    {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C},
    {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"it_IT", 0x0410}, {"it_CH", 0x0810},
    {"ja_JP", 0x0411}, {"ko_KR", 0x0412}, {"nl_NL", 0x0413}, {"nl_BE", 0x0813},
    {"pt_BR", 0x0416}, {"pt_PT", 0x0816}, {"ru_RU", 0x0419}, {"pl_PL", 0x0415},
    {"sv_SE", 0x041D}, {"da_DK", 0x0406}, {"fi_FI", 0x040B}, {"nb_NO", 0x0414},
    {"cs_CZ", 0x0405}, {"hu_HU", 0x040E}, {"tr_TR", 0x041F}, {"el_GR", 0x0408},
};
// A language without territory takes its primary country.
const LangName kPrimary[] = {
    {"zh", 0x0804}, {"de", 0x0407}, {"en", 0x0409}, {"fr", 0x040C}, {"es", 0x0C0A}, {"it", 0x0410},
    {"ja", 0x0411}, {"ko", 0x0412}, {"nl", 0x0413}, {"pt", 0x0816}, {"ru", 0x0419}, {"pl", 0x0415},
};

// Takes the language part of the thread's LCID, or the environment-derived default when none was
// set.
LANGID ThreadLang() {
    LCID l = t_locale ? t_locale : GetSystemDefaultLangID();
    return LANGIDFROMLCID(l);
}

// True when any registered table has at least one string in that language.
bool HasStringTable(LANGID lang) {
    std::lock_guard<std::mutex> g(TablesLock());
    for (auto* t : Tables())
        for (size_t i = 0; i < t->stringCount; ++i)
            if (t->strings[i].lang == lang) return true;
    return false;
}

}  // namespace

// Null, empty, "C" and "POSIX" give 0x0409. The codeset and modifier are cut first:
// "de_AT.UTF-8@euro" becomes "de_AT", giving 0x0C07.
LANGID LangIdFromLocaleName(const char* name) {
    if (!name || !*name) return 0x0409;
    std::string s = name;
    s = s.substr(0, s.find_first_of(".@"));
    if (s == "C" || s == "POSIX") return 0x0409;
    // language[_Script][_TERRITORY], '-' or '_' between, any case: zh_tw, zh_Hant_TW, zh-Hans.
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        size_t end = s.find_first_of("_-", start);
        parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    auto lower = [](std::string t) {
        for (auto& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    std::string lang = lower(parts[0]);
    std::string script, territory;
    for (size_t i = 1; i < parts.size(); ++i) {
        // A four-letter part is a script only before any territory. The first other part is the
        // territory, and later parts are ignored: "zh_Hant_TW" gives script "hant", territory
        // "tw".
        if (parts[i].size() == 4 && script.empty() && territory.empty()) script = lower(parts[i]);
        else if (territory.empty()) territory = lower(parts[i]);
    }
    if (lang == "zh" && (script == "hant" || script == "hans")) {
        // The script decides between the two written forms; the territory only picks among the same form.
        bool traditional = script == "hant";
        // "zh-Hant-HK" gives 0x0C04, "zh_Hant_SG" stays traditional as 0x0404, and "zh-Hans" alone
        // gives 0x0804.
        if (traditional) return territory == "hk" ? 0x0C04 : territory == "mo" ? 0x1404 : 0x0404;
        return territory == "sg" ? 0x1004 : 0x0804;
    }
    // Table names are lowercased to match: "EN-gb" finds "en_gb" and gives 0x0809. An unlisted
    // territory falls to the primary country ("en_XX" gives 0x0409, "pt" gives 0x0816); an unknown
    // language gives 0x0409.
    if (!territory.empty())
        for (auto& l : kLangs)
            if (lower(l.name) == lang + "_" + territory) return l.id;
    for (auto& l : kPrimary)
        if (lang == l.name) return l.id;
    return 0x0409;
}

// Only the pointer is kept, so the tables must stay valid while lookups run; earlier registrations
// win every search.
void RegisterResources(const ResourceTables* tables) {
    std::lock_guard<std::mutex> g(TablesLock());
    Tables().push_back(tables);
}

// The first match in registration order wins; out may be null to test for the string only.
bool LoadResourceStringLang(UINT id, LANGID lang, std::string* out) {
    std::lock_guard<std::mutex> g(TablesLock());
    for (auto* t : Tables())
        for (size_t i = 0; i < t->stringCount; ++i)
            if (t->strings[i].id == id && t->strings[i].lang == lang) {
                if (out) *out = t->strings[i].text;
                return true;
            }
    return false;
}

// Tries the thread's language, then English (0x0409), then the first table entry with that id in
// any language.
bool LoadResourceString(UINT id, std::string* out) {
    LANGID lang = ThreadLang();
    if (HasStringTable(lang) && LoadResourceStringLang(id, lang, out)) return true;
    if (LoadResourceStringLang(id, 0x0409, out)) return true;
    // A program whose texts exist in one language only (the launcher's are Chinese) still finds them,
    // as Windows finds a resource in whatever language the program has it.
    std::lock_guard<std::mutex> g(TablesLock());
    for (auto* t : Tables())
        for (size_t i = 0; i < t->stringCount; ++i)
            if (t->strings[i].id == id) {
                if (out) *out = t->strings[i].text;
                return true;
            }
    return false;
}

// Prefers an English template over the thread language; otherwise returns the first found in any
// language, or null.
const DialogTemplate* FindDialogTemplate(UINT id) {
    std::lock_guard<std::mutex> g(TablesLock());
    const DialogTemplate* any = nullptr;
    for (auto* t : Tables())
        for (size_t i = 0; i < t->dialogCount; ++i)
            if (t->dialogs[i].id == id) {
                if (t->dialogs[i].lang == 0x0409) return &t->dialogs[i];
                if (!any) any = &t->dialogs[i];
            }
    return any;
}

// Each id appears once, in first-seen order.
std::vector<UINT> DialogTemplateIds() {
    std::lock_guard<std::mutex> g(TablesLock());
    std::vector<UINT> ids;
    for (auto* t : Tables())
        for (size_t i = 0; i < t->dialogCount; ++i)
            if (std::find(ids.begin(), ids.end(), t->dialogs[i].id) == ids.end()) ids.push_back(t->dialogs[i].id);
    return ids;
}

std::vector<LANGID> StringTableLanguages() {
    std::lock_guard<std::mutex> g(TablesLock());
    std::vector<LANGID> langs;
    for (auto* t : Tables())
        for (size_t i = 0; i < t->stringCount; ++i)
            if (std::find(langs.begin(), langs.end(), t->strings[i].lang) == langs.end()) langs.push_back(t->strings[i].lang);
    return langs;
}

// An id present in several tables appears once per table.
std::vector<UINT> StringIds(LANGID lang) {
    std::lock_guard<std::mutex> g(TablesLock());
    std::vector<UINT> ids;
    for (auto* t : Tables())
        for (size_t i = 0; i < t->stringCount; ++i)
            if (t->strings[i].lang == lang) ids.push_back(t->strings[i].id);
    return ids;
}

// The icon flag separates an icon from another image with the same id.
const ResImage* FindImage(UINT id, bool icon) {
    std::lock_guard<std::mutex> g(TablesLock());
    for (auto* t : Tables())
        for (size_t i = 0; i < t->imageCount; ++i)
            if (t->images[i].id == id && t->images[i].icon == icon) return &t->images[i];
    return nullptr;
}

// The thread language is read before locking. An exact language match returns at once; otherwise
// the first English one is used, else the first of any language.
template <class T>
static const T* FindByLanguage(UINT id, const T* (*at)(const ResourceTables*, size_t), size_t (*count)(const ResourceTables*)) {
    LANGID lang = ThreadLang();
    std::lock_guard<std::mutex> g(TablesLock());
    const T* english = nullptr;
    const T* any = nullptr;
    for (auto* t : Tables())
        for (size_t i = 0; i < count(t); ++i) {
            const T* r = at(t, i);
            if (r->id != id) continue;
            if (r->lang == lang) return r;
            if (r->lang == 0x0409 && !english) english = r;
            if (!any) any = r;
        }
    return english ? english : any;
}

// Captureless lambdas convert to the function pointers FindByLanguage takes.
const ResMenu* FindMenu(UINT id) {
    return FindByLanguage<ResMenu>(id, [](const ResourceTables* t, size_t i) { return &t->menus[i]; },
                                   [](const ResourceTables* t) { return t->menuCount; });
}

const ResAccelTable* FindAccelerators(UINT id) {
    return FindByLanguage<ResAccelTable>(id, [](const ResourceTables* t, size_t i) { return &t->accels[i]; },
                                         [](const ResourceTables* t) { return t->accelCount; });
}

// Returns the first table with a non-zero version size; *size is left untouched when none has one.
const unsigned char* ProgramVersionBlock(size_t* size) {
    std::lock_guard<std::mutex> g(TablesLock());
    for (auto* t : Tables())
        if (t->versionSize) {
            if (size) *size = t->versionSize;
            return t->version;
        }
    return nullptr;
}

}  // namespace zs::win

// The first non-empty of LC_ALL, LC_MESSAGES and LANG decides. They are read on every call, so
// changes to the environment take effect.
LANGID GetSystemDefaultLangID() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return zs::win::LangIdFromLocaleName(v);
    }
    return 0x0409;
}

LANGID GetUserDefaultLangID() { return GetSystemDefaultLangID(); }

// When the thread locale is unset, an LCID is built from the default language with SORT_DEFAULT.
LCID GetThreadLocale() { return zs::win::t_locale ? zs::win::t_locale : MAKELCID(GetSystemDefaultLangID(), SORT_DEFAULT); }

// Any value is accepted; 0 returns the thread to the default.
BOOL SetThreadLocale(LCID locale) {
    zs::win::t_locale = locale;
    return TRUE;
}

// Copies at most size-1 bytes and terminates: a 10-byte string with size 4 yields 3 bytes and
// returns 3. A missing id yields an empty buffer and 0; the instance is ignored.
int LoadString(HINSTANCE, UINT id, LPSTR buffer, int size) {
    std::string s;
    if (!zs::win::LoadResourceString(id, &s) || !buffer || size <= 0) {
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    int n = std::min<int>(size - 1, static_cast<int>(s.size()));
    std::memcpy(buffer, s.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

// Every module name, including null, gets the same fixed handle.
HINSTANCE GetModuleHandle(LPCSTR) { return reinterpret_cast<HINSTANCE>(0x400000); }
