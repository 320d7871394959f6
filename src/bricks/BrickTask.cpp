/*
 * Shares a plan's bricks out among tasks, bakes single bricks, and tells from the files on disk
 * which are done. bakeBrick writes the brick file first and its record second, and the record
 * repeats the hash stored at the end of the brick file. brickState calls a brick Done only when
 * the two agree, so a bake that stops between the writes is simply seen as still to do.
 */
#include "bricks/BrickTask.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numeric>
#include <sstream>

#include <sys/resource.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "bricks/BrickFile.h"
#include "bricks/BrickHash.h"
#include "files/AtomicFile.h"
#include "marching/MarchingCubes.h"

// Gives the costliest brick left to the task with the least load so far. Costs 5, 4, 3, 3 over two
// tasks give 5 + 3 and 4 + 3. Each task works out the whole division and keeps its own part, so
// tasks need not talk to each other but must use the same plan and count. index starts at 0.
std::vector<BrickCoords> taskShare(const BrickPlan& plan, int32_t index, int32_t count) {
    std::vector<size_t> order(plan.bricks.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // A stable sort keeps bricks of equal cost in plan order. With an unstable one, tasks could
    // order ties differently, and a brick might be built twice or not at all.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return plan.bricks[a].cost > plan.bricks[b].cost; });
    // At least one load is kept, so min_element has an element to return even for a count of 0.
    std::vector<double> load(static_cast<size_t>(std::max(count, 1)), 0.0);
    std::vector<int32_t> taskOf(plan.bricks.size(), 0);
    for (size_t b : order) {
        // Among equal loads the first wins, which keeps the division the same in every task.
        const size_t least = static_cast<size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        load[least] += plan.bricks[b].cost;
        taskOf[b] = static_cast<int32_t>(least);
    }
    std::vector<BrickCoords> share;
    // Walks the plan again rather than the sorted order, so a share comes out in plan order, not
    // by cost.
    for (size_t b = 0; b < plan.bricks.size(); ++b) {
        if (taskOf[b] == index) {
            share.push_back(plan.bricks[b].brick);
        }
    }
    return share;
}

// The peak belongs to the whole process and never falls, so a brick baked after a larger one in
// the same process reports at least the larger one's peak.
double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6; // ru_maxrss is in KiB on Linux
}

bool readBrickRecord(const std::string& path, BrickRecord& record) {
    std::ifstream in(path);
    if (!in) {
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // Broken text gives a discarded value here, on which at() throws, so it ends in the catch
    // below like a missing field.
    const nlohmann::json json = nlohmann::json::parse(text.str(), nullptr, false);
    try {
        const nlohmann::json& at = json.at("brick");
        record.brick = BrickCoords{at.at(0).get<int32_t>(), at.at(1).get<int32_t>(), at.at(2).get<int32_t>()};
        if (!parseHashText(json.at("parameters_hash").get<std::string>(), record.parametersHash) ||
            !parseHashText(json.at("brick_hash").get<std::string>(), record.brickHash)) {
            return false;
        }
        record.vertices = json.at("vertices").get<uint64_t>();
        record.triangles = json.at("triangles").get<uint64_t>();
        record.seconds = json.at("seconds").get<double>();
        record.peakRssMb = json.at("peak_rss_mb").get<double>();
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    return true;
}

namespace {

// The parameters hash in a brick file's header and the hash at its end,
// without reading the rest.
bool brickFileHashes(const std::string& path, uint64_t& parametersHash, uint64_t& contentHash) {
    std::ifstream in(path, std::ios::binary);
    char header[20];
    if (!in.read(header, sizeof header)) {
        return false;
    }
    // The hash lies at bytes 12 to 19 of the header. Copying it out avoids reading a 64-bit value
    // at an address that may not be aligned for it.
    std::memcpy(&parametersHash, header + 12, sizeof parametersHash);
    in.seekg(-8, std::ios::end);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(&contentHash), sizeof contentHash));
}

} // namespace

BrickState brickState(const std::string& directory, const BrickPlan& plan, const BrickCoords& brick,
                      BrickRecord* recordOut, bool checkContents) {
    uint64_t fileParameters = 0;
    uint64_t fileHash = 0;
    const bool haveFile = brickFileHashes(brickFilePath(directory, brick), fileParameters, fileHash);
    if (haveFile && fileParameters != plan.parametersHash) {
        return BrickState::Foreign;
    }
    BrickRecord record;
    if (!readBrickRecord(brickRecordPath(directory, brick), record)) {
        return BrickState::ToDo;
    }
    if (record.parametersHash != plan.parametersHash) {
        return BrickState::Foreign;
    }
    if (recordOut != nullptr) {
        *recordOut = record;
    }
    // The hashes differ when a brick was baked again but the bake stopped before its new record
    // was written.
    if (!haveFile || record.brickHash != fileHash || !(record.brick == brick)) {
        return BrickState::ToDo;
    }
    // The tests so far read only the two ends of the file. Damage in between shows only when the
    // whole file is read and hashed, which costs far more.
    if (checkContents) {
        BrickData data;
        uint64_t contentHash = 0;
        std::string error;
        if (readBrickFile(brickFilePath(directory, brick), data, contentHash, error) !=
                BrickFileStatus::Read ||
            contentHash != record.brickHash) {
            return BrickState::ToDo;
        }
    }
    return BrickState::Done;
}

bool bakeBrick(const std::string& directory, const BrickPlan& plan, MarchingCubes& planet,
               const BrickCoords& brick, BrickRecord& record, std::string& error) {
    const auto start = std::chrono::steady_clock::now();
    BrickData data;
    data.parametersHash = plan.parametersHash;
    data.brick = brick;
    data.box = plan.lattice().box(brick);
    // Leaves the message in the brick's .failed file as well as in error. If that write fails too,
    // its own message is dropped and the first one is still returned.
    auto failed = [&](const std::string& message) {
        error = "brick " + brickName(brick) + ": " + message;
        std::string ignored;
        // The temporary string lives until the call returns, so its pointer stays valid, and the
        // extra 1 counts the newline.
        writeFileAtomically(brickFailurePath(directory, brick), (error + "\n").data(), error.size() + 1,
                            ignored);
        return false;
    };
    const BuildStatus status = buildCubeBox(planet, data.box, data.mesh);
    if (status != BuildStatus::Built) {
        return failed("out of memory while building it");
    }
    uint64_t contentHash = 0;
    std::string writeError;
    if (!writeBrickFile(brickFilePath(directory, brick), data, contentHash, writeError)) {
        return failed(writeError);
    }
    record.brick = brick;
    record.parametersHash = plan.parametersHash;
    record.brickHash = contentHash;
    // Seam vertices count in every brick that has them, so the sum over all records can exceed the
    // merged mesh's count.
    record.vertices = data.mesh.positions.size();
    record.triangles = data.mesh.indices.size() / 3;
    // Covers building and writing the brick file, but not writing the record.
    record.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    record.peakRssMb = std::round(peakResidentMegabytes() * 10.0) / 10.0;
    nlohmann::ordered_json json;
    json["brick"] = {brick.x, brick.y, brick.z};
    json["parameters_hash"] = hashText(record.parametersHash);
    json["brick_hash"] = hashText(record.brickHash);
    json["vertices"] = record.vertices;
    json["triangles"] = record.triangles;
    // Only the file gets the time rounded to milliseconds; the caller's record keeps the full
    // value.
    json["seconds"] = std::round(record.seconds * 1e3) / 1e3;
    json["peak_rss_mb"] = record.peakRssMb;
    const std::string text = json.dump() + "\n";
    // Comes after the brick file, since it vouches for that file's hash.
    if (!writeFileAtomically(brickRecordPath(directory, brick), text.data(), text.size(), writeError)) {
        return failed(writeError);
    }
    // Clears the note of an earlier failed try, so it does not outlive the success.
    std::remove(brickFailurePath(directory, brick).c_str());
    return true;
}
