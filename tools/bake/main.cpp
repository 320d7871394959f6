// Entry point of veltrane-bake; everything else is in runBake.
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
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (isBrickCommand(args)) {
        return runBrickCommand(args, std::cout, std::cerr);
    }
    return runBake(args, std::cout, std::cerr);
}
