// Heightmaps: the 16-bit PNG decodes to what was written, sphere faces carry
// known heights in the documented orientation, and the outermost-surface map
// sees the outer shell through an inner one.
#include <cmath>
#include <numeric>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <stb_image.h>

#include "exchange/Heightmap.h"
#include "exchange/Png16.h"
#include "sphere/Planet.h"

namespace {

std::vector<uint16_t> decodePng16(const std::vector<uint8_t>& png, int& width, int& height) {
    int channels = 0;
    stbi_us* pixels =
        stbi_load_16_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 0);
    std::vector<uint16_t> samples;
    if (pixels != nullptr && channels == 1) {
        samples.assign(pixels, pixels + static_cast<size_t>(width) * height);
    }
    stbi_image_free(pixels);
    return samples;
}

// A cube-sphere of n per face edge with every vertex moved to radiusOf(direction).
template <typename RadiusOf> void shapeSphere(Planet& planet, int32_t n, RadiusOf radiusOf) {
    planet.meshDetail = n;
    planet.buildVertices();
    planet.buildIndices();
    for (Vertex& v : planet.vertices) {
        const glm::vec3 direction = glm::normalize(v.position);
        v.position = direction * radiusOf(direction);
    }
}

} // namespace

TEST(Png16, DecodesToTheSamplesWritten) {
    // Values that exercise both bytes and the row-to-row filter wrapping below zero.
    const uint32_t width = 37, height = 11;
    std::vector<uint16_t> samples(width * height);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<uint16_t>((i * 7919u + (i % width) * 65521u) & 0xFFFF);
    }
    samples[0] = 0xFFFF;
    samples[width] = 0x0000;
    const std::vector<uint8_t> png = encodeGreyPng16(samples, width, height);
    int w = 0, h = 0;
    EXPECT_EQ(decodePng16(png, w, h), samples);
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 11);
    EXPECT_EQ(encodeGreyPng16(samples, width + 1, height), std::vector<uint8_t>{}) << "size mismatch";
}

TEST(Heightmap, EncodingSpansTheRangeAndAnEmptyRangeIsZero) {
    const HeightRange range{1.0f, 1.5f};
    EXPECT_EQ(encodeHeight(1.0f, range), 0);
    EXPECT_EQ(encodeHeight(1.5f, range), 65535);
    EXPECT_EQ(encodeHeight(1.25f, range), 32768);
    EXPECT_EQ(encodeHeight(2.0f, range), 65535);
    EXPECT_EQ(encodeHeight(1.2f, HeightRange{1.2f, 1.2f}), 0);
}

TEST(Heightmap, SphereFacesCarryTheirHeightsRowUpColumnRight) {
    struct Case {
        const char* name;
        float (*radiusOf)(const glm::vec3&);
    };
    const Case cases[] = {
        {"constant", [](const glm::vec3&) { return 1.02f; }},
        {"rising to the north", [](const glm::vec3& d) { return 1.0f + 0.05f * d.y; }},
        {"rising towards +x", [](const glm::vec3& d) { return 1.0f + 0.05f * d.x; }},
    };
    const int32_t n = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Planet planet;
        shapeSphere(planet, n, c.radiusOf);
        const std::vector<HeightImage> faces = sphereFaceHeights(planet);
        ASSERT_EQ(faces.size(), 6u);
        // Face f's pixel (column k, image row n-1-r) is grid vertex (f, r, k).
        for (int32_t f = 0; f < 6; ++f) {
            for (int32_t r = 0; r < n; ++r) {
                for (int32_t k = 0; k < n; ++k) {
                    const glm::vec3 direction = glm::normalize(planet.vertices[(f * n + r) * n + k].position);
                    EXPECT_NEAR(faces[f].radius[(n - 1 - r) * n + k], c.radiusOf(direction), 1e-6f);
                }
            }
        }
    }
}

TEST(Heightmap, OutermostSurfaceSeenThroughAnInnerShell) {
    // An outer sphere of radius 1.5 around an inner one of radius 1 (a cave's wall).
    Planet outer, inner;
    shapeSphere(outer, 24, [](const glm::vec3&) { return 1.5f; });
    shapeSphere(inner, 24, [](const glm::vec3&) { return 1.0f; });
    std::vector<glm::vec3> positions;
    for (const Planet* shell : {&outer, &inner}) {
        for (const Vertex& v : shell->vertices) {
            positions.push_back(v.position);
        }
    }
    std::vector<uint32_t> indices = outer.indices;
    for (uint32_t i : inner.indices) {
        indices.push_back(i + static_cast<uint32_t>(outer.vertices.size()));
    }
    const HeightImage map = outermostRadiusMap(positions, indices, 96, 48);
    ASSERT_EQ(map.radius.size(), 96u * 48u);
    // Flat triangles sit inside the sphere by at most the sag of the widest
    // grid cell, a face's central one, whose diagonal spans 2 sqrt(2) / 23 radians.
    const float sag = 1.5f * (1.0f - std::cos(std::sqrt(2.0f) / 23.0f));
    for (float r : map.radius) {
        EXPECT_LE(r, 1.5f + 1e-5f);
        EXPECT_GE(r, 1.5f - sag);
    }
}
