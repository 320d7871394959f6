// The window's erosion off the frame: a planet lent to the erosion worker and
// taken back at arbitrary moments (batches cut short anywhere, normals
// refreshed at each hand-over) ends with the surface erodeStep gives, byte
// for byte; and the erosion line's rates.
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/ErosionMeter.h"
#include "app/ErosionWorker.h"
#include "sphere/ErosionBatch.h"
#include "sphere/Planet.h"

namespace {

void prepare(Planet& planet) {
    planet.meshDetail = 48;
    planet.mountainRoughness = 1.0f;
    planet.mountainHeight = 2.0f;
    planet.dropletsPerUpdate = 700;
    planet.dropletBudget = 9000;
    planet.generate();
}

bool sameVertices(const Planet& a, const Planet& b) {
    return a.vertices.size() == b.vertices.size() &&
           std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(Vertex)) == 0;
}

} // namespace

TEST(ErosionWorker, handOversAtAnyMomentGiveTheSameSurfaceAsErodeStep) {
    Planet expected;
    prepare(expected);
    while (expected.dropletsDone < expected.dropletBudget) {
        expected.erodeStep();
    }

    Planet lent;
    prepare(lent);
    ErosionWorker worker;
    std::mt19937 pick(7);
    int32_t handOvers = 0;
    int32_t cutShort = 0; // hand-overs that stopped a batch part way
    while (lent.dropletsDone < lent.dropletBudget && handOvers < 100000) {
        worker.lend(lent);
        // from taking it straight back to letting a few batches run
        std::this_thread::sleep_for(std::chrono::microseconds(pick() % 3000));
        worker.reclaim();
        cutShort += lent.dropletsDone % lent.dropletsPerUpdate != 0 ? 1 : 0;
        erosion::refreshNormals(lent);
        ++handOvers;
    }
    EXPECT_EQ(lent.dropletsDone, expected.dropletsDone);
    EXPECT_EQ(lent.randomState, expected.randomState);
    EXPECT_FALSE(lent.erosionHalted);
    EXPECT_TRUE(sameVertices(lent, expected));
    EXPECT_GT(cutShort, 0) << "no hand-over stopped a batch part way; the test shows nothing";

    // budget spent: a planet lent again is handed back untouched
    const uint32_t random = lent.randomState;
    worker.lend(lent);
    worker.reclaim();
    EXPECT_EQ(lent.randomState, random);
    EXPECT_EQ(lent.dropletsDone, lent.dropletBudget);
}

TEST(ErosionWorker, aWorkerNeverLentOrDestroyedWhileLentLetsGo) {
    { ErosionWorker unused; }
    Planet planet;
    prepare(planet);
    {
        ErosionWorker worker;
        worker.lend(planet);
    } // the destructor takes the planet back before the thread ends
    EXPECT_GE(planet.dropletsDone, 0);
    EXPECT_LE(planet.dropletsDone, planet.dropletBudget);
    const int32_t done = planet.dropletsDone;
    planet.erodeStep(); // the planet is the caller's again
    EXPECT_GT(planet.dropletsDone, done);
}

TEST(ErosionWorker, aLendingForNoTimeRunsOneBatchThenLetsGo) {
    Planet planet;
    prepare(planet);
    ErosionWorker worker;
    worker.lend(planet, 0.0);
    for (int waits = 0; waits < 1000 && worker.holding(); ++waits) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(worker.holding()) << "the worker kept the planet past its time";
    worker.reclaim();
    EXPECT_EQ(planet.dropletsDone, planet.dropletsPerUpdate);
}

TEST(ErosionMeter, reportsEachPeriodAndStartsOverWhenErosionStops) {
    struct Frame {
        double seconds;
        int64_t done;
        bool eroding;
        const char* line; // expected; "" for none
    };
    const Frame frames[] = {
        {0.0, 0, true, ""}, // the period starts
        {2.0, 200000, true, ""},
        {5.0, 500000, true, "Erosion: 500000 of 5000000 droplets, 100000 droplets/s, 0.400 frames/s"},
        {6.0, 600000, false, ""}, // paused: the next period starts when erosion runs again
        {60.0, 600000, true, ""},
        {64.0, 1000000, true, ""},
        {70.0, 1600000, true, "Erosion: 1600000 of 5000000 droplets, 100000 droplets/s, 0.200 frames/s"},
        {71.0, 0, true, ""}, // restarted: fewer droplets than before starts over
        {76.0, 50000, true, "Erosion: 50000 of 5000000 droplets, 10000 droplets/s, 0.200 frames/s"},
    };
    ErosionMeter meter;
    for (const Frame& f : frames) {
        EXPECT_EQ(meter.frame(f.seconds, f.done, 5000000, f.eroding), f.line) << "at " << f.seconds << " s";
    }
}
