// veltrane-bake's commands for a planet baked in bricks on many processes or
// machines: plan, brick, status, merge (BrickCommands.cpp).
#pragma once

#include <ostream>
#include <string>
#include <vector>

// True when the first argument (after any --quiet) names one of the brick commands.
bool isBrickCommand(const std::vector<std::string>& args);
// Runs a brick command; the exit codes are the tool's (BakeOptions.h).
int runBrickCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
