// Real desktop locales for the tests. The machines here ship only C, and a LANG whose data is missing silently runs
// as C, so German and French are built from the system's locale sources with localedef into a private folder, and a
// test runs again in a child process (this test program, the one test) under LOCPATH and the desktop's variables.
// The child starts the toolkit as the program does and reports what the user reads; the parent compares the
// reports of every desktop.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace zs::test {

// A desktop as the environment gives it: LANG, and LC_NUMERIC alone where only the numbers follow another language.
struct Desktop {
    const char* name;
    const char* lang;
    const char* numeric;      // nullptr: LC_NUMERIC is not set
    const char* decimalMark;  // the desktop's own decimal mark: proof that its locale was built and found
};

inline const std::vector<Desktop>& Desktops() {
    static const std::vector<Desktop> desktops = {
        {"C", "C", nullptr, "."},
        {"de_DE", "de_DE.UTF-8", nullptr, ","},
        {"fr_FR", "fr_FR.UTF-8", nullptr, ","},
        {"LC_NUMERIC=de_DE", "C", "de_DE.UTF-8", ","},
    };
    return desktops;
}

namespace detail {

// Runs `argv` with `env`, its standard output and error read into `out`; ended after `timeoutMs`. Its wait status.
inline int Run(const std::vector<std::string>& argv, const std::vector<std::string>& env, std::string* out,
               int timeoutMs) {
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, pipe[1], 2);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(pipe[1]);
    if (spawned != 0) {
        close(pipe[0]);
        *out = "cannot start " + argv[0] + ": " + std::strerror(spawned);
        return -1;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{pipe[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            kill(pid, SIGKILL);
            *out += "\n<ended after " + std::to_string(timeoutMs / 1000) + " s>";
            break;
        }
        char b[4096];
        const ssize_t n = read(pipe[0], b, sizeof b);
        if (n <= 0) break;
        out->append(b, static_cast<size_t>(n));
    }
    close(pipe[0]);
    int status = -1;
    waitpid(pid, &status, 0);
    return status;
}

// The environment without any locale variable, plus `extra`.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("LC_", 0) == 0 || v.rfind("LANG=", 0) == 0 || v.rfind("LANGUAGE=", 0) == 0 ||
            v.rfind("LOCPATH=", 0) == 0)
            continue;
        env.push_back(v);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// The folder holding de_DE.UTF-8 and fr_FR.UTF-8, built once per test program and removed at its end; empty with
// `error` saying why when a locale cannot be built.
class BuiltLocales {
public:
    static const BuiltLocales& Get() {
        static const BuiltLocales built;
        return built;
    }
    ~BuiltLocales() {
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
    std::string folder, error;

private:
    BuiltLocales() {
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/zs-locales-XXXXXX";
        if (!mkdtemp(dir.data())) {
            error = "cannot make a folder for the locales: " + std::string(std::strerror(errno));
            return;
        }
        folder = dir;
        // Both at once: each takes seconds.
        const auto build = [this](const std::string& name) {
            std::string out;
            const std::string target = folder + "/" + name + ".UTF-8";
            // Exit status 1 means warnings only; the locale is written all the same.
            const int status = Run({"localedef", "-i", name, "-f", "UTF-8", target}, EnvironmentWith({}), &out, 300000);
            if (WIFEXITED(status) && WEXITSTATUS(status) <= 1 && std::filesystem::exists(target + "/LC_NUMERIC"))
                return std::string();
            return "localedef cannot build " + name +
                   ".UTF-8 (install Debian's locales package and libc-bin: scripts/setup-debian.sh): " + out + "\n";
        };
        auto german = std::async(std::launch::async, build, "de_DE");
        error = build("fr_FR");
        error = german.get() + error;
    }
};

}  // namespace detail

// In a child run, one line of what the user reads, "zs-value key=value". The first also says under what the child
// runs: the C library's locales as the program left them.
inline void ReportValue(const std::string& key, const std::string& value) {
    static bool described = [] {
        std::printf("zs-value LC_NUMERIC=%s\n", setlocale(LC_NUMERIC, nullptr));
        std::printf("zs-value LC_TIME=%s\n", setlocale(LC_TIME, nullptr));
        std::printf("zs-value LC_MESSAGES=%s\n", setlocale(LC_MESSAGES, nullptr));
        return true;
    }();
    (void)described;
    std::printf("zs-value %s=%s\n", key.c_str(), value.c_str());
    std::fflush(stdout);
}

// One child run of a test under a desktop: whether it passed, all it wrote, and the values it reported.
struct ChildRun {
    bool passed = false;
    std::string output;
    std::map<std::string, std::string> values;
};

// Runs the test named `test` ("Suite.Name") of this program again under `desktop`, with the locales of
// `locales` (the folder BuiltLocales makes).
inline ChildRun RunUnderDesktop(const Desktop& desktop, const std::string& locales, const std::string& test) {
    std::vector<std::string> extra = {"LOCPATH=" + locales, std::string("LANG=") + desktop.lang};
    if (desktop.numeric) extra.push_back(std::string("LC_NUMERIC=") + desktop.numeric);
    const std::vector<std::string> env = detail::EnvironmentWith(extra);
    ChildRun run;
    // The desktop's own decimal mark, as the system's locale program reads it under the same variables.
    std::string mark;
    detail::Run({"locale", "decimal_point"}, env, &mark, 60000);
    const int status = detail::Run({"/proc/self/exe", "--gtest_filter=" + test}, env, &run.output, 300000);
    run.passed = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                 run.output.find("[  PASSED  ] 1 test") != std::string::npos;
    const std::string& out = run.output;
    for (size_t at = 0; (at = out.find("zs-value ", at)) != std::string::npos;) {
        const size_t eq = out.find('=', at), nl = out.find('\n', at);
        if (nl == std::string::npos) break;
        if (eq < nl) run.values[out.substr(at + 9, eq - at - 9)] = out.substr(eq + 1, nl - eq - 1);
        at = nl;
    }
    run.values["desktop-decimal-mark"] = mark.substr(0, mark.find('\n'));
    return run;
}

// The folder of the built locales in `folder`; false, with a failure saying why, when they cannot be built.
inline bool LocalesBuilt(std::string* folder) {
    const detail::BuiltLocales& built = detail::BuiltLocales::Get();
    if (!built.error.empty()) ADD_FAILURE() << built.error;
    *folder = built.folder;
    return built.error.empty();
}

// Runs `test` under each desktop and expects every child to pass, to have run under its desktop with the C
// library's numbers and times left at "C" and its texts at the desktop's, and to report the same values as
// under C.
inline void ExpectTheSameUnderEveryDesktop(const std::string& test) {
    std::string locales;
    ASSERT_TRUE(LocalesBuilt(&locales));
    std::map<std::string, std::string> underC;
    for (const Desktop& d : Desktops()) {
        ChildRun run = RunUnderDesktop(d, locales, test);
        std::map<std::string, std::string>& values = run.values;
        EXPECT_TRUE(run.passed) << d.name << ": " << test << " failed:\n" << run.output;
        EXPECT_EQ(values["desktop-decimal-mark"], d.decimalMark) << d.name << ": not a desktop of its own decimal mark";
        EXPECT_EQ(values["LC_NUMERIC"], "C") << d.name;
        EXPECT_EQ(values["LC_TIME"], "C") << d.name;
        EXPECT_EQ(values["LC_MESSAGES"], d.lang) << d.name << ": the toolkit's texts no longer follow the desktop";
        for (const char* own : {"desktop-decimal-mark", "LC_NUMERIC", "LC_TIME", "LC_MESSAGES"}) values.erase(own);
        EXPECT_FALSE(values.empty()) << d.name << ": " << test << " reported nothing\n" << run.output;
        if (underC.empty()) underC = values;
        else EXPECT_EQ(values, underC) << d.name << " and C differ";
    }
}

}  // namespace zs::test
