// The pixels a planet can cover on screen, so that a frame clears, draws and
// composites only those and copies the starfield everywhere else. Pure
// matrix arithmetic, testable without a GL context.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

// A rectangle of whole pixels, origin at the lower left as GL counts them.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

// Every pixel whose centre a triangle inside the sphere (centre, radius, in
// world space) can cover under view and projection, in a target of width x
// height pixels: the whole target when part of the sphere lies at or behind
// the eye, an empty rectangle when it is all off screen.
PixelRect sphereFootprint(const glm::vec3& centre, float radius, const glm::mat4& view,
                          const glm::mat4& projection, int width, int height);
