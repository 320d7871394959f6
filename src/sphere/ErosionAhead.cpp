// Droplets run ahead on a second thread, taken in order. Each droplet reads
// the heights every earlier droplet left, but two droplets that touch no
// vertex in common commute. So while the calling thread (the committer) runs
// the even droplets of a batch on the planet itself, a helper runs the odd
// ones ahead on a private overlay: it starts each from the random state the
// droplet would have if every earlier droplet drew three numbers, remembers
// every vertex it read with that vertex's version, and keeps its own writes
// in the overlay. When the committer reaches an odd droplet it takes the
// helper's result only if the predicted start state was the real one and no
// vertex it read has been written since (the versions still match); then the
// overlay's final values are exactly what running the droplet there would
// write, and they are written. Otherwise the committer runs the droplet
// itself. The result is the sequential one whatever the timing.
//
// Writes and reads that can meet run as a sequence lock per vertex: a writer
// makes the version odd, writes the position and height, then makes it even;
// a reader retries until it sees the same even version before and after.
//
// Cost: a taken droplet costs the committer one version check per vertex read
// and one write per vertex moved instead of the whole droplet, so with few
// overlaps the two threads share the droplets about evenly.
#include "sphere/ErosionAhead.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <glm/geometric.hpp>
#include <tbb/task_group.h>

#include "sphere/Planet.h"

namespace {

using erosion::DropletCache;
using erosion::DropletEnd;

// Droplets the helper may run ahead of the committer (a result further ahead
// is more likely to be overtaken), and the slots that hold them.
constexpr int64_t maxLead = 48;
constexpr int64_t ringSize = 64;
// Pauses the committer waits for a droplet the helper is still running
// (about the time of a tenth of a droplet) before running it itself.
constexpr int32_t patience = 16;

// A slot's state word: droplet index * 4 + phase.
constexpr uint64_t helperRunning = 1;
constexpr uint64_t helperDone = 2;
constexpr uint64_t committerTook = 3;

template <typename T> T loadRelaxed(T& value) {
    return std::atomic_ref<T>(value).load(std::memory_order_relaxed);
}
template <typename T> void storeRelaxed(T& value, T v) {
    std::atomic_ref<T>(value).store(v, std::memory_order_relaxed);
}

glm::vec3 loadPosition(erosion::PointHeight& point) {
    return {loadRelaxed(point.position.x), loadRelaxed(point.position.y), loadRelaxed(point.position.z)};
}

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The planet's arrays as the committer uses them while the helper may read:
// every write under the vertex's sequence lock, every access atomic.
struct SharedArrays {
    const Planet& planet;
    erosion::PointHeight* points;
    uint32_t* versions;
    DropletCache& cache;

    void publish(int32_t v, const glm::vec3& p, float h) {
        uint32_t& version = versions[v];
        const uint32_t before = loadRelaxed(version);
        storeRelaxed(version, before + 1);
        std::atomic_thread_fence(std::memory_order_release);
        erosion::PointHeight& point = points[v];
        storeRelaxed(point.position.x, p.x);
        storeRelaxed(point.position.y, p.y);
        storeRelaxed(point.position.z, p.z);
        storeRelaxed(point.height, h);
        std::atomic_ref<uint32_t>(version).store(before + 2, std::memory_order_release);
        erosion::noteMoved(cache, v);
    }
};

// The committer's own droplets, on the planet.
struct CommitterSurface {
    const Planet& planet;
    SharedArrays& shared;

    float height(int32_t v) const { return loadRelaxed(shared.points[v].height); }
    bool setHeight(int32_t v, float h) {
        erosion::PointHeight& point = shared.points[v];
        glm::vec3 p;
        if (!erosion::alongRadius(loadPosition(point), loadRelaxed(point.height), h, p)) {
            return false;
        }
        shared.publish(v, p, glm::length(p));
        return true;
    }
};

// One vertex as a droplet run ahead saw it first, and as it left it.
struct Touched {
    int32_t id;
    uint32_t version; // when first read
    float height;
    glm::vec3 position;
    bool written;
};

// A droplet run ahead: where it started and ended in the random sequence and
// every vertex it touched.
struct Slot {
    std::atomic<uint64_t> state{0};
    uint32_t startRandom = 0;
    uint32_t endRandom = 0;
    bool halted = false;
    std::vector<Touched> touched;
};

// Which entry of the touched list a vertex has: open addressing on the id.
class TouchedIndex {
public:
    TouchedIndex() { resize(1024); }
    // Forgets every vertex (the slots used, not the whole table).
    void clear() {
        for (size_t at : used) {
            keys[at] = -1;
        }
        used.clear();
    }
    // The entry's index for v, or -1 with v recorded as entry `next`.
    int32_t lookup(int32_t v, int32_t next, const std::vector<Touched>& touched) {
        if (static_cast<size_t>(next) * 2 >= keys.size()) {
            resize(keys.size() * 2);
            for (size_t i = 0; i < touched.size(); ++i) {
                insert(find(touched[i].id), touched[i].id, static_cast<int32_t>(i));
            }
        }
        const size_t at = find(v);
        if (keys[at] == v) {
            return entries[at];
        }
        insert(at, v, next);
        return -1;
    }

private:
    std::vector<int32_t> keys;
    std::vector<int32_t> entries;
    std::vector<size_t> used;
    size_t mask = 0;
    void resize(size_t size) {
        keys.assign(size, -1);
        entries.assign(size, 0);
        used.clear();
        mask = size - 1;
    }
    void insert(size_t at, int32_t v, int32_t entry) {
        keys[at] = v;
        entries[at] = entry;
        used.push_back(at);
    }
    size_t find(int32_t v) const {
        size_t at = (static_cast<uint32_t>(v) * 2654435761u) & mask;
        while (keys[at] != -1 && keys[at] != v) {
            at = (at + 1) & mask;
        }
        return at;
    }
};

// A droplet run ahead: reads under the sequence lock on first touch, then
// works on its own copy of each vertex.
struct AheadSurface {
    const Planet& planet;
    SharedArrays& shared;
    TouchedIndex& index;
    std::vector<Touched>& touched;

    Touched& touch(int32_t v) {
        const int32_t found = index.lookup(v, static_cast<int32_t>(touched.size()), touched);
        if (found >= 0) {
            return touched[static_cast<size_t>(found)];
        }
        uint32_t& version = shared.versions[v];
        for (;;) {
            const uint32_t before = std::atomic_ref<uint32_t>(version).load(std::memory_order_acquire);
            if ((before & 1u) != 0) {
                pause();
                continue;
            }
            const float h = loadRelaxed(shared.points[v].height);
            const glm::vec3 p = loadPosition(shared.points[v]);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (loadRelaxed(version) == before) {
                touched.push_back({v, before, h, p, false});
                return touched.back();
            }
        }
    }
    float height(int32_t v) { return touch(v).height; }
    bool setHeight(int32_t v, float h) {
        Touched& t = touch(v);
        if (!erosion::alongRadius(t.position, t.height, h, t.position)) {
            return false;
        }
        t.height = glm::length(t.position);
        t.written = true;
        return true;
    }
};

uint32_t advance(uint32_t random, int64_t draws) {
    for (int64_t i = 0; i < draws; ++i) {
        erosion::nextRandom(random);
    }
    return random;
}

struct Ahead {
    Planet& planet;
    const erosion::DropletParameters& parameters;
    SharedArrays shared;
    std::unique_ptr<Slot[]> slots{new Slot[ringSize]};
    // The committer's current droplet and its start state, packed.
    std::atomic<uint64_t> progress{0};
    std::atomic<bool> stop{false};

    static uint64_t pack(int64_t droplet, uint32_t random) {
        return (static_cast<uint64_t>(droplet) << 32) | random;
    }

    // Runs droplet j ahead from `random` into its slot (already claimed).
    void runAhead(int64_t j, uint32_t random, TouchedIndex& index) {
        Slot& slot = slots[j % ringSize];
        slot.touched.clear();
        slot.startRandom = random;
        AheadSurface surface{planet, shared, index, slot.touched};
        slot.halted =
            erosion::runDroplet(parameters, planet.erosionBrushes, surface, random) == DropletEnd::Halted;
        slot.endRandom = random;
        index.clear();
        // the committer may have given up waiting and run the droplet itself
        uint64_t running = static_cast<uint64_t>(j) * 4 + helperRunning;
        slot.state.compare_exchange_strong(running, static_cast<uint64_t>(j) * 4 + helperDone,
                                           std::memory_order_acq_rel);
    }

    // Claims droplet j for the helper; false when the committer has it.
    bool claim(int64_t j) {
        std::atomic<uint64_t>& state = slots[j % ringSize].state;
        uint64_t seen = state.load(std::memory_order_acquire);
        while (seen / 4 < static_cast<uint64_t>(j)) {
            if (state.compare_exchange_weak(seen, static_cast<uint64_t>(j) * 4 + helperRunning,
                                            std::memory_order_acq_rel)) {
                return true;
            }
        }
        return false;
    }

    void helper(int64_t count) {
        TouchedIndex index;
        int64_t j = 1;
        while (!stop.load(std::memory_order_acquire)) {
            const uint64_t now = progress.load(std::memory_order_acquire);
            const int64_t current = static_cast<int64_t>(now >> 32);
            if (j <= current) {
                j = current + 1 + (current % 2 == 0 ? 0 : 1);
            }
            if (j >= count) {
                return;
            }
            if (j >= current + maxLead) {
                // far enough ahead: give the processor away rather than spin
                std::this_thread::yield();
                continue;
            }
            if (claim(j)) {
                runAhead(j, advance(static_cast<uint32_t>(now), 3 * (j - current)), index);
            }
            j += 2;
        }
    }

    // Whether a droplet run ahead may be taken as it is.
    bool stillValid(const Slot& slot, uint32_t random) const {
        if (slot.halted || slot.startRandom != random) {
            return false;
        }
        for (const Touched& t : slot.touched) {
            if (loadRelaxed(shared.versions[t.id]) != t.version) {
                return false;
            }
        }
        return true;
    }

    // The committer's take of droplet i: the helper's result when it is done
    // and still valid. Waits while the helper is running it.
    bool takeAhead(int64_t i, uint32_t& random) {
        Slot& slot = slots[i % ringSize];
        std::atomic<uint64_t>& state = slot.state;
        const uint64_t running = static_cast<uint64_t>(i) * 4 + helperRunning;
        const uint64_t done = static_cast<uint64_t>(i) * 4 + helperDone;
        uint64_t seen = state.load(std::memory_order_acquire);
        int32_t waited = 0;
        for (;;) {
            if (seen == done) {
                break;
            }
            // Wait a little for a droplet the helper is finishing; a helper
            // that is slow (or not running at all on a busy machine) is
            // overtaken, and its result dropped.
            if (seen == running && waited < patience) {
                pause();
                ++waited;
                seen = state.load(std::memory_order_acquire);
                continue;
            }
            if (state.compare_exchange_weak(seen, static_cast<uint64_t>(i) * 4 + committerTook,
                                            std::memory_order_acq_rel)) {
                return false;
            }
        }
        if (!stillValid(slot, random)) {
            ++planet.erosionCache.aheadRerun;
            return false;
        }
        for (const Touched& t : slot.touched) {
            if (t.written) {
                shared.publish(t.id, t.position, t.height);
            }
        }
        random = slot.endRandom;
        ++planet.erosionCache.aheadTaken;
        return true;
    }

    int32_t run(int32_t count, erosion::AheadMode mode, bool& halted) {
        uint32_t random = planet.randomState;
        CommitterSurface own{planet, shared};
        TouchedIndex inlineIndex;
        tbb::task_group group;
        if (mode == erosion::AheadMode::Concurrent) {
            progress.store(pack(0, random), std::memory_order_release);
            group.run([this, count] { helper(count); });
        }
        int32_t done = 0;
        while (done < count && !halted) {
            const int64_t i = done;
            progress.store(pack(i, random), std::memory_order_release);
            bool taken = false;
            if (i % 2 == 1) {
                taken = takeAhead(i, random);
            } else if (mode == erosion::AheadMode::Interleaved && i + 1 < count && claim(i + 1)) {
                runAhead(i + 1, advance(random, 3), inlineIndex);
            }
            if (!taken) {
                halted =
                    erosion::runDroplet(parameters, planet.erosionBrushes, own, random) == DropletEnd::Halted;
            }
            ++done;
        }
        stop.store(true, std::memory_order_release);
        group.wait();
        planet.randomState = random;
        return done;
    }
};

} // namespace

int32_t erosion::runDropletsAhead(Planet& planet, const DropletParameters& parameters, int32_t count,
                                  AheadMode mode, bool& halted) {
    DropletCache& cache = planet.erosionCache;
    Ahead ahead{planet, parameters, {planet, cache.points.data(), cache.versions.data(), cache}};
    return ahead.run(count, mode, halted);
}
