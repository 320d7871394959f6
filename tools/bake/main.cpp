// Entry point of veltrane-bake; everything else is in runBake.
#include <iostream>
#include <string>
#include <vector>

#include "Bake.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return runBake(args, std::cout, std::cerr);
}
