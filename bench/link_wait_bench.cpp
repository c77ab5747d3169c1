// A screen reader's walk of the utility's window, outside a connection and while "Connect" waits on a silent logger
// (the exchange pauses between probes): each node of the walk is one call answered by the interface thread, as the
// accessibility bus delivers them. Prints both walk times and their ratio (the goal: within 2x). Run by hand:
// build/normal/bench/link_wait_bench (about half a minute: the silent logger is probed until the utility gives up).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "logger/app/LoggerUtilityDlg.h"
#include "logger/pages/ConnectPage.h"
#include "platform/win/app.h"
#include "platform/win/testing.h"
#include "tests/support/PrivatePorts.h"
#include "tools/logger_sim/LoggerSim.h"

namespace {

struct Node {
    HWND hwnd;
    std::string name, role;
};

// One call on the interface thread, from the walking thread.
template <class F>
void OnGui(F f) {
    zs::win::RunOnGuiThread([](void* p) { (*static_cast<F*>(p))(); }, &f);
}

// Walks the window tree from `top` one node a call: the node's children, then its name and role.
size_t Walk(HWND top) {
    std::vector<HWND> todo{top};
    size_t nodes = 0;
    while (!todo.empty()) {
        HWND h = todo.back();
        todo.pop_back();
        std::vector<HWND> children;
        OnGui([&] {
            for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
        });
        Node n{h, {}, {}};
        OnGui([&] { n.name = zs::test::AccessibleName(h); });
        OnGui([&] { n.role = zs::test::AccessibleRole(h); });
        ++nodes;
        todo.insert(todo.end(), children.begin(), children.end());
    }
    return nodes;
}

double WalkMs(HWND top, size_t* nodes) {
    auto t0 = std::chrono::steady_clock::now();
    *nodes = Walk(top);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    zs::win::InitGui(argc, argv);
    int status = 0;
    {
        zs::test::PrivatePorts ports("zs-walk-bench");
        std::string error;
        zs::sim::LoggerSim* sim = ports.StartLogger({"--fault", "*:silent"}, 12, &error);
        if (!sim) {
            std::fprintf(stderr, "logger-sim: %s\n", error.c_str());
            return 1;
        }
        auto dlg = std::make_unique<CLoggerUtilityDlg>();
        if (!dlg->Create(CLoggerUtilityDlg::IDD)) return 1;
        dlg->ShowWindow(SW_SHOW);
        zs::test::ProcessEvents();
        HWND top = dlg->m_hWnd;

        // Outside a connection: the interface thread waits in its event loop.
        std::atomic<bool> done{false};
        double idleMs = 0;
        size_t idleNodes = 0;
        std::thread idle([&] {
            idleMs = WalkMs(top, &idleNodes);
            done = true;
        });
        zs::test::WaitUntil([&] { return done.load(); });
        idle.join();

        // During the connection: the walk starts once the first probe went out.
        done = false;
        double busyMs = 0;
        size_t busyNodes = 0;
        bool walkedDuring = false;
        std::thread busy([&] {
            sim->WaitForSentences(1, 20000);
            busyMs = WalkMs(top, &busyNodes);
            walkedDuring = sim->Sentences().size() < 51;   // the utility still probed when the walk ended
            done = true;
        });
        zs::test::Click(zs::test::FindControl(CConnectPage::IDD, 1002));   // returns when the utility gives up
        zs::test::WaitUntil([&] { return done.load(); });
        busy.join();
        std::printf("tree walk of %zu nodes: outside a connection %.1f ms, during \"Connect\" on a silent logger "
                    "%.1f ms (%s), ratio %.2f (goal: below 2)\n",
                    idleNodes, idleMs, busyMs, walkedDuring ? "while it probed" : "it had ended first",
                    idleMs > 0 ? busyMs / idleMs : 0.0);
        status = walkedDuring && busyMs < 2 * idleMs ? 0 : 1;
        dlg->EnableKeepAlive(0);
        dlg.reset();
    }
    zs::win::ShutdownGui();
    return status;
}
