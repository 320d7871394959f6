// The parameter table, --set assignments and preset text, in-process.
#include <bit>
#include <cfloat>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "exchange/PlanetPreset.h"
#include "marching/MarchingCubes.h"
#include "params/PlanetParameters.h"

namespace {

// Reads the values a fresh object starts with, so tests get a full set of settings without calling
// update(). Each call returns its own copy, which a test may change freely.
PlanetSettings marchingCubesDefaults() {
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    return captureSettings(planet);
}

// The sphere counterpart: captureSettings also records which generator it was given, so these
// settings select the sphere's ranges and its keys in preset text.
PlanetSettings sphereDefaults() {
    Planet planet;
    return captureSettings(planet);
}

// The name must be in the table: an unknown one makes findPlanetParameter return null, which is
// dereferenced here unchecked. The result is a reference, so the settings must outlive its use; a
// temporary passed in lasts until the end of the full expression. Callers unpack the value with
// std::get, which throws if the parameter holds another type.
const ParameterValue& valueNamed(const PlanetSettings& settings, const char* name) {
    return settings.valueOf(*findPlanetParameter(name));
}

} // namespace

TEST(ParameterTable, NamesEveryMemberOnceWithTheGeneratorDefaults) {
    std::vector<std::string> names;
    for (const PlanetParameter& parameter : planetParameters()) {
        names.emplace_back(parameter.name);
        // Compares addresses, so the lookup has to return the table's own entry and not an equal
        // copy. This is why the loop binds by reference.
        EXPECT_EQ(findPlanetParameter(parameter.name), &parameter);
    }
    // adjacent_find compares neighbours only, so equal names must first be brought together by
    // sorting.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "a name appears twice";
    // regenerate is a planet member but not a parameter, so the lookup gives null and presets
    // leave it out.
    EXPECT_EQ(findPlanetParameter("regenerate"), nullptr);
    EXPECT_EQ(findPlanetParameter("erosionTest"), nullptr);

    const PlanetSettings marching = marchingCubesDefaults();
    EXPECT_EQ(std::get<int32_t>(valueNamed(marching, "gridDetail")), 200);
    EXPECT_EQ(std::get<float>(valueNamed(marching, "noiseRoughnessBase")), 2.0f);
    EXPECT_EQ(std::get<float>(valueNamed(marching, "mountainFrequency")), 0.015f);
    // The value is 65 + 465/1024, which a float holds exactly, so comparing with == is sound.
    EXPECT_EQ(std::get<glm::vec3>(valueNamed(marching, "maskOffset")), glm::vec3(65.4541015625f));
    const PlanetSettings sphere = sphereDefaults();
    EXPECT_EQ(sphere.generator, GeneratorKind::Sphere);
    // One name can have a different default in each generator: 100 here against 2 for the marching
    // cubes.
    EXPECT_EQ(std::get<float>(valueNamed(sphere, "noiseRoughnessBase")), 100.0f);
}

TEST(ParameterAssignment, AcceptsEachKindOfValue) {
    PlanetSettings settings = marchingCubesDefaults();
    std::string error;
    // All assignments go into the same settings, so each must leave the earlier ones in place.
    // Between them they cover a bool written as 1 and as false, spaces after the commas of a
    // vector, a whole number for a float (baseHeight) and a leading plus sign.
    for (const char* assignment :
         {"gridDetail=120", "noiseScale=0.1", "enableCaves=1", "noiseOffset=1,2,3", "capDepth=false",
          "caveMaskBaseMultiplier=4", "grassCol=19, 118, 0", "baseHeight=-2", "noiseLayers=+10"}) {
        EXPECT_TRUE(applyAssignment(assignment, settings, error)) << assignment << ": " << error;
    }
    EXPECT_EQ(std::get<int32_t>(valueNamed(settings, "gridDetail")), 120);
    // Exact equality requires the text to be rounded to the float nearest 0.1, the same one the
    // literal gives.
    EXPECT_EQ(std::get<float>(valueNamed(settings, "noiseScale")), 0.1f);
    EXPECT_TRUE(std::get<bool>(valueNamed(settings, "enableCaves")));
    EXPECT_EQ(std::get<glm::vec3>(valueNamed(settings, "noiseOffset")), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(std::get<bool>(valueNamed(settings, "capDepth")));
    // colours are typed 0..255, as the panels show them: this is the default grass
    EXPECT_EQ(std::get<glm::vec3>(valueNamed(settings, "grassCol")),
              std::get<glm::vec3>(valueNamed(marchingCubesDefaults(), "grassCol")));
    EXPECT_EQ(std::get<int32_t>(valueNamed(settings, "noiseLayers")), 10);

    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    // Cleared first, so that finding it true afterwards shows applySettings raised it, whatever
    // the constructor left there.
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
    // Many rows sit on or just past a limit: gridDetail takes 600 and refuses 601, noiseScale
    // takes 0.01 and refuses 0.0099. Others give the same text to both generators: gain=9 is
    // accepted for the marching cubes and refused for the sphere.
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
        // the sphere's grid; the marching cubes read gridDetail and refuse it
        {GeneratorKind::MarchingCubes, "meshDetail=300", false},
        {GeneratorKind::Sphere, "meshDetail=1", false},
        {GeneratorKind::Sphere, "meshDetail=1000", true},
        {GeneratorKind::MarchingCubes, "gain=9", true},
        {GeneratorKind::Sphere, "gain=9", false},
        {GeneratorKind::MarchingCubes, "planetRadius=0.1", true},
        {GeneratorKind::Sphere, "planetRadius=0.1", false},
        {GeneratorKind::Sphere, "oceanBlend=5", true},
        {GeneratorKind::Sphere, "steepCol=255,0,0", true},
        {GeneratorKind::Sphere, "steepCol=0,255.5,0", false},
        // offsets stay where the noise lattice takes them as they are
        {GeneratorKind::MarchingCubes, "mountainOffset=1e10,0,-1e10", true},
        {GeneratorKind::MarchingCubes, "mountainOffset=1e30,0,0", false},
        {GeneratorKind::MarchingCubes, "mountainOffset=1e39,0,0", false},
        {GeneratorKind::Sphere, "maskOffset=0,2e10,0", false},
        // a negative ridge power is infinite where the noise is +-1
        {GeneratorKind::MarchingCubes, "power=inf", false},
        {GeneratorKind::MarchingCubes, "power=-20", false},
        {GeneratorKind::MarchingCubes, "power=10", true},
        {GeneratorKind::MarchingCubes, "power=1000", false},
    };
    for (const Case& c : cases) {
        PlanetSettings settings =
            c.generator == GeneratorKind::MarchingCubes ? marchingCubesDefaults() : sphereDefaults();
        // The preset text serves as a snapshot of the settings, so one string comparison after a
        // refusal covers every parameter it writes.
        const std::string before = presetText(settings);
        std::string error;
        EXPECT_EQ(applyAssignment(c.assignment, settings, error), c.accepted)
            << c.assignment << ": " << error;
        if (!c.accepted) {
            const std::string name = std::string(c.assignment).substr(0, std::string(c.assignment).find('='));
            // rfind with position 0 can match only at the start, so this checks that the message
            // begins with the name: for "gridDetail=601", with "gridDetail".
            EXPECT_EQ(error.rfind(name, 0), 0u) << "the message must name the parameter: " << error;
            EXPECT_EQ(presetText(settings), before) << "a refused value changed the settings";
        }
    }
}

TEST(PresetText, EveryFloatReadsBackBitForBit) {
    PlanetSettings settings = marchingCubesDefaults();
    // Values are stored directly, without the range check of applyAssignment. They must still lie
    // within the panel ranges, because applyPreset checks them when the text is loaded below.
    settings.valueOf(*findPlanetParameter("noiseScale")) = 0.1f;
    settings.valueOf(*findPlanetParameter("planetRadius")) = 1.0f / 3.0f;
    // FLT_MIN is the smallest normal float and -FLT_MAX the lowest finite one, so the text must
    // carry both ends of the exponent range.
    settings.valueOf(*findPlanetParameter("steepBlend")) = FLT_MIN;
    settings.valueOf(*findPlanetParameter("shoreHeight")) = -FLT_MAX;
    // Minus zero equals zero under ==, so only a comparison of bits notices a lost sign. 16777217
    // is 2^24 + 1, which a float cannot hold; the literal is already 16777216 when stored.
    settings.valueOf(*findPlanetParameter("noiseOffset")) = glm::vec3(-0.0f, 1e-7f, 16777217.0f);
    settings.valueOf(*findPlanetParameter("gridDetail")) = 599;

    const std::string text = presetText(settings);
    // The float nearest 0.1 must be written as 0.1 and not with the digits of its exact value,
    // 0.100000001490116...
    EXPECT_NE(text.find("\"noiseScale\": 0.1,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"maskOffset\""), std::string::npos);
    EXPECT_EQ(text.find("\"regenerate\""), std::string::npos);

    Preset preset;
    std::string error;
    ASSERT_TRUE(parsePreset(text, preset, error)) << error;
    // Loading starts from defaults, so a parameter missing from the text would keep its default
    // and show up as a difference if it was changed above.
    PlanetSettings loaded = marchingCubesDefaults();
    ASSERT_TRUE(applyPreset(preset, loaded, error)) << error;
    for (const PlanetParameter& parameter : planetParameters()) {
        const ParameterValue& a = settings.valueOf(parameter);
        const ParameterValue& b = loaded.valueOf(parameter);
        // Floats and vectors are compared by their bits, since == would accept -0 for 0. Integers
        // and bools go to the last branch, where == is exact.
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
    // Saving what was loaded gives the same text again, so repeated saves and loads do not drift.
    EXPECT_EQ(presetText(loaded), text);
}

TEST(PresetText, SpherePresetsCarryNoMarchingCubesMember) {
    const std::string text = presetText(sphereDefaults());
    EXPECT_NE(text.find("\"generator\": \"sphere\""), std::string::npos);
    EXPECT_NE(text.find("\"meshDetail\": 300"), std::string::npos);
    // The bare name is searched without quotes, so it may not appear anywhere in the text, as a
    // key or otherwise.
    EXPECT_EQ(text.find("gridDetail"), std::string::npos);
    EXPECT_EQ(text.find("enableCaves"), std::string::npos);
}

TEST(PresetApply, AFaultAnywhereChangesNothing) {
    // The bad entry comes last, after entries that are fine on their own.
    Preset preset;
    std::string error;
    // Parsing succeeds although 11 is out of range: the range is checked by applyPreset, which has
    // the settings and so the generator.
    ASSERT_TRUE(parsePreset(R"({"version": 1, "gridDetail": 80, "noiseScale": 0.1, "caveMaskCount": 11})",
                            preset, error))
        << error;
    PlanetSettings settings = marchingCubesDefaults();
    const std::string before = presetText(settings);
    EXPECT_FALSE(applyPreset(preset, settings, error));
    EXPECT_NE(error.find("caveMaskCount = 11 is outside its allowed range 1 to 10"), std::string::npos)
        << error;
    // If entries were stored as they were checked, gridDetail would now be 80 instead of its
    // default 200 and the texts would differ.
    EXPECT_EQ(presetText(settings), before);
}

TEST(PresetApply, KeysLeftOutKeepTheirValues) {
    Preset preset;
    std::string error;
    ASSERT_TRUE(parsePreset(R"({"version": 1, "noiseLayers": 3})", preset, error)) << error;
    // Without a generator key the preset applies to whichever generator the settings already have,
    // here the sphere.
    EXPECT_FALSE(preset.hasGenerator);
    PlanetSettings settings = sphereDefaults();
    ASSERT_TRUE(applyPreset(preset, settings, error)) << error;
    EXPECT_EQ(std::get<int32_t>(valueNamed(settings, "noiseLayers")), 3);
    EXPECT_EQ(std::get<int32_t>(valueNamed(settings, "meshDetail")), 300);
}

// Numbers that cannot be held are reported as such, not as the wrong kind.
TEST(ParameterAssignment, NumbersThatDoNotFitSaySo) {
    // The limits are those of the types: 1e39 is above the largest float, about 3.4e38, and 1e400
    // is beyond even a double. 1e-50 is below the smallest subnormal float, about 1.4e-45, and
    // would silently become 0. Some rows give only part of the message, as it is searched for as a
    // substring.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"gridDetail=99999999999", "gridDetail = 99999999999 does not fit a 32-bit integer"},
        {"gridDetail=-99999999999", "does not fit a 32-bit integer"},
        {"noiseScale=1e-50", "noiseScale = 1e-50 is too small for a 32-bit float"},
        {"noiseScale=1e39", "noiseScale = 1e39 does not fit a 32-bit float"},
        {"noiseScale=1e400", "does not fit a 32-bit float"},
        {"noiseOffset=0,1e39,0", "noiseOffset component 1e39 does not fit a 32-bit float"},
        {"noiseScale=nan", "noiseScale expects a finite number"},
    };
    for (const auto& [assignment, message] : cases) {
        PlanetSettings settings = marchingCubesDefaults();
        std::string error;
        EXPECT_FALSE(applyAssignment(assignment, settings, error)) << assignment;
        EXPECT_NE(error.find(message), std::string::npos) << assignment << ": " << error;
    }
}

// Whatever a message quotes from outside is printable ASCII and short.
TEST(ParameterAssignment, QuotedInputIsEscapedAndCut) {
    PlanetSettings settings = marchingCubesDefaults();
    std::string error;
    EXPECT_FALSE(applyAssignment("\x1b]0;owned\x07=1", settings, error));
    // Each control byte becomes four visible characters, a backslash, an x and two hex digits, so
    // quoting it cannot drive a terminal.
    EXPECT_EQ(error, "unknown parameter \"\\x1b]0;owned\\x07\"");
    EXPECT_FALSE(applyAssignment(std::string(900000, 'k') + "=1", settings, error));
    // The long name is cut, but the message still reports its full length of 900000 bytes.
    EXPECT_LT(error.size(), 120u);
    EXPECT_NE(error.find("... (900000 bytes)"), std::string::npos) << error;
    EXPECT_FALSE(applyAssignment("gridDetail=\xff\xfe", settings, error));
    EXPECT_NE(error.find("got \"\\xff\\xfe\""), std::string::npos) << error;
}

// Presets written by a careless or hostile hand: refused, with a message that
// names the fault, is printable ASCII and stays short, whatever the text.
TEST(PresetParse, HostileTextIsRefusedWithAShortPrintableMessage) {
    // This text breaks two rules, the wrong top-level kind and the depth limit, and the first is
    // the one reported. Placed inside an object as deepValue, it meets the depth limit of 16
    // instead.
    const std::string deepArray = std::string(100000, '[') + std::string(100000, ']');
    const std::string deepValue = R"({"version": 1, "noiseOffset": )" + deepArray + "}";
    const std::string hugeKey = R"({"version": 1, ")" + std::string(20000, 'k') + R"(": 1})";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {deepArray, "a preset must be a JSON object, got an array"},
        {deepValue, "nested deeper than 16 levels"},
        {hugeKey, "unknown key \"kkkk"},
        {R"({"version": 1, "\u001b[2J\u0007": 1})", "unknown key \"\\x1b[2J\\x07\""},
        {"{\"version\": 1, \"\x1b[2J\": 1}", "not valid JSON"},
        {"{\"version\": 1, \"gridDetail\": 5\xd9}", "not valid JSON"},
        {R"({"version": 1, "gridDetail": 60, "gridDetail": 61})", "duplicate key \"gridDetail\""},
        {R"({"version": 1, "version": 1})", "duplicate key \"version\""},
        {R"({"version": 1, "gridDetail": 99999999999})",
         "gridDetail = 99999999999 does not fit a 32-bit integer"},
        {R"({"version": 1, "gridDetail": 123456789012345678901234567890})", "does not fit a 32-bit integer"},
        {R"({"version": 1, "noiseScale": 1e39})", "noiseScale = 1e39 does not fit a 32-bit float"},
        {R"({"version": 1, "noiseScale": 1e-50})", "noiseScale = 1e-50 is too small for a 32-bit float"},
        {R"({"version": 1, "noiseOffset": [0, -1e39, 0]})",
         "noiseOffset = -1e39 does not fit a 32-bit float"},
        {R"({"version": 1, "noiseOffset": [1, 2, 3, 4, 5, 6]})", "noiseOffset expects an array of three"},
        {R"({"version": 1, "generator": ")" + std::string(5000, 'g') + R"("})", "... (5000 bytes)"},
    };
    for (const auto& [text, message] : cases) {
        Preset preset;
        std::string error;
        EXPECT_FALSE(parsePreset(text, preset, error)) << message;
        EXPECT_NE(error.find(message), std::string::npos) << error;
        EXPECT_LE(error.size(), 400u) << error.substr(0, 400);
        for (const char c : error) {
            // Bytes from 0x80 up fail whether char is signed or not: as negative numbers they miss
            // the lower bound, as large ones the upper.
            ASSERT_TRUE(c >= 0x20 && c < 0x7f) << "a raw byte in: " << error;
        }
    }
}

TEST(PresetParse, SyntaxErrorsSayWhere) {
    Preset preset;
    std::string error;
    EXPECT_FALSE(parsePreset("{\n  \"version\": 1,\n  \"gridDetail\": }\n", preset, error));
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
}

TEST(PanelClamp, HoldsEachMemberToItsGeneratorsRange) {
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    // Members are assigned directly, which no range check sees; clampToPanelRange then corrects
    // one named member per call.
    planet.gridDetail = 1000;
    planet.noiseScale = std::numeric_limits<float>::quiet_NaN();
    planet.caveMaskMultiplier = -50.0f; // the cave mask multiplier has no lower bound
    planet.grassCol = glm::vec3(-0.5f, 0.5f, 2.0f);
    planet.power = 99.0f;
    planet.maskOffset =
        glm::vec3(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN());
    // Cleared so the check below can show that clamping, unlike applySettings, does not ask for a
    // new build.
    planet.regenerate = false;
    for (const char* name :
         {"gridDetail", "noiseScale", "caveMaskMultiplier", "grassCol", "power", "maskOffset"}) {
        clampToPanelRange(planet, GeneratorKind::MarchingCubes, name);
    }
    EXPECT_EQ(planet.gridDetail, 600);
    // NaN compares false with both limits, so plain comparisons would let it through. Here it ends
    // at the lower limit, 0.01.
    EXPECT_EQ(planet.noiseScale, 0.01f);
    EXPECT_EQ(planet.caveMaskMultiplier, -50.0f);
    // Only the negative component moves. The 2 stays, so this clamp does not hold colours to 1,
    // although typed colours are refused above 255.
    EXPECT_EQ(planet.grassCol, glm::vec3(0.0f, 0.5f, 2.0f));
    EXPECT_EQ(planet.power, 10.0f);
    EXPECT_EQ(planet.maskOffset, glm::vec3(1e10f, -1e10f, 0.0f)) << "offsets end finite, NaN at 0";
    EXPECT_FALSE(planet.regenerate);

    Planet sphere;
    sphere.power = 99.0f;
    sphere.baseHeight = std::numeric_limits<float>::quiet_NaN();
    clampToPanelRange(sphere, GeneratorKind::Sphere, "power");
    clampToPanelRange(sphere, GeneratorKind::Sphere, "baseHeight");
    clampToPanelRange(sphere, GeneratorKind::Sphere, "gridDetail"); // a member the sphere lacks
    EXPECT_EQ(sphere.power, 10.0f);
    // NaN becomes 0 here, not a lower limit as for noiseScale above.
    EXPECT_EQ(sphere.baseHeight, 0.0f);
}

TEST(ColourUnits, WholeComponentsAreTheStoredEightBitValuesAndReadBack) {
    for (int i = 0; i <= 255; ++i) {
        // The division must match on both sides: multiplying by a rounded 1/255 can differ in the
        // last bit and fail the exact comparison. For 118 the stored value is about 0.4627, and
        // colourText must give back exactly 118.
        const float stored = static_cast<float>(i) / 255.0f; // how the defaults and the panels store them
        EXPECT_EQ(colourFromText(static_cast<float>(i)), stored) << i;
        EXPECT_EQ(colourText(stored), static_cast<double>(i)) << i;
    }
    // a preset written by one run reads back as the same colours
    PlanetSettings settings = marchingCubesDefaults();
    std::string error;
    // Fractional components are used because they lie between the whole values checked above and
    // must also survive writing and reading.
    ASSERT_TRUE(applyAssignment("shoreCol=12.5,200,254.75", settings, error)) << error;
    const std::string text = presetText(settings);
    EXPECT_NE(text.find("\"version\": 2"), std::string::npos);
    Preset preset;
    PlanetSettings loaded = marchingCubesDefaults();
    // && stops at a failed parse, so applyPreset is not given a preset that was refused.
    ASSERT_TRUE(parsePreset(text, preset, error) && applyPreset(preset, loaded, error)) << error;
    EXPECT_EQ(std::get<glm::vec3>(valueNamed(loaded, "shoreCol")),
              std::get<glm::vec3>(valueNamed(settings, "shoreCol")));
    // 0..255 is the unit; a version 1 preset still holds 0..1
    EXPECT_FALSE(applyAssignment("grassCol=256,0,0", settings, error));
    EXPECT_NE(error.find("0 to 255 per component"), std::string::npos) << error;
    ASSERT_TRUE(parsePreset(R"({"version": 1, "grassCol": [0.5, 1, 0]})", preset, error)) << error;
    ASSERT_TRUE(applyPreset(preset, loaded, error)) << error;
    // Version 1 components are stored as they stand; read in the 0..255 unit, 0.5 would become
    // about 0.002.
    EXPECT_EQ(std::get<glm::vec3>(valueNamed(loaded, "grassCol")), glm::vec3(0.5f, 1.0f, 0.0f));
    // The numbers parse, but under version 1 a component of 19 is far above 1, so applyPreset
    // refuses it. The same array would be a valid colour in a version 2 preset.
    ASSERT_TRUE(parsePreset(R"({"version": 1, "grassCol": [19, 118, 0]})", preset, error)) << error;
    EXPECT_FALSE(applyPreset(preset, loaded, error));
}

// A version 1 preset holds colours as 0..1, and not every float there is a
// 0..255 component over 255: such a colour, saved and loaded again, keeps
// its value (it read back one float step away, so every save moved it).
TEST(ColourUnits, AVersionOneColourSurvivesASaveAndALoad) {
    Preset preset;
    std::string error;
    ASSERT_TRUE(parsePreset(R"({"version": 1, "grassCol": [0.31, 0.5, 0.9231033333]})", preset, error))
        << error;
    PlanetSettings loaded = marchingCubesDefaults();
    ASSERT_TRUE(applyPreset(preset, loaded, error)) << error;
    const glm::vec3 colour = std::get<glm::vec3>(valueNamed(loaded, "grassCol"));
    EXPECT_NEAR(colour.z, 0.9231033333f, 1e-7f);
    const std::string saved = presetText(loaded);
    PlanetSettings reloaded = marchingCubesDefaults();
    ASSERT_TRUE(parsePreset(saved, preset, error) && applyPreset(preset, reloaded, error)) << error;
    EXPECT_EQ(std::get<glm::vec3>(valueNamed(reloaded, "grassCol")), colour);
    EXPECT_EQ(presetText(reloaded), saved);
}
