// SplitMix64 (Steele, Lea and Flood): a 64-bit counter through a fixed
// mixing function; twelve draws per seed, a few nanoseconds in all.
#include "params/Seed.h"

#include <cmath>

namespace {

class SplitMix64 {
public:
    explicit SplitMix64(uint64_t seed) : state(seed) {}

    // The state advances before it is mixed, so seed 0 does not yield 0 as its first draw; the
    // unsigned arithmetic simply wraps.
    uint64_t next() {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // In [low, high), rounded to three decimals.
    float between(double low, double high) {
        // The shift keeps the top 24 bits, which a double holds exactly, so unit stays below 1; a
        // draw of 8388608 gives 0.5, the middle of the range.
        const double unit = static_cast<double>(next() >> 40) / 16777216.0;
        const double value = low + unit * (high - low);
        return static_cast<float>(std::round(value * 1000.0) / 1000.0);
    }

    glm::vec3 vectorBetween(double low, double high) {
        // Separate statements fix the draw order as x, y, z; as constructor arguments the calls
        // could run in any order and change a seed's offsets.
        const float x = between(low, high);
        const float y = between(low, high);
        const float z = between(low, high);
        return glm::vec3(x, y, z);
    }

private:
    uint64_t state;
};

} // namespace

SeedOffsets offsetsForSeed(uint32_t seed) {
    SplitMix64 draws(seed);
    SeedOffsets offsets{};
    // All four vectors share one sequence, so reordering or inserting a draw changes every later
    // offset.
    offsets.noiseOffset = draws.vectorBetween(-10.0, 10.0);
    offsets.mountainOffset = draws.vectorBetween(-1000.0, 1000.0);
    offsets.maskOffset = draws.vectorBetween(-1000.0, 1000.0);
    offsets.shapeOffset = draws.vectorBetween(-1000.0, 1000.0);
    return offsets;
}

void applySeed(uint32_t seed, PlanetSettings& settings) {
    const SeedOffsets offsets = offsetsForSeed(seed);
    // These names must stay in the parameter table, because the lookup returns null for an unknown
    // name and is dereferenced unchecked.
    settings.valueOf(*findPlanetParameter("noiseOffset")) = offsets.noiseOffset;
    settings.valueOf(*findPlanetParameter("mountainOffset")) = offsets.mountainOffset;
    settings.valueOf(*findPlanetParameter("maskOffset")) = offsets.maskOffset;
    settings.valueOf(*findPlanetParameter("shapeOffset")) = offsets.shapeOffset;
}

bool parseSeed(const char* text, uint32_t& seed) {
    if (text == nullptr || *text == '\0') {
        return false;
    }
    uint64_t value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(*c - '0');
        // Checking after each digit keeps value small enough that the next multiplication cannot
        // overflow 64 bits, however long the text.
        if (value > UINT32_MAX) {
            return false;
        }
    }
    seed = static_cast<uint32_t>(value);
    return true;
}
