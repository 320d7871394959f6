// libFuzzer target: arbitrary bytes as a preset file's text. The parser must
// return (no crash, no sanitizer report, no unbounded recursion) and, when it
// accepts, apply the preset to both generators' settings without harm; every
// message it gives must be printable as it is.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Preset preset;
    std::string error;
    if (!parsePreset(text, preset, error)) {
        fuzzsupport::requirePrintable(error);
        return 0;
    }
    for (GeneratorKind kind : {GeneratorKind::MarchingCubes, GeneratorKind::Sphere}) {
        PlanetSettings settings = fuzzsupport::defaultSettings(kind);
        if (applyPreset(preset, settings, error)) {
            fuzzsupport::requireFinite(settings);
        } else {
            fuzzsupport::requirePrintable(error);
        }
    }
    return 0;
}
