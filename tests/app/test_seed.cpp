// One seed, one planet: the seed typed into the app's "Seed" field and
// `veltrane-bake --seed N` give the same four offsets, bit for bit, and the
// mapping keeps its documented ranges.
#include "EditorFrames.h"
#include "bake/BakeTestSupport.h"
#include "exchange/PlanetPreset.h"
#include "params/ParameterSets.h"
#include "params/Seed.h"

using namespace baketest;

namespace {

class SeedInWindowAndTool : public EditorFrames {
protected:
    // Types the seed into the Editor window's field and leaves it with Enter.
    void typeSeed(uint32_t seed) {
        ASSERT_TRUE(hover("Editor", "Seed", 40.0f));
        click();
        ImGui::GetIO().AddInputCharactersUTF8(std::to_string(seed).c_str());
        drawFrame();
        pressKey(keyEnter);
    }
};

TEST_F(SeedInWindowAndTool, giveTheSameOffsets) {
    ScratchFolder scratch;
    for (const uint32_t seed : {1u, 1337u, 4294967295u}) {
        typeSeed(seed);
        ASSERT_TRUE(session.showsSeed(generator));
        ASSERT_EQ(session.seed, seed);
        EXPECT_EQ(std::string(editor.seedText), std::to_string(seed)) << "the field shows the applied seed";

        const std::string file = (scratch / "seeded.json").string();
        const RunResult run =
            bake({"--seed", std::to_string(seed), "--set", smallGrid, "--save-preset", file}, scratch);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        Preset preset;
        std::string error;
        PlanetSettings baked = defaultSettings(GeneratorKind::MarchingCubes);
        ASSERT_TRUE(readPresetFile(file, preset, error) && applyPreset(preset, baked, error)) << error;

        for (const char* name : {"noiseOffset", "mountainOffset", "maskOffset", "shapeOffset"}) {
            const PlanetParameter& parameter = *findPlanetParameter(name);
            EXPECT_EQ(std::get<glm::vec3>(captureSettings(generator).valueOf(parameter)),
                      std::get<glm::vec3>(baked.valueOf(parameter)))
                << name << " for seed " << seed;
        }
    }
    // the seed touches the offsets only
    PlanetSettings seeded = captureSettings(generator);
    applySeed(0, seeded);
    PlanetSettings defaults = defaultSettings(GeneratorKind::MarchingCubes);
    applySeed(0, defaults);
    EXPECT_TRUE(sameValues(seeded, defaults));
}

TEST_F(SeedInWindowAndTool, theFieldShowsTheShownPlanetsSeedAndEscapeCancelsAnEdit) {
    // the default planet is no seed's planet
    drawFrame();
    EXPECT_STREQ(editor.seedText, "");
    EXPECT_FALSE(session.showsSeed(generator));

    typeSeed(42);
    ASSERT_TRUE(session.showsSeed(generator));
    EXPECT_STREQ(editor.seedText, "42");
    const PlanetSettings seeded = captureSettings(generator);
    const size_t steps = session.history.size();

    // digits typed, then Escape: nothing applied, no undo step, the field shows 42 again
    ASSERT_TRUE(hover("Editor", "Seed", 40.0f));
    click();
    ImGui::GetIO().AddInputCharactersUTF8("777");
    drawFrame();
    pressKey(keyEscape);
    drawFrame();
    EXPECT_TRUE(sameValues(captureSettings(generator), seeded));
    EXPECT_EQ(session.history.size(), steps);
    EXPECT_STREQ(editor.seedText, "42");

    // an edit past the seed, or a preset, empties the field (its hint says "edited")
    generator.noiseScale = 0.1f;
    drawFrame();
    EXPECT_FALSE(session.showsSeed(generator));
    EXPECT_STREQ(editor.seedText, "");
}

TEST(SeedText, isDecimalDigitsOnlyWithinThirtyTwoBits) {
    const struct {
        const char* text;
        bool accepted;
        uint32_t seed;
    } cases[] = {
        {"0", true, 0},           {"010", true, 10},  {"4294967295", true, 4294967295u},
        {"4294967296", false, 0}, {"0x10", false, 0}, {"-1", false, 0},
        {"", false, 0},           {" 5", false, 0},   {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        uint32_t seed = 12345;
        EXPECT_EQ(parseSeed(c.text, seed), c.accepted) << c.text;
        EXPECT_EQ(seed, c.accepted ? c.seed : 12345u) << c.text;
    }
}

TEST(SeedMapping, staysInItsRangesAndSpreadsOut) {
    glm::vec3 previous(0.0f);
    for (uint32_t seed = 0; seed < 200; ++seed) {
        const SeedOffsets offsets = offsetsForSeed(seed);
        for (int c = 0; c < 3; ++c) {
            EXPECT_GE(offsets.noiseOffset[c], -10.0f);
            EXPECT_LE(offsets.noiseOffset[c], 10.0f);
            EXPECT_GE(offsets.mountainOffset[c], -1000.0f);
            EXPECT_LE(offsets.mountainOffset[c], 1000.0f);
            EXPECT_GE(offsets.maskOffset[c], -1000.0f);
            EXPECT_LE(offsets.maskOffset[c], 1000.0f);
            EXPECT_GE(offsets.shapeOffset[c], -1000.0f);
            EXPECT_LE(offsets.shapeOffset[c], 1000.0f);
        }
        EXPECT_NE(offsets.shapeOffset, previous) << "seeds " << seed - 1 << " and " << seed;
        previous = offsets.shapeOffset;
    }
    // fixed for good: presets made from seeds name the offsets, but a seed
    // written down must give the same planet in a later version
    const SeedOffsets seven = offsetsForSeed(7);
    EXPECT_EQ(seven.noiseOffset, glm::vec3(-2.203f, -9.664f, 8.015f));
    EXPECT_EQ(seven.maskOffset, glm::vec3(-64.094f, -343.847f, -731.483f));
    EXPECT_EQ(seven.shapeOffset, glm::vec3(-173.717f, -792.88f, 919.748f));
}

} // namespace
