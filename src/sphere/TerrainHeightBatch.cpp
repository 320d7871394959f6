// The surface generator's terrain heights for blocks of vertices at a time:
// each noise layer is evaluated for a whole block by the vectorised batch
// noise (noise/NoiseBatch.h, which also scales the points in its lanes), and
// the sums, the ridge shaping (powf per vertex, through libm) and the final
// displacement run as plain loops over the block in the scalar code's order
// of operations, so every vertex gets the bits terrain::applyHeightTo gives
// it. The displacement's roots and quotients run several vertices per
// instruction; the next block's records are prefetched a share per base layer.
//
// Cost: noiseLayers + detailLevel (when the mountains matter) batch noise
// calls per block, plus one for the mask unless its point is provably the
// same for every vertex (a zero mask roughness). Blocks go to the TBB worker
// pool; the arrays of a block live on the stack, nothing is allocated.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "noise/NoiseBatch.h"
#include "noise/NoiseGenerator.h"
#include "sphere/Planet.h"
#include "sphere/SquareRoots.h"
#include "sphere/TerrainHeight.h"

using namespace terrain;

namespace {

constexpr size_t blockSize = 256; // vertices per block: a few kilobytes of arrays, all in cache

// The coordinates of the mask's noise.
struct LayerInput {
    float x[blockSize];
    float y[blockSize];
    float z[blockSize];
};

struct Block {
    size_t count;        // vertices in this block
    float px[blockSize]; // positions as they are before the displacement
    float py[blockSize];
    float pz[blockSize];
    float base[blockSize]; // Planet::baseNoise
    float mask[blockSize]; // the mask's noise value, before its scale and clamp
    float mountain[blockSize];
};

// The noise of one layer at point * frequency + offset per axis; the batch
// noise scales the points in its own lanes, two roundings as written.
void noiseOfLayer(const NoiseGenerator& noise, const float* px, const float* py, const float* pz,
                  size_t count, float frequency, const glm::vec3& offset, float* out) {
    const float moved[3] = {offset.x, offset.y, offset.z};
    noise::getNoiseBatchScaled(noise, px, py, pz, noise::scaledThenMoved(frequency, moved), out, count);
}

// Asks for the records of the next block a share at a time, between the
// noise layers of this one, so they are in cache when its positions are read
// (a burst of all at once would stall on the memory system instead).
class NextBlockPrefetch {
public:
    NextBlockPrefetch(const Vertex* next, size_t count, int32_t shares)
        : at(reinterpret_cast<const char*>(next)), end(at + count * sizeof(Vertex)),
          bytesPerShare(shares > 0 ? (count * sizeof(Vertex)) / static_cast<size_t>(shares) + lineBytes : 0) {
    }
    void nextShare() {
        const char* shareEnd =
            end - at > static_cast<std::ptrdiff_t>(bytesPerShare) ? at + bytesPerShare : end;
        for (; at < shareEnd; at += lineBytes) {
            __builtin_prefetch(at);
        }
    }

private:
    static constexpr size_t lineBytes = 64;
    const char* at;
    const char* end;
    size_t bytesPerShare;
};

// Planet::baseNoise for the block.
void baseOfBlock(const Planet& planet, Block& block, NextBlockPrefetch& prefetch) {
    float sum[blockSize];
    float n[blockSize];
    std::fill_n(sum, block.count, 0.0f);
    float frequency = planet.noiseRoughnessBase;
    float amplitude = 1.0f;
    const glm::vec3 offset = planet.baseLayerOffset();
    for (int32_t layer = 0; layer < planet.noiseLayers; ++layer) {
        prefetch.nextShare();
        noiseOfLayer(planet.noiseSettings, block.px, block.py, block.pz, block.count, frequency, offset, n);
        for (size_t i = 0; i < block.count; ++i) {
            sum[i] = sum[i] + n[i] * amplitude;
        }
        frequency = frequency * planet.noiseRoughnessScalar;
        amplitude = amplitude * planet.noisePersistence;
    }
    for (size_t i = 0; i < block.count; ++i) {
        float s = sum[i];
        if (s < 0.0f) {
            s = s * negativeBaseFactor;
        }
        block.base[i] = s * planet.noiseScale;
    }
}

// The mask's noise value. With a zero roughness every finite point's mask
// coordinate is (+-0 * 50) + offset, exactly the offset when no component of
// it is zero, so one evaluation serves the whole block.
void maskOfBlock(const Planet& planet, Block& block, LayerInput& in, bool pointIsOffset) {
    const float roughness = planet.mountainRoughness;
    const glm::vec3& offset = planet.maskOffset;
    bool allFinite = true;
    for (size_t i = 0; i < block.count; ++i) {
        allFinite = allFinite && std::isfinite(block.px[i]) && std::isfinite(block.py[i]) &&
                    std::isfinite(block.pz[i]);
    }
    if (pointIsOffset && allFinite) {
        std::fill_n(block.mask, block.count, planet.noiseSettings.getNoise(offset.x, offset.y, offset.z));
        return;
    }
    for (size_t i = 0; i < block.count; ++i) {
        in.x[i] = (roughness * block.px[i]) * maskFrequencyScale + offset.x;
        in.y[i] = (roughness * block.py[i]) * maskFrequencyScale + offset.y;
        in.z[i] = (roughness * block.pz[i]) * maskFrequencyScale + offset.z;
    }
    noise::getNoiseBatch(planet.noiseSettings, in.x, in.y, in.z, block.mask, block.count);
}

// Planet::mountainNoise at the shifted points of the block.
void mountainOfBlock(const Planet& planet, Block& block) {
    float qx[blockSize], qy[blockSize], qz[blockSize];
    float sum[blockSize], weight[blockSize], n[blockSize];
    for (size_t i = 0; i < block.count; ++i) {
        qx[i] = block.px[i] + mountainShift;
        qy[i] = block.py[i] + mountainShift;
        qz[i] = block.pz[i] + mountainShift;
        sum[i] = 0.0f;
        weight[i] = 1.0f;
    }
    float frequency = planet.mountainFrequency * mountainFrequencyScale;
    float amplitude = 1.0f;
    for (int32_t layer = 0; layer < planet.detailLevel; ++layer) {
        noiseOfLayer(planet.noiseSettings, qx, qy, qz, block.count, frequency, planet.mountainOffset, n);
        for (size_t i = 0; i < block.count; ++i) {
            sum[i] = sum[i] + ridgeLayer(n[i], planet.power, planet.gain, weight[i]) * amplitude;
        }
        frequency = frequency * planet.detailLacunarity;
        amplitude = amplitude * planet.detailPersistence;
    }
    for (size_t i = 0; i < block.count; ++i) {
        block.mountain[i] = mountainFromRidgeSum(sum[i], planet.mountainHeight, planet.baseHeight);
    }
}

// The points moved along their radius: (p * (1 / |p|)) * (1 + height), each
// product in that order, several points per instruction.
void movedPoints(const float* __restrict x, const float* __restrict y, const float* __restrict z,
                 const float* __restrict height, size_t count, float* __restrict inverseLength,
                 float* __restrict mx, float* __restrict my, float* __restrict mz) {
    for (size_t i = 0; i < count; ++i) {
        inverseLength[i] = x[i] * x[i] + y[i] * y[i] + z[i] * z[i];
    }
    sphereGrid::squareRoots(inverseLength, inverseLength, count);
    for (size_t i = 0; i < count; ++i) {
        const float inverse = 1.0f / inverseLength[i];
        const float radius = 1.0f + height[i];
        mx[i] = (x[i] * inverse) * radius;
        my[i] = (y[i] * inverse) * radius;
        mz[i] = (z[i] * inverse) * radius;
    }
}

// The tail of applyHeightTo: mask scale and clamp, the height, the move
// along the radius, the normal cleared.
void displaceBlock(const Planet& planet, const Block& block, Vertex* vertices) {
    float height[blockSize];
    for (size_t i = 0; i < block.count; ++i) {
        float mountainMask = block.mask[i] * planet.noiseScale;
        if (mountainMask < 0.0f) {
            mountainMask = 0.0f;
        }
        if (static_cast<double>(mountainMask) > maskCeiling) {
            mountainMask = static_cast<float>(maskCeiling);
        }
        height[i] = planet.showMountainMask
                        ? mountainMask
                        : std::max(block.mountain[i], 0.0f) * mountainMask + block.base[i];
    }
    float scratch[blockSize], mx[blockSize], my[blockSize], mz[blockSize];
    movedPoints(block.px, block.py, block.pz, height, block.count, scratch, mx, my, mz);
    for (size_t i = 0; i < block.count; ++i) {
        vertices[i].position = glm::vec3(mx[i], my[i], mz[i]);
        vertices[i].normal = glm::vec3(0.0f);
    }
}

} // namespace

void terrain::applyHeightsBatched(Planet& planet, bool mountainsMatter) {
    const glm::vec3& maskOffset = planet.maskOffset;
    const bool maskPointIsOffset = planet.mountainRoughness == 0.0f && maskOffset.x != 0.0f &&
                                   maskOffset.y != 0.0f && maskOffset.z != 0.0f &&
                                   std::isfinite(maskOffset.x) && std::isfinite(maskOffset.y) &&
                                   std::isfinite(maskOffset.z);
    const size_t count = planet.vertices.size();
    const size_t blocks = (count + blockSize - 1) / blockSize;
    // every vertex is computed alone and in full, so the order of work changes nothing
    tbb::parallel_for(tbb::blocked_range<size_t>(0, blocks, 4), [&](const tbb::blocked_range<size_t>& range) {
        Block block;
        LayerInput in;
        for (size_t b = range.begin(); b != range.end(); ++b) {
            const size_t first = b * blockSize;
            Vertex* vertices = planet.vertices.data() + first;
            block.count = std::min(blockSize, count - first);
            for (size_t i = 0; i < block.count; ++i) {
                block.px[i] = vertices[i].position.x;
                block.py[i] = vertices[i].position.y;
                block.pz[i] = vertices[i].position.z;
            }
            // the next block of this task, if any, is asked for during this one's base layers
            const size_t nextCount =
                b + 1 != range.end() ? std::min(blockSize, count - first - blockSize) : 0;
            NextBlockPrefetch prefetch(nextCount > 0 ? vertices + blockSize : vertices, nextCount,
                                       planet.noiseLayers);
            baseOfBlock(planet, block, prefetch);
            maskOfBlock(planet, block, in, maskPointIsOffset);
            if (mountainsMatter) {
                mountainOfBlock(planet, block);
            } else {
                std::fill_n(block.mountain, block.count, 0.0f);
            }
            displaceBlock(planet, block, vertices);
        }
    });
}
