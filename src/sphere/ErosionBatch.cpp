// The fast erosion's batch. Droplets are sequential in their effect: each
// reads the heights the one before left. They run on a copy of every vertex's
// position with its length beside it (16 bytes a vertex instead of the 60 of
// a vertex record, and a lookup is a load instead of a square root; the length
// is taken again after every write, so it is always the one the plain erosion
// computes). The positions a batch moved go back into the vertex records at
// its end, and the normals are recomputed only around them. With a second
// thread asked for, odd droplets run ahead (ErosionAhead.cpp); by default
// they all run on the calling thread, which measured faster on two cores.
// Cost per droplet step: two bilinear lookups of four loads each and at most
// one brush pass of one multiply, one division and one length per entry.
#include "sphere/ErosionBatch.h"
#include "output/LibraryLog.h"

#include <algorithm>

#include <glm/geometric.hpp>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "sphere/ErosionAhead.h"
#include "sphere/ErosionDroplet.h"
#include "sphere/Planet.h"
#include "sphere/SphereGrid.h"

namespace {

// Batches run on one thread after a batch on two that gained little.
constexpr int32_t aheadPauseBatches = 8;

// The cache's points: what the droplets in order read and write.
struct DirectSurface {
    const Planet& planet;
    erosion::PointHeight* points;
    erosion::DropletCache& cache;

    float height(int32_t v) const { return points[v].height; }
    bool setHeight(int32_t v, float h) {
        erosion::PointHeight& point = points[v];
        if (!erosion::alongRadius(point.position, point.height, h, point.position)) {
            return false;
        }
        point.height = glm::length(point.position);
        erosion::noteMoved(cache, v);
        return true;
    }
};

// Whether the cache still holds the heights of these vertices as the last
// batch left them.
bool cacheCurrent(const Planet& planet) {
    const erosion::DropletCache& cache = planet.erosionCache;
    return cache.vertexData == planet.vertices.data() && cache.vertexCount == planet.vertices.size() &&
           cache.points.size() == planet.vertices.size() && cache.dropletsDoneAfter == planet.dropletsDone;
}

// Takes every height afresh from the positions; every normal is then stale.
void restartCache(Planet& planet) {
    erosion::DropletCache& cache = planet.erosionCache;
    const size_t count = planet.vertices.size();
    cache.points.resize(count);
    cache.movedMark.assign(count, 0);
    cache.moved.clear();
    cache.batchMark = 1;
    cache.writtenMark.assign(count, 0);
    cache.versions.assign(count, 0);
    cache.written.clear();
    cache.mark = 1;
    cache.allWritten = true;
    const Vertex* vertices = planet.vertices.data();
    erosion::PointHeight* points = cache.points.data();
    tbb::parallel_for(tbb::blocked_range<size_t>(0, count, 16384),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (size_t v = range.begin(); v != range.end(); ++v) {
                              points[v] = {vertices[v].position, glm::length(vertices[v].position)};
                          }
                      });
    cache.vertexData = planet.vertices.data();
    cache.vertexCount = count;
}

} // namespace

bool erosion::runBatch(Planet& planet, const BatchOptions& options) {
    if (planet.dropletsDone >= planet.dropletBudget || planet.erosionHalted) {
        return false;
    }
    const int32_t n = planet.meshDetail;
    // note: the grid must still match the arrays it was built with (meshDetail
    // may have been edited since); otherwise there is nothing safe to erode.
    const BrushTable& brushes = planet.erosionBrushes;
    if (!sphereGrid::validDetail(n) || planet.vertices.size() != sphereGrid::vertexCount(n) ||
        !brushes.builtFor(n, planet.vertices.size())) {
        return false;
    }
    // The last batch is cut to what is left of the budget, so the budget is exact.
    const int64_t remaining = int64_t{planet.dropletBudget} - planet.dropletsDone;
    const int32_t batch = static_cast<int32_t>(std::min<int64_t>(planet.dropletsPerUpdate, remaining));
    if (batch <= 0) {
        return false;
    }
    if (!cacheCurrent(planet)) {
        restartCache(planet);
    }
    const int32_t threads = options.stop != nullptr ? 1
                            : options.threads > 0   ? options.threads
                                                    : tbb::this_task_arena::max_concurrency();

    const DropletParameters parameters = DropletParameters::of(planet);
    int32_t simulated = 0;
    bool halted = false;
    DropletCache& cache = planet.erosionCache;
    if (threads >= 2 && batch >= 2 && (cache.aheadPause == 0 || options.interleaved)) {
        const AheadMode mode = options.interleaved ? AheadMode::Interleaved : AheadMode::Concurrent;
        const int64_t takenBefore = cache.aheadTaken;
        simulated = runDropletsAhead(planet, parameters, batch, mode, halted);
        // Fewer than one odd droplet in five taken: the second thread costs
        // more than it gives, so the next batches run on this one alone.
        if ((cache.aheadTaken - takenBefore) * 10 < simulated) {
            cache.aheadPause = aheadPauseBatches;
        }
    } else {
        cache.aheadPause = std::max(cache.aheadPause - 1, 0);
        DirectSurface surface{planet, cache.points.data(), cache};
        const std::atomic<bool>* stop = options.stop;
        while (simulated < batch && !halted && (stop == nullptr || !stop->load(std::memory_order_relaxed))) {
            halted = runDroplet(parameters, brushes, surface, planet.randomState) == DropletEnd::Halted;
            ++simulated;
        }
    }
    if (halted) {
        // A cell that cannot be interpolated, or a height that cannot be
        // written soundly: erosion stops until the next generation.
        libraryText("Error in calculating heights!");
        planet.erosionHalted = true;
    }

    // The moved positions back into the vertex records.
    for (int32_t v : cache.moved) {
        planet.vertices[static_cast<size_t>(v)].position = cache.points[static_cast<size_t>(v)].position;
    }
    cache.moved.clear();
    if (++cache.batchMark == 0) {
        std::fill(cache.movedMark.begin(), cache.movedMark.end(), 0u);
        cache.batchMark = 1;
    }

    planet.dropletsDone += simulated;
    planet.erosionCache.dropletsDoneAfter = planet.dropletsDone;
    if (options.refreshNormals) {
        refreshNormals(planet);
    }
    return true;
}
