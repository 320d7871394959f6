// Coherent 3D noise: one process-wide settings record and the six noise kinds
// behind getNoise, the single entry point the terrain code samples.
//
// Evaluation is single precision with 32-bit wrapping integer hashing; it keeps
// no state, allocates nothing and reads the settings afresh on every call.
// The lattice helpers shared by the kinds live in NoiseLattice.h, the transform
// and layering helpers of getNoise in NoiseLayering.h.
#pragma once

#include <cstdint>

enum NoiseType : int32_t {
    OpenSimplex2 = 0,
    OpenSimplex2S = 1,
    Cellular = 2,
    Perlin = 3,
    ValueCubic = 4,
    Value = 5,
};

enum class Rotation3D : int32_t { None = 0, ImproveXY = 1, ImproveXZ = 2 };
enum class FractalType : int32_t { None = 0, FBm = 1, Ridged = 2, PingPong = 3 };
enum class CellDistance : int32_t { Euclidean = 0, EuclideanSquared = 1, Manhattan = 2, Hybrid = 3 };
enum class CellReturn : int32_t {
    CellValue = 0,
    NearestDistance = 1,
    SecondDistance = 2,
    DistanceMean = 3,
    DistanceDifference = 4,
    DistanceProduct = 5,
    DistanceRatio = 6,
};

class NoiseGenerator {
public:
    // Settings, every field 32 bits wide. Stored as plain int32 so that values
    // outside the enumerations stay representable (they have defined fallbacks).
    int32_t seed = 0;               // base seed; fractal octave i uses seed + i
    float frequency = 0.0f;         // factor applied to x, y, z before anything else
    int32_t noiseType = 0;          // NoiseType evaluated by noiseOfType
    int32_t rotation3D = 0;         // Rotation3D: lattice orientation transform
    int32_t fractalType = 0;        // FractalType; anything outside 1..3 is a single evaluation
    int32_t fractalOctaves = 0;     // octave count of the fractal modes
    float fractalLacunarity = 0.0f; // per-octave coordinate factor
    float fractalGain = 0.0f;       // per-octave amplitude factor (signed)
    float fractalWeighting = 0.0f;  // 0: amplitudes ignore the previous octave's value
    float pingPongScale = 0.0f;     // factor applied before the ping-pong fold
    int32_t cellDistance = 0;       // CellDistance of the cellular kind
    int32_t cellReturn = 0;         // CellReturn of the cellular kind
    float cellJitter = 0.0f;        // feature-point displacement factor of the cellular kind

    // The settings every planet construction assigns: one plain OpenSimplex2S
    // evaluation per getNoise call, seed 1337, frequency 0.01.
    static NoiseGenerator terrainSettings();

    bool operator==(const NoiseGenerator&) const = default;

    // Scales by frequency, carries the point into the lattice space of the
    // selected kind, then evaluates once or sums the fractal octaves. Infinite
    // and huge coordinates are clamped to the lattice range; a NaN gives NaN.
    float getNoise(float x, float y, float z) const;

    // The noise kind selected by noiseType; 0.0 for values outside 0..5.
    float noiseOfType(int32_t seed, float x, float y, float z) const;

    // The six kinds. The OpenSimplex kinds expect coordinates already carried
    // into their lattice space by getNoise's transform. Coordinates beyond the
    // int32 lattice range are clamped to its ends, so huge and infinite inputs
    // give finite results; a NaN coordinate gives NaN.
    static float openSimplex2Noise(int32_t seed, float x, float y, float z);  // about [-1, 1]
    static float openSimplex2SNoise(int32_t seed, float x, float y, float z); // about [-1, 1]
    float cellularNoise(int32_t seed, float x, float y, float z) const;       // reads the cell* settings
    static float perlinNoise(int32_t seed, float x, float y, float z);        // about [-1, 1]
    static float valueCubicNoise(int32_t seed, float x, float y, float z); // overshoots [-1, 1]; abs <= 5.07
    static float valueNoise(int32_t seed, float x, float y, float z);      // [-1, 1)
};

namespace noise {

// Lattice hash words: a primed coordinate is the lattice coordinate times its
// prime, wrapped to 32 bits.
constexpr uint32_t primeX = 501125321u;          // 0x1DDE90C9
constexpr uint32_t primeY = 1136930381u;         // 0x43C42E4D
constexpr uint32_t primeZ = 1720413743u;         // 0x668B6E2F
constexpr uint32_t hashMultiplier = 668265261u;  // 0x27D4EB2D
constexpr uint32_t secondLatticeSeed = 1293373u; // seed offset of the OpenSimplex2S second lattice

extern const float gradients3D[64 * 4];    // rows (gx, gy, gz, 0): cube-edge directions
extern const float cellOffsets3D[256 * 4]; // rows (ox, oy, oz, 0): unit feature-point offsets

} // namespace noise
