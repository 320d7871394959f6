// The "Planet Controls" panel of the surface generator, as a table of rows.
// Shaping edits set regenerate so the next update rebuilds the sphere; radius
// and colouring edits only reach the shader. Each widget's value is clamped
// right after it; a clamp alone never asks for a rebuild.
#include <imgui.h>

#include "planet/PanelFit.h"
#include "planet/PanelRows.h"
#include "planet/Planet.h"

namespace {

constexpr float panelWidth = 580.0f;

constexpr RowEdit rebuilds = RowEdit::Rebuilds;
constexpr RowEdit shaderOnly = RowEdit::ShaderOnly;

// clang-format off
constexpr PanelRow rows[] = {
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

std::span<const PanelRow> planetPanelRows() {
    return rows;
}

void Planet::drawControls() {
    // Wide enough on first use that the longest label is not cut off; the
    // height fits the contents. The user's own layout wins afterwards.
    ImGui::SetNextWindowSize(ImVec2(panelWidth, 0.0f), ImGuiCond_FirstUseEver);
    ImGui::Begin("Planet Controls", nullptr, 0);
    keepWindowInsideDisplay();
    pushItemWidthForLabel("Noise Roughness Scalar");
    regenerate |= drawPanelRows(*this, planetPanelRows());

    const float framerate = ImGui::GetIO().Framerate;
    ImGui::Text("Application average %.3f ms/frame (%.1f FPS)", 1000.0f / framerate, framerate);
    ImGui::PopItemWidth();
    ImGui::End();
}
