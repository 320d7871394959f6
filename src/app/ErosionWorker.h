// The sphere's erosion off the frame: a thread that runs droplet batches on
// the planet while the frame draws, so erosion takes the processor time the
// renderer leaves idle instead of adding a batch to every frame.
//
// The planet is lent, not shared: between lend and reclaim the worker alone
// reads and writes its vertices, erosion state and parameters, and the
// caller touches none of them; reclaim returns after the droplet in
// progress. The droplets are the ones erodeStep would run, in the same order
// from the same random source (a batch cut short by reclaim is continued by
// the next), so the surface is the same whatever the frame timing; the
// normals are left to the caller (erosion::refreshNormals) at hand-over.
//
// The thread runs at the window's own priority: the frame's threads and the
// worker share the cores by equal weight. (On two cores with a software
// renderer, a lower priority or the idle class left the erosion a tenth of a
// core while the window drew its cheap frames as fast as it could.) A
// lending may be limited in time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

class Planet;

class ErosionWorker {
public:
    ErosionWorker() = default;
    ErosionWorker(const ErosionWorker&) = delete;
    ErosionWorker& operator=(const ErosionWorker&) = delete;
    // Takes the planet back and ends the thread.
    ~ErosionWorker();

    // Lends the planet until reclaim: the worker runs batches until it is
    // reclaimed, the erosion cannot go on (budget spent, halted, arrays not
    // of meshDetail's grid) or, after a batch, `seconds` have passed. Starts
    // the thread on first use.
    void lend(Planet& planet, double seconds = std::numeric_limits<double>::infinity());
    // Takes the planet back: returns once the worker has let go of it (at
    // once when it was not lent or the worker had finished).
    void reclaim();
    // Whether the worker still holds a lent planet (it lets go by itself
    // when its time is up or the erosion cannot go on).
    bool holding();

private:
    void run();

    std::mutex mutex;
    std::condition_variable changed;
    Planet* lentPlanet = nullptr; // guarded by mutex; the worker clears it when it lets go
    double lentSeconds = 0.0;     // guarded by mutex: how long the worker may keep it
    bool quit = false;            // guarded by mutex
    std::atomic<bool> stop{false};
    std::thread thread;
};
