/*
 * Gives the harnesses one temporary folder per process, made on first use and removed at exit,
 * plus an input splitter. WriteScratchFile and ClearScratch both reach the folder through
 * ScratchFolder, so any of them may come first.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zs::fuzz {

namespace {
// Empty means the folder is not made yet.
std::string g_scratch;

void RemoveScratch() {
    std::error_code ec;
    if (!g_scratch.empty()) fs::remove_all(g_scratch, ec);
}
}  // namespace

const std::string& ScratchFolder() {
    if (g_scratch.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zs-fuzz-XXXXXX";
        // mkdtemp fills the XXXXXX in place; failure aborts the run.
        if (!mkdtemp(pattern.data())) std::abort();
        g_scratch = pattern;
        std::atexit(RemoveScratch);
    }
    return g_scratch;
}

std::string WriteScratchFile(const std::string& name, std::string_view bytes) {
    const std::string path = ScratchFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::abort();
    return path;
}

void ClearScratch() {
    std::error_code ec;
    // Errors land in ec, so failed removals pass silently.
    for (const auto& entry : fs::directory_iterator(ScratchFolder(), ec)) fs::remove_all(entry.path(), ec);
}

std::vector<std::string_view> SplitInput(std::string_view input, std::string_view separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Example: "a||b" split at "|" gives "a", "", "b".
    for (size_t at; (at = input.find(separator, start)) != std::string_view::npos; start = at + separator.size())
        parts.push_back(input.substr(start, at - start));
    parts.push_back(input.substr(start));
    return parts;
}

}  // namespace zs::fuzz
