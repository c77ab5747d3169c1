// A user's runtime folder of the test's own (XDG_RUNTIME_DIR), for a test that runs a program whose windows are
// found by FindWindow: the windows that test processes running alongside publish in the shared folder are not
// found. The folder and the former setting come back with the object.
#pragma once
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zs::test {

class PrivateRuntime {
public:
    PrivateRuntime() {
        char dir[] = "/tmp/zs-runtime-XXXXXX";
        if (!mkdtemp(dir)) return;
        m_dir = dir;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv("XDG_RUNTIME_DIR", dir, 1);
    }
    ~PrivateRuntime() {
        if (m_dir.empty()) return;
        if (m_had) setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    PrivateRuntime(const PrivateRuntime&) = delete;
    PrivateRuntime& operator=(const PrivateRuntime&) = delete;
    bool Ok() const { return !m_dir.empty(); }

private:
    std::string m_dir, m_old;
    bool m_had = false;
};

}  // namespace zs::test
