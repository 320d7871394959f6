// libFuzzer target: a preset that is accepted and applied, saved as text and
// read back, must give the same settings bit for bit (the saved text is the
// same), whatever values it held.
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
        return 0;
    }
    const GeneratorKind kind = preset.hasGenerator ? preset.generator : GeneratorKind::MarchingCubes;
    PlanetSettings settings = fuzzsupport::defaultSettings(kind);
    if (!applyPreset(preset, settings, error)) {
        return 0;
    }
    const std::string saved = presetText(settings);

    Preset reread;
    fuzzsupport::require(parsePreset(saved, reread, error), "a saved preset does not parse");
    PlanetSettings reloaded = fuzzsupport::defaultSettings(kind);
    fuzzsupport::require(applyPreset(reread, reloaded, error), "a saved preset does not apply");
    fuzzsupport::require(presetText(reloaded) == saved, "a saved preset reads back different values");
    return 0;
}
