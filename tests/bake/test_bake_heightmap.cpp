// --heightmap: the files each generator gets, a sidecar whose range holds
// every vertex radius, and grey values that decode to the mesh's radii.
#include <cmath>

#include <nlohmann/json.hpp>
#include <stb_image.h>

#include "BakeTestSupport.h"
#include "support/MeshFileContents.h"

using namespace baketest;
using namespace testsupport;

namespace {

struct Png16 {
    int width = 0, height = 0;
    std::vector<uint16_t> samples;
};

Png16 readPng16(const fs::path& file) {
    Png16 image;
    int channels = 0;
    stbi_us* pixels = stbi_load_16(file.c_str(), &image.width, &image.height, &channels, 0);
    if (pixels != nullptr && channels == 1 && stbi_is_16_bit(file.c_str())) {
        image.samples.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height);
    }
    stbi_image_free(pixels);
    return image;
}

float radiusOf(const std::array<float, 3>& p) {
    return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
}

// The sidecar's range, checked to hold every vertex radius of the raw mesh.
void expectRangeHoldsEveryVertex(const nlohmann::json& sidecar, const MeshContents& mesh, double& low,
                                 double& high) {
    low = sidecar["minRadius"].get<double>();
    high = sidecar["maxRadius"].get<double>();
    ASSERT_LT(low, high);
    size_t outside = 0;
    for (const auto& p : mesh.positions) {
        const double r = radiusOf(p);
        outside += r < low || r > high ? 1 : 0;
    }
    EXPECT_EQ(outside, 0u);
}

} // namespace

TEST(BakeHeightmap, SphereFacesDecodeToTheirVertexRadii) {
    ScratchFolder scratch;
    const RunResult run =
        bake({"--generator", "sphere", "--set", smallSphere, "--set", "mountainHeight=2", "--erode", "2",
              "--heightmap", (scratch / "h.png").string(), "--raw", "-o", (scratch / "raw.ply").string()},
             scratch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json sidecar = nlohmann::json::parse(readText(scratch / "h.json"), nullptr, false);
    ASSERT_TRUE(sidecar.is_object());
    EXPECT_EQ(sidecar["generator"], "sphere");
    EXPECT_EQ(sidecar["faces"].size(), 6u);
    const MeshContents mesh = readPlyContents(scratch / "raw.ply");
    double low = 0.0, high = 0.0;
    expectRangeHoldsEveryVertex(sidecar, mesh, low, high);

    // Pixel (k, n-1-r) of face f is vertex (f, r, k); border copies carry their mean,
    // which erosion may have moved from each copy by a little.
    const int n = 20;
    const double step = (high - low) / 65535.0;
    for (int f = 0; f < 6; ++f) {
        const std::string name = "h-face" + std::to_string(f) + ".png";
        EXPECT_EQ(sidecar["faces"][f]["file"], name);
        const Png16 image = readPng16(scratch / name);
        ASSERT_EQ(image.width, n);
        ASSERT_EQ(image.height, n);
        ASSERT_EQ(image.samples.size(), static_cast<size_t>(n * n)) << "not a 16-bit grey PNG";
        for (int r = 1; r + 1 < n; ++r) {
            for (int k = 1; k + 1 < n; ++k) {
                const double decoded = low + image.samples[(n - 1 - r) * n + k] * step;
                EXPECT_NEAR(decoded, radiusOf(mesh.positions[(f * n + r) * n + k]), 0.51 * step + 1e-6);
            }
        }
    }
}

TEST(BakeHeightmap, MarchingCubesMapIsEquirectangularAndReachesTheMeshsRadii) {
    ScratchFolder scratch;
    const RunResult run = bake({"--set", smallGrid, "--heightmap", (scratch / "m.png").string(), "--raw",
                                "-o", (scratch / "raw.ply").string()},
                               scratch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json sidecar = nlohmann::json::parse(readText(scratch / "m.json"), nullptr, false);
    ASSERT_TRUE(sidecar.is_object());
    EXPECT_EQ(sidecar["generator"], "marching-cubes");
    EXPECT_EQ(sidecar["file"], "m.png");
    const MeshContents mesh = readPlyContents(scratch / "raw.ply");
    double low = 0.0, high = 0.0;
    expectRangeHoldsEveryVertex(sidecar, mesh, low, high);

    const Png16 image = readPng16(scratch / "m.png");
    ASSERT_EQ(image.width, 200); // 4 x gridDetail by 2 x gridDetail
    ASSERT_EQ(image.height, 100);
    ASSERT_EQ(image.samples.size(), 200u * 100u) << "not a 16-bit grey PNG";
    // Without caves the outermost surface is the only one: the map's extremes are
    // the mesh's, as far as the pixel directions sample it.
    const auto [lowest, highest] = std::minmax_element(image.samples.begin(), image.samples.end());
    EXPECT_LT(*lowest, 65535 / 10);
    EXPECT_GT(*highest, 65535 - 65535 / 10);
}

TEST(BakeHeightmap, NeedsAPngName) {
    ScratchFolder scratch;
    const RunResult run = bake({"--set", smallGrid, "--heightmap", (scratch / "h.tif").string()}, scratch);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("must end in .png"), std::string::npos) << run.err;
    EXPECT_TRUE(scratch.entries().empty());
}
