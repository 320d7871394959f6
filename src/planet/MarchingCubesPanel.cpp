// The "Marching Cubes Controls" panel: every shaping parameter and the
// colours, edited live. A widget that changed a shaping value requests a
// rebuild; after each group its values are clamped into the ranges a typed
// value may take (a clamp alone never requests a rebuild). Colours reach the
// shader every frame, so they never request one.
#include <imgui.h>

#include "planet/MarchingCubes.h"
#include "planet/PlanetParameters.h"

namespace {

constexpr float panelWidth = 580.0f;

void heading(const char* text) {
    ImGui::TextUnformatted("");
    ImGui::TextUnformatted(text);
}

} // namespace

void MarchingCubes::drawControls() {
    // Wide enough on first use that the longest label is not cut off; the
    // height fits the contents. The user's own layout wins afterwards.
    ImGui::SetNextWindowSize(ImVec2(panelWidth, 0.0f), ImGuiCond_FirstUseEver);
    ImGui::Begin("Marching Cubes Controls");
    // The ranges live in the parameter table, shared with presets and the bake tool.
    const auto clamp = [this](const char* name) {
        clampToPanelRange(*this, GeneratorKind::MarchingCubes, name);
    };

    regenerate |= ImGui::SliderInt("Mesh Detail", &gridDetail, 50, 300, "%d");
    regenerate |=
        ImGui::SliderFloat("Base Planet Noise Frequency", &basePlanetNoiseFrequency, 0.0f, 3.0f, "%.3f");
    clamp("gridDetail");
    clamp("basePlanetNoiseFrequency");

    heading("Planet Variables:");
    regenerate |= ImGui::SliderFloat("Noise Scale", &noiseScale, 0.0f, 0.2f, "%.3f");
    regenerate |= ImGui::SliderFloat("Noise Roughness Base", &noiseRoughnessBase, 0.0f, 10.0f, "%.3f");
    regenerate |= ImGui::SliderFloat("Noise Roughness Scalar", &noiseRoughnessScalar, 1.0f, 5.0f, "%.3f");
    regenerate |= ImGui::SliderInt("Noise Layers", &noiseLayers, 1, 10, "%d");
    regenerate |= ImGui::SliderFloat("Noise Persistence", &noisePersistence, 0.0f, 1.0f, "%.3f");
    regenerate |= ImGui::SliderFloat3("Noise Centre", &noiseOffset.x, -10.0f, 10.0f, "%.3f");
    clamp("noiseScale");
    clamp("noiseRoughnessBase");
    clamp("noiseRoughnessScalar");
    clamp("noiseLayers");
    clamp("noisePersistence");

    heading("Mountains:");
    regenerate |= ImGui::SliderFloat3("Offset", &mountainOffset.x, -10000.0f, 10000.0f, "%.3f");
    regenerate |= ImGui::SliderInt("Detail Level", &detailLevel, 1, 10, "%d");
    regenerate |= ImGui::SliderFloat("Detail Persistence", &detailPersistence, 0.0f, 1.0f, "%.3f");
    regenerate |= ImGui::SliderFloat("Detail Lacunarity", &detailLacunarity, 0.0f, 5.0f, "%.3f");
    regenerate |= ImGui::SliderFloat("Frequency", &mountainFrequency, 0.0f, 10.0f, "%.3f");
    regenerate |= ImGui::SliderFloat("Height", &mountainHeight, 0.0f, 50.0f, "%.3f");
    regenerate |= ImGui::SliderFloat("Base Height", &baseHeight, -2.0f, 2.0f, "%.3f");
    regenerate |= ImGui::SliderFloat3("Mask Offset", &maskOffset.x, -10000.0f, 10000.0f, "%.3f");
    regenerate |= ImGui::SliderFloat("Mountain Roughness", &mountainRoughness, 0.0f, 4.0f, "%.3f");
    clamp("detailLevel");
    clamp("detailPersistence");
    clamp("detailLacunarity");
    clamp("mountainFrequency");
    clamp("mountainHeight");
    clamp("baseHeight");
    clamp("mountainRoughness");

    heading("Caves:");
    regenerate |= ImGui::Checkbox("Enable Caves", &enableCaves);
    regenerate |= ImGui::SliderFloat("Cave Multiplier", &caveMultiplier, 0.0f, 20.0f, "%.3f");
    regenerate |= ImGui::SliderFloat("Cave Mask Multiplier", &caveMaskMultiplier, 0.0f, 20.0f, "%.3f");
    regenerate |= ImGui::SliderInt("Cave Mask Count", &caveMaskCount, 1, 10, "%d");
    ImGui::TextUnformatted("(Less masks results in larger and more frequent caves)");
    clamp("caveMultiplier");
    clamp("caveMaskMultiplier");
    clamp("caveMaskCount");

    heading("Shader Colours:");
    ImGui::ColorEdit3("Grass", &grassCol.x);
    ImGui::ColorEdit3("Shore", &shoreCol.x);
    ImGui::ColorEdit3("Mountain", &steepCol.x);
    ImGui::ColorEdit3("Deep Ocean", &deepOceanCol.x);
    ImGui::ColorEdit3("Shallow Ocean", &shallowOceanCol.x);
    clamp("grassCol");
    clamp("shoreCol");
    clamp("steepCol");
    clamp("deepOceanCol");
    clamp("shallowOceanCol");

    const float framerate = ImGui::GetIO().Framerate;
    ImGui::Text("Application average %.3f ms/frame (%.1f FPS)", 1000.0f / framerate, framerate);
    ImGui::End();
}
