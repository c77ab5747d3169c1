// The program's string tables are not linked into the benchmarks; the writers need none of them.
#include <string>
#include "platform/win/resources.h"

namespace zs::win {
bool LoadResourceString(UINT, std::string*) { return false; }
}
