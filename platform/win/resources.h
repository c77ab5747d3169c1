// Resource lookup shared by the Win32-style calls and the class libraries.
// The tables are generated at build time from a program's resource scripts (zs_add_resources in CMake)
// and register themselves when the program starts.
#pragma once
#include <string>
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

struct ResourceTables {
    const ResString* strings;
    size_t stringCount;
    const DialogTemplate* dialogs;
    size_t dialogCount;
    const ResImage* images;
    size_t imageCount;
    const unsigned char* version;   // the compiled VERSIONINFO block; versionSize 0 when the scripts have none
    size_t versionSize;
};

// Called by the generated source of each resource folder at static initialisation.
void RegisterResources(const ResourceTables* tables);

// String `id` of the calling thread's language (falling back to English); false when absent.
bool LoadResourceString(UINT id, std::string* out);
// String `id` of one language exactly; false when absent.
bool LoadResourceStringLang(UINT id, LANGID lang, std::string* out);
// Dialog template by id (English when present, else the first one found); nullptr when absent.
const DialogTemplate* FindDialogTemplate(UINT id);
// Bitmap or icon bytes by id; nullptr when absent.
const ResImage* FindImage(UINT id, bool icon);
// The program's own compiled version block; nullptr when its scripts have none.
const unsigned char* ProgramVersionBlock(size_t* size);

}  // namespace zs::win
