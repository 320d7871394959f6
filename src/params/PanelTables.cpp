// The rows of both generators' panels: "Marching Cubes Controls" edits every
// shaping parameter and the colours; "Planet Controls" the surface
// generator's shape, erosion and colouring. A widget that changed a shaping
// value requests a rebuild; colours reach the shader every frame and never do.
#include "params/PanelTable.h"

namespace {

// Each row's choice has to agree with shapesMesh in ParameterSets.cpp, which decides the same
// question from a list of names. The rows here that pass shaderOnly, such as planetRadius and
// shoreBlend, are all on that list, and those that pass rebuilds are not. A parameter moved from
// one side to the other needs both places changed, or a panel edit and a set comparison would
// disagree about the mesh.
constexpr RowEdit rebuilds = RowEdit::Rebuilds;
// The colour rows don't name this value: colour() leaves the edit field out, and its default in
// PanelRow is ShaderOnly. Headings and notes get the same default.
constexpr RowEdit shaderOnly = RowEdit::ShaderOnly;

// clang-format off
constexpr PanelRow marchingCubesRows[] = {
    slider("Mesh Detail", "gridDetail", 50, 300, "%d", rebuilds),
    slider("Base Planet Noise Frequency", "basePlanetNoiseFrequency", 0.0f, 3.0f, "%.3f", rebuilds),

    heading("Planet Variables:"),
    slider("Noise Scale", "noiseScale", 0.0f, 0.2f, "%.3f", rebuilds),
    slider("Noise Roughness Base", "noiseRoughnessBase", 0.0f, 10.0f, "%.3f", rebuilds),
    slider("Noise Roughness Scalar", "noiseRoughnessScalar", 1.0f, 5.0f, "%.3f", rebuilds),
    slider("Noise Layers", "noiseLayers", 1, 10, "%d", rebuilds),
    slider("Noise Persistence", "noisePersistence", 0.0f, 1.0f, "%.3f", rebuilds),
    slider("Noise Centre", "noiseOffset", -10.0f, 10.0f, "%.3f", rebuilds),
    slider("Shape Offset", "shapeOffset", -10000.0f, 10000.0f, "%.3f", rebuilds),

    heading("Mountains:"),
    slider("Offset", "mountainOffset", -10000.0f, 10000.0f, "%.3f", rebuilds),
    slider("Detail Level", "detailLevel", 1, 10, "%d", rebuilds),
    slider("Detail Persistence", "detailPersistence", 0.0f, 1.0f, "%.3f", rebuilds),
    slider("Detail Lacunarity", "detailLacunarity", 0.0f, 5.0f, "%.3f", rebuilds),
    slider("Frequency", "mountainFrequency", 0.0f, 10.0f, "%.3f", rebuilds),
    slider("Height", "mountainHeight", 0.0f, 50.0f, "%.3f", rebuilds),
    slider("Base Height", "baseHeight", -2.0f, 2.0f, "%.3f", rebuilds),
    slider("Mask Offset", "maskOffset", -10000.0f, 10000.0f, "%.3f", rebuilds),
    slider("Mountain Roughness", "mountainRoughness", 0.0f, 4.0f, "%.3f", rebuilds),

    heading("Caves:"),
    checkbox("Enable Caves", "enableCaves", rebuilds),
    slider("Cave Multiplier", "caveMultiplier", 0.0f, 20.0f, "%.3f", rebuilds),
    slider("Cave Mask Multiplier", "caveMaskMultiplier", 0.0f, 20.0f, "%.3f", rebuilds),
    slider("Cave Mask Count", "caveMaskCount", 1, 10, "%d", rebuilds),
    note("(Less masks results in larger and more frequent caves)"),

    heading("Shader Colours:"),
    colour("Grass", "grassCol"),
    colour("Shore", "shoreCol"),
    colour("Mountain", "steepCol"),
    colour("Deep Ocean", "deepOceanCol"),
    colour("Shallow Ocean", "shallowOceanCol"),
};
// clang-format on

// clang-format off
constexpr PanelRow planetRows[] = {
    slider("Mesh Detail", "meshDetail", 2, 500, "%d", rebuilds),
    slider("Planet Radius", "planetRadius", 0.5f, 10.0f, "%.3f", shaderOnly),

    heading("Base Planet Variables:"),
    slider("Noise Scale", "noiseScale", 0.01f, 0.2f, "%.3f", rebuilds),
    slider("Noise Roughness Base", "noiseRoughnessBase", 0.0f, 200.0f, "%.3f", rebuilds),
    slider("Noise Roughness Scalar", "noiseRoughnessScalar", 1.0f, 5.0f, "%.3f", rebuilds),
    slider("Noise Layers", "noiseLayers", 1, 10, "%d", rebuilds),
    slider("Noise Persistence", "noisePersistence", 0.0f, 1.0f, "%.3f", rebuilds),
    slider("Noise Offset", "noiseOffset", -10.0f, 10.0f, "%.3f", rebuilds),
    slider("Shape Offset", "shapeOffset", -10000.0f, 10000.0f, "%.3f", rebuilds),

    heading("Mountain Variables:"),
    slider("Offset", "mountainOffset", -10000.0f, 10000.0f, "%.3f", rebuilds),
    slider("Detail Level", "detailLevel", 1, 10, "%d", rebuilds),
    slider("Detail Persistence", "detailPersistence", 0.0f, 1.0f, "%.3f", rebuilds),
    slider("Detail Lacunarity", "detailLacunarity", 0.0f, 5.0f, "%.3f", rebuilds),
    slider("Frequency", "mountainFrequency", 0.0f, 10.0f, "%.3f", rebuilds),
    slider("Height", "mountainHeight", 0.0f, 50.0f, "%.3f", rebuilds),
    slider("Power", "power", 0.0f, 10.0f, "%.3f", rebuilds),
    slider("Gain", "gain", 0.0f, 4.0f, "%.3f", rebuilds),
    slider("Base Height", "baseHeight", -2.0f, 2.0f, "%.3f", rebuilds),
    slider("Mask Offset", "maskOffset", -10000.0f, 10000.0f, "%.3f", rebuilds),
    slider("Mountain Roughness", "mountainRoughness", 0.0f, 4.0f, "%.3f", rebuilds),
    checkbox("Show Mountain Mask", "showMountainMask", rebuilds),

    heading("Shader Colouring:"),
    slider("Max Flat Height", "maxFlatHeight", 0.0f, 1.0f, "%.3f", shaderOnly),
    slider("Shore Height", "shoreHeight", 1.0f, 1.1f, "%.3f", shaderOnly),
    slider("Shore Blend", "shoreBlend", 0.0f, 0.05f, "%.3f", shaderOnly),
    slider("Steep Threshold", "steepThreshold", 0.0f, 1.0f, "%.3f", shaderOnly),
    slider("Ocean Blend", "oceanBlend", 0.0f, 0.1f, "%.3f", shaderOnly),
    colour("Grass Colour", "grassCol"),
    colour("Shore Colour", "shoreCol"),
    colour("Mountain Colour", "steepCol"),
    colour("Deep Ocean Colour", "deepOceanCol"),
    colour("Shallow Ocean Colour", "shallowOceanCol"),
};
// clang-format on

} // namespace

// The result is a string literal, so callers may keep the pointer for as long as the program runs.
const char* panelTitle(GeneratorKind kind) {
    // Only MarchingCubes is tested, here and in the two functions below, so another generator kind
    // would get the planet panel's title, rows and label until all three are extended.
    return kind == GeneratorKind::MarchingCubes ? "Marching Cubes Controls" : "Planet Controls";
}

// The span borrows a constexpr array with static storage: nothing is copied, and the rows stay
// valid for the whole run. Their order in the array is the order the caller receives.
std::span<const PanelRow> panelRows(GeneratorKind kind) {
    if (kind == GeneratorKind::MarchingCubes) {
        // The span takes its length from the array type, so a row can be added or removed above
        // without a count to update here.
        return marchingCubesRows;
    }
    return planetRows;
}

// The label is written out by hand, not searched for in the rows. After adding or renaming a
// slider, compare its label with the one returned here, or the room left for labels may be too
// narrow.
const char* panelLongestLabel(GeneratorKind kind) {
    // Counted in characters, the first label has 27, against 22 for the next longest slider in
    // that panel, "Noise Roughness Scalar". That one is in turn the longest in the planet panel,
    // ahead of "Noise Roughness Base" with 20.
    return kind == GeneratorKind::MarchingCubes ? "Base Planet Noise Frequency" : "Noise Roughness Scalar";
}
