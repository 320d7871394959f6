// The packed step that drops decided samples, on every instruction set built
// in and supported here, against the same tests written one sample at a time:
// ties, NaN sums, infinite thresholds, the solid list on and off, counts that
// end inside a vector, and the first step of a batch, which packs as it goes.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "marching/UndecidedSamples.h"
#include "support/EveryInstructionSet.h"

namespace {

// One batch in structure-of-arrays form, each array longer than the sample count by vectorSlack.
// The member order matters: id is declared first, so it is initialised first and the other arrays
// can take their size from it.
struct Samples {
    std::vector<int32_t> id;
    std::vector<float> x, y, z, sum, above, below;

    explicit Samples(int32_t count)
        : id(count + sampling::vectorSlack), x(id.size()), y(id.size()), z(id.size()), sum(id.size()),
          above(id.size()), below(id.size()) {}
    // Hands out raw pointers into the vectors, so the result is valid only while this object lives
    // and its vectors are not resized.
    sampling::PackedSamples packed() {
        return {id.data(), x.data(), y.data(), z.data(), sum.data(), above.data(), below.data()};
    }
};

// Fills the first count entries and leaves the slack at zero. Ids are 1000 + 3q, so an id can't
// pass for a position.
Samples randomSamples(int32_t count, std::mt19937& random) {
    Samples s(count);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    const float specials[] = {NAN, INFINITY, -INFINITY, 0.0f, -0.0f};
    for (int32_t q = 0; q < count; ++q) {
        s.id[q] = 1000 + 3 * q;
        s.x[q] = value(random);
        s.y[q] = value(random);
        s.z[q] = value(random);
        s.sum[q] = value(random);
        // runs of samples that all stay, that mix, and that all leave
        const int32_t run = q / 13 % 3;
        // Sums lie within -2 to 2, so with a rest of 0.5 a threshold of -10 is never undercut and
        // 10 always is. The switch below then overrides single samples inside these runs.
        s.above[q] = run == 0 ? -10.0f : run == 1 ? value(random) : 10.0f;
        s.below[q] = run == 0 ? 10.0f : value(random);
        switch (q % 11) {
        case 3: // sum + rest lands exactly on the threshold: not above
            // The 0.5 has to equal the rest used by the test, or the tie is lost.
            s.above[q] = s.sum[q] + 0.5f;
            break;
        case 5:
            // Both comparisons are false for NaN, so such a sample is kept.
            s.sum[q] = NAN;
            break;
        case 7:
            // The pair shifts with q: q = 7 gives -infinity and 0, q = 40 gives NaN and infinity,
            // q = 51 gives infinity and -infinity.
            s.above[q] = specials[q % 5];
            s.below[q] = specials[(q + 1) % 5];
            break;
        default:
            break;
        }
    }
    return s;
}

struct Expected {
    std::vector<int32_t> above, solid, kept;
};

// The reference result. The above test comes first, so a sample that passes both tests is listed
// only as above. Decided samples are recorded by id, kept ones by position, so that every array
// can be compared afterwards.
Expected oneAtATime(const Samples& s, int32_t count, float rest) {
    Expected e;
    for (int32_t q = 0; q < count; ++q) {
        if (s.sum[q] + rest < s.above[q]) {
            e.above.push_back(s.id[q]);
        } else if (s.sum[q] - rest > s.below[q]) {
            e.solid.push_back(s.id[q]);
        } else {
            e.kept.push_back(q);
        }
    }
    return e;
}

} // namespace

TEST(UndecidedSamples, keepsAndDecidesAsTheOneSampleTestsOnEveryInstructionSet) {
    forEachTarget([](const std::string& target) {
        // Reseeded for each target, so all instruction sets see the same samples.
        std::mt19937 random(7);
        for (int32_t count : {0, 1, 3, 8, 15, 16, 17, 33, 250}) {
            for (bool wantSolid : {true, false}) {
                for (bool first : {false, true}) {
                    const std::string label =
                        target + ", " + std::to_string(count) + " samples" + (first ? ", first step" : "");
                    const float rest = 0.5f;
                    Samples s = randomSamples(count, random);
                    if (first) {
                        // the first step's samples: id p, nothing summed yet
                        for (int32_t q = 0; q < count; ++q) {
                            s.id[q] = q;
                            // Zeroing the sums also removes the NaN sums and most of the exact
                            // ties, so those cases are exercised by the later-step runs.
                            s.sum[q] = 0.0f;
                        }
                    }
                    // The step packs the arrays in place, so the comparison needs an untouched
                    // copy.
                    const Samples before = s;
                    const Expected expected = oneAtATime(before, count, rest);
                    std::vector<int32_t> aboveIds(count + sampling::vectorSlack);
                    std::vector<int32_t> solidIds(count + sampling::vectorSlack);
                    // A null solid pointer turns the solid list off.
                    sampling::DecidedIds decided{aboveIds.data(), 0, wantSolid ? solidIds.data() : nullptr,
                                                 0};
                    int32_t kept = 0;
                    if (first) {
                        // the packed arrays it only writes start as garbage; the
                        // points come from arrays that end at count
                        std::fill(s.id.begin(), s.id.end(), -7);
                        // The above and below arrays are left out because the first step reads its
                        // thresholds from them.
                        for (std::vector<float>* v : {&s.x, &s.y, &s.z, &s.sum}) {
                            std::fill(v->begin(), v->end(), NAN);
                        }
                        const std::vector<float> x(before.x.begin(), before.x.begin() + count);
                        const std::vector<float> y(before.y.begin(), before.y.begin() + count);
                        const std::vector<float> z(before.z.begin(), before.z.begin() + count);
                        kept = sampling::keepFirstUndecided(x.data(), y.data(), z.data(), s.packed(), count,
                                                            rest, decided);
                    } else {
                        kept = sampling::keepUndecided(s.packed(), count, rest, decided);
                    }

                    // Solid samples must leave even when their list is off, since the expected
                    // count excludes them in both cases. A mismatch stops here, before kept can
                    // index past the expected positions.
                    ASSERT_EQ(kept, static_cast<int32_t>(expected.kept.size())) << label;
                    for (int32_t k = 0; k < kept; ++k) {
                        const int32_t q = expected.kept[k];
                        EXPECT_EQ(s.id[k], before.id[q]) << label;
                        EXPECT_EQ(s.x[k], before.x[q]) << label;
                        EXPECT_EQ(s.y[k], before.y[q]) << label;
                        EXPECT_EQ(s.z[k], before.z[q]) << label;
                        // NaN never equals itself, so a kept NaN needs its own check.
                        EXPECT_TRUE(s.sum[k] == before.sum[q] ||
                                    (std::isnan(s.sum[k]) && std::isnan(before.sum[q])))
                            << label;
                        EXPECT_TRUE(s.above[k] == before.above[q] ||
                                    (std::isnan(s.above[k]) && std::isnan(before.above[q])))
                            << label;
                        EXPECT_TRUE(s.below[k] == before.below[q] ||
                                    (std::isnan(s.below[k]) && std::isnan(before.below[q])))
                            << label;
                    }
                    // Compares order as well as content: ids must come out in sample order.
                    EXPECT_EQ(std::vector<int32_t>(aboveIds.begin(), aboveIds.begin() + decided.aboveCount),
                              expected.above)
                        << label;
                    if (wantSolid) {
                        EXPECT_EQ(
                            std::vector<int32_t>(solidIds.begin(), solidIds.begin() + decided.solidCount),
                            expected.solid)
                            << label;
                    } else {
                        EXPECT_EQ(decided.solidCount, 0) << label;
                    }
                }
            }
        }
    });
}
