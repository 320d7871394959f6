// The background builder: one worker thread that waits for a request, applies
// the snapshot to its own generator and builds, with a cancel flag the build
// reads at every batch of planes. Requests and results pass through one mutex; the build
// itself runs outside it.
#include "builder/PlanetBuilder.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    return static_cast<double>(elapsed.count()) / 1e9;
}

} // namespace

PlanetBuilder::PlanetBuilder(double probeAfter)
    : fullGenerator(std::make_unique<MarchingCubes>(MarchingCubes::InitialBuild::Deferred)),
      previewGenerator(std::make_unique<MarchingCubes>(MarchingCubes::InitialBuild::Deferred)),
      probeAfterSeconds(probeAfter), worker([this] { workerLoop(); }) {}

PlanetBuilder::~PlanetBuilder() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        waiting.reset();
        cancelFlag.store(true);
    }
    wake.notify_all();
    worker.join();
}

uint64_t PlanetBuilder::requestBuild(const PlanetSettings& settings, BuildKind kind, bool followsSlider) {
    assert(settings.generator == GeneratorKind::MarchingCubes && "the builder builds marching-cubes planets");
    uint64_t request;
    {
        std::lock_guard lock(mutex);
        request = ++lastRequest;
        followsSlider = followsSlider || kind == BuildKind::Preview;
        waiting = Job{settings, kind, request, followsSlider};
        // a build for a dragged slider finishes when the drag goes on, so a
        // slider moved every frame (frames may be shorter than any build)
        // still shows one mesh after another
        if ((running && !(followsSlider && runningFollowsSlider)) || probing) {
            cancelFlag.store(true);
        }
    }
    wake.notify_one();
    return request;
}

void PlanetBuilder::cancel() {
    std::lock_guard lock(mutex);
    waiting.reset();
    if (running || probing) {
        cancelFlag.store(true);
    }
}

std::optional<BuildResult> PlanetBuilder::takeFinished() {
    std::lock_guard lock(mutex);
    std::optional<BuildResult> result = std::move(finished);
    finished.reset();
    return result;
}

std::optional<BuildCost> PlanetBuilder::takeCost() {
    std::lock_guard lock(mutex);
    std::optional<BuildCost> cost = std::move(finishedCost);
    finishedCost.reset();
    return cost;
}

bool PlanetBuilder::busy() const {
    std::lock_guard lock(mutex);
    return running || waiting.has_value();
}

float PlanetBuilder::progress() const {
    return progressValue.load(std::memory_order_relaxed);
}

double PlanetBuilder::runningSeconds() const {
    std::lock_guard lock(mutex);
    return running ? secondsSince(runningSince) : 0.0;
}

BuildKind PlanetBuilder::runningKind() const {
    std::lock_guard lock(mutex);
    return runningKindValue;
}

int32_t PlanetBuilder::runningGridDetail() const {
    std::lock_guard lock(mutex);
    return runningGridDetailValue;
}

void PlanetBuilder::waitUntilIdle() {
    std::unique_lock lock(mutex);
    idle.wait(lock, [this] { return !running && !waiting.has_value(); });
}

size_t PlanetBuilder::largestKept(size_t usefulVertices) {
    return 2 * usefulVertices;
}

void PlanetBuilder::recycle(std::vector<Vertex> vertices, std::vector<uint32_t> indices,
                            size_t usefulVertices) {
    const size_t largest = largestKept(usefulVertices);
    std::lock_guard lock(mutex);
    if (spareVertices.capacity() > largest) {
        spareVertices = {};
        spareIndices = {};
    }
    if (vertices.capacity() > spareVertices.capacity() && vertices.capacity() <= largest) {
        spareVertices = std::move(vertices);
        spareIndices = std::move(indices);
    }
    // arrays not kept are freed as the call returns
}

PlanetBuilder::ArrayCounters PlanetBuilder::arrayCounters() const {
    std::lock_guard lock(mutex);
    return counters;
}

void PlanetBuilder::setFinishedNotice(std::function<void()> notice) {
    std::lock_guard lock(mutex);
    finishedNotice = std::move(notice);
}

void PlanetBuilder::workerLoop() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || waiting.has_value(); });
        if (stopping) {
            break;
        }
        Job job = std::move(*waiting);
        waiting.reset();
        running = true;
        runningKindValue = job.kind;
        runningFollowsSlider = job.followsSlider;
        runningGridDetailValue = 0;
        runningSince = std::chrono::steady_clock::now();
        // cleared under the lock, so a request made from here on stops this build
        cancelFlag.store(false);
        progressValue.store(0.0f);

        lock.unlock();
        BuildResult result = build(job);
        lock.lock();

        running = false;
        const bool slow = result.status == BuildStatus::Built && result.kind == BuildKind::Full &&
                          result.seconds >= probeAfterSeconds;
        const int32_t builtDetail = result.gridDetail;
        if (result.status != BuildStatus::Cancelled) {
            finished = std::move(result);
            if (finishedNotice) {
                finishedNotice();
            }
        }
        idle.notify_all();
        if (slow && !waiting.has_value() && !stopping) {
            probing = true;
            lock.unlock();
            BuildCost cost = probeCost(job, builtDetail);
            lock.lock();
            probing = false;
            if (cost.request != 0) {
                finishedCost = cost;
                if (finishedNotice) {
                    finishedNotice();
                }
            }
        }
    }
    running = false;
    idle.notify_all();
}

BuildResult PlanetBuilder::build(Job& job) {
    const auto start = std::chrono::steady_clock::now();
    MarchingCubes& generator = job.kind == BuildKind::Preview ? *previewGenerator : *fullGenerator;
    applySettings(job.settings, generator);
    {
        // arrays far larger than this build needs are freed, not written over: the
        // mesh shown next would hold them (written pages stay resident) for as
        // long as it is shown
        const size_t largest = largestKept(MarchingCubes::reservedVertexCount(generator.gridDetail));
        std::vector<Vertex> dropped[2];
        std::vector<uint32_t> droppedIndices[2];
        if (generator.vertices.capacity() > largest) {
            dropped[0] = std::move(generator.vertices);
            droppedIndices[0] = std::move(generator.indices);
            generator.vertices = {};
            generator.indices = {};
        }
        {
            std::lock_guard lock(mutex);
            runningGridDetailValue = generator.gridDetail;
            if (spareVertices.capacity() > largest) {
                dropped[1] = std::move(spareVertices);
                droppedIndices[1] = std::move(spareIndices);
                spareVertices = {};
                spareIndices = {};
            }
            // the last result's arrays were moved out; a recycled pair takes their place
            if (generator.vertices.capacity() == 0 && spareVertices.capacity() > 0) {
                generator.vertices = std::move(spareVertices);
                generator.indices = std::move(spareIndices);
                spareVertices = {};
                spareIndices = {};
            }
            ++(generator.vertices.capacity() > 0 ? counters.reused : counters.fromEmpty);
        }
    } // arrays dropped above are freed here, outside the lock

    BuildResult result;
    result.kind = job.kind;
    result.request = job.request;
    result.gridDetail = generator.gridDetail;
    // as every build does: the mesh's memory first, so a size that cannot be
    // had fails before any sample is computed (recycled arrays already hold it)
    result.status = generator.reserveMeshMemory()
                        ? generator.buildMeshArrays(BuildControl{&cancelFlag, &progressValue})
                        : BuildStatus::OutOfMemory;
    result.seconds = secondsSince(start);
    result.nonFiniteSamples = generator.nonFiniteSamples;
    result.overBudgetVertices = generator.overBudgetVertices;
    if (result.status == BuildStatus::Built) {
        result.vertices = std::move(generator.vertices);
        result.indices = std::move(generator.indices);
        generator.vertices = {};
        generator.indices = {};
    }
    return result;
}

BuildCost PlanetBuilder::probeCost(const Job& job, int32_t gridDetail) {
    MarchingCubes& probe = *previewGenerator;
    BuildCost cost;
    cost.probeDetail = probeDetailFor(gridDetail);
    applySettings(job.settings, probe);
    std::array<bool, costlyTerms.size()> present{};
    for (size_t t = 0; t < costlyTerms.size(); ++t) {
        present[t] = termPresent(costlyTerms[t], probe);
    }
    // One probe build, without one kind of term when given; false when
    // cancelled or it could not build.
    const auto timed = [&](const CostlyTerm* without, double& seconds) {
        applySettings(job.settings, probe);
        probe.gridDetail = cost.probeDetail;
        if (without != nullptr) {
            switchOff(*without, probe);
        }
        const auto start = std::chrono::steady_clock::now();
        const bool built = probe.reserveMeshMemory() &&
                           probe.buildMeshArrays(BuildControl{&cancelFlag}) == BuildStatus::Built;
        seconds = secondsSince(start);
        return built;
    };
    // note: each probe runs twice, interleaved, and keeps its shorter time:
    // the window draws (and uploads the new mesh) meanwhile, so one run alone
    // may be slowed by a frame
    constexpr int32_t runs = 2;
    for (int32_t run = 0; run < runs; ++run) {
        double seconds = 0.0;
        if (!timed(nullptr, seconds)) {
            return {};
        }
        cost.allSeconds = run == 0 ? seconds : std::min(cost.allSeconds, seconds);
        for (size_t t = 0; t < costlyTerms.size(); ++t) {
            if (!present[t]) {
                continue;
            }
            if (!timed(&costlyTerms[t], seconds)) {
                return {};
            }
            cost.withoutSeconds[t] = run == 0 ? seconds : std::min(cost.withoutSeconds[t], seconds);
        }
    }
    cost.request = job.request;
    return cost;
}
