// The erosion thread: waits for a planet, runs batches until stopped, hands
// it back. One mutex and one condition variable; the droplet loop checks an
// atomic flag between droplets.
#include "app/ErosionWorker.h"

#include <algorithm>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "sphere/ErosionBatch.h"
#include "sphere/Planet.h"

namespace {

// The worker's nice value: CPU time is shared by weight, and at 5 the worker
// gets about a quarter of what one window thread at 0 gets while both want a
// core; a core the renderer leaves idle is all the worker's. (Measured on two
// cores with a software renderer, 5, 10 and 19 slowed frames alike; the
// erosion's share of the frame, see LiveRebuild.cpp, is what keeps them.)
constexpr int workerNice = 5;

} // namespace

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
    stop.store(false, std::memory_order_relaxed);
}

bool ErosionWorker::holding() {
    const std::lock_guard<std::mutex> lock(mutex);
    return lentPlanet != nullptr;
}

void ErosionWorker::run() {
    // note: for this thread only; where that is refused the thread runs at
    // the window's own priority
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), workerNice);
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
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(std::min(lentSeconds, 3600.0)));
        lock.unlock();
        while (!stop.load(std::memory_order_relaxed) && erosion::runBatch(planet, options) &&
               std::chrono::steady_clock::now() < until) {
        }
        lock.lock();
        lentPlanet = nullptr;
        changed.notify_all();
    }
}
