// Entry point of veltrane-bake; everything else is in runBake.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "Bake.h"

int main(int argc, char** argv) {
    // A file that outgrows the file size limit (ulimit -f) then fails its
    // write with EFBIG, which the writers report, instead of the signal
    // killing the tool without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return runBake(args, std::cout, std::cerr);
}
