// The "Planet Controls" panel of the surface generator. Shaping edits set
// regenerate so the next update rebuilds the sphere; radius and colouring edits
// only reach the shader. After each group the panel clamps what the user may
// have typed into a widget; a clamp alone never asks for a rebuild.
#include <imgui.h>

#include "planet/Planet.h"
#include "planet/PlanetParameters.h"

namespace {

constexpr float panelWidth = 580.0f;

} // namespace

void Planet::drawControls() {
    // Wide enough on first use that the longest label is not cut off; the
    // height fits the contents. The user's own layout wins afterwards.
    ImGui::SetNextWindowSize(ImVec2(panelWidth, 0.0f), ImGuiCond_FirstUseEver);
    ImGui::Begin("Planet Controls", nullptr, 0);
    // The ranges live in the parameter table, shared with presets and the bake tool.
    const auto clamp = [this](const char* name) { clampToPanelRange(*this, GeneratorKind::Sphere, name); };

    regenerate |= ImGui::SliderInt("Mesh Detail", &meshDetail, 2, 500, "%d");
    ImGui::SliderFloat("Planet Radius", &planetRadius, 0.5f, 10.0f, "%.3f");
    clamp("meshDetail");
    clamp("planetRadius");

    ImGui::TextUnformatted("");
    ImGui::TextUnformatted("Base Planet Variables:");
    regenerate |= ImGui::SliderFloat("Noise Scale", &noiseScale, 0.01f, 0.2f, "%.3f");
    regenerate |= ImGui::SliderFloat("Noise Roughness Base", &noiseRoughnessBase, 0.0f, 200.0f, "%.3f");
    regenerate |= ImGui::SliderFloat("Noise Roughness Scalar", &noiseRoughnessScalar, 1.0f, 5.0f, "%.3f");
    regenerate |= ImGui::SliderInt("Noise Layers", &noiseLayers, 1, 10, "%d");
    regenerate |= ImGui::SliderFloat("Noise Persistence", &noisePersistence, 0.0f, 1.0f, "%.3f");
    regenerate |= ImGui::SliderFloat3("Noise Offset", &noiseOffset.x, -10.0f, 10.0f, "%.3f");
    clamp("noiseScale");
    clamp("noiseRoughnessBase");
    clamp("noiseRoughnessScalar");
    clamp("noiseLayers");
    clamp("noisePersistence");

    ImGui::TextUnformatted("");
    ImGui::TextUnformatted("Mountain Variables:");
    regenerate |= ImGui::SliderFloat3("Offset", &mountainOffset.x, -10000.0f, 10000.0f, "%.3f");
    regenerate |= ImGui::SliderInt("Detail Level", &detailLevel, 1, 10, "%d");
    regenerate |= ImGui::SliderFloat("Detail Persistence", &detailPersistence, 0.0f, 1.0f, "%.3f");
    regenerate |= ImGui::SliderFloat("Detail Lacunarity", &detailLacunarity, 0.0f, 5.0f, "%.3f");
    regenerate |= ImGui::SliderFloat("Frequency", &mountainFrequency, 0.0f, 10.0f, "%.3f");
    regenerate |= ImGui::SliderFloat("Height", &mountainHeight, 0.0f, 50.0f, "%.3f");
    regenerate |= ImGui::SliderFloat("Power", &power, 0.0f, 10.0f, "%.3f");
    regenerate |= ImGui::SliderFloat("Gain", &gain, 0.0f, 4.0f, "%.3f");
    regenerate |= ImGui::SliderFloat("Base Height", &baseHeight, -2.0f, 2.0f, "%.3f");
    regenerate |= ImGui::SliderFloat3("Mask Offset", &maskOffset.x, -10000.0f, 10000.0f, "%.3f");
    regenerate |= ImGui::SliderFloat("Mountain Roughness", &mountainRoughness, 0.0f, 4.0f, "%.3f");
    regenerate |= ImGui::Checkbox("Show Mountain Mask", &showMountainMask);
    clamp("detailLevel");
    clamp("detailPersistence");
    clamp("detailLacunarity");
    clamp("mountainFrequency");
    clamp("mountainHeight");
    clamp("power");
    clamp("gain");
    clamp("baseHeight");
    clamp("mountainRoughness");

    ImGui::TextUnformatted("");
    ImGui::TextUnformatted("Shader Colouring:");
    ImGui::SliderFloat("Max Flat Height", &maxFlatHeight, 0.0f, 1.0f, "%.3f");
    ImGui::SliderFloat("Shore Height", &shoreHeight, 1.0f, 1.1f, "%.3f");
    ImGui::SliderFloat("Shore Blend", &shoreBlend, 0.0f, 0.05f, "%.3f");
    ImGui::SliderFloat("Steep Threshold", &steepThreshold, 0.0f, 1.0f, "%.3f");
    ImGui::SliderFloat("Ocean Blend", &oceanBlend, 0.0f, 0.1f, "%.3f");
    ImGui::ColorEdit3("Grass Colour", &grassCol.x, ImGuiColorEditFlags_NoAlpha);
    ImGui::ColorEdit3("Shore Colour", &shoreCol.x, ImGuiColorEditFlags_NoAlpha);
    ImGui::ColorEdit3("Mountain Colour", &steepCol.x, ImGuiColorEditFlags_NoAlpha);
    ImGui::ColorEdit3("Deep Ocean Colour", &deepOceanCol.x, ImGuiColorEditFlags_NoAlpha);
    ImGui::ColorEdit3("Shallow Ocean Colour", &shallowOceanCol.x, ImGuiColorEditFlags_NoAlpha);
    clamp("grassCol");
    clamp("shoreCol");
    clamp("steepCol");
    clamp("deepOceanCol");
    clamp("shallowOceanCol");

    const float framerate = ImGui::GetIO().Framerate;
    ImGui::Text("Application average %.3f ms/frame (%.1f FPS)", 1000.0f / framerate, framerate);

    ImGui::End();
}
