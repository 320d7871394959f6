// The fast droplet erosion: what Planet::erodeStep runs, byte for byte the
// plain erosion (ErosionReference.h) on any number of threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

class Planet;

namespace erosion {

struct BatchOptions {
    // Threads the droplets may use: 0 takes what the worker pool has, 1 runs
    // every droplet on the calling thread. One by default: measured on two
    // cores, the second thread running droplets ahead costs more than it
    // gives (the whole budget at meshDetail 300: 9.0 s on one thread, 14.2 s
    // on two, the same bytes).
    int32_t threads = 1;
    // Bring the normals up to date at the end of the batch (as erodeStep
    // must); a run of many batches may leave it to one refreshNormals at the end.
    bool refreshNormals = true;
    // Tests: with two or more threads, run droplets ahead on the calling
    // thread in a fixed interleaving instead (every overlap between
    // neighbouring droplets is then met), see ErosionAhead.h.
    bool interleaved = false;
    // When given: the batch ends after the droplet in progress once this is
    // set (another thread wants the planet back), writing back what moved.
    // The droplets then run on the calling thread. Ending early changes no
    // result: droplets are sequential, so a batch cut short and the next
    // one run the same droplets in the same order.
    const std::atomic<bool>* stop = nullptr;
};

// One batch of droplets as Planet::erodeStep runs it, without the vertex
// buffer refill. False when nothing ran (budget spent, halted, or the arrays
// do not belong to meshDetail's grid); erodeStep then uploads nothing either.
bool runBatch(Planet& planet, const BatchOptions& options = {});

// Recomputes the normals of every vertex whose triangles moved since the last
// refresh: the normals computeNormals would give for the whole mesh.
void refreshNormals(Planet& planet);

// The vertices whose positions or normals the last refresh may have changed,
// for an upload of only those; `all` when every vertex may have.
struct ChangedVertices {
    bool all;
    const std::vector<int32_t>* ids; // each once, in no particular order; meaningful when !all
};
ChangedVertices lastChanged(const Planet& planet);

} // namespace erosion
