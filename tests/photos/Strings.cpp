// The English strings of the program's tables that photo linking loads, for the tests only.
#include <string>
#include "platform/win/resources.h"

namespace zs::win {

// Fills *out and returns true only for the listed ids; any other id returns false and leaves *out
// untouched, so callers must check the result before using the string.
bool LoadResourceString(UINT id, std::string* out) {
    switch (id) {
    // Each case assigns and returns at once, so no case falls through, and the order of the cases
    // does not affect lookup.
    case 300: *out = "Zarvo Logger Utility"; return true;
    case 360: *out = "Converting..."; return true;
    case 361: *out = "Convert Successfully!"; return true;
    case 366: *out = "Photo Parsed"; return true;
    case 367: *out = "Pass:"; return true;
    case 368: *out = "Error:"; return true;
    case 369: *out = "Photo Combined"; return true;
    case 370: *out = "Failed:"; return true;
    case 383: *out = "Create File OK"; return true;
    case 387: *out = "No found photo taken date time."; return true;
    case 388: *out = "Photo taken date time format error."; return true;
    case 389: *out = "No mapping any track log point."; return true;
    case 440: *out = "Only the first 140,000 track points are used."; return true;
    case 441: *out = "Only the first 140,000 photos are used."; return true;
    case 442: *out = "Cannot write the track log record into a copy of this photo:"; return true;
    case 414: *out = "No support this camera photo EXIF format, and can't write track log record into this photo."; return true;
    default: return false;
    }
}

}  // namespace zs::win
