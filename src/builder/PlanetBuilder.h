// Marching-cubes builds on a background thread, so the frame loop never waits
// for one. The caller hands in a parameter snapshot; the worker builds the
// mesh arrays in a generator of its own and hands them back whole. A newer
// request stops the running build (at its next batch of planes, eight at most) and runs
// next; only while a slider is dragged is a build started by that drag let
// finish, so that a slider moved every frame still shows one mesh after
// another instead of none.
//
// No GL and no GUI: the frame loop uploads what takeFinished returns, and hands
// the arrays of the mesh it replaces back through recycle, so the next build
// writes over them as the benchmark's reused generator does, instead of
// growing new arrays from empty. Both worker generators are constructed here,
// on the constructing thread; the worker alone uses them afterwards.
//
// A full build that took long is followed by its cost probes (BuildCost.h)
// on the preview generator, once the mesh is handed out; any request stops
// them, and the builder does not count as busy while they run.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "builder/BuildCost.h"
#include "marching/MarchingCubes.h"
#include "params/PlanetParameters.h"

// Full detail, or a coarse preview while a slider is held (it prints nothing).
enum class BuildKind { Full, Preview };

// One build's outcome: Built (with the arrays), OutOfMemory or OverBudget.
// Cancelled builds are never handed out.
struct BuildResult {
    BuildStatus status = BuildStatus::Built;
    BuildKind kind = BuildKind::Full;
    uint64_t request = 0;          // number of the request it answers (they count up from 1)
    int32_t gridDetail = 0;        // cubes per axis it was built at
    double seconds = 0.0;          // time the build took on the worker
    std::vector<Vertex> vertices;  // the mesh, normals included
    std::vector<uint32_t> indices; // three per triangle
    uint64_t nonFiniteSamples =
        0; // density samples that were NaN or infinite (replaced, see FiniteDensity.h)
    size_t overBudgetVertices = 0; // OverBudget: the vertices made when the build stopped
};

class PlanetBuilder {
public:
    static constexpr double slowBuildSeconds = 1.0; // a full build this long is probed for its cost

    // Full builds taking at least probeAfterSeconds are probed for their cost.
    explicit PlanetBuilder(double probeAfterSeconds = slowBuildSeconds);
    PlanetBuilder(const PlanetBuilder&) = delete;
    PlanetBuilder& operator=(const PlanetBuilder&) = delete;
    // Stops the running build and joins the worker; returns within one batch of planes.
    ~PlanetBuilder();

    // Queues a build of these marching-cubes settings, replacing any request
    // still waiting, and stops the running build unless both follow a held
    // slider (previews always do). Returns the request's number.
    uint64_t requestBuild(const PlanetSettings& settings, BuildKind kind, bool followsSlider = false);
    // Drops the waiting request and stops the running build.
    void cancel();
    // The newest build finished since the last call, if any.
    std::optional<BuildResult> takeFinished();
    // The newest finished cost probes since the last call, if any.
    std::optional<BuildCost> takeCost();

    // A request is waiting or a build is running.
    bool busy() const;
    // Progress of the running build, 0..1, and how long it has run (0 when idle).
    float progress() const;
    double runningSeconds() const;
    // Kind and grid of the running build (meaningful while busy).
    BuildKind runningKind() const;
    int32_t runningGridDetail() const;
    // Blocks until nothing is waiting or running.
    void waitUntilIdle();
    // Gives back the arrays of a mesh no longer shown; the next build that
    // starts with empty arrays takes them. One pair is kept, and none larger
    // than twice the vertices usefulVertices (what a full build at the
    // current Mesh Detail reserves): after one large mesh, going back to a
    // smaller one frees its arrays instead of holding them for good.
    void recycle(std::vector<Vertex> vertices, std::vector<uint32_t> indices, size_t usefulVertices);
    // How builds started: with arrays handed back, or from empty.
    struct ArrayCounters {
        uint64_t reused = 0;    // builds that wrote over recycled (or their own earlier) arrays
        uint64_t fromEmpty = 0; // builds that grew their arrays from nothing
    };
    ArrayCounters arrayCounters() const;
    // Called on the worker, under the builder's lock, whenever a finished
    // build (or its cost) is ready to take (a frame loop asleep on its events is woken
    // this way); it must be short and safe to call from any thread. Empty: none.
    void setFinishedNotice(std::function<void()> notice);

private:
    // The largest arrays kept for a build that reserves usefulVertices.
    static size_t largestKept(size_t usefulVertices);
    struct Job {
        PlanetSettings settings;
        BuildKind kind = BuildKind::Full;
        uint64_t request = 0;
        bool followsSlider = false; // made while a slider is held
    };

    void workerLoop();
    BuildResult build(Job& job);
    // The probes of a full build of job's settings; request 0 when cancelled.
    BuildCost probeCost(const Job& job, int32_t gridDetail);

    // Built on the constructing thread; used only by the worker afterwards.
    std::unique_ptr<MarchingCubes> fullGenerator;
    std::unique_ptr<MarchingCubes> previewGenerator;

    mutable std::mutex mutex;
    std::condition_variable wake; // a request arrived, or stop
    std::condition_variable idle; // a build ended
    std::optional<Job> waiting;
    std::optional<BuildResult> finished;
    std::optional<BuildCost> finishedCost;
    double probeAfterSeconds;
    std::function<void()> finishedNotice;
    std::vector<Vertex> spareVertices; // arrays handed back by recycle
    std::vector<uint32_t> spareIndices;
    ArrayCounters counters;
    uint64_t lastRequest = 0;
    bool running = false;
    bool probing = false; // cost probes run (not counted as busy)
    BuildKind runningKindValue = BuildKind::Full;
    bool runningFollowsSlider = false;
    int32_t runningGridDetailValue = 0;
    std::chrono::steady_clock::time_point runningSince;
    bool stopping = false;

    std::atomic<bool> cancelFlag{false}; // read by the build at every batch of planes
    std::atomic<float> progressValue{0.0f};

    std::thread worker; // last: started once everything above exists
};
