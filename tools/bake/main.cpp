// Entry point of veltrane-bake; everything else is in runBake.
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "Bake.h"

int main(int argc, char** argv) {
    // every floating-point value the tool prints has three decimals
    std::cout << std::fixed << std::setprecision(3);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return runBake(args, std::cout, std::cerr);
}
