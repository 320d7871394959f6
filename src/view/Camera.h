// The fixed camera and the projection the planet pass uses. Pure matrix
// arithmetic, so it is testable without a GL context.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

// Right-handed perspective with clip depth -1..1. The field of view is in
// degrees. A framebuffer of zero height (a minimised window) has no aspect:
// the result is then the identity, which is never used for drawing.
glm::mat4 perspectiveProjection(float fovDegrees, int width, int height, float nearPlane, float farPlane);

// Right-handed look-at from position towards position + front.
glm::mat4 cameraView(const glm::vec3& position, const glm::vec3& front, const glm::vec3& up);
