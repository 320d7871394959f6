// One table of every parameter that shapes or colours a planet, by member
// name, with the range each generator's control panel holds it to and the
// pointer to the member that stores it. The bake tool's --set and presets,
// and the app's File window, all read and write parameters through it, so a
// name or a range lives in one place.
//
// A value is checked, never clamped: a value the panel would have clamped is
// refused with a message that names the parameter and its range.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "sphere/GeneratorKind.h"

class Planet;
class MarchingCubes;

// "marching-cubes" or "sphere".
const char* generatorName(GeneratorKind kind);
// False when the text names no generator.
bool parseGeneratorName(std::string_view text, GeneratorKind& kind);

enum class ParameterType { Int, Float, Bool, Vec3 };

// The closed range a panel clamps a value to; both bounds infinite when the
// panel leaves the value free. A three-component value is checked per component.
struct ParameterRange {
    double low;  // lowest allowed value (-infinity: no lower bound)
    double high; // highest allowed value (+infinity: no upper bound)
};

// Where the value lives: a member of Planet, or one that only MarchingCubes has.
using ParameterField = std::variant<int32_t Planet::*, float Planet::*, bool Planet::*, glm::vec3 Planet::*,
                                    int32_t MarchingCubes::*, float MarchingCubes::*, bool MarchingCubes::*>;

struct PlanetParameter {
    const char* name;             // member name, as used by --set and in presets
    ParameterType type;           // how the value is written and read
    ParameterField field;         // the member that stores it
    ParameterRange marchingCubes; // range of the "Marching Cubes Controls" panel
    ParameterRange sphere;        // range of the "Planet Controls" panel
    bool marchingCubesOnly;       // a MarchingCubes member; the sphere generator lacks it
    bool sphereOnly = false;      // read by the sphere generator only (meshDetail; the cubes use gridDetail)
};

using ParameterValue = std::variant<int32_t, float, bool, glm::vec3>;

// Every parameter, in declaration order of the members.
std::span<const PlanetParameter> planetParameters();
// Null when no parameter has that name.
const PlanetParameter* findPlanetParameter(std::string_view name);
bool appliesTo(const PlanetParameter& parameter, GeneratorKind kind);
// "meshDetail is a sphere parameter; the marching-cubes generator has none"
std::string notApplicableMessage(const PlanetParameter& parameter, GeneratorKind kind);

// Colours are stored as 0..1 but written, read and checked as 0..255 per
// component in presets and on the command line: the unit the panels show.
bool isColour(const PlanetParameter& parameter);
// A colour component from 0..255 to its stored 0..1 value.
float colourFromText(float component);
// The shortest decimal (0..255) whose colourFromText is the stored value
// (when the stored value came from one; otherwise the closest).
double colourText(float stored);
const ParameterRange& rangeFor(const PlanetParameter& parameter, GeneratorKind kind);
// The panel holds gridDetail to 600; the bake tool, which can build a grid
// in bricks, admits larger grids for its whole process by calling this
// before it reads any parameter (rangeFor then reports the raised bound).
void admitGridDetailUpTo(int32_t largest);
constexpr int32_t largestBakeGridDetail = 16384;

// A complete parameter set for one generator, one value per table entry
// (entries that do not apply to the generator are carried but never used).
struct PlanetSettings {
    GeneratorKind generator = GeneratorKind::MarchingCubes;
    std::vector<ParameterValue> values; // indexed like planetParameters()

    ParameterValue& valueOf(const PlanetParameter& parameter);
    const ParameterValue& valueOf(const PlanetParameter& parameter) const;
};

// Clamps the parameter's member of the planet into the range the generator's
// panel holds it to (a three-component value per component). A value that is
// not a number becomes the allowed value nearest 0. A member the planet's
// generator lacks is left alone.
void clampToPanelRange(Planet& planet, GeneratorKind kind, const PlanetParameter& parameter);
// The same by member name; the name must be in the table.
void clampToPanelRange(Planet& planet, GeneratorKind kind, std::string_view name);

// Where the planet stores the parameter: an int32_t, float, bool or glm::vec3
// as the parameter's type says. Null when the planet's generator lacks it.
void* parameterAddress(Planet& planet, const PlanetParameter& parameter);

// The values a planet holds now.
PlanetSettings captureSettings(const Planet& planet);
// Writes every applicable value into the planet and sets regenerate. The
// settings must be for the planet's own generator.
void applySettings(const PlanetSettings& settings, Planet& planet);

// True when the value is finite and within the generator's range; otherwise
// false with a message such as "noiseScale = 0.5 is outside its allowed
// range 0.01 to 0.2".
bool checkParameterValue(const PlanetParameter& parameter, GeneratorKind kind, const ParameterValue& value,
                         std::string& error);

// Parses the text form of a value: an integer, a number, 0/1/true/false, or
// three numbers separated by commas. False with a message on malformed text.
bool parseParameterText(const PlanetParameter& parameter, std::string_view text, ParameterValue& value,
                        std::string& error);

// A value as written (colours 0..255) turned into the stored value (0..1).
ParameterValue storedFromText(const PlanetParameter& parameter, const ParameterValue& value);

// Applies "name=value" to the settings after checking the name, the text and
// the range. The settings are unchanged when it returns false.
bool applyAssignment(std::string_view assignment, PlanetSettings& settings, std::string& error);

// How a number read in double precision fits a 32-bit float parameter.
enum class FloatFit {
    Fits,      // result holds the nearest float
    NotFinite, // NaN or infinite
    TooLarge,  // beyond the largest float
    TooSmall,  // not 0, but nearer to 0 than to the smallest float
};
FloatFit fitFloat(double value, float& result);
// The end of a message for a number that does not fit, after "name = text".
std::string describeMisfit(FloatFit fit);

// "50 to 600", "at most 20", "any finite value".
std::string describeRange(const ParameterRange& range, ParameterType type);
// Shortest text that reads back as the same float, e.g. "0.07".
std::string formatFloat(float value);
