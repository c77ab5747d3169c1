// ShellExecute and CreateProcess over posix_spawn: an argument vector, never a shell command line.
#include "platform/sys/process.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/sys/handles.h"
#include "platform/win/shellapi.h"
#include "platform/win/winbase.h"

// The process's own environment, which Spawn passes unchanged to every child it starts.
extern char** environ;

namespace zs::sys {

namespace {
// The live RecordProgramStarts, or null. ShellStart and CreateProcess load it after their checks
// and record the start instead of spawning while it is set. Each constructor stores itself here
// and each destructor stores null, so a newer recorder replaces an older one and destroying either
// of them clears it.
std::atomic<RecordProgramStarts*> g_recorder{nullptr};
}  // namespace

RecordProgramStarts::RecordProgramStarts() { g_recorder.store(this); }
RecordProgramStarts::~RecordProgramStarts() { g_recorder.store(nullptr); }

// Returns a copy taken under the lock, so the caller can read it while other threads go on
// recording.
std::vector<ProgramStart> RecordProgramStarts::Starts() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_starts;
}

// Callers call this only after loading a non-null g_recorder; the append happens under the
// recorder's own lock.
void Record(const ProgramStart& start) {
    RecordProgramStarts* recorder = g_recorder.load();
    std::lock_guard<std::mutex> lock(recorder->m_lock);
    recorder->m_starts.push_back(start);
}

std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> args;
    size_t i = 0;
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string arg;
        bool quoted = false;
        // Inside quotes blanks belong to the argument. An unclosed quote runs to the end of the
        // line.
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            if (line[i] == '\\') {
                size_t n = 0;
                while (i < line.size() && line[i] == '\\') {
                    ++n;
                    ++i;
                }
                // Backslashes are halved only when a quote follows them; an odd count also
                // consumes that quote as a literal character.
                if (i < line.size() && line[i] == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    // Backslashes with no quote after them stay as written, so C:\dir\f comes
                    // through whole.
                    arg.append(n, '\\');
                }
            } else if (line[i] == '"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {   // "" inside quotes: one quote
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += line[i++];
            }
        }
        // The argument is pushed even when it is empty, so "" on its own gives one empty argument.
        args.push_back(std::move(arg));
    }
    return args;
}

}  // namespace zs::sys

namespace {

// A started program in the handle table; a waiter thread reaps it, so no child is left a zombie.
class Process : public zs::sys::KernelObject {
public:
    // Returns as soon as Ended has run; otherwise it waits on m_cv through WaitOnClock until ms
    // runs out.
    DWORD Wait(DWORD ms) override {
        std::unique_lock<std::mutex> lock(m_lock);
        return zs::sys::WaitOnClock(m_cv, lock, ms, [this] { return m_ended; }) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    }
    // Called with the waitpid status. A normal exit keeps its code, e.g. exit(3) gives 3; a child
    // ended by a signal reports 1.
    void Ended(int status) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_ended = true;
        m_exitCode = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status)) : 1u;
        m_cv.notify_all();
    }
    // Reads STILL_ACTIVE until the waiter thread has reported the end.
    DWORD ExitCode() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_ended ? m_exitCode : STILL_ACTIVE;
    }
    // Set by Spawn. Objects made while recording keep 0, and CreateProcess copies that 0 into its
    // ids.
    pid_t pid = 0;

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_ended = false;
    DWORD m_exitCode = 0;
};

// Starts `start` and hands back its process object; errno-style error in *error when it cannot start.
std::shared_ptr<Process> Spawn(const zs::sys::ProgramStart& start, bool searchPath, int* error) {
    // The only file action is the chdir, so the child starts in start.directory while the parent's
    // folder stays as it was.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!start.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, start.directory.c_str());
    std::vector<char*> argv;
    // The pointers point into start.argv's strings, which live until the spawn call returns. The
    // const_cast only matches posix_spawn's char* parameter.
    for (const std::string& a : start.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp looks the program name up on PATH; posix_spawn takes it as a path. Both return
    // an error number rather than setting errno.
    const int rc = searchPath ? posix_spawnp(&pid, start.program.c_str(), &actions, nullptr, argv.data(), environ)
                              : posix_spawn(&pid, start.program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        *error = rc;
        return nullptr;
    }
    // The waiter thread holds its own reference, so the object outlives every closed handle until
    // the child is reaped.
    auto process = std::make_shared<Process>();
    process->pid = pid;
    std::thread([process] {
        int status = 0;
        // The wait is retried when a signal interrupts it.
        while (waitpid(process->pid, &status, 0) < 0 && errno == EINTR) {
        }
        process->Ended(status);
    }).detach();
    return process;
}

// stat follows links. Only a regular file the caller may execute qualifies; folders and documents
// do not.
bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The file as the start will see it: relative names are taken from the working folder given, as Windows does.
std::string InFolder(const std::string& file, const char* directory) {
    // Example: file notes.txt with folder /data/docs becomes /data/docs/notes.txt, and a folder
    // given as /data/docs/ gets no second slash. Absolute or empty names, and a missing folder,
    // leave the name as it is.
    if (file.empty() || file[0] == '/' || !directory || !*directory) return file;
    std::string folder(directory);
    if (folder.back() != '/') folder += '/';
    return folder + file;
}

// The start behind ShellExecute and ShellExecuteEx; `started` receives the process when one was started.
HINSTANCE ShellStart(LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                     std::shared_ptr<Process>* started) {
    // Codes of 32 or less are errors; ShellExecuteEx tests exactly that bound.
    auto result = [](INT_PTR code) { return reinterpret_cast<HINSTANCE>(code); };
    if (!file || !*file) return result(SE_ERR_FNF);
    const std::string v = verb ? verb : "";
    // A null or empty verb counts as open, and explore is handled the same way. Any other verb
    // fails before the file is looked at.
    if (!v.empty() && v != "open" && v != "explore") return result(SE_ERR_NOASSOC);
    // A folder that is given must exist and be a folder; otherwise the call reports path not found
    // without checking the file.
    if (directory && *directory) {
        struct stat st {};
        if (::stat(directory, &st) != 0 || !S_ISDIR(st.st_mode)) return result(SE_ERR_PNF);
    }
    const std::string path = InFolder(file, directory);
    struct stat st {};
    // ENOTDIR means some part of the path is a file, which is reported as path not found; any
    // other stat failure is reported as file not found.
    if (::stat(path.c_str(), &st) != 0) return result(errno == ENOTDIR ? SE_ERR_PNF : SE_ERR_FNF);

    zs::sys::ProgramStart start;
    start.directory = directory ? directory : "";
    // Executable files run directly with their parameters split into arguments. Anything else goes
    // to the desktop handler with the path as its only argument, and the parameters are not
    // passed.
    const bool executable = IsExecutableFile(path);
    if (executable) {
        start.program = path;
        start.argv.push_back(path);
        if (parameters)
            for (std::string& a : zs::sys::SplitCommandLine(parameters)) start.argv.push_back(std::move(a));
    } else {
        // A document or a folder: the desktop's handler for its type opens it.
        start.program = "xdg-open";
        start.argv = {"xdg-open", path};
    }
    // While recording, every check above has already run. The process object is made already ended
    // with code 0, so waits return at once and its exit code reads 0.
    if (zs::sys::g_recorder.load()) {
        zs::sys::Record(start);
        *started = std::make_shared<Process>();
        (*started)->Ended(0);
        return result(42);
    }
    int error = 0;
    *started = Spawn(start, !executable, &error);
    if (!*started) {
        if (!executable) return result(SE_ERR_NOASSOC);   // no xdg-open on this system
        // Maps the spawn error number: EACCES becomes access denied, ENOMEM becomes out of memory,
        // and anything else becomes file not found.
        return result(error == EACCES ? SE_ERR_ACCESSDENIED : error == ENOMEM ? SE_ERR_OOM : SE_ERR_FNF);
    }
    return result(42);
}

}  // namespace

HINSTANCE ShellExecute(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT) {
    // The process object is dropped when this returns; the waiter thread still holds it and reaps
    // the child.
    std::shared_ptr<Process> started;
    return ShellStart(verb, file, parameters, directory, &started);
}

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info) {
    // cbSize must match this build's structure size exactly.
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Cleared first, so every failure below leaves no process handle behind.
    info->hProcess = nullptr;
    std::shared_ptr<Process> started;
    info->hInstApp = ShellStart(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory, &started);
    // Every failing code is reported as ERROR_FILE_NOT_FOUND; hInstApp keeps the exact ShellStart
    // code.
    if (reinterpret_cast<INT_PTR>(info->hInstApp) <= 32) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // A handle is registered only when the caller asks for it, so without the flag no entry is
    // left for anyone to close.
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS) info->hProcess = zs::sys::RegisterHandle(started);
    return TRUE;
}

BOOL CreateProcess(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD,
                   LPVOID, LPCSTR currentDirectory, LPSTARTUPINFO, LPPROCESS_INFORMATION info) {
    // The command line always supplies argv, so a separate application name becomes argv[0] only
    // when the command line is empty or missing.
    std::vector<std::string> args = commandLine ? zs::sys::SplitCommandLine(commandLine) : std::vector<std::string>{};
    std::string program = application && *application ? std::string(application) : args.empty() ? "" : args[0];
    if (program.empty() || !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A relative program name is resolved against currentDirectory, never against PATH.
    program = InFolder(program, currentDirectory);
    if (!IsExecutableFile(program)) {
        // A file that exists but cannot run (a folder or a plain document) is reported as access
        // denied rather than not found.
        SetLastError(::access(program.c_str(), F_OK) == 0 ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    zs::sys::ProgramStart start;
    start.program = program;
    start.argv = args.empty() ? std::vector<std::string>{program} : args;
    start.directory = currentDirectory ? currentDirectory : "";
    std::shared_ptr<Process> process;
    if (zs::sys::g_recorder.load()) {
        zs::sys::Record(start);
        process = std::make_shared<Process>();
        process->Ended(0);
    } else {
        int error = 0;
        process = Spawn(start, false, &error);
        if (!process) {
            SetLastError(error == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
    }
    // Both handles register the same object, so waiting on either of them waits for the child. The
    // thread id is the pid.
    info->hProcess = zs::sys::RegisterHandle(process);
    info->hThread = zs::sys::RegisterHandle(process);
    info->dwProcessId = static_cast<DWORD>(process->pid);
    info->dwThreadId = static_cast<DWORD>(process->pid);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE h, LPDWORD exitCode) {
    // A null lookup result or a null exitCode is reported as an invalid handle.
    auto process = zs::sys::LookupHandleAs<Process>(h);
    if (!process || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = process->ExitCode();
    return TRUE;
}
