// Starting programs and documents (ShellExecute, CreateProcess) and the seam that lets tests see what
// would be started without starting it.
#pragma once
#include <mutex>
#include <string>
#include <vector>

namespace zs::sys {

// One program start: the program run (an executable file, or "xdg-open" for a document or folder),
// its whole argument vector (argv[0] included) and its working folder (empty: the current one).
struct ProgramStart {
    std::string program;
    std::vector<std::string> argv;
    std::string directory;
};

// A Windows command line split into arguments (the rules of the C runtime: blanks separate, double quotes
// group, 2n backslashes before a quote give n and open or close the quotes, 2n+1 give n and a quote).
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// While an object of this class lives, starts are recorded instead of run; every check before the start
// (the file exists, the verb is known) still runs and fails as it would.
class RecordProgramStarts {
public:
    RecordProgramStarts();
    ~RecordProgramStarts();
    RecordProgramStarts(const RecordProgramStarts&) = delete;
    RecordProgramStarts& operator=(const RecordProgramStarts&) = delete;
    std::vector<ProgramStart> Starts() const;

private:
    friend void Record(const ProgramStart& start);
    mutable std::mutex m_lock;
    std::vector<ProgramStart> m_starts;
};

}  // namespace zs::sys
