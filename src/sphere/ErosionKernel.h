// The erosion brush's kernel, shared by the brush builders.
#pragma once

#include <cstdint>
#include <vector>

namespace erosion {

struct KernelEntry {
    int32_t dx;   // columns to walk (right when positive)
    int32_t dy;   // rows to walk (up when positive)
    float weight; // share of the eroded amount, normalised over the whole kernel
};

// Offsets within radius, rows outer, weighted by 1 - distance / radius and
// normalised to sum to 1. A radius that is not a usable positive size gives no
// entries, so erosion then removes nothing.
std::vector<KernelEntry> brushKernel(float radius);

} // namespace erosion
