// A task's part of a bricked bake: which bricks it builds (a share balanced
// by the plan's cost estimates, the same on every task), whether a brick is
// already done, and building one brick into its file and record.
//
// Share: bricks go, heaviest first, each to the task with the least work so
// far (ties to the lower task), so tasks finish at about the same time; the
// rule needs only the plan, so tasks never talk to each other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bricks/BrickPlan.h"

class MarchingCubes;

// The bricks of task index of count, in the plan's order.
std::vector<BrickCoords> taskShare(const BrickPlan& plan, int32_t index, int32_t count);

// What a brick's record says (DIR/bricks/X-Y-Z.json).
struct BrickRecord {
    BrickCoords brick{0, 0, 0};
    uint64_t parametersHash = 0;
    uint64_t brickHash = 0; // the brick file's hash
    uint64_t vertices = 0;
    uint64_t triangles = 0;
    double seconds = 0.0;
    double peakRssMb = 0.0;
};

enum class BrickState {
    ToDo,    // no record, or a record whose file is gone or changed
    Done,    // its record and file agree, for the plan's parameters
    Foreign, // a record or file of other parameters
};
// With checkContents, a done brick's whole file is read and its hash checked
// (a damaged file is ToDo); otherwise only the hash its end names.
BrickState brickState(const std::string& directory, const BrickPlan& plan, const BrickCoords& brick,
                      BrickRecord* record = nullptr, bool checkContents = true);
bool readBrickRecord(const std::string& path, BrickRecord& record);

// Builds the brick from planet (which holds the plan's parameters), writes
// its file and then its record, both atomically. False with a message, after
// writing the failure beside it (DIR/bricks/X-Y-Z.failed), when the build
// or a write fails.
bool bakeBrick(const std::string& directory, const BrickPlan& plan, MarchingCubes& planet,
               const BrickCoords& brick, BrickRecord& record, std::string& error);

// The process's peak resident memory so far, in MB.
double peakResidentMegabytes();
