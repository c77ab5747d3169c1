// One fix replayed by receiver-sim on a pty entered as COMn in a private port map: every value of a receiver's
// status page comes from the same sentences, over and over.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/testing.h"
#include "tests/support/PrivatePorts.h"
#include "tools/receiver_sim/ReceiverSim.h"

namespace zs::test {

// receiver-sim replaying tests/locales/one_fix.nmea on COM`com`; `args` as its command line besides.
inline std::unique_ptr<zs::sim::ReceiverSim> ReplayOneFix(PrivatePorts& ports, int com, std::vector<std::string> args) {
    zs::sim::PortOptions port;
    zs::sim::ReceiverOptions receiver;
    std::vector<zs::sim::Fault> faults;
    std::string error;
    args.insert(args.end(), {"--period", "20", "--replay", ZS_ONE_FIX});
    EXPECT_TRUE(zs::sim::ParseReceiverArgs(args, &port, &receiver, &faults, &error)) << error;
    ports.Place(&port, com);
    port.bridge = false;
    auto sim = std::make_unique<zs::sim::ReceiverSim>(port, receiver, faults);
    EXPECT_TRUE(sim->Start(&error)) << error;
    return sim;
}

// Serves the interface until `shown` holds, or until the receiver has sent the fix a hundred times over (what shows
// by then is what a wrong reading shows for ever).
inline bool WaitUntilShown(const zs::sim::ReceiverSim& sim, const std::function<bool()>& shown) {
    std::ifstream in(ZS_ONE_FIX, std::ios::binary);
    const size_t once = std::string(std::istreambuf_iterator<char>(in), {}).size();
    WaitUntil([&] { return shown() || sim.Sent().size() > 100 * once; });
    return shown();
}

}  // namespace zs::test
