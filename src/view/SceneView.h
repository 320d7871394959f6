// The scene as the app shows it, written once for the window and the bake
// tool's picture: the fixed eye and light, and the projection's vertical field
// of view and clip planes. Pure values and matrix arithmetic, no GL.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "view/Camera.h"

struct SceneView {
    glm::vec3 cameraPos{0.0f, 0.0f, 5.0f};    // the eye, world units
    glm::vec3 cameraFront{0.0f, 0.0f, -1.0f}; // direction the eye looks in
    glm::vec3 cameraUp{0.0f, 1.0f, 0.0f};     // the view's up direction
    glm::vec3 lightPos{20.0f, 20.0f, 10.0f};  // the point light, world units ("lightPos0")
    float fov = 90.0f;                        // vertical field of view, degrees
    float nearPlane = 0.1f;                   // near clip distance
    float farPlane = 100.0f;                  // far clip distance

    // Right-handed look-at from the eye along cameraFront.
    glm::mat4 view() const { return cameraView(cameraPos, cameraFront, cameraUp); }
    // The perspective for a framebuffer of this size (the identity at zero height).
    glm::mat4 projection(int width, int height) const {
        return perspectiveProjection(fov, width, height, nearPlane, farPlane);
    }
};
