// What the harnesses share: a scratch folder of this process for the readers that take files, and small
// helpers to cut one input into the parts a harness feeds to several readers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zs::fuzz {

// A folder of this process (made on first use under $TMPDIR or /tmp, removed at exit).
const std::string& ScratchFolder();
// Writes the bytes to ScratchFolder()/name (replacing it) and returns the path.
std::string WriteScratchFile(const std::string& name, std::string_view bytes);
// Removes everything inside the scratch folder.
void ClearScratch();
// The input cut at every occurrence of `separator` (an input without one is a single part).
std::vector<std::string_view> SplitInput(std::string_view input, std::string_view separator);
inline std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace zs::fuzz
