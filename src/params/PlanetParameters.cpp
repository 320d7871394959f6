// The parameter table and the checks shared by every way of setting a
// parameter from outside the control panels (command line, preset file, File
// window). Lookups are linear over a table of a few dozen entries.
#include "params/PlanetParameters.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "files/PrintableText.h"
#include "marching/MarchingCubes.h"
#include "sphere/Planet.h"

namespace {

// Marks an open side of a range. describeRange looks for it with isfinite, and the clamps must
// never cast it to an integer.
constexpr double infinity = std::numeric_limits<double>::infinity();
// Open on both sides, yet not a licence for infinities or NaN: checkParameterValue refuses those
// separately, and clampedFloat pulls them back to finite values.
constexpr ParameterRange freeRange{-infinity, infinity};
// These are the units of typed text, where 255 is full intensity. applyAssignment checks against
// this range first and only then lets storedFromText divide by 255.
constexpr ParameterRange colourRange{0.0, 255.0};
// The noise scales a point by 0.01 and its skew can triple a coordinate, so
// an offset up to 1e10 keeps every lattice cell inside int32: the noise is
// evaluated as written, never clamped at the lattice's edge.
constexpr ParameterRange offsetRange{-1e10, 1e10};
// A ridge is |1 - |n||^power with the base in [0, 1]; a negative power makes
// it infinite where the noise is +-1, so both generators admit 0 to 10.
constexpr ParameterRange powerRange{0.0, 10.0};

// Both ends are admitted: the checks and clamps act only on values strictly below low or strictly
// above high.
constexpr ParameterRange between(double low, double high) {
    return ParameterRange{low, high};
}

// Planet members shared by both generators: one range per panel.
PlanetParameter shared(const char* name, ParameterType type, ParameterField field,
                       ParameterRange marchingCubes, ParameterRange sphere) {
    // The order of the two ranges matters, marching cubes first and sphere second, since both have
    // the same type and a swap would still compile. The closing false leaves the parameter open to
    // the marching-cubes and sphere generators alike.
    return PlanetParameter{name, type, field, marchingCubes, sphere, false};
}

// A Planet member that only the sphere generator reads.
PlanetParameter sphereOnly(const char* name, ParameterType type, ParameterField field,
                           ParameterRange sphere) {
    // freeRange only fills the marching-cubes slot. appliesTo turns the parameter away for that
    // generator before applyAssignment looks at a range.
    PlanetParameter parameter{name, type, field, freeRange, sphere, false};
    parameter.sphereOnly = true;
    return parameter;
}

// The mirror image of sphereOnly: the given range goes in the marching-cubes slot, the free one
// fills the sphere slot, and the closing true makes appliesTo refuse the parameter for the sphere
// generator.
PlanetParameter marchingCubesOnly(const char* name, ParameterType type, ParameterField field,
                                  ParameterRange range) {
    return PlanetParameter{name, type, field, range, freeRange, true};
}

using P = Planet;
using MC = MarchingCubes;
using T = ParameterType;

// note: both panels clamp colour components to 0..255 although colours are
// stored as 0..1, so only a negative component is refused.
const std::array<PlanetParameter, 40>& table() {
    // Built once, on the first call, and never moved afterwards, so pointers and references to
    // entries stay valid. An entry's position is also its index in PlanetSettings::values. The
    // size 40 must match the number of entries: one too many doesn't compile, and one too few
    // would leave an empty entry at the end. Each ParameterType must match its member's real type,
    // because clampToPanelRange casts an untyped address by it.
    static const std::array<PlanetParameter, 40> parameters = {
        shared("planetRadius", T::Float, &P::planetRadius, freeRange, between(0.5, 10.0)),
        sphereOnly("meshDetail", T::Int, &P::meshDetail, between(2, 1000)),
        shared("noiseLayers", T::Int, &P::noiseLayers, between(1, 10), between(1, 10)),
        shared("noiseScale", T::Float, &P::noiseScale, between(0.01, 0.2), between(0.01, 0.2)),
        shared("noiseRoughnessBase", T::Float, &P::noiseRoughnessBase, between(0.0, 400.0),
               between(0.0, 400.0)),
        shared("noiseRoughnessScalar", T::Float, &P::noiseRoughnessScalar, between(1.0, 10.0),
               between(1.0, 10.0)),
        shared("noiseOffset", T::Vec3, &P::noiseOffset, offsetRange, offsetRange),
        shared("noisePersistence", T::Float, &P::noisePersistence, between(0.0, 1.0), between(0.0, 1.0)),
        shared("shapeOffset", T::Vec3, &P::shapeOffset, offsetRange, offsetRange),
        shared("mountainOffset", T::Vec3, &P::mountainOffset, offsetRange, offsetRange),
        shared("detailLevel", T::Int, &P::detailLevel, between(1, 10), between(1, 10)),
        shared("detailPersistence", T::Float, &P::detailPersistence, between(0.0, 1.0), between(0.0, 1.0)),
        shared("detailLacunarity", T::Float, &P::detailLacunarity, between(0.0, 5.0), between(0.0, 5.0)),
        shared("mountainFrequency", T::Float, &P::mountainFrequency, between(0.0, 10.0), between(0.0, 10.0)),
        shared("mountainHeight", T::Float, &P::mountainHeight, between(0.0, 50.0), between(0.0, 50.0)),
        shared("power", T::Float, &P::power, powerRange, powerRange),
        shared("gain", T::Float, &P::gain, freeRange, between(0.0, 4.0)),
        shared("baseHeight", T::Float, &P::baseHeight, between(-2.0, 2.0), between(-2.0, 2.0)),
        shared("maskOffset", T::Vec3, &P::maskOffset, offsetRange, offsetRange),
        shared("mountainRoughness", T::Float, &P::mountainRoughness, between(0.0, 4.0), between(0.0, 4.0)),
        shared("showMountainMask", T::Bool, &P::showMountainMask, freeRange, freeRange),
        shared("maxFlatHeight", T::Float, &P::maxFlatHeight, freeRange, freeRange),
        shared("shoreHeight", T::Float, &P::shoreHeight, freeRange, freeRange),
        shared("shoreBlend", T::Float, &P::shoreBlend, freeRange, freeRange),
        shared("steepThreshold", T::Float, &P::steepThreshold, freeRange, freeRange),
        shared("steepBlend", T::Float, &P::steepBlend, freeRange, freeRange),
        shared("oceanBlend", T::Float, &P::oceanBlend, freeRange, freeRange),
        shared("shallowOceanCol", T::Vec3, &P::shallowOceanCol, colourRange, colourRange),
        shared("deepOceanCol", T::Vec3, &P::deepOceanCol, colourRange, colourRange),
        shared("shoreCol", T::Vec3, &P::shoreCol, colourRange, colourRange),
        shared("grassCol", T::Vec3, &P::grassCol, colourRange, colourRange),
        shared("steepCol", T::Vec3, &P::steepCol, colourRange, colourRange),
        marchingCubesOnly("capDepth", T::Bool, &MC::capDepth, freeRange),
        marchingCubesOnly("basePlanetNoiseFrequency", T::Float, &MC::basePlanetNoiseFrequency,
                          between(0.0, 3.0)),
        marchingCubesOnly("enableCaves", T::Bool, &MC::enableCaves, freeRange),
        marchingCubesOnly("caveMaskBaseMultiplier", T::Float, &MC::caveMaskBaseMultiplier, freeRange),
        marchingCubesOnly("caveMaskMultiplier", T::Float, &MC::caveMaskMultiplier, between(-infinity, 20.0)),
        marchingCubesOnly("caveMultiplier", T::Float, &MC::caveMultiplier, between(0.0, 20.0)),
        marchingCubesOnly("caveMaskCount", T::Int, &MC::caveMaskCount, between(1, 10)),
        marchingCubesOnly("gridDetail", T::Int, &MC::gridDetail, between(50, 600)),
    };
    return parameters;
}

// The class a pointer to member belongs to, and the member's type.
template <class Member> struct MemberOf;
// Splits a member pointer into its two types, so the visitors below can pick the right object at
// compile time. The owner is the class that declares the member: for a member inherited from
// Planet, even &MC::name has the owner Planet.
template <class Owner, class Value> struct MemberOf<Value Owner::*> {
    using owner = Owner;
    using value = Value;
};

// Works on the view without copying, and text made up of blanks ends up empty. Only spaces and
// tabs go; a line break stays and makes the number parsers refuse the text.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// One decimal number as a float: Fits, or why it is not one (NotFinite also
// stands for text that is no number at all).
FloatFit readFloat(std::string_view text, float& value) {
    // Needed although parseParameterText has trimmed already: the components of "1, 2, 3" arrive
    // here with blanks of their own.
    text = trim(text);
    if (!text.empty() && text.front() == '+') {
        // std::from_chars accepts a minus sign but no plus sign, so a leading one is dropped
        // first.
        text.remove_prefix(1);
    }
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12abc" stops at the a and is refused. Empty text needs its
    // own test, because there the end trivially matches.
    if (text.empty() || end != text.data() + text.size()) {
        return FloatFit::NotFinite;
    }
    if (status == std::errc()) {
        // from_chars also reads words such as "inf" and "nan" successfully, so success alone
        // doesn't prove a finite number.
        return std::isfinite(value) ? FloatFit::Fits : FloatFit::NotFinite;
    }
    // Out of range for a float: say which way, from the double the text names.
    const std::string copy(text);
    // strtod needs a terminated string, which a string_view doesn't promise, hence the copy.
    const double wide = std::strtod(copy.c_str(), nullptr);
    // Text that got here lies far from 1 on one side or the other, so 1 is a sufficient divide.
    // "1e-50" stays small, "1e-400" becomes 0 even as a double, and both are TooSmall; "1e39" and
    // "1e400", which strtod turns into infinity, are TooLarge.
    if (wide == 0.0 || std::fabs(wide) < 1.0) {
        return FloatFit::TooSmall;
    }
    return FloatFit::TooLarge;
}

std::string describeValue(const ParameterValue& value) {
    // The last branch takes whatever is not an int, float or bool, which is the vec3. It prints as
    // X,Y,Z, the form parseParameterText reads. Colours come out in the units they are passed in,
    // without scaling.
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, int32_t>) {
                return std::to_string(v);
            } else if constexpr (std::is_same_v<V, float>) {
                return formatFloat(v);
            } else if constexpr (std::is_same_v<V, bool>) {
                return v ? "true" : "false";
            } else {
                return formatFloat(v.x) + "," + formatFloat(v.y) + "," + formatFloat(v.z);
            }
        },
        value);
}

bool outside(float v, const ParameterRange& range) {
    // The bounds are narrowed to float so that a typed limit passes. The float nearest 0.2 is
    // about 0.200000003, which would exceed the double 0.2 and be refused. NaN compares false on
    // both sides and so counts as not outside; callers must test for it themselves.
    return v < static_cast<float>(range.low) || v > static_cast<float>(range.high);
}

// note: an open side of a range still ends at the largest finite float, so
// a typed 1e39 (an infinity once in a float) never stays infinite.
float clampedFloat(float v, const ParameterRange& range) {
    constexpr float largest = std::numeric_limits<float>::max();
    // Replaces an infinite bound by the largest finite float, and leaves a finite bound such as
    // 0.5 as it is.
    const float low = std::max(static_cast<float>(range.low), -largest);
    const float high = std::min(static_cast<float>(range.high), largest);
    // NaN would fail both comparisons below and be returned unchanged. It becomes 0, or the bound
    // nearest 0: for a range of 0.5 to 10 the result is 0.5.
    if (std::isnan(v)) {
        return std::clamp(0.0f, low, high);
    }
    return v < low ? low : (v > high ? high : v);
}

// The planet as the marching-cubes generator, or null for the surface generator.
MarchingCubes* asMarchingCubes(Planet& planet) {
    // The downcast is unchecked and rests on kind() alone, so an object that reports MarchingCubes
    // must really be one.
    return planet.kind() == GeneratorKind::MarchingCubes ? static_cast<MarchingCubes*>(&planet) : nullptr;
}
const MarchingCubes* asMarchingCubes(const Planet& planet) {
    return planet.kind() == GeneratorKind::MarchingCubes ? static_cast<const MarchingCubes*>(&planet)
                                                         : nullptr;
}

int32_t clampedInt(int32_t v, const ParameterRange& range) {
    // A double holds each int32_t exactly, so the comparison loses nothing. It also never holds
    // for an infinite bound, which keeps infinity out of the casts below. With 50 to 600, a value
    // of 700 becomes 600.
    if (static_cast<double>(v) < range.low) {
        return static_cast<int32_t>(range.low);
    }
    if (static_cast<double>(v) > range.high) {
        return static_cast<int32_t>(range.high);
    }
    return v;
}

} // namespace

// parseGeneratorName reads these same two spellings back, so a change to one needs the same change
// in the other.
const char* generatorName(GeneratorKind kind) {
    return kind == GeneratorKind::MarchingCubes ? "marching-cubes" : "sphere";
}

// The match is exact, including case and blanks. On false, kind keeps the value the caller gave
// it.
bool parseGeneratorName(std::string_view text, GeneratorKind& kind) {
    if (text == "marching-cubes") {
        kind = GeneratorKind::MarchingCubes;
        return true;
    }
    if (text == "sphere") {
        kind = GeneratorKind::Sphere;
        return true;
    }
    return false;
}

// Entries must be taken from this span by reference. A copied PlanetParameter has another address,
// and valueOf works out its index from the address.
std::span<const PlanetParameter> planetParameters() {
    return table();
}

// The name must match exactly, including case. The pointer leads into the table itself, so it
// stays valid and can be passed on to valueOf; null means the name is unknown.
const PlanetParameter* findPlanetParameter(std::string_view name) {
    for (const PlanetParameter& parameter : planetParameters()) {
        if (name == parameter.name) {
            return &parameter;
        }
    }
    return nullptr;
}

// Each flag shuts out the opposite generator, so an entry with neither flag applies to both.
bool appliesTo(const PlanetParameter& parameter, GeneratorKind kind) {
    return kind == GeneratorKind::MarchingCubes ? !parameter.sphereOnly : !parameter.marchingCubesOnly;
}

// Expects a pair that appliesTo has refused, since it names the other generator as the owner
// without checking. For meshDetail and marching cubes it gives "meshDetail is a sphere parameter;
// the marching-cubes generator has none (its grid is gridDetail)".
std::string notApplicableMessage(const PlanetParameter& parameter, GeneratorKind kind) {
    const GeneratorKind owner =
        kind == GeneratorKind::Sphere ? GeneratorKind::MarchingCubes : GeneratorKind::Sphere;
    std::string message = std::string(parameter.name) + " is a " + generatorName(owner) + " parameter; the " +
                          generatorName(kind) + " generator has none";
    // The hint fits because meshDetail is the only sphere-only entry in the table. Another such
    // entry would get the same words.
    if (parameter.sphereOnly) {
        message += " (its grid is gridDetail)";
    }
    return message;
}

// The name decides, not a flag: a Vec3 entry whose name ends in "Col" has its typed text divided
// by 255. Keep that ending for colours alone when adding entries.
bool isColour(const PlanetParameter& parameter) {
    const std::string_view name = parameter.name;
    return parameter.type == ParameterType::Vec3 && name.size() > 3 && name.substr(name.size() - 3) == "Col";
}

float colourFromText(float component) {
    // Dividing in double leaves a single rounding to float at the end: 255 gives exactly 1 and 128
    // about 0.50196. colourText calls this function to test its candidates, so the two always
    // agree.
    return static_cast<float>(static_cast<double>(component) / 255.0);
}

// Finds the text value with the fewest significant digits that reads back as the same stored
// float. For the float stored from 128, one digit gives 100 and two give 130, neither of which
// matches; three give 128, which does.
double colourText(float stored) {
    const double exact = static_cast<double>(stored) * 255.0;
    // note: the reader goes through a float (colourFromText), so the text
    // must survive that too; 9 significant digits always name the nearest float.
    for (int digits = 1; digits <= 9; ++digits) {
        char text[40];
        std::snprintf(text, sizeof(text), "%.*g", digits, exact);
        const double candidate = std::strtod(text, nullptr);
        if (colourFromText(static_cast<float>(candidate)) == stored) {
            return candidate;
        }
    }
    // Reached when no candidate reads back equal, as with NaN, which equals nothing.
    return exact;
}

namespace {
ParameterRange admittedGridDetail = {0.0, 0.0}; // high 0: the table's own range
} // namespace

// Replaces the upper limit of gridDetail for the whole process, for checks and clamps alike, and
// keeps the table's lower limit. With 800 the range becomes 50 to 800 instead of 50 to 600. Zero
// or a negative number brings the table's own range back, because rangeFor uses the replacement
// only while its high is positive.
void admitGridDetailUpTo(int32_t largest) {
    const PlanetParameter* grid = findPlanetParameter("gridDetail");
    admittedGridDetail = {grid->marchingCubes.low, static_cast<double>(largest)};
}

// Returns a reference, not a copy: a gridDetail range obtained while a replacement is in force
// changes with the next admitGridDetailUpTo.
const ParameterRange& rangeFor(const PlanetParameter& parameter, GeneratorKind kind) {
    if (kind == GeneratorKind::MarchingCubes && admittedGridDetail.high > 0.0 &&
        std::string_view(parameter.name) == "gridDetail") {
        return admittedGridDetail;
    }
    return kind == GeneratorKind::MarchingCubes ? parameter.marchingCubes : parameter.sphere;
}

ParameterValue& PlanetSettings::valueOf(const PlanetParameter& parameter) {
    // The distance from the first table entry is the index, so the parameter must be an element of
    // the table, and values must hold one entry per table row, as captureSettings leaves it.
    return values[static_cast<size_t>(&parameter - planetParameters().data())];
}

const ParameterValue& PlanetSettings::valueOf(const PlanetParameter& parameter) const {
    return values[static_cast<size_t>(&parameter - planetParameters().data())];
}

PlanetSettings captureSettings(const Planet& planet) {
    PlanetSettings settings;
    settings.generator = planet.kind();
    const MarchingCubes* marchingCubes = asMarchingCubes(planet);
    for (const PlanetParameter& parameter : planetParameters()) {
        // Pushes a value for each table row, including rows the generator doesn't use. Skipping
        // one would shift all later values away from the index valueOf computes.
        settings.values.push_back(std::visit(
            [&](auto member) -> ParameterValue {
                using Member = MemberOf<decltype(member)>;
                if constexpr (std::is_same_v<typename Member::owner, MarchingCubes>) {
                    using V = typename Member::value;
                    // A surface planet has no such member, so a zero value of the right type holds
                    // the place.
                    return marchingCubes != nullptr ? ParameterValue(marchingCubes->*member)
                                                    : ParameterValue(V{});
                } else {
                    return ParameterValue(planet.*member);
                }
            },
            parameter.field));
    }
    return settings;
}

// Copies values as they are, without checking or clamping. The settings' generator chooses the
// rows, while the planet's own kind decides whether marching-cubes members can be written, so a
// set may be applied to the other kind of planet and only the members it has are touched.
void applySettings(const PlanetSettings& settings, Planet& planet) {
    MarchingCubes* marchingCubes = asMarchingCubes(planet);
    for (const PlanetParameter& parameter : planetParameters()) {
        if (!appliesTo(parameter, settings.generator)) {
            continue;
        }
        const ParameterValue& value = settings.valueOf(parameter);
        std::visit(
            [&](auto member) {
                using Member = MemberOf<decltype(member)>;
                using V = typename Member::value;
                if constexpr (std::is_same_v<typename Member::owner, MarchingCubes>) {
                    if (marchingCubes != nullptr) {
                        marchingCubes->*member = std::get<V>(value);
                    }
                } else {
                    // std::get throws if the variant holds another type than the member, so a
                    // value's type must stay the one its table row names.
                    planet.*member = std::get<V>(value);
                }
            },
            parameter.field);
    }
    // Set on each call, even if the values are unchanged or only concern the shader.
    planet.regenerate = true;
}

// The caller must cast the result to the type that parameter.type names. The address points into
// the planet and lasts only as long as it does; null means a marching-cubes member asked of a
// surface planet.
void* parameterAddress(Planet& planet, const PlanetParameter& parameter) {
    MarchingCubes* marchingCubes = asMarchingCubes(planet);
    return std::visit(
        [&](auto member) -> void* {
            using Member = MemberOf<decltype(member)>;
            if constexpr (std::is_same_v<typename Member::owner, MarchingCubes>) {
                return marchingCubes != nullptr ? &(marchingCubes->*member) : nullptr;
            } else {
                return &(planet.*member);
            }
        },
        parameter.field);
}

// Corrects the planet's member in place, where checkParameterValue would refuse the value. The
// range follows the kind passed in, not planet.kind(). It works in stored units, so a colour
// component of 1.5 stays as it is under the 0 to 255 range.
void clampToPanelRange(Planet& planet, GeneratorKind kind, const PlanetParameter& parameter) {
    void* address = parameterAddress(planet, parameter);
    if (address == nullptr) {
        return;
    }
    const ParameterRange& range = rangeFor(parameter, kind);
    switch (parameter.type) {
    case ParameterType::Int: {
        auto* value = static_cast<int32_t*>(address);
        *value = clampedInt(*value, range);
        break;
    }
    case ParameterType::Float: {
        auto* value = static_cast<float*>(address);
        *value = clampedFloat(*value, range);
        break;
    }
    case ParameterType::Vec3: {
        auto& value = *static_cast<glm::vec3*>(address);
        for (int c = 0; c < 3; ++c) {
            value[c] = clampedFloat(value[c], range);
        }
        break;
    }
    case ParameterType::Bool:
        break;
    }
}

// For callers with a fixed name in their code. The name must be in the table, since the lookup
// result is dereferenced right after the assert.
void clampToPanelRange(Planet& planet, GeneratorKind kind, std::string_view name) {
    const PlanetParameter* parameter = findPlanetParameter(name);
    assert(parameter != nullptr && "clampToPanelRange: the name is not in the parameter table");
    clampToPanelRange(planet, kind, *parameter);
}

// Expects colours in text units, 0 to 255, before storedFromText. The value should hold the type
// of the table row; a bool matches none of the branches and passes. The error text is written only
// on failure.
bool checkParameterValue(const PlanetParameter& parameter, GeneratorKind kind, const ParameterValue& value,
                         std::string& error) {
    const ParameterRange& range = rangeFor(parameter, kind);
    const std::string allowed = describeRange(range, parameter.type);
    bool finite = true;
    bool inRange = true;
    if (const auto* i = std::get_if<int32_t>(&value)) {
        inRange = static_cast<double>(*i) >= range.low && static_cast<double>(*i) <= range.high;
    } else if (const auto* f = std::get_if<float>(&value)) {
        // Finiteness needs its own test: outside() lets NaN through, and also an infinity when
        // that side of the range is open.
        finite = std::isfinite(*f);
        inRange = !outside(*f, range);
    } else if (const auto* v = std::get_if<glm::vec3>(&value)) {
        for (int c = 0; c < 3; ++c) {
            finite = finite && std::isfinite((*v)[c]);
            inRange = inRange && !outside((*v)[c], range);
        }
    }
    // Tested before the range so that an infinity is reported as not finite, even where it also
    // breaks a limit.
    if (!finite) {
        error = std::string(parameter.name) + " must be finite (allowed: " + allowed + ")";
        return false;
    }
    if (!inRange) {
        error = std::string(parameter.name) + " = " + describeValue(value) +
                " is outside its allowed range " + allowed;
        return false;
    }
    return true;
}

// Judges only the form of the text and whether the type can hold it; limits are left to
// checkParameterValue. The value is assigned only on success, so a failed parse leaves the
// caller's value alone.
bool parseParameterText(const PlanetParameter& parameter, std::string_view text, ParameterValue& value,
                        std::string& error) {
    std::string quoted(1, '"');
    quoted.append(printableExcerpt(text)).push_back('"');
    const std::string_view trimmed = trim(text);
    switch (parameter.type) {
    case ParameterType::Int: {
        int32_t i = 0;
        std::string_view digits = trimmed;
        if (!digits.empty() && digits.front() == '+') {
            digits.remove_prefix(1);
        }
        const auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), i);
        // Comes before the general test, which would call "99999999999" not a whole number. The
        // end must match too, so "99999999999x" still gets the general message, as does "2.5",
        // where reading stops at the point.
        if (!digits.empty() && status == std::errc::result_out_of_range &&
            end == digits.data() + digits.size()) {
            error = std::string(parameter.name) + " = " + printableExcerpt(trimmed) +
                    " does not fit a 32-bit integer (-2147483648 to 2147483647)";
            return false;
        }
        if (digits.empty() || status != std::errc() || end != digits.data() + digits.size()) {
            error = std::string(parameter.name) + " expects a whole number, got " + quoted;
            return false;
        }
        value = i;
        return true;
    }
    case ParameterType::Float: {
        float f = 0.0f;
        const FloatFit fit = readFloat(trimmed, f);
        if (fit == FloatFit::TooLarge || fit == FloatFit::TooSmall) {
            error = std::string(parameter.name) + " = " + printableExcerpt(trimmed) + describeMisfit(fit);
            return false;
        }
        if (fit != FloatFit::Fits) {
            error = std::string(parameter.name) + " expects a finite number, got " + quoted;
            return false;
        }
        value = f;
        return true;
    }
    case ParameterType::Bool:
        // Only these four spellings count, in lower case: "True" and "yes" are refused.
        if (trimmed == "1" || trimmed == "true") {
            value = true;
            return true;
        }
        if (trimmed == "0" || trimmed == "false") {
            value = false;
            return true;
        }
        error = std::string(parameter.name) + " expects 0, 1, true or false, got " + quoted;
        return false;
    case ParameterType::Vec3: {
        glm::vec3 v{0.0f};
        std::string_view rest = trimmed;
        for (int c = 0; c < 3; ++c) {
            const size_t comma = rest.find(',');
            const bool last = c == 2;
            const std::string_view component = last ? rest : rest.substr(0, comma);
            const FloatFit fit =
                (comma == std::string_view::npos) != last ? FloatFit::NotFinite : readFloat(component, v[c]);
            if (fit == FloatFit::TooLarge || fit == FloatFit::TooSmall) {
                error = std::string(parameter.name) + " component " + printableExcerpt(trim(component)) +
                        describeMisfit(fit);
                return false;
            }
            if (fit != FloatFit::Fits) {
                error = std::string(parameter.name) + " expects three finite numbers X,Y,Z, got " + quoted;
                return false;
            }
            // Adding 1 to comma is fine here: when it is not the last component, a missing comma
            // has already led to a return.
            rest = last ? std::string_view() : rest.substr(comma + 1);
        }
        // Assigned after all three components have been read, so a bad third one never leaves a
        // half-changed vector.
        value = v;
        return true;
    }
    }
    return false;
}

// Must be applied exactly once to a parsed value. A second pass would divide again and turn a full
// 255, stored as 1, into about 0.004.
ParameterValue storedFromText(const PlanetParameter& parameter, const ParameterValue& value) {
    if (!isColour(parameter)) {
        return value;
    }
    const glm::vec3& text = std::get<glm::vec3>(value);
    return glm::vec3(colourFromText(text.x), colourFromText(text.y), colourFromText(text.z));
}

// Goes from name to applicability, form, range and storing, and stops at the first failure with
// its message. Settings change only in the last step, so a refused assignment leaves them as they
// were.
bool applyAssignment(std::string_view assignment, PlanetSettings& settings, std::string& error) {
    const size_t equals = assignment.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        error = "expected NAME=VALUE, got \"" + printableExcerpt(assignment) + "\"";
        return false;
    }
    // The name is not trimmed, so "noiseLayers =5" is unknown, while blanks around the value are
    // accepted.
    const std::string_view name = assignment.substr(0, equals);
    const PlanetParameter* parameter = findPlanetParameter(name);
    if (parameter == nullptr) {
        error = "unknown parameter \"" + printableExcerpt(name) + "\"";
        return false;
    }
    if (!appliesTo(*parameter, settings.generator)) {
        error = notApplicableMessage(*parameter, settings.generator);
        return false;
    }
    ParameterValue value;
    // The order matters: the check reads the value that the parse has just filled, and it is
    // skipped when the parse fails, so the parse's message survives.
    if (!parseParameterText(*parameter, assignment.substr(equals + 1), value, error) ||
        !checkParameterValue(*parameter, settings.generator, value, error)) {
        return false;
    }
    // Converted after the check because the colour range is in text units: "grassCol=255,128,0"
    // passes as 0 to 255 and is stored as about 1, 0.502, 0.
    settings.valueOf(*parameter) = storedFromText(*parameter, value);
    return true;
}

// Takes a number already held as a double, where readFloat starts from text. The result is written
// only when Fits is returned.
FloatFit fitFloat(double value, float& result) {
    // Below the midpoint between the largest float and 2^128 a double rounds
    // to a finite float (the shortest text of the largest float lies above it).
    constexpr double firstOverflow = 0x1.ffffffp127;
    if (!std::isfinite(value)) {
        return FloatFit::NotFinite;
    }
    if (std::fabs(value) >= firstOverflow) {
        return FloatFit::TooLarge;
    }
    const float narrowed = static_cast<float>(value);
    // A true zero fits, but 1e-50 would silently turn into 0 and is refused. 1e-40 still passes,
    // as a float with reduced precision.
    if (value != 0.0 && narrowed == 0.0f) {
        return FloatFit::TooSmall;
    }
    result = narrowed;
    return FloatFit::Fits;
}

// Most texts begin with a blank because callers append them directly after the name and number;
// Fits gives an empty text.
std::string describeMisfit(FloatFit fit) {
    switch (fit) {
    case FloatFit::TooLarge:
        return " does not fit a 32-bit float (whose largest size is 3.4028235e38)";
    case FloatFit::TooSmall:
        return " is too small for a 32-bit float (it would read as 0)";
    case FloatFit::NotFinite:
        return " is not a finite number";
    case FloatFit::Fits:
        break;
    }
    return "";
}

std::string describeRange(const ParameterRange& range, ParameterType type) {
    const auto number = [type](double v) {
        // Call only with finite bounds, since infinity has no int64_t value. Narrowing to float
        // lets formatFloat print 0.01 as "0.01" and not with the extra digits of the nearest
        // float.
        return type == ParameterType::Int ? std::to_string(static_cast<int64_t>(v))
                                          : formatFloat(static_cast<float>(v));
    };
    const bool hasLow = std::isfinite(range.low);
    const bool hasHigh = std::isfinite(range.high);
    // Has to come before the bounds are looked at: the bool entries have a free range and would
    // otherwise read "any finite value".
    if (type == ParameterType::Bool) {
        return "true or false";
    }
    const std::string suffix = type == ParameterType::Vec3 ? " per component" : "";
    if (hasLow && hasHigh) {
        return number(range.low) + " to " + number(range.high) + suffix;
    }
    // One-sided ranges land here or just below: caveMaskMultiplier, open downwards, reads "at most
    // 20".
    if (hasHigh) {
        return "at most " + number(range.high) + suffix;
    }
    if (hasLow) {
        return "at least " + number(range.low) + suffix;
    }
    return type == ParameterType::Int ? "any whole number" : "any finite value";
}

std::string formatFloat(float value) {
    char buffer[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same float, so
    // 0.1f gives "0.1". It ignores the locale, so the decimal sign is always a point and can't be
    // confused with the commas between vector components.
    const auto [end, status] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return status == std::errc() ? std::string(buffer, end) : std::string("nan");
}
