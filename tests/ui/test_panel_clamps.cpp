// Both control panels, row by row from their tables, in headless Dear ImGui
// frames: every widget's value pushed past each bound of its parameter's
// range (and a value that is not a number) comes back inside the range, with
// no rebuild; every parameter a panel holds to a range has a row there.
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "marching/MarchingCubes.h"
#include "params/PlanetParameters.h"
#include "support/HeadlessPanel.h"
#include "ui/GeneratorPanels.h"
#include "ui/PanelRows.h"

namespace {

struct PanelCase {
    const char* name;
    std::unique_ptr<Planet> (*make)();
    GeneratorKind kind;
};

class PanelClamps : public HeadlessPanel, public ::testing::WithParamInterface<PanelCase> {
protected:
    PanelClamps() : HeadlessPanel(ImVec2(1900.0f, 2000.0f)) {}

    void SetUp() override {
        HeadlessPanel::SetUp();
        planet = GetParam().make();
        planet->regenerate = false;
    }

    void drawPanel() override { drawControls(*planet); }

    // Writes value into every component of the parameter's member.
    void set(const PlanetParameter& parameter, double value) {
        void* address = parameterAddress(*planet, parameter);
        ASSERT_NE(address, nullptr);
        switch (parameter.type) {
        case ParameterType::Int:
            *static_cast<int32_t*>(address) = static_cast<int32_t>(value);
            break;
        case ParameterType::Float:
            *static_cast<float*>(address) = static_cast<float>(value);
            break;
        case ParameterType::Vec3:
            *static_cast<glm::vec3*>(address) = glm::vec3(static_cast<float>(value));
            break;
        case ParameterType::Bool:
            break;
        }
    }

    // Every component of the member equals expected.
    void expectAll(const PlanetParameter& parameter, double expected, const std::string& what) {
        void* address = parameterAddress(*planet, parameter);
        switch (parameter.type) {
        case ParameterType::Int:
            EXPECT_EQ(*static_cast<int32_t*>(address), static_cast<int32_t>(expected)) << what;
            break;
        case ParameterType::Float:
            EXPECT_EQ(*static_cast<float*>(address), static_cast<float>(expected)) << what;
            break;
        case ParameterType::Vec3:
            EXPECT_EQ(*static_cast<glm::vec3*>(address), glm::vec3(static_cast<float>(expected))) << what;
            break;
        case ParameterType::Bool:
            break;
        }
    }

    std::unique_ptr<Planet> planet;
};

std::unique_ptr<Planet> makeSphere() {
    return std::make_unique<Planet>();
}
std::unique_ptr<Planet> makeMarchingCubes() {
    return std::make_unique<MarchingCubes>(MarchingCubes::InitialBuild::Deferred);
}

std::string caseName(const ::testing::TestParamInfo<PanelCase>& param) {
    return param.param.name;
}

const PlanetParameter& parameterOf(const PanelRow& row) {
    const PlanetParameter* parameter = findPlanetParameter(row.parameter);
    EXPECT_NE(parameter, nullptr) << row.label;
    return *parameter;
}

} // namespace

TEST_P(PanelClamps, EveryRowIsPushedPastEachBoundAndComesBackWithoutARebuild) {
    int rowsChecked = 0;
    for (const PanelRow& row : panelRows(GetParam().kind)) {
        if (row.parameter == nullptr || row.kind == PanelRowKind::Checkbox) {
            continue;
        }
        const PlanetParameter& parameter = parameterOf(row);
        const ParameterRange& range = rangeFor(parameter, planet->kind());
        const std::string label = row.label;
        // Past each finite bound by at least one whole unit; a free side takes a far value unchanged.
        const double below =
            std::isfinite(range.low) ? range.low - std::max(1.0, std::fabs(range.low)) : -1e6;
        const double above =
            std::isfinite(range.high) ? range.high + std::max(1.0, std::fabs(range.high)) : 1e6;
        set(parameter, below);
        drawFrame();
        expectAll(parameter, std::isfinite(range.low) ? range.low : below, label + " below its range");
        set(parameter, above);
        drawFrame();
        expectAll(parameter, std::isfinite(range.high) ? range.high : above, label + " above its range");
        if (parameter.type != ParameterType::Int) {
            set(parameter, std::nan(""));
            drawFrame();
            expectAll(parameter, std::clamp(0.0, range.low, range.high), label + " not a number");
        }
        EXPECT_FALSE(planet->regenerate) << label << ": a clamp alone must not rebuild";
        ++rowsChecked;
    }
    EXPECT_GT(rowsChecked, 0);
}

TEST_P(PanelClamps, EveryRangeTheGeneratorHoldsToHasARow) {
    std::set<std::string> drawn;
    for (const PanelRow& row : panelRows(GetParam().kind)) {
        if (row.parameter != nullptr) {
            drawn.insert(row.parameter);
        }
    }
    for (const PlanetParameter& parameter : planetParameters()) {
        const ParameterRange& range = rangeFor(parameter, planet->kind());
        // note: the marching-cubes panel shows no ridge power, but presets and
        // --set are held to the range that keeps the ridge finite
        const bool rangeWithoutWidget =
            planet->kind() == GeneratorKind::MarchingCubes && std::string(parameter.name) == "power";
        if (appliesTo(parameter, planet->kind()) && !rangeWithoutWidget &&
            (std::isfinite(range.low) || std::isfinite(range.high))) {
            EXPECT_TRUE(drawn.count(parameter.name)) << parameter.name << " has a range but no widget";
        }
    }
}

// A value typed as 1e39 is an infinity in a float: every three-number row
// (the offsets above all) ends finite, at the bound of its range.
TEST_P(PanelClamps, InfiniteValuesEndFinite) {
    for (const PanelRow& row : panelRows(GetParam().kind)) {
        if (row.parameter == nullptr || row.kind != PanelRowKind::Slider) {
            continue;
        }
        const PlanetParameter& parameter = parameterOf(row);
        const ParameterRange& range = rangeFor(parameter, planet->kind());
        if (parameter.type == ParameterType::Int) {
            continue;
        }
        // an open side ends at the largest finite float
        const double largest = std::numeric_limits<float>::max();
        set(parameter, -HUGE_VAL);
        drawFrame();
        expectAll(parameter, std::max(range.low, -largest), std::string(row.label) + " at -inf");
        set(parameter, HUGE_VAL);
        drawFrame();
        expectAll(parameter, std::min(range.high, largest), std::string(row.label) + " at +inf");
    }
}

INSTANTIATE_TEST_SUITE_P(BothPanels, PanelClamps,
                         ::testing::Values(PanelCase{"Sphere", makeSphere, GeneratorKind::Sphere},
                                           PanelCase{"MarchingCubes", makeMarchingCubes,
                                                     GeneratorKind::MarchingCubes}),
                         caseName);

// A whole number typed into a slider is read as a double and held to int32
// before the row's clamp: no wrap past the int32 ends, and exponent forms
// read whole.
TEST(PanelTypedValues, WholeNumbersClampInsteadOfWrapping) {
    const std::vector<std::pair<double, int32_t>> cases = {
        {-2147483649.0, INT32_MIN}, {1e9, 1000000000}, {1e12, INT32_MAX}, {-HUGE_VAL, INT32_MIN},
        {HUGE_VAL, INT32_MAX},      {NAN, 0},          {599.6, 600},      {-0.4, 0},
    };
    for (const auto& [typed, expected] : cases) {
        EXPECT_EQ(typedWholeNumber(typed), expected) << typed;
    }
    // Through the Mesh Detail clamp of the marching-cubes panel.
    MarchingCubes planet(MarchingCubes::InitialBuild::Deferred);
    const PlanetParameter& detail = *findPlanetParameter("gridDetail");
    for (const auto& [typed, expected] :
         std::vector<std::pair<double, int32_t>>{{-2147483649.0, 50}, {1e9, 600}}) {
        planet.gridDetail = typedWholeNumber(typed);
        clampToPanelRange(planet, GeneratorKind::MarchingCubes, detail);
        EXPECT_EQ(planet.gridDetail, expected) << typed;
    }
}
