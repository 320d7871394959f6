// Planets that once wrote NaN or infinity into their files, baked in every
// format, raw, cleaned and with levels of detail: each file holds only finite
// numbers. (Data that cannot be made finite is refused by the writers; see
// the exchange tests.)
#include <cmath>
#include <cstdlib>

#include "BakeTestSupport.h"
#include "support/MeshFileContents.h"

using namespace baketest;
using namespace testsupport;

namespace {

bool finiteFloat(const std::string& word) {
    char* end = nullptr;
    const float value = std::strtof(word.c_str(), &end);
    return end == word.c_str() + word.size() && std::isfinite(value);
}

// The first number of the file that is not finite, or empty when all are.
std::string firstNonFiniteObj(const fs::path& file) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind != "v" && kind != "vn") {
            continue;
        }
        for (std::string word; words >> word;) {
            if (!finiteFloat(word)) {
                return line;
            }
        }
    }
    return {};
}

std::string firstNonFiniteFloats(const char* data, size_t count, size_t stride, size_t floatsEach) {
    for (size_t i = 0; i < count; ++i) {
        for (size_t f = 0; f < floatsEach; ++f) {
            float value = 0.0f;
            std::memcpy(&value, data + i * stride + 4 * f, 4);
            if (!std::isfinite(value)) {
                return "record " + std::to_string(i) + " float " + std::to_string(f);
            }
        }
    }
    return {};
}

std::string firstNonFinitePly(const fs::path& file) {
    const std::string bytes = readText(file);
    const size_t headerEnd = bytes.find("end_header\n");
    const size_t countAt = bytes.find("element vertex ");
    if (headerEnd == std::string::npos || countAt == std::string::npos) {
        return "not a PLY file";
    }
    const size_t vertices = std::stoul(bytes.substr(countAt + 15));
    // x y z nx ny nz as floats, then three colour bytes
    return firstNonFiniteFloats(bytes.data() + headerEnd + 11, vertices, 27, 6);
}

std::string firstNonFiniteGlb(const fs::path& file) {
    const GlbContents glb = readGlb(file);
    if (glb.document.is_discarded()) {
        return "no JSON chunk";
    }
    // accessors 0 to 2: positions, normals and colours, three floats each
    for (size_t a = 0; a < 3; ++a) {
        const nlohmann::json& accessor = glb.document["accessors"][a];
        const nlohmann::json& view = glb.document["bufferViews"][accessor["bufferView"].get<size_t>()];
        const std::string found = firstNonFiniteFloats(glb.binary.data() + view["byteOffset"].get<size_t>(),
                                                       accessor["count"].get<size_t>(), 12, 3);
        if (!found.empty()) {
            return "accessor " + std::to_string(a) + " " + found;
        }
    }
    for (const char* bound : {"min", "max"}) {
        for (const nlohmann::json& value : glb.document["accessors"][0][bound]) {
            if (!value.is_number()) {
                return std::string("POSITION ") + bound + " is " + value.dump();
            }
        }
    }
    return {};
}

} // namespace

TEST(BakeFiniteExports, NoNonFiniteNumberInAnyFormat) {
    struct Planet {
        const char* name;
        std::vector<std::string> args;
    };
    const std::vector<Planet> planets = {
        // Both panel maximums: spikes of several radii, and erosion past the
        // batch where it once moved a vertex at the centre to NaN.
        {"spiky eroded sphere",
         {"--generator", "sphere", "--set", "meshDetail=60", "--set", "noiseLayers=10", "--set",
          "noiseRoughnessScalar=10", "--erode", "600"}},
        // Waterlines beyond the float range, both ways.
        {"waterline below -FLT_MAX",
         {"--set", smallGrid, "--set", "shoreHeight=-3e38", "--set", "shoreBlend=3e38"}},
        {"waterline above FLT_MAX",
         {"--set", smallGrid, "--set", "shoreHeight=3e38", "--set", "shoreBlend=-3e38"}},
    };
    struct Output {
        const char* file;
        std::vector<std::string> options;
        std::string (*firstNonFinite)(const fs::path&);
    };
    const std::vector<Output> outputs = {
        {"raw.obj", {"--raw"}, firstNonFiniteObj},      {"clean.obj", {}, firstNonFiniteObj},
        {"raw.ply", {"--raw"}, firstNonFinitePly},      {"clean.ply", {}, firstNonFinitePly},
        {"raw.glb", {"--raw"}, firstNonFiniteGlb},      {"clean.glb", {}, firstNonFiniteGlb},
        {"lod.glb", {"--lod", "4"}, firstNonFiniteGlb},
    };
    ScratchFolder scratch;
    for (const Planet& planet : planets) {
        SCOPED_TRACE(planet.name);
        for (const Output& output : outputs) {
            SCOPED_TRACE(output.file);
            const fs::path file = scratch.path / output.file;
            std::vector<std::string> args = planet.args;
            args.insert(args.end(), {"-o", file.string()});
            args.insert(args.end(), output.options.begin(), output.options.end());
            const RunResult run = bake(args, scratch);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(output.firstNonFinite(file), "");
            fs::remove(file);
        }
    }
}
