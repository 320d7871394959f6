// The region a frame clears, draws and composites the planet in: every pixel
// a point of the sphere projects to lies inside it, and it is the whole
// target whenever the corners cannot bound the image.
#include <cmath>
#include <random>

#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include "view/SceneView.h"
#include "view/ScreenFootprint.h"

namespace {

constexpr int width = 1920;
constexpr int height = 1080;

bool inside(const PixelRect& r, int x, int y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

} // namespace

TEST(SphereFootprint, holdsEveryPixelTheSphereProjectsTo) {
    const SceneView scene;
    const glm::mat4 view = scene.view();
    const glm::mat4 projection = scene.projection(width, height);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    struct Case {
        glm::vec3 centre;
        float radius;
    };
    // the default planet, one close to the eye, one at the edge of the view
    // and partly outside it
    for (const Case& c :
         {Case{{0.0f, 0.0f, 0.0f}, 1.2f}, Case{{0.3f, -0.2f, 3.0f}, 0.8f}, Case{{5.5f, 2.0f, -1.0f}, 1.0f}}) {
        const PixelRect rect = sphereFootprint(c.centre, c.radius, view, projection, width, height);
        EXPECT_LT(int64_t{rect.width} * rect.height, int64_t{width} * height);
        EXPECT_GE(rect.x, 0);
        EXPECT_GE(rect.y, 0);
        EXPECT_LE(rect.x + rect.width, width);
        EXPECT_LE(rect.y + rect.height, height);
        for (int n = 0; n < 20000; ++n) {
            glm::vec3 d(unit(random), unit(random), unit(random));
            if (glm::length(d) > 1.0f) {
                continue;
            }
            // points on and inside the sphere
            d = n % 2 == 0 ? d / glm::length(d) : d;
            const glm::vec4 clip = projection * view * glm::vec4(c.centre + d * c.radius, 1.0f);
            const float x = (clip.x / clip.w * 0.5f + 0.5f) * width;
            const float y = (clip.y / clip.w * 0.5f + 0.5f) * height;
            const int px = static_cast<int>(std::floor(x));
            const int py = static_cast<int>(std::floor(y));
            if (px < 0 || py < 0 || px >= width || py >= height) {
                continue; // off screen: no pixel to hold
            }
            ASSERT_TRUE(inside(rect, px, py)) << "pixel " << px << ", " << py << " of the sphere at "
                                              << c.centre.x << ", " << c.centre.y << ", " << c.centre.z;
        }
    }
}

TEST(SphereFootprint, isTheWholeTargetOrNothingWhereTheCornersCannotBoundIt) {
    const SceneView scene; // the eye at z = 5, looking down -z
    const glm::mat4 view = scene.view();
    const glm::mat4 projection = scene.projection(width, height);
    const PixelRect whole{0, 0, width, height};
    struct Case {
        const char* what;
        glm::vec3 centre;
        float radius;
        bool wholeTarget;
    };
    for (const Case& c : {
             Case{"the eye inside the sphere", {0.0f, 0.0f, 4.5f}, 1.0f, true},
             Case{"the sphere behind the eye", {0.0f, 0.0f, 9.0f}, 1.0f, true},
             Case{"a corner at the eye's plane", {0.0f, 0.0f, 4.0f}, 1.0f, true},
             Case{"a NaN radius", {0.0f, 0.0f, 0.0f}, NAN, true},
             Case{"an infinite radius", {0.0f, 0.0f, 0.0f}, INFINITY, true},
             Case{"far to the left, in front", {-60.0f, 0.0f, 0.0f}, 1.0f, false},
         }) {
        const PixelRect rect = sphereFootprint(c.centre, c.radius, view, projection, width, height);
        if (c.wholeTarget) {
            EXPECT_EQ(rect, whole) << c.what;
        } else {
            EXPECT_TRUE(rect.width == 0 || rect.height == 0) << c.what;
        }
    }
}
