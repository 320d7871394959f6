/*
 * Turns camera and window values into glm matrices, keeping no state between calls.
 */
#include "view/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

namespace {

constexpr float degreesToRadians = 0.017453292f;

} // namespace

glm::mat4 perspectiveProjection(float fovDegrees, int width, int height, float nearPlane, float farPlane) {
    // Tested before the aspect division, which a zero height would break.
    if (width <= 0 || height <= 0) {
        return glm::mat4(1.0f);
    }
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    return glm::perspectiveRH_NO(fovDegrees * degreesToRadians, aspect, nearPlane, farPlane);
}

glm::mat4 cameraView(const glm::vec3& position, const glm::vec3& front, const glm::vec3& up) {
    // lookAtRH takes a point to look at, so front is added to position.
    return glm::lookAtRH(position, position + front, up);
}
