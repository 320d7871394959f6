// Preset files: parse with nlohmann-json's SAX interface (no exceptions; the
// parser reports the line and column of a syntax error), check the form
// against the parameter table, and write with the shortest decimal for each
// float so a saved file reads back bit for bit.
#include "exchange/PlanetPreset.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "exchange/AtomicFile.h"

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

constexpr size_t maximumPresetBytes = 1 << 20;

// Keeps the parser's message of a syntax error; everything else is accepted
// here and checked on the document afterwards.
class SyntaxCheck : public nlohmann::json_sax<Json> {
public:
    std::string message;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& failure) override {
        message = failure.what();
        // The library prefixes its own exception id; the rest is the useful part.
        const size_t close = message.find("] ");
        if (message.rfind("[json.exception", 0) == 0 && close != std::string::npos) {
            message = message.substr(close + 2);
        }
        return false;
    }
};

const char* jsonTypeName(const Json& value) {
    if (value.is_boolean()) {
        return "a boolean";
    }
    if (value.is_number()) {
        return "a number";
    }
    if (value.is_string()) {
        return "a string";
    }
    if (value.is_array()) {
        return "an array";
    }
    if (value.is_object()) {
        return "an object";
    }
    return "null";
}

bool jsonFloat(const Json& value, float& result) {
    if (!value.is_number()) {
        return false;
    }
    // Below the midpoint between the largest float and 2^128 a double rounds
    // to a finite float (the shortest text of the largest float lies above it).
    constexpr double firstOverflow = 0x1.ffffffp127;
    const double d = value.get<double>();
    if (!std::isfinite(d) || std::fabs(d) >= firstOverflow) {
        return false;
    }
    result = static_cast<float>(d);
    return true;
}

bool convertValue(const PlanetParameter& parameter, const Json& json, ParameterValue& value,
                  std::string& error) {
    const std::string name = parameter.name;
    switch (parameter.type) {
    case ParameterType::Int:
        if (json.is_number_integer()) {
            const int64_t i = json.is_number_unsigned() && json.get<uint64_t>() > INT64_MAX
                                  ? INT64_MAX
                                  : json.get<int64_t>();
            if (i < INT32_MIN || i > INT32_MAX) {
                error = name + " = " + json.dump() + " does not fit a 32-bit integer";
                return false;
            }
            value = static_cast<int32_t>(i);
            return true;
        }
        error = name + " expects a whole number, got " + jsonTypeName(json) + " (" + json.dump() + ")";
        return false;
    case ParameterType::Float: {
        float f = 0.0f;
        if (jsonFloat(json, f)) {
            value = f;
            return true;
        }
        error = name + " expects a finite number, got " + jsonTypeName(json) + " (" + json.dump() + ")";
        return false;
    }
    case ParameterType::Bool:
        if (json.is_boolean()) {
            value = json.get<bool>();
            return true;
        }
        error = name + " expects true or false, got " + jsonTypeName(json) + " (" + json.dump() + ")";
        return false;
    case ParameterType::Vec3: {
        glm::vec3 v{0.0f};
        bool ok = json.is_array() && json.size() == 3;
        for (size_t c = 0; ok && c < 3; ++c) {
            ok = jsonFloat(json[c], v[static_cast<int>(c)]);
        }
        if (ok) {
            value = v;
            return true;
        }
        error = name + " expects an array of three finite numbers, got " + json.dump();
        return false;
    }
    }
    return false;
}

// The double whose shortest text is the float's shortest text, when that
// double converts back to the same float; otherwise the float's exact value.
double shortestDouble(float value) {
    const std::string text = formatFloat(value);
    const double candidate = std::strtod(text.c_str(), nullptr);
    return static_cast<float>(candidate) == value ? candidate : static_cast<double>(value);
}

OrderedJson toJson(const ParameterValue& value) {
    if (const auto* i = std::get_if<int32_t>(&value)) {
        return *i;
    }
    if (const auto* f = std::get_if<float>(&value)) {
        return shortestDouble(*f);
    }
    if (const auto* b = std::get_if<bool>(&value)) {
        return *b;
    }
    const glm::vec3& v = std::get<glm::vec3>(value);
    return OrderedJson::array({shortestDouble(v.x), shortestDouble(v.y), shortestDouble(v.z)});
}

} // namespace

bool parsePreset(std::string_view text, Preset& preset, std::string& error) {
    SyntaxCheck check;
    if (!Json::sax_parse(text, &check)) {
        error = "not valid JSON: " + check.message;
        return false;
    }
    const Json document = Json::parse(text, nullptr, false);
    if (!document.is_object()) {
        error = std::string("a preset must be a JSON object, got ") + jsonTypeName(document);
        return false;
    }

    Preset result;
    const auto version = document.find("version");
    if (version == document.end()) {
        error =
            "missing \"version\" (this program reads version " + std::to_string(presetFormatVersion) + ")";
        return false;
    }
    if (!version->is_number_integer() || version->get<int64_t>() != presetFormatVersion) {
        error = "unsupported preset version " + version->dump() + " (this program reads version " +
                std::to_string(presetFormatVersion) + ")";
        return false;
    }
    for (const auto& [key, json] : document.items()) {
        if (key == "version") {
            continue;
        }
        if (key == "generator") {
            if (!json.is_string() || !parseGeneratorName(json.get<std::string>(), result.generator)) {
                error = "\"generator\" must be \"marching-cubes\" or \"sphere\", got " + json.dump();
                return false;
            }
            result.hasGenerator = true;
            continue;
        }
        const PlanetParameter* parameter = findPlanetParameter(key);
        if (parameter == nullptr) {
            error = "unknown key \"" + key + "\"";
            return false;
        }
        ParameterValue value;
        if (!convertValue(*parameter, json, value, error)) {
            return false;
        }
        result.entries.emplace_back(parameter, value);
    }
    preset = std::move(result);
    return true;
}

bool readPresetFile(const std::string& path, Preset& preset, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot open the preset file";
        return false;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    if (file.bad()) {
        error = path + ": cannot read the preset file";
        return false;
    }
    const std::string text = contents.str();
    if (text.size() > maximumPresetBytes) {
        error = path + ": too large for a preset (" + std::to_string(text.size()) + " bytes)";
        return false;
    }
    if (!parsePreset(text, preset, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool applyPreset(const Preset& preset, PlanetSettings& settings, std::string& error) {
    if (preset.hasGenerator && preset.generator != settings.generator) {
        error = std::string("the preset is for the ") + generatorName(preset.generator) +
                " generator, not the " + generatorName(settings.generator) + " generator";
        return false;
    }
    for (const auto& [parameter, value] : preset.entries) {
        if (!appliesTo(*parameter, settings.generator)) {
            error = std::string(parameter->name) + " is a marching-cubes parameter; the " +
                    generatorName(settings.generator) + " generator has none";
            return false;
        }
        if (!checkParameterValue(*parameter, settings.generator, value, error)) {
            return false;
        }
    }
    for (const auto& [parameter, value] : preset.entries) {
        settings.valueOf(*parameter) = value;
    }
    return true;
}

std::string presetText(const PlanetSettings& settings) {
    OrderedJson document;
    document["version"] = presetFormatVersion;
    document["generator"] = generatorName(settings.generator);
    for (const PlanetParameter& parameter : planetParameters()) {
        if (appliesTo(parameter, settings.generator)) {
            document[parameter.name] = toJson(settings.valueOf(parameter));
        }
    }
    return document.dump(2) + "\n";
}

bool writePresetFile(const std::string& path, const PlanetSettings& settings, std::string& error) {
    const std::string text = presetText(settings);
    return writeFileAtomically(path, text.data(), text.size(), error);
}
