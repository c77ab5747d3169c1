// The strings of the program's tables that the older loggers' transfers load, for the tests only.
#include <string>
#include "platform/win/resources.h"

namespace zs::win {

bool LoadResourceString(UINT id, std::string* out) {
    switch (id) {
    case 103: *out = "TRANSMISSION TYPE ERROR"; return true;
    case 104: *out = "Checking the COM port connection."; return true;
    case 105: *out = "Not the right file type"; return true;
    case 106: *out = "Insufficient Memory Card Space!!"; return true;
    case 107: *out = "User break!"; return true;
    case 109: *out = "Not the right file type or not upload"; return true;
    default: return false;
    }
}

}  // namespace zs::win
