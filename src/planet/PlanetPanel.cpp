// The "Planet Controls" panel of the surface generator. Shaping edits set
// regenerate so the next update rebuilds the sphere; radius and colouring edits
// only reach the shader. After each group the panel clamps what the user may
// have typed into a widget; a clamp alone never asks for a rebuild.
#include <imgui.h>

#include "planet/Planet.h"

namespace {

// Bounds a typed value. A value that is not a number falls to the low bound,
// so it never reaches the generator.
void clampField(float& value, float low, float high) {
    if (!(value >= low)) {
        value = low;
    } else if (value > high) {
        value = high;
    }
}

void clampField(int32_t& value, int32_t low, int32_t high) {
    if (value < low) {
        value = low;
    } else if (value > high) {
        value = high;
    }
}

void clampColour(glm::vec3& colour) {
    // note: 255 is a byte-range bound on 0..1 colours, so only the low end binds.
    clampField(colour.x, 0.0f, 255.0f);
    clampField(colour.y, 0.0f, 255.0f);
    clampField(colour.z, 0.0f, 255.0f);
}

} // namespace

void Planet::drawControls() {
    ImGui::Begin("Planet Controls", nullptr, 0);

    regenerate |= ImGui::SliderInt("Mesh Detail", &meshDetail, 2, 500, "%d");
    ImGui::SliderFloat("Planet Radius", &planetRadius, 0.5f, 10.0f, "%.3f");
    clampField(meshDetail, 2, 1000);
    clampField(planetRadius, 0.5f, 10.0f);

    ImGui::TextUnformatted("");
    ImGui::TextUnformatted("Base Planet Variables:");
    regenerate |= ImGui::SliderFloat("Noise Scale", &noiseScale, 0.01f, 0.2f, "%.3f");
    regenerate |= ImGui::SliderFloat("Noise Roughness Base", &noiseRoughnessBase, 0.0f, 200.0f, "%.3f");
    regenerate |= ImGui::SliderFloat("Noise Roughness Scalar", &noiseRoughnessScalar, 1.0f, 5.0f, "%.3f");
    regenerate |= ImGui::SliderInt("Noise Layers", &noiseLayers, 1, 10, "%d");
    regenerate |= ImGui::SliderFloat("Noise Persistence", &noisePersistence, 0.0f, 1.0f, "%.3f");
    regenerate |= ImGui::SliderFloat3("Noise Offset", &noiseOffset.x, -10.0f, 10.0f, "%.3f");
    clampField(noiseScale, 0.01f, 0.2f);
    clampField(noiseRoughnessBase, 0.0f, 400.0f);
    clampField(noiseRoughnessScalar, 1.0f, 10.0f);
    clampField(noiseLayers, 1, 10);
    clampField(noisePersistence, 0.0f, 1.0f);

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
    clampField(detailLevel, 1, 10);
    clampField(detailPersistence, 0.0f, 1.0f);
    clampField(detailLacunarity, 0.0f, 5.0f);
    clampField(mountainFrequency, 0.0f, 10.0f);
    clampField(mountainHeight, 0.0f, 50.0f);
    clampField(power, 0.0f, 10.0f);
    clampField(gain, 0.0f, 4.0f);
    clampField(baseHeight, -2.0f, 2.0f);
    clampField(mountainRoughness, 0.0f, 4.0f);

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
    clampColour(grassCol);
    clampColour(shoreCol);
    clampColour(steepCol);
    clampColour(deepOceanCol);
    clampColour(shallowOceanCol);

    const float framerate = ImGui::GetIO().Framerate;
    ImGui::Text("Application average %.3f ms/frame (%.1f FPS)", 1000.0f / framerate, framerate);

    ImGui::End();
}
