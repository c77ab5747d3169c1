// Resource lookup shared by the Win32-style calls and the class libraries.
// The tables are generated at build time from a program's resource scripts (zs_add_resources in CMake)
// and register themselves when the program starts.
#pragma once
#include <string>
#include <vector>
#include "platform/win/windef.h"

namespace zs::win {

struct ResString {
    LANGID lang;
    UINT id;
    const char* text;
};

struct DialogItem {
    const char* text;       // caption; for an SS_BITMAP picture the bitmap's resource id as text
    int id;
    const char* className;  // "Button", "Static", "Edit", "ComboBox", "ListBox", "SysTabControl32", ...
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;     // dialog units
};

struct DialogTemplate {
    UINT id;
    LANGID lang;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;     // dialog units
    const char* caption;
    int fontSize;           // 0 when the template names no font
    const char* fontName;
    const DialogItem* items;
    int itemCount;
};

struct ResImage {
    UINT id;
    bool icon;
    const unsigned char* bytes;
    size_t size;
};

// A menu in the Windows template order: each popup item is followed by its own items; MF_END marks the last item
// of every level.
struct ResMenuItem {
    WORD flags;             // MF_GRAYED, MF_CHECKED, MF_POPUP, MF_SEPARATOR, MF_END, ...
    WORD id;
    const char* text;
};
struct ResMenu {
    UINT id;
    LANGID lang;
    const ResMenuItem* items;
    int itemCount;
};
struct ResAccel {
    BYTE fVirt;             // FVIRTKEY, FSHIFT, FCONTROL, FALT, FNOINVERT
    WORD key;
    WORD cmd;
};
struct ResAccelTable {
    UINT id;
    LANGID lang;
    const ResAccel* entries;
    int count;
};

struct ResourceTables {
    const ResString* strings;
    size_t stringCount;
    const DialogTemplate* dialogs;
    size_t dialogCount;
    const ResImage* images;
    size_t imageCount;
    const unsigned char* version;   // the compiled VERSIONINFO block; versionSize 0 when the scripts have none
    size_t versionSize;
    const ResMenu* menus;
    size_t menuCount;
    const ResAccelTable* accels;
    size_t accelCount;
};

// Called by the generated source of each resource folder at static initialisation.
void RegisterResources(const ResourceTables* tables);

// String `id` of the calling thread's language (falling back to English); false when absent.
bool LoadResourceString(UINT id, std::string* out);
// String `id` of one language exactly; false when absent.
bool LoadResourceStringLang(UINT id, LANGID lang, std::string* out);
// Dialog template by id (English when present, else the first one found); nullptr when absent.
const DialogTemplate* FindDialogTemplate(UINT id);
// The ids of every dialog template the program has (each once), and every language its string tables hold.
std::vector<UINT> DialogTemplateIds();
std::vector<LANGID> StringTableLanguages();
// The ids of the strings of one language.
std::vector<UINT> StringIds(LANGID lang);
// Bitmap or icon bytes by id; nullptr when absent.
const ResImage* FindImage(UINT id, bool icon);
// Menu and accelerator table by id (the calling thread's language when present, else English, else any).
const ResMenu* FindMenu(UINT id);
const ResAccelTable* FindAccelerators(UINT id);
// The program's own compiled version block; nullptr when its scripts have none.
const unsigned char* ProgramVersionBlock(size_t* size);

}  // namespace zs::win
