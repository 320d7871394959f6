// The "Marching Cubes Controls" panel, as a table of rows: every shaping
// parameter and the colours, edited live. A widget that changed a shaping
// value requests a rebuild; each widget's value is clamped right after it
// into the range a typed value may take (a clamp alone never requests a
// rebuild). Colours reach the shader every frame, so they never request one.
#include <imgui.h>

#include "planet/MarchingCubes.h"
#include "planet/PanelFit.h"
#include "planet/PanelRows.h"

namespace {

constexpr float panelWidth = 580.0f;

constexpr RowEdit rebuilds = RowEdit::Rebuilds;

// clang-format off
constexpr PanelRow rows[] = {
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

} // namespace

std::span<const PanelRow> marchingCubesPanelRows() {
    return rows;
}

void MarchingCubes::drawControls() {
    // Wide enough on first use that the longest label is not cut off; the
    // height fits the contents. The user's own layout wins afterwards.
    ImGui::SetNextWindowSize(ImVec2(panelWidth, 0.0f), ImGuiCond_FirstUseEver);
    ImGui::Begin("Marching Cubes Controls");
    keepWindowInsideDisplay();
    pushItemWidthForLabel("Base Planet Noise Frequency");
    regenerate |= drawPanelRows(*this, marchingCubesPanelRows());

    const float framerate = ImGui::GetIO().Framerate;
    ImGui::Text("Application average %.3f ms/frame (%.1f FPS)", 1000.0f / framerate, framerate);
    ImGui::PopItemWidth();
    ImGui::End();
}
