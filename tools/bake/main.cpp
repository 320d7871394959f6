// Entry point of veltrane-bake; everything else is in runBake.
#include <csignal>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "Bake.h"
#include "BrickCommands.h"
#include "params/PlanetParameters.h"

int main(int argc, char** argv) {
    // every floating-point value the tool prints has three decimals
    std::cout << std::fixed << std::setprecision(3);
    // the panel's grids end at 600; the tool builds larger ones, in bricks if need be
    admitGridDetailUpTo(largestBakeGridDetail);
    // A file that outgrows the file size limit (ulimit -f) then fails its
    // write with EFBIG, which the writers report, instead of the signal
    // killing the tool without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (isBrickCommand(args)) {
        return runBrickCommand(args, std::cout, std::cerr);
    }
    return runBake(args, std::cout, std::cerr);
}
