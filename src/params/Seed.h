// A planet seed: one number that picks the four noise offsets (base shape,
// mountains, mountain mask, and where the shape is taken from the noise), so
// a new planet needs no typed offsets. The app's "Seed" field and "Random"
// button and `veltrane-bake --seed N` all go through offsetsForSeed, so one
// seed gives one planet everywhere. The process-wide noise seed (1337) is not
// touched.
//
// The shape offset is what makes a seed's continents its own: it moves every
// base-shape layer and the marching cubes' large-scale shape noise by up to
// 10 lattice cells (the noise's frequency is 0.01), where the other offsets
// either move the base shape by a fraction of a cell or only the mountains.
//
// The mapping, fixed for good (presets keep the offsets themselves):
//   a SplitMix64 sequence starts from the seed; its first twelve outputs, in
//   the order noise x, y, z, mountain x, y, z, mask x, y, z, shape x, y, z,
//   each give u = (top 24 bits) / 2^24 in [0, 1); the component is
//   low + u * (high - low) computed in double, rounded to three decimals
//   (what the panel shows) and stored as a float. Noise offsets lie in
//   [-10, 10) (the panel's slider range), mountain, mask and shape offsets
//   in [-1000, 1000). The first nine draws are those of the earlier
//   nine-draw mapping, so a seed keeps its noise, mountain and mask offsets.
#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

#include "params/PlanetParameters.h"

struct SeedOffsets {
    glm::vec3 noiseOffset;    // offset of the base-shape noise
    glm::vec3 mountainOffset; // offset of the mountain noise
    glm::vec3 maskOffset;     // offset of the mountain-mask noise
    glm::vec3 shapeOffset;    // where the shape is taken from the noise
};

SeedOffsets offsetsForSeed(uint32_t seed);
// Writes the seed's four offsets into the settings; every other value stays.
void applySeed(uint32_t seed, PlanetSettings& settings);
// Reads a seed as the app's field and the bake tool take it: decimal digits
// only (no sign, no leading "0x", a leading zero is just a zero), at most
// 4294967295. False for anything else, seed untouched.
bool parseSeed(const char* text, uint32_t& seed);
