// A user's folder of the test's own, named by its XDG variable: the runtime folder (XDG_RUNTIME_DIR) for a test that
// runs a program whose windows are found by FindWindow, so that the windows test processes running alongside publish
// in the shared folder are not found; the config folder (XDG_CONFIG_HOME) for a test that must not meet what the
// toolkit kept of earlier runs. The folder and the former setting come back with the object.
#pragma once
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zs::test {

class PrivateXdgFolder {
public:
    explicit PrivateXdgFolder(const char* variable) : m_variable(variable) {
        char dir[] = "/tmp/zs-xdg-XXXXXX";
        if (!mkdtemp(dir)) return;
        m_dir = dir;
        const char* old = std::getenv(variable);
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv(variable, dir, 1);
    }
    ~PrivateXdgFolder() {
        if (m_dir.empty()) return;
        if (m_had) setenv(m_variable.c_str(), m_old.c_str(), 1);
        else unsetenv(m_variable.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    PrivateXdgFolder(const PrivateXdgFolder&) = delete;
    PrivateXdgFolder& operator=(const PrivateXdgFolder&) = delete;
    bool Ok() const { return !m_dir.empty(); }

private:
    std::string m_variable, m_dir, m_old;
    bool m_had = false;
};

class PrivateRuntime : public PrivateXdgFolder {
public:
    PrivateRuntime() : PrivateXdgFolder("XDG_RUNTIME_DIR") {}
};

}  // namespace zs::test
