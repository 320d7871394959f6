// The erosion thread: waits for a planet, runs batches until stopped, hands
// it back. One mutex and one condition variable; the droplet loop checks an
// atomic flag between droplets.
#include "app/ErosionWorker.h"

#include <algorithm>

#include <pthread.h>

#include "sphere/ErosionBatch.h"
#include "sphere/Planet.h"

// Runs erosion batches on one thread, started by the first lend, with lentPlanet as the hand-over:
// lend sets it and wakes run, which works with the mutex released and clears it when done. reclaim
// raises stop and waits for that null. The destructor reclaims first because run looks at quit
// only between lendings; then it wakes the thread and joins it.
ErosionWorker::~ErosionWorker() {
    reclaim();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    changed.notify_all();
    if (thread.joinable()) {
        thread.join();
    }
}

void ErosionWorker::lend(Planet& planet, double seconds) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!thread.joinable()) {
            thread = std::thread([this] { run(); });
        }
        lentPlanet = &planet;
        lentSeconds = seconds;
    }
    changed.notify_all();
}

void ErosionWorker::reclaim() {
    std::unique_lock<std::mutex> lock(mutex);
    if (lentPlanet == nullptr) {
        return;
    }
    stop.store(true, std::memory_order_relaxed);
    changed.wait(lock, [&] { return lentPlanet == nullptr; });
    // Lowered only after the worker has let go; left up, it would end the next lending before its
    // first batch.
    stop.store(false, std::memory_order_relaxed);
}

bool ErosionWorker::holding() {
    const std::lock_guard<std::mutex> lock(mutex);
    return lentPlanet != nullptr;
}

void ErosionWorker::run() {
    // named for profilers and debuggers
    (void)pthread_setname_np(pthread_self(), "erosion");
    erosion::BatchOptions options;
    options.refreshNormals = false;
    options.stop = &stop;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [&] { return quit || lentPlanet != nullptr; });
        if (quit) {
            return;
        }
        Planet& planet = *lentPlanet;
        // The cap keeps the default infinity from overflowing the clock's integer duration, so
        // such a lending ends after an hour.
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(std::min(lentSeconds, 3600.0)));
        lock.unlock();
        // The time is checked after a batch, so even a lending of 0 seconds runs one unless stop
        // is already up.
        while (!stop.load(std::memory_order_relaxed) && erosion::runBatch(planet, options) &&
               std::chrono::steady_clock::now() < until) {
        }
        lock.lock();
        lentPlanet = nullptr;
        changed.notify_all();
    }
}
