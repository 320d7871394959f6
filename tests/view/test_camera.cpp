/*
 * Checks the projection and view matrices number by number, so a changed sign, a swapped index or
 * a mishandled framebuffer size shows at once. The tests share no state and may run in any order.
 */
#include <cmath>

#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include "view/Camera.h"

TEST(Projection, HasTheRightHandedPerspectiveElements) {
    const float fov = 90.0f, nearPlane = 0.1f, farPlane = 100.0f;
    const int width = 1900, height = 1000;
    const glm::mat4 p = perspectiveProjection(fov, width, height, nearPlane, farPlane);

    const float aspect = 1900.0f / 1000.0f;
    // The factor turns degrees into radians: 90 degrees halves to about 0.785, whose tangent is
    // about 1, so p[1][1] is about 1 and p[0][0] about 1 / 1.9 = 0.526.
    const float t = std::tan(fov * 0.017453292f / 2.0f);
    // glm indexes [column][row].
    EXPECT_FLOAT_EQ(p[0][0], 1.0f / (aspect * t));
    EXPECT_FLOAT_EQ(p[1][1], 1.0f / t);
    EXPECT_FLOAT_EQ(p[2][2], -(farPlane + nearPlane) / (farPlane - nearPlane));
    // This element makes clip w the negated view z, so the divide is by distance ahead of the eye.
    EXPECT_FLOAT_EQ(p[2][3], -1.0f);
    EXPECT_FLOAT_EQ(p[3][2], -(2.0f * farPlane * nearPlane) / (farPlane - nearPlane));
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            const bool listed = (c == r && c < 3) || (c == 2 && r == 3) || (c == 3 && r == 2);
            if (!listed) {
                EXPECT_EQ(p[c][r], 0.0f) << "element (" << c << ", " << r << ")";
            }
        }
    }
}

TEST(Projection, ZeroHeightFramebufferGivesAFiniteMatrix) {
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{800, 0}, std::pair{0, 600}}) {
        const glm::mat4 p = perspectiveProjection(90.0f, w, h, 0.1f, 100.0f);
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r) {
                EXPECT_TRUE(std::isfinite(p[c][r]));
            }
        }
    }
}

TEST(CameraView, LooksDownNegativeZFromTheEye) {
    const glm::mat4 v = cameraView({0, 0, 5}, {0, 0, -1}, {0, 1, 0});
    const glm::vec4 origin = v * glm::vec4(0, 0, 0, 1);
    EXPECT_FLOAT_EQ(origin.x, 0.0f);
    EXPECT_FLOAT_EQ(origin.y, 0.0f);
    // The eye stands at z = 5, so the world origin lies 5 units ahead, at negative z.
    EXPECT_FLOAT_EQ(origin.z, -5.0f);
}
