// The erosion upload sends every moved record and joins near ones into runs.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "app/VertexRuns.h"

namespace {

// Checks vertexRuns, which turns a list of record ids into runs of a first id and a count. One
// test holds a hand-written list against its exact runs. The other feeds seeded random ids,
// repeats included, to both overloads, with and without a record count, and expects equal results.
// The tests share no state, so they can run in either order.
TEST(VertexRuns, coverEveryIdAndJoinOnlyNearOnes) {
    const std::vector<int32_t> ids = {900, 3, 5, 4, 70, 10, 901, 2000};
    const std::vector<VertexRun> runs = vertexRuns(ids, 8);
    ASSERT_EQ(runs.size(), 4u);
    // Runs come out in ascending order whatever the order of the ids: 900 leads the list, yet its
    // run is third.
    EXPECT_EQ(runs[0].first, 3u);
    EXPECT_EQ(runs[0].count, 8u); // 3..10: the gap from 5 to 10 is under 8
    EXPECT_EQ(runs[1].first, 70u);
    EXPECT_EQ(runs[1].count, 1u);
    EXPECT_EQ(runs[2].first, 900u);
    EXPECT_EQ(runs[2].count, 2u);
    EXPECT_EQ(runs[3].first, 2000u);
    for (const int32_t id : ids) {
        bool covered = false;
        for (const VertexRun& run : runs) {
            covered = covered || (static_cast<uint32_t>(id) >= run.first &&
                                  static_cast<uint32_t>(id) < run.first + run.count);
        }
        EXPECT_TRUE(covered) << id;
    }
    EXPECT_TRUE(vertexRuns({}, 8).empty());
}

// Many ids take the pass over marks instead of the sort: the same runs.
TEST(VertexRuns, marksGiveTheRunsTheSortGives) {
    std::mt19937 pick(3);
    for (const uint32_t records : {1u, 100u, 5000u}) {
        for (const size_t count : {size_t{0}, size_t{1}, size_t{records / 3}, size_t{records}}) {
            std::vector<int32_t> ids;
            for (size_t i = 0; i < count; ++i) {
                ids.push_back(static_cast<int32_t>(pick() % records));
            }
            // Keeps the list from being empty at a count of 0, and puts the highest id, 4999 of
            // 5000, at the end of a run.
            ids.push_back(static_cast<int32_t>(records - 1)); // the last record
            for (const uint32_t gap : {1u, 8u, 64u}) {
                const std::vector<VertexRun> sorted = vertexRuns(ids, gap);
                const std::vector<VertexRun> marked = vertexRuns(ids, records, gap);
                // Fatal, because the loop below indexes both lists with the same r.
                ASSERT_EQ(marked.size(), sorted.size()) << records << " records, " << count << " ids";
                for (size_t r = 0; r < sorted.size(); ++r) {
                    EXPECT_EQ(marked[r].first, sorted[r].first);
                    EXPECT_EQ(marked[r].count, sorted[r].count);
                }
            }
        }
    }
}

} // namespace
