// Preset files. Reading opens without blocking, takes regular files only and
// reads at most the size cap; parsing runs nlohmann-json's SAX interface
// (iterative, no exceptions) into a flat list of entries, refusing nesting
// beyond a small depth and duplicate keys as they arrive, so no document tree
// is built and nothing recurses over the file's depth. The entries are then
// checked against the parameter table. Every piece of the file quoted in a
// message goes through printableExcerpt.
//
// Writing uses the shortest decimal for each float, so a saved file reads
// back bit for bit.
#include "exchange/PlanetPreset.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glm/vector_relational.hpp>
#include <nlohmann/json.hpp>

#include "files/AtomicFile.h"
#include "files/PrintableText.h"

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

constexpr size_t maximumPresetBytes = 1 << 20;
// A preset is an object of values and arrays of three numbers: two levels.
// Deeper documents are refused as soon as the parser opens the level after.
constexpr int deepestNesting = 16;
constexpr size_t longestParserMessage = 320;

// One value of the preset's top-level object, as the file wrote it.
struct RawValue {
    enum class Kind { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    int64_t integer = 0;
    uint64_t unsignedInteger = 0;
    double number = 0.0;
    std::string text;               // a number's text or a string's excerpt
    std::vector<RawValue> elements; // an array's first elements (scalars only)
    size_t elementCount = 0;        // all of an array's elements
};

struct RawEntry {
    std::string key;
    RawValue value;
};

// Builds the list of top-level entries while the parser runs. Depth 1 is the
// top-level object, depth 2 an array (or object) value, deeper levels are
// only counted.
class PresetReader : public nlohmann::json_sax<Json> {
public:
    std::vector<RawEntry> entries;
    std::string problem;      // set when the reader stopped the parser
    bool syntaxError = false; // the problem is the parser's own
    bool rootIsObject = false;

    bool null() override { return value(RawValue{}); }
    bool boolean(bool b) override {
        RawValue v;
        v.kind = RawValue::Kind::Boolean;
        v.boolean = b;
        return value(std::move(v));
    }
    bool number_integer(number_integer_t i) override {
        RawValue v;
        v.kind = RawValue::Kind::Integer;
        v.integer = i;
        v.number = static_cast<double>(i);
        v.text = std::to_string(i);
        return value(std::move(v));
    }
    bool number_unsigned(number_unsigned_t u) override {
        RawValue v;
        v.kind = RawValue::Kind::Unsigned;
        v.unsignedInteger = u;
        v.number = static_cast<double>(u);
        v.text = std::to_string(u);
        return value(std::move(v));
    }
    bool number_float(number_float_t d, const string_t& text) override {
        RawValue v;
        v.kind = RawValue::Kind::Float;
        v.number = d;
        v.text = printableExcerpt(text, 40);
        return value(std::move(v));
    }
    bool string(string_t& s) override {
        RawValue v;
        v.kind = RawValue::Kind::String;
        v.text = printableExcerpt(s);
        return value(std::move(v));
    }
    bool binary(binary_t&) override { return value(RawValue{}); }
    bool start_object(std::size_t) override {
        if (depth == 0) {
            rootIsObject = true;
            depth = 1;
            return true;
        }
        RawValue v;
        v.kind = RawValue::Kind::Object;
        return value(std::move(v)) && open();
    }
    bool key(string_t& k) override {
        if (depth != 1) {
            return true;
        }
        if (!keys.insert(k).second) {
            problem = "duplicate key \"" + printableExcerpt(k) + "\" (each parameter may appear once)";
            return false;
        }
        entries.push_back(RawEntry{std::move(k), RawValue{}});
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override {
        if (depth == 0) {
            problem = "a preset must be a JSON object, got an array";
            return false;
        }
        RawValue v;
        v.kind = RawValue::Kind::Array;
        return value(std::move(v)) && open();
    }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& failure) override {
        std::string message = failure.what();
        // The library prefixes its own exception id; the rest is the useful
        // part, though it may quote raw bytes of the file.
        const size_t close = message.find("] ");
        if (message.rfind("[json.exception", 0) == 0 && close != std::string::npos) {
            message = message.substr(close + 2);
        }
        problem = "not valid JSON: " + printableExcerpt(message, longestParserMessage);
        syntaxError = true;
        return false;
    }

private:
    int depth = 0;
    std::unordered_set<std::string> keys;

    bool open() {
        if (++depth > deepestNesting) {
            problem = "nested deeper than " + std::to_string(deepestNesting) +
                      " levels (a preset holds numbers, booleans and arrays of three numbers)";
            return false;
        }
        return true;
    }
    bool close() {
        --depth;
        return true;
    }
    bool value(RawValue v) {
        if (depth == 0) {
            problem = std::string("a preset must be a JSON object, got ") + kindName(v.kind);
            return false;
        }
        if (depth == 1) {
            entries.back().value = std::move(v);
        } else if (depth == 2 && entries.back().value.kind == RawValue::Kind::Array) {
            RawValue& array = entries.back().value;
            if (array.elements.size() < 4) {
                array.elements.push_back(std::move(v));
            }
            ++array.elementCount;
        } else if (depth == 3 && entries.back().value.kind == RawValue::Kind::Array) {
            // inside an array within an array: counted, so the message shows it is not empty
            RawValue& array = entries.back().value;
            if (array.elementCount <= array.elements.size() && !array.elements.empty() &&
                array.elements.back().kind == RawValue::Kind::Array) {
                ++array.elements.back().elementCount;
            }
        }
        return true;
    }

public:
    static const char* kindName(RawValue::Kind kind) {
        switch (kind) {
        case RawValue::Kind::Null:
            return "null";
        case RawValue::Kind::Boolean:
            return "a boolean";
        case RawValue::Kind::Integer:
        case RawValue::Kind::Unsigned:
        case RawValue::Kind::Float:
            return "a number";
        case RawValue::Kind::String:
            return "a string";
        case RawValue::Kind::Array:
            return "an array";
        case RawValue::Kind::Object:
            return "an object";
        }
        return "a value";
    }
};

bool isNumber(const RawValue& v) {
    return v.kind == RawValue::Kind::Integer || v.kind == RawValue::Kind::Unsigned ||
           v.kind == RawValue::Kind::Float;
}

// A short, printable rendering of a value for messages.
std::string describe(const RawValue& v) {
    switch (v.kind) {
    case RawValue::Kind::Null:
        return "null";
    case RawValue::Kind::Boolean:
        return v.boolean ? "true" : "false";
    case RawValue::Kind::Integer:
    case RawValue::Kind::Unsigned:
    case RawValue::Kind::Float:
        return v.text;
    case RawValue::Kind::String:
        return "\"" + v.text + "\"";
    case RawValue::Kind::Object:
        return "{...}";
    case RawValue::Kind::Array: {
        if (v.elements.empty() && v.elementCount > 0) {
            return "[...]"; // an array within an array: its elements are not kept
        }
        std::string text = "[";
        for (size_t n = 0; n < v.elements.size() && n < 3; ++n) {
            text += (n > 0 ? ", " : "") + describe(v.elements[n]);
        }
        return text + (v.elementCount > 3 ? ", ...]" : "]");
    }
    }
    return "?";
}

// A number written with digits only (no fraction, no exponent): an integer
// too large for the parser's 64-bit integers arrives as a float.
bool writtenAsInteger(const RawValue& v) {
    if (v.kind != RawValue::Kind::Float || v.text.empty()) {
        return false;
    }
    for (const char c : v.text) {
        if ((c < '0' || c > '9') && c != '-') {
            return false;
        }
    }
    return true;
}

bool convertFloat(const std::string& name, const RawValue& v, float& result, std::string& error) {
    if (!isNumber(v)) {
        return false;
    }
    const FloatFit fit = fitFloat(v.number, result);
    if (fit == FloatFit::Fits) {
        return true;
    }
    error = name + " = " + v.text + describeMisfit(fit);
    return false;
}

bool convertValue(const PlanetParameter& parameter, const RawValue& v, ParameterValue& value,
                  std::string& error) {
    const std::string name = parameter.name;
    switch (parameter.type) {
    case ParameterType::Int: {
        const bool fits =
            (v.kind == RawValue::Kind::Integer && v.integer >= INT32_MIN && v.integer <= INT32_MAX) ||
            (v.kind == RawValue::Kind::Unsigned && v.unsignedInteger <= INT32_MAX);
        if (fits) {
            value = static_cast<int32_t>(
                v.kind == RawValue::Kind::Integer ? v.integer : static_cast<int64_t>(v.unsignedInteger));
            return true;
        }
        if (v.kind == RawValue::Kind::Integer || v.kind == RawValue::Kind::Unsigned || writtenAsInteger(v)) {
            error = name + " = " + v.text + " does not fit a 32-bit integer (-2147483648 to 2147483647)";
            return false;
        }
        error = name + " expects a whole number, got " + PresetReader::kindName(v.kind) + " (" + describe(v) +
                ")";
        return false;
    }
    case ParameterType::Float: {
        float f = 0.0f;
        if (convertFloat(name, v, f, error)) {
            value = f;
            return true;
        }
        if (error.empty()) {
            error = name + " expects a finite number, got " + PresetReader::kindName(v.kind) + " (" +
                    describe(v) + ")";
        }
        return false;
    }
    case ParameterType::Bool:
        if (v.kind == RawValue::Kind::Boolean) {
            value = v.boolean;
            return true;
        }
        error =
            name + " expects true or false, got " + PresetReader::kindName(v.kind) + " (" + describe(v) + ")";
        return false;
    case ParameterType::Vec3: {
        glm::vec3 vector{0.0f};
        bool ok = v.kind == RawValue::Kind::Array && v.elementCount == 3;
        for (size_t c = 0; ok && c < 3; ++c) {
            ok = convertFloat(name, v.elements[c], vector[static_cast<int>(c)], error);
        }
        if (ok) {
            value = vector;
            return true;
        }
        if (error.empty()) {
            error = name + " expects an array of three finite numbers, got " + describe(v);
        }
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

// Reads at most limit + 1 bytes of a regular file. O_NONBLOCK keeps the open
// of a FIFO from waiting for a writer; fstat then refuses it.
PresetFileStatus readRegularFile(const std::string& path, size_t limit, std::string& text,
                                 std::string& error) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        error = quotedPath(path) + ": cannot open the preset file: " + std::strerror(errno);
        return PresetFileStatus::Unreadable;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int code = errno;
        error = quotedPath(path) + ": " +
                (S_ISREG(status.st_mode) || status.st_mode == 0 ? std::string(std::strerror(code))
                                                                : std::string(fileKindName(status.st_mode))) +
                ", not a regular file; a preset is read from a file";
        ::close(descriptor);
        return PresetFileStatus::Unreadable;
    }
    if (static_cast<uint64_t>(status.st_size) > limit) {
        error = quotedPath(path) + ": too large for a preset (" + std::to_string(status.st_size) +
                " bytes; at most " + std::to_string(limit) + ")";
        ::close(descriptor);
        return PresetFileStatus::Invalid;
    }
    // note: the size may change or be 0 (files under /proc), so the read
    // stops one byte past the cap whatever fstat said.
    text.assign(limit + 1, '\0');
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(descriptor, text.data() + done, text.size() - done);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = quotedPath(path) + ": cannot read the preset file: " + std::strerror(errno);
            ::close(descriptor);
            return PresetFileStatus::Unreadable;
        }
        done += static_cast<size_t>(got);
    }
    ::close(descriptor);
    text.resize(done);
    if (done > limit) {
        error = quotedPath(path) + ": too large for a preset (more than " + std::to_string(limit) + " bytes)";
        return PresetFileStatus::Invalid;
    }
    return PresetFileStatus::Loaded;
}

// Colours are written 0..255, the unit presets read them in.
OrderedJson colourJson(const glm::vec3& stored) {
    return OrderedJson::array({colourText(stored.x), colourText(stored.y), colourText(stored.z)});
}

} // namespace

bool parsePreset(std::string_view text, Preset& preset, std::string& error) {
    // note: the JSON reader takes a NUL byte for the end of its input, so
    // anything after one would pass unread
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
        error = "not valid JSON: a NUL byte at offset " + std::to_string(nul);
        return false;
    }
    PresetReader reader;
    if (!Json::sax_parse(text, &reader)) {
        error = reader.problem.empty() ? std::string("not valid JSON") : reader.problem;
        return false;
    }
    if (!reader.rootIsObject) {
        error = reader.problem.empty() ? std::string("a preset must be a JSON object") : reader.problem;
        return false;
    }

    const RawValue* version = nullptr;
    for (const RawEntry& entry : reader.entries) {
        if (entry.key == "version") {
            version = &entry.value;
        }
    }
    if (version == nullptr) {
        error =
            "missing \"version\" (this program reads version " + std::to_string(presetFormatVersion) + ")";
        return false;
    }
    int64_t versionNumber = 0;
    if (version->kind == RawValue::Kind::Integer) {
        versionNumber = version->integer;
    } else if (version->kind == RawValue::Kind::Unsigned && version->unsignedInteger <= 1000u) {
        versionNumber = static_cast<int64_t>(version->unsignedInteger);
    }
    if (versionNumber < oldestPresetVersion || versionNumber > presetFormatVersion) {
        error = "unsupported preset version " + describe(*version) + " (this program reads versions " +
                std::to_string(oldestPresetVersion) + " to " + std::to_string(presetFormatVersion) + ")";
        return false;
    }

    Preset result;
    result.unitColours = versionNumber == 1;
    for (const RawEntry& entry : reader.entries) {
        if (entry.key == "version") {
            continue;
        }
        if (entry.key == "generator") {
            if (entry.value.kind != RawValue::Kind::String ||
                !parseGeneratorName(entry.value.text, result.generator)) {
                error =
                    "\"generator\" must be \"marching-cubes\" or \"sphere\", got " + describe(entry.value);
                return false;
            }
            result.hasGenerator = true;
            continue;
        }
        const PlanetParameter* parameter = findPlanetParameter(entry.key);
        if (parameter == nullptr) {
            error = "unknown key \"" + printableExcerpt(entry.key) + "\"";
            return false;
        }
        ParameterValue value;
        if (!convertValue(*parameter, entry.value, value, error)) {
            return false;
        }
        result.entries.emplace_back(parameter, value);
    }
    preset = std::move(result);
    return true;
}

PresetFileStatus loadPresetFile(const std::string& path, Preset& preset, std::string& error) {
    std::string text;
    const PresetFileStatus status = readRegularFile(path, maximumPresetBytes, text, error);
    if (status != PresetFileStatus::Loaded) {
        return status;
    }
    if (!parsePreset(text, preset, error)) {
        error = quotedPath(path) + ": " + error;
        return PresetFileStatus::Invalid;
    }
    return PresetFileStatus::Loaded;
}

bool readPresetFile(const std::string& path, Preset& preset, std::string& error) {
    return loadPresetFile(path, preset, error) == PresetFileStatus::Loaded;
}

bool applyPreset(const Preset& preset, PlanetSettings& settings, std::string& error) {
    if (preset.hasGenerator && preset.generator != settings.generator) {
        error = std::string("the preset is for the ") + generatorName(preset.generator) +
                " generator, not the " + generatorName(settings.generator) + " generator";
        return false;
    }
    for (const auto& [parameter, value] : preset.entries) {
        if (!appliesTo(*parameter, settings.generator)) {
            error = notApplicableMessage(*parameter, settings.generator);
            return false;
        }
        if (preset.unitColours && isColour(*parameter)) {
            const glm::vec3& colour = std::get<glm::vec3>(value);
            if (glm::any(glm::lessThan(colour, glm::vec3(0.0f))) ||
                glm::any(glm::greaterThan(colour, glm::vec3(1.0f)))) {
                error =
                    std::string(parameter->name) + " is outside 0 to 1 per component (a version 1 preset)";
                return false;
            }
            continue;
        }
        if (!checkParameterValue(*parameter, settings.generator, value, error)) {
            return false;
        }
    }
    for (const auto& [parameter, value] : preset.entries) {
        if (preset.unitColours && isColour(*parameter)) {
            // note: a unit colour is taken through the 0..255 component a save
            // writes, so that saving and loading it again gives the same value
            // (not every float in 0..1 is some component / 255; this moves it
            // by at most one step of the float)
            const glm::vec3& unit = std::get<glm::vec3>(value);
            auto component = [](float part) { return static_cast<float>(static_cast<double>(part) * 255.0); };
            settings.valueOf(*parameter) = storedFromText(
                *parameter, glm::vec3(component(unit.x), component(unit.y), component(unit.z)));
            continue;
        }
        settings.valueOf(*parameter) = storedFromText(*parameter, value);
    }
    return true;
}

std::string presetText(const PlanetSettings& settings) {
    OrderedJson document;
    document["version"] = presetFormatVersion;
    document["generator"] = generatorName(settings.generator);
    for (const PlanetParameter& parameter : planetParameters()) {
        if (appliesTo(parameter, settings.generator)) {
            document[parameter.name] = isColour(parameter)
                                           ? colourJson(std::get<glm::vec3>(settings.valueOf(parameter)))
                                           : toJson(settings.valueOf(parameter));
        }
    }
    return document.dump(2) + "\n";
}

bool presetWritable(const PlanetSettings& settings, std::string& error) {
    // A value that could not be loaded again (JSON has no NaN or infinity,
    // and a load checks every range) is refused rather than written.
    for (const PlanetParameter& parameter : planetParameters()) {
        if (appliesTo(parameter, settings.generator) &&
            !checkParameterValue(parameter, settings.generator, settings.valueOf(parameter), error)) {
            return false;
        }
    }
    return true;
}

bool writePresetFile(const std::string& path, const PlanetSettings& settings, std::string& error) {
    if (!presetWritable(settings, error)) {
        error = quotedPath(path) + ": not saved: " + error;
        return false;
    }
    const std::string text = presetText(settings);
    return writeFileAtomically(path, text.data(), text.size(), error);
}
