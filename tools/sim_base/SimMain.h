// The command line every simulator program shares: --help, the port map from $ZS_PORT_MAP, the device's own
// options, then the port's name on the standard output and a run until a signal or a hang-up.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/sim_base/DeviceSim.h"

namespace zs::sim {

// Builds the device from the arguments (`mapFile` is $ZS_PORT_MAP or empty, for the device's port options);
// null with `error` set when an option is wrong.
using MakeDevice = std::function<std::unique_ptr<DeviceSim>(const std::vector<std::string>& args,
                                                            const std::string& mapFile, std::string* error)>;

// The program's exit status: 0 after SIGINT, SIGTERM or SIGHUP (its port-map line removed), a hang-up or --help;
// 2 for bad options, 1 when the port fails.
int RunSimMain(const char* program, const char* usage, int argc, char** argv, const MakeDevice& make);

}  // namespace zs::sim
