// A second program on the same store: "get NAME" prints the value, "set NAME VALUE" stores one.
#include <cstdio>
#include <cstring>
#include "logger/tracks/Utility.h"

int main(int argc, char** argv) {
    CUtility utility;
    if (argc == 3 && std::strcmp(argv[1], "get") == 0) {
        CString value;
        if (!utility.GetRegString(HKEY_CURRENT_USER, argv[2], value)) {
            std::printf("error %u\n", GetLastError());
            return 1;
        }
        std::printf("%s\n", value.c_str());
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "set") == 0) return utility.SetRegString(HKEY_CURRENT_USER, argv[2], argv[3]) ? 0 : 1;
    return 2;
}
