// Where each of the cube-sphere's six face grids lies on the cube [-1, 1]^3.
#pragma once

#include <glm/vec3.hpp>

#include "sphere/SphereGrid.h"

namespace sphereGrid {

struct FaceFrame {
    glm::vec3 corner;     // position of column 0, row 0 before projection
    glm::vec3 columnSpan; // from column 0 to column n-1
    glm::vec3 rowSpan;    // from row 0 to row n-1
};

// Faces 0..3 ring the y axis (z = -1, x = +1, z = +1, x = -1); 4 is y = +1, 5 is y = -1.
constexpr FaceFrame faceFrames[faceCount] = {
    {{-1.0f, -1.0f, -1.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}},
    {{1.0f, -1.0f, -1.0f}, {0.0f, 0.0f, 2.0f}, {0.0f, 2.0f, 0.0f}},
    {{1.0f, -1.0f, 1.0f}, {-2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}},
    {{-1.0f, -1.0f, 1.0f}, {0.0f, 0.0f, -2.0f}, {0.0f, 2.0f, 0.0f}},
    {{-1.0f, 1.0f, -1.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}},
    {{-1.0f, -1.0f, 1.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -2.0f}},
};

} // namespace sphereGrid
