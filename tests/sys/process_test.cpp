/*
 * Tests the process-starting calls. ShellExecute and CreateProcess start a stub shell script, and
 * the test reads back the exact arguments the stub received. A recording seam,
 * RecordProgramStarts, captures starts instead of running them, and SplitCommandLine is checked
 * against Windows quoting rules. SetUp makes a fresh temporary folder with a FIFO and exports its
 * path in ZS_STUB_FIFO, so every stub made by Stub writes there; StubArguments then waits on that
 * FIFO until the stub has written and closed it. TearDown removes the variable and the folder, so
 * no test sees another's stub or marker.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "platform/sys/process.h"
#include "platform/win/shellapi.h"
#include "platform/win/winbase.h"

namespace {

namespace fs = std::filesystem;
using zs::sys::ProgramStart;

// A folder with a stub program that writes its arguments, each ended by a zero byte, into a FIFO
// the test reads: the test waits for the stub's bytes, never for time.
class ProcessTest : public ::testing::Test {
protected:
    // mkdtemp replaces the XXXXXX in the buffer itself, which is why the template is a mutable
    // string whose data is written through before it becomes the folder.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zs_proc_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        m_fifo = (m_dir / "marker").string();
        // A FIFO rather than a plain file makes the stub's write meet the test's read, so the test
        // waits for data instead of sleeping; 0600 keeps it to the test user.
        ASSERT_EQ(mkfifo(m_fifo.c_str(), 0600), 0);
        // The stub scripts read this variable, so it must be set before any program is started;
        // the 1 overwrites any value already there.
        setenv("ZS_STUB_FIFO", m_fifo.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ZS_STUB_FIFO");
        fs::remove_all(m_dir);
    }
    std::string Stub(const std::string& name) {
        const std::string path = (m_dir / name).string();
        // printf '%s\0' writes each argument followed by a zero byte, so arguments with spaces,
        // quotes or shell characters come back byte for byte; the redirect blocks until
        // StubArguments opens the FIFO for reading.
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$ZS_STUB_FIFO\"\n";
        // owner_all gives read, write and execute to the owner only; without execute permission
        // the stub could not be started as a program.
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    // The stub's arguments, once it has run (the bound only keeps a broken build from hanging).
    std::vector<std::string> StubArguments() {
        // Opened non-blocking so the open returns at once even before the stub has opened its end;
        // poll then does the waiting.
        const int fd = ::open(m_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        std::string bytes;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            // poll waits up to 60000 ms for data or a hang-up; 0 means the minute ran out and a
            // negative value an error, and both end the wait with a failure.
            if (::poll(&p, 1, 60000) <= 0) {
                ADD_FAILURE() << "the stub never wrote";
                break;
            }
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // A read of 0 means the writer has closed the FIFO, so the stub has finished; EAGAIN
            // means no bytes yet on the non-blocking descriptor, so the loop polls again.
            if (n <= 0) {
                if (n < 0 && errno == EAGAIN) continue;
                break;
            }
            bytes.append(buffer, static_cast<size_t>(n));
        }
        ::close(fd);
        // Each argument ends in a zero byte, so "a\0b c\0" gives "a" and "b c"; bytes after the
        // last zero are dropped, and no bytes give an empty list.
        std::vector<std::string> args;
        for (size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            args.push_back(bytes.substr(start, end - start));
        return args;
    }
    fs::path m_dir;
    std::string m_fifo;
};

// ShellExecute reports its status through the returned HINSTANCE; read as an integer, values above
// 32 mean success and smaller ones are error codes such as SE_ERR_FNF.
INT_PTR Result(HINSTANCE h) { return reinterpret_cast<INT_PTR>(h); }

TEST_F(ProcessTest, AnExecutableIsStartedDirectlyWithItsArguments) {
    // Names and arguments full of shell syntax reach the program as they are: nothing reads them as commands.
    const std::string stub = Stub("Setup $(touch pwned); echo x.exe");
    const INT_PTR r = Result(ShellExecute(nullptr, "open", stub.c_str(), "one \"two words\" $(x);y `z` |w", nullptr,
                                          SW_SHOWNORMAL));
    EXPECT_GT(r, 32);
    // Only Windows quoting applies: "two words" becomes one argument without its quotes, while
    // $(x);y, `z` and |w arrive as plain text.
    EXPECT_EQ(StubArguments(), (std::vector<std::string>{"one", "two words", "$(x);y", "`z`", "|w"}));
    EXPECT_FALSE(fs::exists(m_dir / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(ProcessTest, ARelativeNameIsTakenFromTheWorkingFolderGiven) {
    Stub("installer");
    // A null verb and a bare name: the test passes only if "installer" is found in m_dir, the
    // working folder given as the directory argument.
    EXPECT_GT(Result(ShellExecute(nullptr, nullptr, "installer", "/quiet", m_dir.c_str(), SW_SHOWNORMAL)), 32);
    EXPECT_EQ(StubArguments(), std::vector<std::string>{"/quiet"});
}

TEST_F(ProcessTest, FailuresStartNothingAndSayWhy) {
    // The recorder is active so that a case that wrongly got through would show up as a recorded
    // start instead of running the stub; the final check demands that none was recorded.
    zs::sys::RecordProgramStarts record;
    const std::string stub = Stub("stub");
    struct Case {
        const char* verb;
        std::string file;
        const char* directory;
        INT_PTR result;
    };
    const std::string missingFolder = (m_dir / "missing").string();
    // A missing program gives SE_ERR_FNF, an empty name included; an existing program with a
    // working folder that does not exist gives SE_ERR_PNF; the verb print gives SE_ERR_NOASSOC.
    const Case cases[] = {
        {"open", (m_dir / "Data" / "Setup.exe").string(), nullptr, SE_ERR_FNF},
        {"open", (m_dir / "none.exe").string(), nullptr, SE_ERR_FNF},
        {"open", "", nullptr, SE_ERR_FNF},
        {"open", stub, missingFolder.c_str(), SE_ERR_PNF},
        {"print", stub, nullptr, SE_ERR_NOASSOC},
    };
    // The file name is streamed on a mismatch to tell apart the cases that share a verb.
    for (const Case& c : cases)
        EXPECT_EQ(Result(ShellExecute(nullptr, c.verb, c.file.c_str(), nullptr, c.directory, SW_SHOWNORMAL)), c.result)
            << c.file;
    EXPECT_TRUE(record.Starts().empty());
}

TEST_F(ProcessTest, TheSeamRecordsProgramsAndDocumentsInsteadOfStartingThem) {
    zs::sys::RecordProgramStarts record;
    const std::string stub = Stub("stub");
    std::ofstream(m_dir / "read me.txt") << "x";   // not executable: a document
    // A program is recorded with its own path as argv[0], followed by the arguments split by
    // Windows rules.
    EXPECT_GT(Result(ShellExecute(nullptr, "open", stub.c_str(), "-a \"b c\"", nullptr, SW_SHOWNORMAL)), 32);
    // A document goes to xdg-open with its path made absolute against the working folder, and the
    // recorded argv shows that the parameters "ignored" are not passed on.
    EXPECT_GT(Result(ShellExecute(nullptr, "open", "read me.txt", "ignored", m_dir.c_str(), SW_SHOWNORMAL)), 32);
    EXPECT_GT(Result(ShellExecute(nullptr, "explore", m_dir.c_str(), nullptr, nullptr, SW_SHOWNORMAL)), 32);
    const auto starts = record.Starts();
    // ASSERT stops the test here so the indexing below never reads past the vector.
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0].program, stub);
    EXPECT_EQ(starts[0].argv, (std::vector<std::string>{stub, "-a", "b c"}));
    EXPECT_EQ(starts[1].program, "xdg-open");
    EXPECT_EQ(starts[1].argv, (std::vector<std::string>{"xdg-open", (m_dir / "read me.txt").string()}));
    EXPECT_EQ(starts[1].directory, m_dir.string());
    EXPECT_EQ(starts[2].argv, (std::vector<std::string>{"xdg-open", m_dir.string()}));
}

TEST_F(ProcessTest, CreateProcessGivesAHandleToWaitOnAndTheExitCode) {
    const std::string stub = Stub("stub");
    // The program path is quoted so the command line splits into the path, "first" and "second
    // arg".
    std::string line = "\"" + stub + "\" first \"second arg\"";
    STARTUPINFO si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // The arguments are read before the wait because the stub's redirect blocks until the FIFO has
    // a reader; waiting first would stall until the timeout.
    EXPECT_EQ(StubArguments(), (std::vector<std::string>{"first", "second arg"}));
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    // code starts at 99 so a call that left it unset cannot pass the check for 0.
    DWORD code = 99;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 0u);
    // Both handles returned in PROCESS_INFORMATION must be closed, and each close is expected to
    // succeed.
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    std::string missing = "\"" + (m_dir / "none").string() + "\"";
    // A missing program makes CreateProcess return FALSE and set the last error to
    // ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(CreateProcess(nullptr, missing.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(CommandLine, SplitsAsTheWindowsRuntimeDoes) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"a b\tc", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\\\\b", {"a\\\\b"}},
        {"a\\\"b", {"a\"b"}},
        {"\"a\\\\\" b", {"a\\", "b"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"  ", {}},
        {"\"\"", {""}},
        {"$(x);y", {"$(x);y"}},
    };
    for (const Case& c : cases) EXPECT_EQ(zs::sys::SplitCommandLine(c.line), c.args) << c.line;
}

}  // namespace
