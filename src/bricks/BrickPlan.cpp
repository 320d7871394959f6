/*
 * Makes the plan of a bricked bake, writes it as JSON and reads it back with checks. The
 * parameters' preset text is the root of it: the hash is taken over that text, and readManifest
 * renders the text anew from the parsed settings before it compares hashes. The path functions at
 * the end fix where the plan and each brick's files lie, so tasks and merge find them from the
 * directory and the coordinates alone.
 */
#include "bricks/BrickPlan.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "bricks/BrickHash.h"
#include "exchange/PlanetPreset.h"
#include "marching/MarchingCubes.h"
#include "params/ParameterSets.h"

namespace {

// Starts from the marching-cubes defaults and applies the preset on top. A preset that names no
// generator is accepted and taken as marching cubes, while one that names another is refused.
bool settingsOfText(const std::string& text, PlanetSettings& settings, std::string& error) {
    Preset preset;
    if (!parsePreset(text, preset, error)) {
        return false;
    }
    if (preset.hasGenerator && preset.generator != GeneratorKind::MarchingCubes) {
        error = "the parameters are not for the marching-cubes generator";
        return false;
    }
    settings = defaultSettings(GeneratorKind::MarchingCubes);
    return applyPreset(preset, settings, error);
}

} // namespace

// Goes through the same text and hash as makeBrickPlan, so equal settings give the plan's own
// hash.
uint64_t parametersHashOf(const PlanetSettings& settings) {
    const std::string text = presetText(settings);
    return hash64(text.data(), text.size());
}

bool makeBrickPlan(const PlanetSettings& settings, int32_t brickCells, BrickPlan& plan, std::string& error) {
    if (settings.generator != GeneratorKind::MarchingCubes) {
        error = "bricks are for the marching-cubes generator";
        return false;
    }
    plan = BrickPlan();
    plan.parametersText = presetText(settings);
    plan.parametersHash = hash64(plan.parametersText.data(), plan.parametersText.size());
    // The bounds need only the planet's parameters, not its mesh, so the initial build is put off.
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    applySettings(settings, planet);
    // Taken from the planet after the settings are applied, so the lattice matches the grid the
    // generator will use.
    plan.gridDetail = planet.gridDetail;
    plan.brickCells = brickCells;
    const BrickLattice lattice = plan.lattice();
    const BrickBounds bounds(planet, lattice);
    const int32_t m = lattice.bricksPerAxis();
    // The order matters: the merge takes bricks by rising x, and the empty runs below grow only
    // because z is innermost.
    for (int32_t x = 0; x < m; ++x) {
        for (int32_t y = 0; y < m; ++y) {
            for (int32_t z = 0; z < m; ++z) {
                const BrickCoords brick{x, y, z};
                if (!bounds.provenEmpty(brick)) {
                    plan.bricks.push_back(BrickPlan::Entry{brick, bounds.estimatedCost(brick)});
                    continue;
                }
                ++plan.emptyCount;
                auto& runs = plan.emptyRuns;
                // A run grows only within one (x, y) and without a gap. With z = 0, 1 and 3 empty
                // at x = 2, y = 5, the runs are {2, 5, 0, 1} and {2, 5, 3, 3}.
                if (!runs.empty() && runs.back()[0] == x && runs.back()[1] == y && runs.back()[3] == z - 1) {
                    runs.back()[3] = z;
                } else {
                    runs.push_back({x, y, z, z});
                }
            }
        }
    }
    return true;
}

std::string manifestText(const BrickPlan& plan) {
    // ordered_json keeps the fields in the order they are set, and the nested parameters in the
    // order of their text.
    nlohmann::ordered_json manifest;
    manifest["format"] = "veltrane-bricks";
    manifest["version"] = 1;
    manifest["parameters"] = nlohmann::ordered_json::parse(plan.parametersText);
    // Written as text because many JSON readers hold numbers as doubles, which cannot keep all 64
    // bits.
    manifest["parameters_hash"] = hashText(plan.parametersHash);
    manifest["grid_detail"] = plan.gridDetail;
    manifest["brick_cells"] = plan.brickCells;
    manifest["bricks_per_axis"] = plan.lattice().bricksPerAxis();
    nlohmann::ordered_json bricks = nlohmann::ordered_json::array();
    for (const BrickPlan::Entry& entry : plan.bricks) {
        // three significant digits are plenty for balancing
        const double cost = std::stod(std::to_string(static_cast<float>(entry.cost)));
        bricks.push_back({entry.brick.x, entry.brick.y, entry.brick.z, cost});
    }
    manifest["bricks"] = bricks;
    manifest["empty"] = plan.emptyRuns;
    return manifest.dump(1) + "\n";
}

// The plan is filled while it is being checked, so after false it may hold part of the manifest
// and must not be used.
bool readManifest(const std::string& directory, BrickPlan& plan, std::string& error) {
    const std::string path = manifestPath(directory);
    std::ifstream in(path);
    if (!in) {
        error = path + ": no plan here (run veltrane-bake plan " + directory + " first)";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions switched off, broken text gives a discarded value, which is tested below.
    const nlohmann::json manifest = nlohmann::json::parse(text.str(), nullptr, false);
    auto bad = [&](const std::string& why) {
        error = path + ": not a brick plan (" + why + ")";
        return false;
    };
    if (manifest.is_discarded() || !manifest.is_object()) {
        return bad("not JSON");
    }
    if (manifest.value("format", "") != "veltrane-bricks" || manifest.value("version", 0) != 1) {
        return bad("format or version");
    }
    try {
        plan = BrickPlan();
        plan.gridDetail = manifest.at("grid_detail").get<int32_t>();
        plan.brickCells = manifest.at("brick_cells").get<int32_t>();
        PlanetSettings settings;
        if (!settingsOfText(manifest.at("parameters").dump(), settings, error)) {
            error = path + ": " + error;
            return false;
        }
        // The plain json type sorts its keys, so the dump above need not be the text that was
        // hashed. Rendering the settings again gives that text back, whatever the spacing or key
        // order in the manifest.
        plan.parametersText = presetText(settings);
        plan.parametersHash = hash64(plan.parametersText.data(), plan.parametersText.size());
        uint64_t named = 0;
        if (!parseHashText(manifest.at("parameters_hash").get<std::string>(), named) ||
            named != plan.parametersHash) {
            return bad("its parameters do not have the hash it names");
        }
        const BrickLattice lattice = plan.lattice();
        // The brick count per axis is worked out again and compared with the stored one. A brick
        // size below 1 is harmless up to here, as the lattice then has 0 bricks per axis.
        if (plan.brickCells < 1 || lattice.bricksPerAxis() != manifest.at("bricks_per_axis").get<int32_t>()) {
            return bad("lattice");
        }
        for (const nlohmann::json& entry : manifest.at("bricks")) {
            const BrickCoords brick{entry.at(0).get<int32_t>(), entry.at(1).get<int32_t>(),
                                    entry.at(2).get<int32_t>()};
            if (!lattice.contains(brick)) {
                return bad("brick " + brickName(brick) + " lies outside the lattice");
            }
            // Bricks keep the manifest's order; nothing sorts them later.
            plan.bricks.push_back(BrickPlan::Entry{brick, entry.at(3).get<double>()});
        }
        for (const nlohmann::json& run : manifest.at("empty")) {
            plan.emptyRuns.push_back(run.get<std::array<int32_t, 4>>());
            // Both ends of a run count: {2, 5, 0, 1} adds 1 - 0 + 1 = 2 bricks.
            plan.emptyCount += plan.emptyRuns.back()[3] - plan.emptyRuns.back()[2] + 1;
        }
    } catch (const nlohmann::json::exception&) {
        // Reached when at() finds no such field or get() meets another type.
        return bad("a field is missing or of the wrong type");
    }
    // Bricks to build and empty ones must add up to the whole lattice: with 4 per axis, 20 listed
    // bricks need 44 empty ones.
    if (static_cast<int64_t>(plan.bricks.size()) + plan.emptyCount != plan.lattice().brickCount()) {
        return bad("its bricks do not cover the lattice");
    }
    return true;
}

// The text is parsed before the planet is touched, so a failure leaves the planet as it was.
bool applyPlanParameters(const BrickPlan& plan, MarchingCubes& planet, std::string& error) {
    PlanetSettings settings;
    if (!settingsOfText(plan.parametersText, settings, error)) {
        return false;
    }
    applySettings(settings, planet);
    return true;
}

std::string manifestPath(const std::string& directory) {
    return directory + "/manifest.json";
}
std::string bricksFolder(const std::string& directory) {
    return directory + "/bricks";
}
// A brick's mesh, record and failure note share one name in one folder and differ only in their
// ending.
std::string brickFilePath(const std::string& directory, const BrickCoords& brick) {
    return bricksFolder(directory) + "/" + brickName(brick) + ".brick";
}
std::string brickRecordPath(const std::string& directory, const BrickCoords& brick) {
    return bricksFolder(directory) + "/" + brickName(brick) + ".json";
}
std::string brickFailurePath(const std::string& directory, const BrickCoords& brick) {
    return bricksFolder(directory) + "/" + brickName(brick) + ".failed";
}
