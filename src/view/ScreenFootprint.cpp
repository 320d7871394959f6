// The sphere's footprint from the cube around it in eye space: the cube
// holds the sphere, and while all eight corners lie in front of the eye the
// projection maps the cube onto the hull of the projected corners, so their
// bounding box holds every point of the sphere's image. One pixel more on
// each side covers the float rounding of the projection and of the
// rasteriser's pixel-centre test.
#include "view/ScreenFootprint.h"

#include <algorithm>
#include <cmath>

#include <glm/vec4.hpp>

PixelRect sphereFootprint(const glm::vec3& centre, float radius, const glm::mat4& view,
                          const glm::mat4& projection, int width, int height) {
    const PixelRect whole{0, 0, std::max(width, 0), std::max(height, 0)};
    const glm::vec4 eyeCentre = view * glm::vec4(centre, 1.0f);
    // note: the view matrix is a rotation and a translation, so the sphere
    // keeps its radius in eye space
    if (!(radius >= 0.0f) || !std::isfinite(radius) || !std::isfinite(eyeCentre.x) ||
        !std::isfinite(eyeCentre.y) || !std::isfinite(eyeCentre.z)) {
        return whole;
    }
    float left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec4 eye(eyeCentre.x + ((corner & 1) != 0 ? radius : -radius),
                            eyeCentre.y + ((corner & 2) != 0 ? radius : -radius),
                            eyeCentre.z + ((corner & 4) != 0 ? radius : -radius), 1.0f);
        const glm::vec4 clip = projection * eye;
        // a corner at or behind the eye: the image is not bounded by the corners
        if (!(clip.w > 1e-6f * (std::fabs(clip.x) + std::fabs(clip.y) + 1.0f))) {
            return whole;
        }
        const float x = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(width);
        const float y = (clip.y / clip.w * 0.5f + 0.5f) * static_cast<float>(height);
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    if (!(left <= right && bottom <= top)) {
        return whole;
    }
    // pixels [floor(left) - 1, ceil(right) + 1), clamped to the target
    const float low = -1.0f;
    const float highX = static_cast<float>(width) + 1.0f;
    const float highY = static_cast<float>(height) + 1.0f;
    const int x0 = static_cast<int>(std::clamp(std::floor(left) - 1.0f, low, highX));
    const int x1 = static_cast<int>(std::clamp(std::ceil(right) + 1.0f, low, highX));
    const int y0 = static_cast<int>(std::clamp(std::floor(bottom) - 1.0f, low, highY));
    const int y1 = static_cast<int>(std::clamp(std::ceil(top) + 1.0f, low, highY));
    PixelRect rect;
    rect.x = std::clamp(x0, 0, whole.width);
    rect.y = std::clamp(y0, 0, whole.height);
    rect.width = std::clamp(x1, 0, whole.width) - rect.x;
    rect.height = std::clamp(y1, 0, whole.height) - rect.y;
    return rect;
}
