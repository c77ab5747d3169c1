// The strings of the program's tables that the download loads, for the tests only.
#include <string>
#include "platform/win/resources.h"

namespace zs::win {

bool LoadResourceString(UINT id, std::string* out) {
    switch (id) {
    case 300: *out = "Zarvo Logger Utility"; return true;
    case 338: *out = "Upload/Clear Status Message"; return true;
    case 339: *out = "Start Uploading..."; return true;
    case 340: *out = "Upload Succeed!"; return true;
    case 383: *out = "Create File OK"; return true;
    case 392: *out = "Transmission interrupt !"; return true;
    case 420: *out = "Upload Failed! Some files were not written."; return true;
    case 421: *out = "Some track log files could not be written into the folder:\n%s"; return true;
    default: return false;
    }
}

}  // namespace zs::win
