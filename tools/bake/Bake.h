// veltrane-bake: generates a planet without a window and writes its mesh
// (.obj, .ply, .glb), its preset and a rendered picture, then one summary
// line on standard output. Exit codes are in BakeOptions.h.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Runs the tool on the arguments (without the program name). The summary goes
// to out; progress and error lines go to err.
int runBake(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
