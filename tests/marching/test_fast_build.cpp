// The fast build (buildMeshArrays) against the reference build
// (buildReferenceMeshArrays): the same vertices and indices, byte for byte,
// for every kind of parameter set, including those the sign bound does not
// cover and fall back to exact values everywhere.
#include <cmath>
#include <functional>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "MarchingTestSupport.h"
#include "noise/NoiseGenerator.h"
#include "params/DesignerSets.h"
#include "params/PlanetParameters.h"

namespace {

using Edit = std::function<void(MarchingCubes&)>;

// The name is a borrowed pointer, so a caller that composes one must keep its string alive until
// expectSameMesh returns. The edit runs once on each of the two generators and must therefore do
// the same thing both times.
struct FastBuildCase {
    const char* name;
    int32_t gridDetail;
    Edit edit;
};

// Builds both ways on two generators with the same parameters; a failed
// comparison names the case.
void expectSameMesh(const FastBuildCase& c) {
    // Two separate generators, so that neither build can pick up arrays or caches the other left
    // behind.
    MarchingCubes reference(MarchingCubes::InitialBuild::Deferred);
    MarchingCubes fast(MarchingCubes::InitialBuild::Deferred);
    for (MarchingCubes* generator : {&reference, &fast}) {
        // The grid size is set before the edit, so an edit that writes gridDetail itself would win
        // over the case's value.
        generator->gridDetail = c.gridDetail;
        c.edit(*generator);
    }
    // A fatal failure leaves only this function: the mesh comparison is skipped for this case, but
    // a caller's loop still goes on to the next one.
    ASSERT_EQ(reference.buildReferenceMeshArrays(), BuildStatus::Built) << c.name;
    ASSERT_EQ(fast.buildMeshArrays(), BuildStatus::Built) << c.name;
    // The sizes are compared on their own because a failure then prints both counts, while the
    // byte comparison can only say that something differs.
    EXPECT_EQ(fast.vertices.size(), reference.vertices.size()) << c.name;
    EXPECT_EQ(fast.indices.size(), reference.indices.size()) << c.name;
    EXPECT_TRUE(sameBytes(fast.vertices, reference.vertices)) << c.name << ": vertices differ";
    EXPECT_TRUE(sameBytes(fast.indices, reference.indices)) << c.name << ": indices differ";
}

// Sets a numeric parameter of the table to value (every component of a vector).
void setParameter(MarchingCubes& planet, const PlanetParameter& parameter, double value) {
    // The visitor picks its branch at compile time from the member pointer's type. A type without
    // a branch, such as a bool member, compiles to nothing and leaves the planet unchanged, so a
    // new numeric kind in the table needs a branch here. Integer members drop the fraction of the
    // value.
    std::visit(
        [&](auto member) {
            using Member = decltype(member);
            if constexpr (std::is_same_v<Member, int32_t Planet::*>) {
                planet.*member = static_cast<int32_t>(value);
            } else if constexpr (std::is_same_v<Member, float Planet::*>) {
                planet.*member = static_cast<float>(value);
            } else if constexpr (std::is_same_v<Member, int32_t MarchingCubes::*>) {
                planet.*member = static_cast<int32_t>(value);
            } else if constexpr (std::is_same_v<Member, float MarchingCubes::*>) {
                planet.*member = static_cast<float>(value);
            } else if constexpr (std::is_same_v<Member, glm::vec3 Planet::*>) {
                planet.*member = glm::vec3(static_cast<float>(value));
            }
        },
        parameter.field);
}

// Every shaping parameter that the panel bounds, except the grid size.
std::vector<const PlanetParameter*> boundedParameters() {
    // Holds pointers to the table's own entries, which relies on planetParameters() handing out a
    // table that outlives this call.
    std::vector<const PlanetParameter*> list;
    for (const PlanetParameter& parameter : planetParameters()) {
        const ParameterRange& range = rangeFor(parameter, GeneratorKind::MarchingCubes);
        // Both ends must be finite, since a range open on one side has no bound to set there. Bool
        // parameters are left out because setParameter has no branch for them, and gridDetail
        // because it would override the grid size each case chooses.
        if (appliesTo(parameter, GeneratorKind::MarchingCubes) && parameter.type != ParameterType::Bool &&
            std::string(parameter.name) != "gridDetail" && std::isfinite(range.low) &&
            std::isfinite(range.high)) {
            list.push_back(&parameter);
        }
    }
    return list;
}

} // namespace

TEST(FastBuild, matchesTheReferenceOverParameterSets) {
    // A grid of n cubes has n + 1 samples per row, so the sizes 63 and 64 give rows of 64 and 65
    // samples, one on each side of that step.
    const FastBuildCase cases[] = {
        {"defaults, even grid", 40, [](MarchingCubes&) {}},
        {"defaults, odd grid", 41, [](MarchingCubes&) {}},
        {"one cube", 1, [](MarchingCubes&) {}},
        {"two cubes", 2, [](MarchingCubes&) {}},
        {"a grid of exactly 64 samples per row", 63, [](MarchingCubes&) {}},
        {"a grid of 65 samples per row", 64, [](MarchingCubes&) {}},
        {"caves", 48, [](MarchingCubes& p) { p.enableCaves = true; }},
        {"caves, one mask, fine noise", 37,
         [](MarchingCubes& p) {
             p.enableCaves = true;
             p.caveMaskCount = 1;
             p.caveMultiplier = 20.0f;
             p.caveMaskMultiplier = 0.0f;
         }},
        {"mountains", 45,
         [](MarchingCubes& p) {
             p.mountainHeight = 30.0f;
             p.mountainRoughness = 1.5f;
         }},
        {"mountains from the base height alone", 30,
         [](MarchingCubes& p) {
             p.baseHeight = 1.5f;
             p.mountainRoughness = 3.0f;
         }},
        {"constant positive mask", 30,
         [](MarchingCubes& p) {
             p.mountainHeight = 10.0f;
             p.maskOffset = glm::vec3(3.0f, 7.0f, -11.0f);
             // Moves the mask offset along x until the noise there is positive. The first pass
             // writes 3 again because offset is still 0, so x runs 3, 3, 4, 5 and so on. Both
             // generators start from the same values and so stop at the same offset.
             for (float offset = 0.0f;
                  p.noiseSettings.getNoise(p.maskOffset.x, p.maskOffset.y, p.maskOffset.z) <= 0.0f;
                  offset += 1.0f) {
                 p.maskOffset.x = 3.0f + offset;
             }
         }},
        {"capDepth off, deep basins", 40,
         [](MarchingCubes& p) {
             p.capDepth = false;
             p.noiseScale = 0.2f;
         }},
        {"rough base shape", 33,
         [](MarchingCubes& p) {
             p.noiseRoughnessBase = 400.0f;
             p.noiseLayers = 10;
             p.noisePersistence = 1.0f;
         }},
        {"no base layers", 20, [](MarchingCubes& p) { p.noiseLayers = 0; }},
        {"a seed's shape offset", 40,
         [](MarchingCubes& p) { p.shapeOffset = glm::vec3(-173.717f, -792.88f, 919.748f); }},
        // the shape noise's lattice coordinates pass 2^24: only the wide noise bound holds
        {"a shape offset beyond the exact cells", 30,
         [](MarchingCubes& p) { p.shapeOffset = glm::vec3(6e8f, -6e8f, 1e3f); }},
        {"zero offsets (signed zeros reach the noise)", 24,
         [](MarchingCubes& p) {
             // A negative zero equals 0.0f in a comparison but carries a sign bit, which some
             // arithmetic passes on; the byte comparison of the vertices would show it if the two
             // builds treated it differently.
             p.maskOffset = glm::vec3(0.0f);
             p.noiseOffset = glm::vec3(-0.0f);
             p.shapeOffset = glm::vec3(-0.0f);
             p.mountainRoughness = 0.0f;
         }},
        // outside what the bound covers: every sample exact
        {"power below zero", 20,
         [](MarchingCubes& p) {
             p.power = -1.0f;
             p.mountainHeight = 5.0f;
             p.mountainRoughness = 1.0f;
         }},
        {"more layers than the tables hold", 12, [](MarchingCubes& p) { p.noiseLayers = 70; }},
        {"not-a-number scale", 10, [](MarchingCubes& p) { p.noiseScale = std::nanf(""); }},
    };
    for (const FastBuildCase& c : cases) {
        expectSameMesh(c);
    }
}

TEST(FastBuild, matchesTheReferenceWithEveryParameterAtItsPanelBounds) {
    const std::vector<const PlanetParameter*> parameters = boundedParameters();
    // Guards the filter in boundedParameters: with an empty or very short list the loops below
    // would pass while comparing next to nothing.
    ASSERT_GT(parameters.size(), 10u);
    for (const bool high : {false, true}) {
        // one parameter at a time, then all of them at once
        for (const PlanetParameter* parameter : parameters) {
            const double bound = high ? rangeFor(*parameter, GeneratorKind::MarchingCubes).high
                                      : rangeFor(*parameter, GeneratorKind::MarchingCubes).low;
            // Kept in a named string because the case stores only its c_str(), which must stay
            // valid for the whole call.
            const std::string name =
                std::string(parameter->name) + (high ? " at its high bound" : " at its low bound");
            expectSameMesh({name.c_str(), 14, [&](MarchingCubes& p) {
                                // Switched on by hand, as the list holds no Bool parameters, so
                                // that the cave parameters can take part in the mesh being
                                // compared. It comes first, and the parameter under test is then
                                // applied over it.
                                p.enableCaves = true;
                                setParameter(p, *parameter, bound);
                            }});
        }
        // Taking all the bounds together covers combinations that the single-parameter cases never
        // reach. The grid stays at 17 because the list leaves gridDetail out.
        expectSameMesh({high ? "every parameter high" : "every parameter low", 17, [&](MarchingCubes& p) {
                            for (const PlanetParameter* parameter : parameters) {
                                const ParameterRange& range =
                                    rangeFor(*parameter, GeneratorKind::MarchingCubes);
                                setParameter(p, *parameter, high ? range.high : range.low);
                            }
                        }});
    }
}

// The sets designers reach first, mountains among them, whose upper ridge
// layers are known to be 0 without noise; an even and an odd grid each.
TEST(FastBuild, matchesTheReferenceOverTheDesignerSets) {
    for (const DesignerSet& set : designerSets()) {
        for (const int32_t grid : {36, 51}) {
            expectSameMesh({set.name, grid, [&](MarchingCubes& p) {
                                std::string error;
                                // Inside the lambda a fatal failure returns from the lambda alone:
                                // both builds still run, but the test is marked as failed with the
                                // error text.
                                ASSERT_TRUE(applyDesignerSet(set, p, error)) << error;
                            }});
        }
    }
}

// The slabs are polygonised in chunks, one per worker, and joined: the mesh
// is the reference's whatever the number of workers, also where points weld
// across the planes between chunks (densities past the float range put every
// point of an edge between two of them at its lower corner).
TEST(FastBuild, matchesTheReferenceOnAnyNumberOfWorkers) {
    const FastBuildCase cases[] = {
        {"defaults", 40, [](MarchingCubes&) {}},
        {"caves with mountains", 33,
         [](MarchingCubes& p) {
             p.enableCaves = true;
             p.mountainHeight = 10.0f;
             p.mountainRoughness = 1.0f;
         }},
        {"points welded at corners across planes", 31,
         [](MarchingCubes& p) {
             p.noiseScale = 1e37f;
             p.capDepth = false;
         }},
    };
    for (const FastBuildCase& c : cases) {
        for (const uint32_t workers : {1u, 2u, 3u, 8u}) {
            const std::string name = std::string(c.name) + ", " + std::to_string(workers) + " workers";
            expectSameMesh({name.c_str(), c.gridDetail, [&](MarchingCubes& p) {
                                c.edit(p);
                                p.fillWorkers = workers;
                            }});
        }
    }
}

TEST(FastBuild, anotherNoiseKindFallsBackToExactValues) {
    expectSameMesh({"Perlin noise", 24, [](MarchingCubes& p) { p.noiseSettings.noiseType = Perlin; }});
}

TEST(FastBuild, matchesTheReferenceAtTheDefaultGrid) {
    expectSameMesh({"defaults at 200", 200, [](MarchingCubes&) {}});
    // Records that the named set was really met. If it were renamed or removed, the loop would
    // match nothing and the test would otherwise pass without building it.
    bool found = false;
    for (const DesignerSet& set : designerSets()) {
        if (std::string(set.name) == "caves with mountains") {
            found = true;
            expectSameMesh({"caves with mountains at 200", 200, [&](MarchingCubes& p) {
                                std::string error;
                                ASSERT_TRUE(applyDesignerSet(set, p, error)) << error;
                            }});
        }
    }
    EXPECT_TRUE(found);
}

TEST(FastBuild, aCancelledBuildStopsAndTheNextOneCompletes) {
    MarchingCubes generator(MarchingCubes::InitialBuild::Deferred);
    generator.gridDetail = 30;
    // Raised before the build starts, so the cancelled result does not depend on how quickly the
    // build runs or when another thread would set the flag.
    std::atomic<bool> cancel{true};
    std::atomic<float> progress{0.0f};
    EXPECT_EQ(generator.buildMeshArrays({&cancel, &progress}), BuildStatus::Cancelled);
    // A cancelled build must not leave progress at 1, which is the value a completed build reports
    // below.
    EXPECT_LT(progress.load(), 1.0f);

    // The same generator and the same flag are used again: once the caller lowers the flag,
    // whatever the cancelled build left behind must not stop the next one from completing.
    cancel = false;
    EXPECT_EQ(generator.buildMeshArrays({&cancel, &progress}), BuildStatus::Built);
    // Compared exactly, so a completed build has to end on 1 itself and not on a sum of steps that
    // rounds to just below it.
    EXPECT_EQ(progress.load(), 1.0f);
    EXPECT_GT(generator.vertices.size(), 0u);
}
