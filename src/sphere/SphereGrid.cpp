// Moving a droplet position across a cube-sphere face edge: a fixed table of
// the twelve edge transitions, constant time per crossing.
#include "sphere/SphereGrid.h"

// The transitions mirror the neighbour steps of the sphere mesh.
void sphereGrid::crossFaceEdge(int32_t n, float& x, float& y, int32_t& face) {
    const float size = static_cast<float>(n);
    const float last = static_cast<float>(n - 1);
    // clang-format off
    if (y >= size) { // over the top edge
        const float oldX = x;
        switch (face) {
        case 0:  face = 4; x = oldX;        y = 0.0f;        break;
        case 1:  face = 4; x = last;        y = oldX;        break;
        case 2:  face = 4; x = last - oldX; y = last;        break;
        case 3:  face = 4; x = 0.0f;        y = last - oldX; break;
        case 4:  face = 2; x = last - oldX; y = last;        break;
        default: face = 0; x = oldX;        y = 0.0f;        break;
        }
    }
    if (y < 0.0f) { // over the bottom edge
        const float oldX = x;
        switch (face) {
        case 0:  face = 5; x = oldX;        y = last;        break;
        case 1:  face = 5; x = last;        y = last - oldX; break;
        case 2:  face = 5; x = last - oldX; y = 0.0f;        break;
        case 3:  face = 5; x = 0.0f;        y = oldX;        break;
        case 4:  face = 0; x = oldX;        y = last;        break;
        default: face = 2; x = last - oldX; y = 0.0f;        break;
        }
    }
    if (x < 0.0f) { // over the left edge
        const float oldY = y;
        switch (face) {
        case 4:  face = 3;                x = last - oldY; y = last; break;
        case 5:  face = 3;                x = oldY;        y = 0.0f; break;
        default: face = (face + 3) % 4;   x = x + size;              break;
        }
    } else if (x >= size) { // over the right edge
        const float oldY = y;
        switch (face) {
        case 4:  face = 1;                x = oldY;        y = last; break;
        case 5:  face = 1;                x = last - oldY; y = 0.0f; break;
        default: face = (face + 1) % 4;   x = x - size;              break;
        }
    }
    // clang-format on
}
