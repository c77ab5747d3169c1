// The two strings of the program's tables that the track files and the registry helpers load.
#include <string>
#include "platform/win/resources.h"

namespace zs::win {

bool LoadResourceString(UINT id, std::string* out) {
    switch (id) {
    case 112: *out = "Software\\Zarvo\\T580"; return true;
    case 383: *out = "Create File OK"; return true;
    default: return false;
    }
}

}  // namespace zs::win
