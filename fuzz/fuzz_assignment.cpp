// libFuzzer target: arbitrary bytes as one "--set NAME=VALUE" argument. It
// is either refused with a printable message, leaving the settings as they
// were, or applied with a finite value inside the parameter's range.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view assignment(reinterpret_cast<const char*>(data), size);
    for (GeneratorKind kind : {GeneratorKind::MarchingCubes, GeneratorKind::Sphere}) {
        PlanetSettings settings = fuzzsupport::defaultSettings(kind);
        const std::string before = presetText(settings);
        std::string error;
        if (applyAssignment(assignment, settings, error)) {
            fuzzsupport::requireFinite(settings);
        } else {
            fuzzsupport::requirePrintable(error);
            fuzzsupport::require(presetText(settings) == before, "a refused assignment changed the settings");
        }
    }
    return 0;
}
