// The parameter table, --set assignments and preset text, in-process.
#include <bit>
#include <cfloat>
#include <limits>

#include <gtest/gtest.h>

#include "exchange/PlanetPreset.h"
#include "planet/MarchingCubes.h"
#include "planet/PlanetParameters.h"

namespace {

PlanetSettings marchingCubesDefaults() {
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    return captureSettings(planet);
}

PlanetSettings sphereDefaults() {
    Planet planet;
    return captureSettings(planet);
}

const ParameterValue& valueNamed(const PlanetSettings& settings, const char* name) {
    return settings.valueOf(*findPlanetParameter(name));
}

} // namespace

TEST(ParameterTable, NamesEveryMemberOnceWithTheGeneratorDefaults) {
    std::vector<std::string> names;
    for (const PlanetParameter& parameter : planetParameters()) {
        names.emplace_back(parameter.name);
        EXPECT_EQ(findPlanetParameter(parameter.name), &parameter);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "a name appears twice";
    EXPECT_EQ(findPlanetParameter("regenerate"), nullptr);
    EXPECT_EQ(findPlanetParameter("erosionTest"), nullptr);

    const PlanetSettings marching = marchingCubesDefaults();
    EXPECT_EQ(std::get<int32_t>(valueNamed(marching, "gridDetail")), 200);
    EXPECT_EQ(std::get<float>(valueNamed(marching, "noiseRoughnessBase")), 2.0f);
    EXPECT_EQ(std::get<float>(valueNamed(marching, "mountainFrequency")), 0.015f);
    EXPECT_EQ(std::get<glm::vec3>(valueNamed(marching, "maskOffset")), glm::vec3(65.4541015625f));
    const PlanetSettings sphere = sphereDefaults();
    EXPECT_EQ(sphere.generator, GeneratorKind::Sphere);
    EXPECT_EQ(std::get<float>(valueNamed(sphere, "noiseRoughnessBase")), 100.0f);
}

TEST(ParameterAssignment, AcceptsEachKindOfValue) {
    PlanetSettings settings = marchingCubesDefaults();
    std::string error;
    for (const char* assignment :
         {"gridDetail=120", "noiseScale=0.1", "enableCaves=1", "noiseOffset=1,2,3", "capDepth=false",
          "caveMaskBaseMultiplier=4", "grassCol=0.1, 0.5, 0.1", "baseHeight=-2", "noiseLayers=+10"}) {
        EXPECT_TRUE(applyAssignment(assignment, settings, error)) << assignment << ": " << error;
    }
    EXPECT_EQ(std::get<int32_t>(valueNamed(settings, "gridDetail")), 120);
    EXPECT_EQ(std::get<float>(valueNamed(settings, "noiseScale")), 0.1f);
    EXPECT_TRUE(std::get<bool>(valueNamed(settings, "enableCaves")));
    EXPECT_EQ(std::get<glm::vec3>(valueNamed(settings, "noiseOffset")), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(std::get<bool>(valueNamed(settings, "capDepth")));
    EXPECT_EQ(std::get<glm::vec3>(valueNamed(settings, "grassCol")), glm::vec3(0.1f, 0.5f, 0.1f));
    EXPECT_EQ(std::get<int32_t>(valueNamed(settings, "noiseLayers")), 10);

    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    planet.regenerate = false;
    applySettings(settings, planet);
    EXPECT_TRUE(planet.regenerate);
    EXPECT_EQ(planet.gridDetail, 120);
    EXPECT_TRUE(planet.enableCaves);
    EXPECT_EQ(planet.noiseOffset, glm::vec3(1.0f, 2.0f, 3.0f));
}

TEST(ParameterAssignment, RangesFollowTheChosenGeneratorsPanel) {
    struct Case {
        GeneratorKind generator;
        const char* assignment;
        bool accepted;
    };
    const Case cases[] = {
        {GeneratorKind::MarchingCubes, "gridDetail=50", true},
        {GeneratorKind::MarchingCubes, "gridDetail=600", true},
        {GeneratorKind::MarchingCubes, "gridDetail=601", false},
        {GeneratorKind::MarchingCubes, "noiseScale=0.01", true},
        {GeneratorKind::MarchingCubes, "noiseScale=0.0099", false},
        {GeneratorKind::MarchingCubes, "noiseRoughnessBase=400", true},
        {GeneratorKind::MarchingCubes, "caveMaskMultiplier=-1000", true},
        {GeneratorKind::MarchingCubes, "caveMaskCount=0", false},
        {GeneratorKind::MarchingCubes, "basePlanetNoiseFrequency=3.01", false},
        // not on the marching-cubes panel, so free there; clamped by the sphere's
        {GeneratorKind::MarchingCubes, "meshDetail=1", true},
        {GeneratorKind::Sphere, "meshDetail=1", false},
        {GeneratorKind::Sphere, "meshDetail=1000", true},
        {GeneratorKind::MarchingCubes, "gain=9", true},
        {GeneratorKind::Sphere, "gain=9", false},
        {GeneratorKind::MarchingCubes, "planetRadius=0.1", true},
        {GeneratorKind::Sphere, "planetRadius=0.1", false},
        {GeneratorKind::Sphere, "oceanBlend=5", true},
        {GeneratorKind::Sphere, "steepCol=255,0,0", true},
        {GeneratorKind::Sphere, "steepCol=0,255.5,0", false},
        {GeneratorKind::MarchingCubes, "mountainOffset=1e30,0,0", true},
        {GeneratorKind::MarchingCubes, "mountainOffset=1e39,0,0", false},
        {GeneratorKind::MarchingCubes, "power=inf", false},
    };
    for (const Case& c : cases) {
        PlanetSettings settings =
            c.generator == GeneratorKind::MarchingCubes ? marchingCubesDefaults() : sphereDefaults();
        const std::string before = presetText(settings);
        std::string error;
        EXPECT_EQ(applyAssignment(c.assignment, settings, error), c.accepted)
            << c.assignment << ": " << error;
        if (!c.accepted) {
            const std::string name = std::string(c.assignment).substr(0, std::string(c.assignment).find('='));
            EXPECT_EQ(error.rfind(name, 0), 0u) << "the message must name the parameter: " << error;
            EXPECT_EQ(presetText(settings), before) << "a refused value changed the settings";
        }
    }
}

TEST(PresetText, EveryFloatReadsBackBitForBit) {
    PlanetSettings settings = marchingCubesDefaults();
    settings.valueOf(*findPlanetParameter("noiseScale")) = 0.1f;
    settings.valueOf(*findPlanetParameter("planetRadius")) = 1.0f / 3.0f;
    settings.valueOf(*findPlanetParameter("steepBlend")) = FLT_MIN;
    settings.valueOf(*findPlanetParameter("shoreHeight")) = -FLT_MAX;
    settings.valueOf(*findPlanetParameter("noiseOffset")) = glm::vec3(-0.0f, 1e-7f, 16777217.0f);
    settings.valueOf(*findPlanetParameter("gridDetail")) = 599;

    const std::string text = presetText(settings);
    EXPECT_NE(text.find("\"noiseScale\": 0.1,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"maskOffset\""), std::string::npos);
    EXPECT_EQ(text.find("\"regenerate\""), std::string::npos);

    Preset preset;
    std::string error;
    ASSERT_TRUE(parsePreset(text, preset, error)) << error;
    PlanetSettings loaded = marchingCubesDefaults();
    ASSERT_TRUE(applyPreset(preset, loaded, error)) << error;
    for (const PlanetParameter& parameter : planetParameters()) {
        const ParameterValue& a = settings.valueOf(parameter);
        const ParameterValue& b = loaded.valueOf(parameter);
        if (const auto* f = std::get_if<float>(&a)) {
            EXPECT_EQ(std::bit_cast<uint32_t>(*f), std::bit_cast<uint32_t>(std::get<float>(b)))
                << parameter.name;
        } else if (const auto* v = std::get_if<glm::vec3>(&a)) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(std::bit_cast<uint32_t>((*v)[c]),
                          std::bit_cast<uint32_t>(std::get<glm::vec3>(b)[c]))
                    << parameter.name;
            }
        } else {
            EXPECT_TRUE(a == b) << parameter.name;
        }
    }
    EXPECT_EQ(presetText(loaded), text);
}

TEST(PresetText, SpherePresetsCarryNoMarchingCubesMember) {
    const std::string text = presetText(sphereDefaults());
    EXPECT_NE(text.find("\"generator\": \"sphere\""), std::string::npos);
    EXPECT_NE(text.find("\"meshDetail\": 300"), std::string::npos);
    EXPECT_EQ(text.find("gridDetail"), std::string::npos);
    EXPECT_EQ(text.find("enableCaves"), std::string::npos);
}

TEST(PresetApply, AFaultAnywhereChangesNothing) {
    // The bad entry comes last, after entries that are fine on their own.
    Preset preset;
    std::string error;
    ASSERT_TRUE(parsePreset(R"({"version": 1, "gridDetail": 80, "noiseScale": 0.1, "caveMaskCount": 11})",
                            preset, error))
        << error;
    PlanetSettings settings = marchingCubesDefaults();
    const std::string before = presetText(settings);
    EXPECT_FALSE(applyPreset(preset, settings, error));
    EXPECT_NE(error.find("caveMaskCount = 11 is outside its allowed range 1 to 10"), std::string::npos)
        << error;
    EXPECT_EQ(presetText(settings), before);
}

TEST(PresetApply, KeysLeftOutKeepTheirValues) {
    Preset preset;
    std::string error;
    ASSERT_TRUE(parsePreset(R"({"version": 1, "noiseLayers": 3})", preset, error)) << error;
    EXPECT_FALSE(preset.hasGenerator);
    PlanetSettings settings = sphereDefaults();
    ASSERT_TRUE(applyPreset(preset, settings, error)) << error;
    EXPECT_EQ(std::get<int32_t>(valueNamed(settings, "noiseLayers")), 3);
    EXPECT_EQ(std::get<int32_t>(valueNamed(settings, "meshDetail")), 300);
}

TEST(PresetParse, SyntaxErrorsSayWhere) {
    Preset preset;
    std::string error;
    EXPECT_FALSE(parsePreset("{\n  \"version\": 1,\n  \"gridDetail\": }\n", preset, error));
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
}

TEST(PanelClamp, HoldsEachMemberToItsGeneratorsRange) {
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    planet.gridDetail = 1000;
    planet.noiseScale = std::numeric_limits<float>::quiet_NaN();
    planet.caveMaskMultiplier = -50.0f; // the cave mask multiplier has no lower bound
    planet.grassCol = glm::vec3(-0.5f, 0.5f, 2.0f);
    planet.power = 99.0f; // not on the marching-cubes panel: left free
    planet.regenerate = false;
    for (const char* name : {"gridDetail", "noiseScale", "caveMaskMultiplier", "grassCol", "power"}) {
        clampToPanelRange(planet, GeneratorKind::MarchingCubes, name);
    }
    EXPECT_EQ(planet.gridDetail, 600);
    EXPECT_EQ(planet.noiseScale, 0.01f);
    EXPECT_EQ(planet.caveMaskMultiplier, -50.0f);
    EXPECT_EQ(planet.grassCol, glm::vec3(0.0f, 0.5f, 2.0f));
    EXPECT_EQ(planet.power, 99.0f);
    EXPECT_FALSE(planet.regenerate);

    Planet sphere;
    sphere.power = 99.0f;
    sphere.baseHeight = std::numeric_limits<float>::quiet_NaN();
    clampToPanelRange(sphere, GeneratorKind::Sphere, "power");
    clampToPanelRange(sphere, GeneratorKind::Sphere, "baseHeight");
    clampToPanelRange(sphere, GeneratorKind::Sphere, "gridDetail"); // a member the sphere lacks
    EXPECT_EQ(sphere.power, 10.0f);
    EXPECT_EQ(sphere.baseHeight, 0.0f);
}
