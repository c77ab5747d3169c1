// The program's own file and folder, behind GetModuleFileName. Tests share build folders and run in
// parallel, so a test points "the program's folder" at a folder of its own instead of moving files
// beside the test program.
#pragma once
#include <string>

namespace zs::sys {

// Full path of the running program (/proc/self/exe), or, under the seam, the program's file name
// inside the seam's folder.
std::string ProgramPath();
// The folder part of ProgramPath(), without a trailing '/'.
std::string ProgramFolder();

// Sets the seam for the whole process; an empty folder ends it.
void SetProgramFolderForTests(const std::string& folder);

}  // namespace zs::sys
