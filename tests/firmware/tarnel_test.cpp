// The flash-download library on its own: its ordinal table, the loads, the trace and the injected faults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "platform/sys/module.h"
#include "platform/tarnel/tarnel.h"
#include "platform/win/winbase.h"
#include "tests/support/PrivatePorts.h"

namespace fs = std::filesystem;

namespace {

// The library as the utility loads it: from the program's folder, entries by ordinal.
HMODULE Library() {
    // Runs once per process. The library is copied under the name libtarnel.so into a fresh folder
    // made by mkdtemp, and that folder is set as the program folder while
    // LoadLibrary("tarnel.dll") runs. The lookup finds the copy there, as the utility's own load
    // does, and the override is cleared right after so no other test sees it.
    static HMODULE library = [] {
        char tmpl[] = "/tmp/zs-tarnel-lib-XXXXXX";
        const std::string folder = mkdtemp(tmpl);
        fs::copy_file(TARNEL_LIBRARY, folder + "/libtarnel.so");
        zs::sys::SetProgramFolderForTests(folder);
        HMODULE h = LoadLibrary("tarnel.dll");
        zs::sys::SetProgramFolderForTests("");
        std::error_code ec;
        fs::remove_all(folder, ec);   // the loaded library stays mapped
        return h;
    }();
    return library;
}

template <class F>
F Entry(int ordinal) {
    // Looks an entry up by ordinal through MAKEINTRESOURCE, as the utility does, and casts it to
    // the expected signature. The table test checks separately that each ordinal used here exists.
    return reinterpret_cast<F>(GetProcAddress(Library(), MAKEINTRESOURCE(ordinal)));
}

// Reads the whole file. A missing file gives an empty string, which is what Trace() and the tests
// see before the library writes its first line.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TarnelTest : public ::testing::Test {
protected:
    // TARNEL_TRACE is set and TARNEL_FAULT cleared before the two handles are created. The
    // creation calls are therefore the trace's first two lines, and no fault left by another test
    // is active.
    void SetUp() override {
        m_ports = std::make_unique<zs::test::PrivatePorts>("zs-tarnel");
        m_dir = m_ports->Dir();
        m_trace = m_dir + "/trace.txt";
        setenv("TARNEL_TRACE", m_trace.c_str(), 1);
        unsetenv("TARNEL_FAULT");
        std::ofstream(m_dir + "/DA_X.bin") << "agent";
        std::ofstream(m_dir + "/scat.txt") << "scatter";
        std::ofstream(m_dir + "/image.bin") << "123456789";
        Entry<tarnel::CreateHandleProc>(tarnel::kCreateAgent)(&m_agent);
        Entry<tarnel::CreateHandleProc>(tarnel::kCreateImage)(&m_image);
    }
    void TearDown() override {
        Entry<tarnel::DestroyHandleProc>(tarnel::kDestroyAgent)(&m_agent);
        Entry<tarnel::DestroyHandleProc>(tarnel::kDestroyImage)(&m_image);
        unsetenv("TARNEL_TRACE");
        unsetenv("TARNEL_FAULT");
        m_ports.reset();
    }
    // The trace holds one line per library call in the form "<ordinal> <name>(<args>) = <result>".
    // It is split into lines for comparison.
    std::vector<std::string> Trace() const {
        std::vector<std::string> lines;
        std::istringstream in(ReadText(m_trace));
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    // The library takes the agent path as a C string. The image load also takes a 0 as its second
    // argument, as the utility passes it.
    int LoadAgent(const std::string& path) { return Entry<tarnel::LoadAgentProc>(tarnel::kLoadAgent)(m_agent, path.c_str()); }
    int LoadImage(const std::string& path) {
        return Entry<tarnel::LoadImageProc>(tarnel::kLoadImage)(m_image, 0, path.c_str());
    }

    std::unique_ptr<zs::test::PrivatePorts> m_ports;
    std::string m_dir, m_trace;
    void* m_agent = nullptr;
    void* m_image = nullptr;
};

}  // namespace

TEST(TarnelTableTest, EveryOrdinalHasAnEntryAndNothingElse) {
    ASSERT_NE(Library(), nullptr);
    // Ordinals 1 to 63 are probed, and exactly the thirteen listed resolve. These are the same
    // thirteen ordinals the full update's trace shows.
    for (int ordinal = 1; ordinal < 64; ++ordinal) {
        const bool used = ordinal == 10 || ordinal == 13 || ordinal == 14 || ordinal == 15 || ordinal == 20 ||
                          ordinal == 22 || ordinal == 25 || ordinal == 26 || ordinal == 29 || ordinal == 31 ||
                          ordinal == 33 || ordinal == 47 || ordinal == 50;
        EXPECT_EQ(GetProcAddress(Library(), MAKEINTRESOURCE(ordinal)) != nullptr, used) << ordinal;
    }
}

TEST_F(TarnelTest, LoadsAcceptReadableFilesOnly) {
    struct Case {
        std::string path;
        std::string fault;
        int agent;
        int image;
    };
    const Case cases[] = {
        {"/DA_X.bin", "", tarnel::kLoaded, tarnel::kLoaded},
        {"/missing.bin", "", tarnel::kMissing, tarnel::kMissing},
        {"", "", tarnel::kMissing, tarnel::kMissing},
        {"/DA_X.bin", "agent-refused", tarnel::kRefused, tarnel::kLoaded},
        {"/DA_X.bin", "image-refused", tarnel::kLoaded, tarnel::kRefused},
    };
    for (const auto& c : cases) {
        // Each case sets its own fault or clears the previous one. The environment is read at each
        // call, so faults can change between loads without reloading the library.
        if (c.fault.empty()) unsetenv("TARNEL_FAULT");
        else setenv("TARNEL_FAULT", c.fault.c_str(), 1);
        // An empty path is passed as an empty string, not as a missing directory prefix, and both
        // loads report it as missing.
        const std::string path = c.path.empty() ? "" : m_dir + c.path;
        EXPECT_EQ(LoadAgent(path), c.agent) << c.path << " " << c.fault;
        EXPECT_EQ(LoadImage(path), c.image) << c.path << " " << c.fault;
    }
    // Bits 8-15 tell a refusal.
    EXPECT_NE(tarnel::kRefused & 0xFF00, 0);
    EXPECT_NE(tarnel::kMissing & 0xFF00, 0);
}

TEST_F(TarnelTest, TraceHasOneLinePerCall) {
    Entry<tarnel::AgentSetupProc>(tarnel::kAgentSetup)(m_agent, 0x100800);
    LoadAgent(m_dir + "/DA_X.bin");
    Entry<tarnel::LoadScatterProc>(tarnel::kLoadScatter)(m_image, (m_dir + "/scat.txt").c_str());
    LoadImage(m_dir + "/image.bin");
    Entry<tarnel::UnloadImageProc>(tarnel::kUnloadImage)(m_image, 0);
    const auto lines = Trace();
    ASSERT_EQ(lines.size(), 7u);
    // "25 create_agent() = 0 " is 22 characters, and so is the image's creation line. substr(22)
    // therefore leaves the handle text the later lines repeat.
    EXPECT_EQ(lines[0].substr(0, 22), "25 create_agent() = 0 ");
    EXPECT_EQ(lines[2], "29 agent_setup(" + lines[0].substr(22) + ", 0x100800) = 0");
    EXPECT_EQ(lines[3], "31 load_agent(" + lines[0].substr(22) + ", \"" + m_dir + "/DA_X.bin\") = 0x0");
    // The load reports the nine bytes written into image.bin in SetUp.
    EXPECT_EQ(lines[5], "20 load_image(" + lines[1].substr(22) + ", 0, \"" + m_dir + "/image.bin\") = 0x0 size 9");
}

TEST_F(TarnelTest, DownloadWithoutLoadsOrPortFailsAndSaysWhy) {
    // The library writes its verdict into result.words; the call's return value stays 0 in all
    // three cases. The zero stop word is the flag passed by address to the download.
    tarnel::PortBlock port{};
    port.portNumber = 12;
    auto agent = std::make_unique<tarnel::AgentBlock>();
    auto image = std::make_unique<tarnel::ImageBlock>();
    agent->agent = m_agent;
    image->image = m_image;
    uint32_t stop = 0;
    tarnel::ResultBlock result{};
    auto download = Entry<tarnel::DownloadProc>(tarnel::kDownload);
    EXPECT_EQ(download(&port, agent.get(), image.get(), &stop, &result), 0);
    EXPECT_EQ(result.words[0], 2u);   // not loaded
    LoadAgent(m_dir + "/DA_X.bin");
    LoadImage(m_dir + "/image.bin");
    EXPECT_EQ(download(&port, agent.get(), image.get(), &stop, &result), 0);
    EXPECT_EQ(result.words[0], 3u);   // no COM12 in the port map
    EXPECT_EQ(result.words[2], 0xCBF43926u);
    EXPECT_EQ(download(nullptr, agent.get(), image.get(), &stop, &result), 0);
    EXPECT_EQ(result.words[0], 1u);
}
