// Built when the program library is not part of the build: the tool only renders.
#include <cstdio>

#include "tools/sim/commands.h"

namespace zp::simtool {

int RunFull(const std::vector<std::string>& /*args*/) {
    std::fprintf(stderr, "zorvanepen-sim: this build has no full run (the program library is missing)\n");
    return kExitFailed;
}

}  // namespace zp::simtool
