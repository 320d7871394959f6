// The samples of a classification batch still undecided after some noise
// terms, packed side by side, and the step that drops the ones the next bound
// decides, in vector lanes.
#pragma once

#include <cstdint>

namespace sampling {

// Room the arrays below need past their last sample: whole vectors are
// stored there (and overwritten by later samples).
constexpr int32_t vectorSlack = 64;

// Sample q: batch index id[q], point (x[q], y[q], z[q]), base sum over the
// layers so far sum[q]; it lies above 0 once sum + rest < above[q] and is
// solid once sum - rest > below[q], rest bounding the layers still to come.
struct PackedSamples {
    int32_t* id;
    float* x;
    float* y;
    float* z;
    float* sum;
    float* above;
    float* below;
};

// Where the ids of the samples a step decides go; solid may be null when
// nobody needs them.
struct DecidedIds {
    int32_t* above;
    int32_t aboveCount;
    int32_t* solid;
    int32_t solidCount;
};

// What a sample's thresholds depend on besides its own terms: the rounding
// margins of the density and of the terrain term, what a terrain term beyond
// the cap becomes, the inverse slopes of the base term, and the room the
// float comparisons of keepUndecided need.
struct ThresholdTerms {
    double densityMargin, terrainMargin;
    double overCap; // +inf when the cap clamps the terrain term, else 0
    double perBaseUnit, perNegativeBaseUnit;
    double comparisonRoom;
};

// A batch's samples as the thresholds see them: the points, the shape noise
// at each, and the mountain term's bounds (null when the term is +0
// everywhere).
struct ThresholdInputs {
    const float* x;
    const float* y;
    const float* z;
    const float* shapeNoise;
    float shapeScale; // noiseScale * shapeAmplitude, in float
    const double* mountainLow;
    const double* mountainHigh;
};

// For samples p < count: the radius and the shape term, as the density
// computes them in float, and the thresholds on the base sum that decide the
// sample, above[p] and below[p] as keepUndecided reads them (only for
// noiseScale > 0, where the base term grows with the sum). Reads and writes
// whole vectors: every array but the points needs vectorSlack elements past
// count.
void sumThresholds(const ThresholdTerms& terms, const ThresholdInputs& in, int32_t count, float* radius,
                   float* shape, float* above, float* below);

// Tests samples 0 .. count - 1 against rest: appends the ids of those proven
// above 0 (first test) and of those proven solid (second test, when the first
// fails) to decided, moves the others, in order, to the front of every
// array, and returns how many stay. In float: the caller rounds the
// thresholds outward and rest up far enough for the rounding of the sums.
// The instruction set is chosen at run time, like the batch noise's.
int32_t keepUndecided(const PackedSamples& samples, int32_t count, float rest, DecidedIds& decided);

// keepUndecided for a batch's first step, which packs the samples as it goes:
// sample p is at (x[p], y[p], z[p]) and has id p and a sum of +0 (samples.id,
// .x, .y, .z and .sum are only written); its thresholds are already in
// samples.above[p] and samples.below[p].
int32_t keepFirstUndecided(const float* x, const float* y, const float* z, const PackedSamples& samples,
                           int32_t count, float rest, DecidedIds& decided);

} // namespace sampling
