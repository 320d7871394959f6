// The "Marching Cubes Controls" panel: every shaping parameter and the
// colours, edited live. A widget that changed a shaping value requests a
// rebuild; after each group its values are clamped into the ranges a typed
// value may take (a clamp alone never requests a rebuild). Colours reach the
// shader every frame, so they never request one.
#include <imgui.h>

#include "planet/MarchingCubes.h"

namespace {

template <typename T> void clampTo(T& value, T low, T high) {
    if (value < low) {
        value = low;
    }
    if (value > high) {
        value = high;
    }
}

// Colours are stored as 0..1; the bound of 255 keeps them non-negative and
// never binds above.
void clampColour(glm::vec3& colour) {
    clampTo(colour.x, 0.0f, 255.0f);
    clampTo(colour.y, 0.0f, 255.0f);
    clampTo(colour.z, 0.0f, 255.0f);
}

void heading(const char* text) {
    ImGui::TextUnformatted("");
    ImGui::TextUnformatted(text);
}

} // namespace

void MarchingCubes::drawControls() {
    ImGui::Begin("Marching Cubes Controls");

    regenerate |= ImGui::SliderInt("Mesh Detail", &gridDetail, 50, 300, "%d");
    regenerate |=
        ImGui::SliderFloat("Base Planet Noise Frequency", &basePlanetNoiseFrequency, 0.0f, 3.0f, "%.3f");
    clampTo(gridDetail, 50, 600);
    clampTo(basePlanetNoiseFrequency, 0.0f, 3.0f);

    heading("Planet Variables:");
    regenerate |= ImGui::SliderFloat("Noise Scale", &noiseScale, 0.0f, 0.2f, "%.3f");
    regenerate |= ImGui::SliderFloat("Noise Roughness Base", &noiseRoughnessBase, 0.0f, 10.0f, "%.3f");
    regenerate |= ImGui::SliderFloat("Noise Roughness Scalar", &noiseRoughnessScalar, 1.0f, 5.0f, "%.3f");
    regenerate |= ImGui::SliderInt("Noise Layers", &noiseLayers, 1, 10, "%d");
    regenerate |= ImGui::SliderFloat("Noise Persistence", &noisePersistence, 0.0f, 1.0f, "%.3f");
    regenerate |= ImGui::SliderFloat3("Noise Centre", &noiseOffset.x, -10.0f, 10.0f, "%.3f");
    clampTo(noiseScale, 0.01f, 0.2f);
    clampTo(noiseRoughnessBase, 0.0f, 400.0f);
    clampTo(noiseRoughnessScalar, 1.0f, 10.0f);
    clampTo(noiseLayers, 1, 10);
    clampTo(noisePersistence, 0.0f, 1.0f);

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
    clampTo(detailLevel, 1, 10);
    clampTo(detailPersistence, 0.0f, 1.0f);
    clampTo(detailLacunarity, 0.0f, 5.0f);
    clampTo(mountainFrequency, 0.0f, 10.0f);
    clampTo(mountainHeight, 0.0f, 50.0f);
    clampTo(baseHeight, -2.0f, 2.0f);
    clampTo(mountainRoughness, 0.0f, 4.0f);

    heading("Caves:");
    regenerate |= ImGui::Checkbox("Enable Caves", &enableCaves);
    regenerate |= ImGui::SliderFloat("Cave Multiplier", &caveMultiplier, 0.0f, 20.0f, "%.3f");
    regenerate |= ImGui::SliderFloat("Cave Mask Multiplier", &caveMaskMultiplier, 0.0f, 20.0f, "%.3f");
    regenerate |= ImGui::SliderInt("Cave Mask Count", &caveMaskCount, 1, 10, "%d");
    ImGui::TextUnformatted("(Less masks results in larger and more frequent caves)");
    clampTo(caveMultiplier, 0.0f, 20.0f);
    if (caveMaskMultiplier > 20.0f) {
        caveMaskMultiplier = 20.0f;
    }
    clampTo(caveMaskCount, 1, 10);

    heading("Shader Colours:");
    ImGui::ColorEdit3("Grass", &grassCol.x);
    ImGui::ColorEdit3("Shore", &shoreCol.x);
    ImGui::ColorEdit3("Mountain", &steepCol.x);
    ImGui::ColorEdit3("Deep Ocean", &deepOceanCol.x);
    ImGui::ColorEdit3("Shallow Ocean", &shallowOceanCol.x);
    clampColour(grassCol);
    clampColour(shoreCol);
    clampColour(steepCol);
    clampColour(deepOceanCol);
    clampColour(shallowOceanCol);

    const float framerate = ImGui::GetIO().Framerate;
    ImGui::Text("Application average %.3f ms/frame (%.1f FPS)", 1000.0f / framerate, framerate);
    ImGui::End();
}
