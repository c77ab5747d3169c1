// File-name patterns as the Windows file systems match them: '*' any run of characters, '?' one character,
// letters without regard to case; "*.*" stands for every name.
#pragma once
#include <string_view>

namespace zs::sys {

bool MatchesFilePattern(std::string_view name, std::string_view pattern);

// Listing order of a Windows folder: names compared with their letters upper-cased (ties by bytes).
bool FileNameLess(std::string_view a, std::string_view b);

}  // namespace zs::sys
