// Requests, uploads and progress of the window's background builds.
#include "app/LiveRebuild.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <iostream>
#include <limits>
#include <string>

#include <imgui.h>

#include "app/VertexRuns.h"
#include "marching/MarchingCubes.h"
#include "output/LibraryLog.h"
#include "params/PanelTable.h"
#include "render/Mesh.h"
#include "sphere/ErosionBatch.h"
#include "sphere/SphereGrid.h"

namespace {

double samplesOf(int32_t gridDetail) {
    const double side = static_cast<double>(gridDetail) + 1.0;
    return side * side * side;
}

// Showing the erosion's progress waits this many times the last showing
// frame's time since it: a frame that shows the erosion draws the planet
// anew, the others keep the planet pass they have, so the showing frames
// take at most a tenth of the time, and with the erosion thread sharing the
// processors the frame rate stays within a fifth of the rate without erosion.
constexpr double showCostFactor = 10.0;

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void setGridDetail(PlanetSettings& settings, int32_t gridDetail) {
    const PlanetParameter* parameter = findPlanetParameter("gridDetail");
    assert(parameter != nullptr && "gridDetail is in the parameter table");
    settings.valueOf(*parameter) = gridDetail;
}

} // namespace

double LiveRebuild::estimatedSeconds(int32_t gridDetail) const {
    if (secondsPerSample <= 0.0) {
        return std::numeric_limits<double>::infinity();
    }
    return secondsPerSample * samplesOf(gridDetail);
}

int32_t LiveRebuild::previewDetailFor(int32_t gridDetail) const {
    int32_t detail = firstPreviewDetail;
    if (secondsPerSample > 0.0) {
        // the grid side whose build is estimated to take one frame
        // note: the side is clamped in double first, so a tiny sample time
        // never converts an out-of-range value to an integer
        const double side = std::cbrt(frameSeconds / secondsPerSample);
        detail =
            static_cast<int32_t>(side > 0.0 ? std::min(side, static_cast<double>(gridDetail) + 1.0) : 0.0) -
            1;
    }
    return std::clamp(detail, std::min(smallestPreviewDetail, gridDetail), gridDetail);
}

void LiveRebuild::requestIfEdited(MarchingCubes& planet, bool sliderHeld) {
    if (planet.regenerate) {
        planet.regenerate = false;
        PlanetSettings settings = captureSettings(planet);
        const int32_t preview = previewDetailFor(planet.gridDetail);
        if (sliderHeld && estimatedSeconds(planet.gridDetail) > frameSeconds && preview < planet.gridDetail) {
            setGridDetail(settings, preview);
            builder.requestBuild(settings, BuildKind::Preview);
            fullDetailOwed = true;
        } else {
            builder.requestBuild(settings, BuildKind::Full, sliderHeld);
            fullDetailOwed = false;
        }
        return;
    }
    if (fullDetailOwed && !sliderHeld) {
        builder.requestBuild(captureSettings(planet), BuildKind::Full);
        fullDetailOwed = false;
    }
}

bool LiveRebuild::showFinished(MarchingCubes& planet, Mesh& mesh) {
    std::optional<BuildResult> result = builder.takeFinished();
    if (!result || result->request <= shownRequest) {
        return false;
    }
    if (result->status == BuildStatus::OutOfMemory || result->status == BuildStatus::OverBudget) {
        if (result->kind == BuildKind::Full) {
            if (result->status == BuildStatus::OverBudget) {
                std::cout << "The mesh at Mesh Detail " << result->gridDetail
                          << " outgrew its memory budget at " << result->overBudgetVertices
                          << " vertices; the last mesh stays on screen." << std::endl;
            } else {
                std::cout << "Not enough memory for the mesh at Mesh Detail " << result->gridDetail
                          << "; the last mesh stays on screen." << std::endl;
            }
            // note: back to the size that built, unless the user has moved on since
            if (planet.gridDetail == result->gridDetail) {
                planet.gridDetail = planet.lastGoodGridDetail;
            }
        }
        return false;
    }

    const auto start = std::chrono::steady_clock::now();
    std::swap(planet.vertices, result->vertices);
    std::swap(planet.indices, result->indices);
    builder.recycle(std::move(result->vertices), std::move(result->indices),
                    MarchingCubes::reservedVertexCount(planet.gridDetail));
    mesh.show(planet.vertices, planet.indices);
    shownRequest = result->request;
    shownGridDetail = result->gridDetail;
    shownSeconds = result->seconds;
    shownCost.clear();
    secondsPerSample = result->seconds / samplesOf(result->gridDetail);
    if (result->kind == BuildKind::Preview) {
        return true;
    }

    planet.lastGoodGridDetail = result->gridDetail;
    const auto uploaded =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    std::cout << "Vertex Count: " << planet.vertices.size() << std::endl;
    planet.nonFiniteSamples = result->nonFiniteSamples;
    planet.reportBuildProblems();
    std::cout << "Time Taken: " << secondsText(result->seconds + static_cast<double>(uploaded.count()) / 1e9)
              << std::endl;
    return true;
}

namespace {

// Erosion moves a few vertices per batch: only those records (in runs) go to
// the GPU, not the whole buffer, unless the batch may have moved them all.
void uploadMovedVertices(const Planet& planet, Mesh& mesh) {
    constexpr uint32_t joinGap = 64; // records sent twice rather than start another copy
    const erosion::ChangedVertices changed = erosion::lastChanged(planet);
    if (changed.all || changed.ids == nullptr) {
        mesh.refillVertexBuffer(planet.vertices.data());
        return;
    }
    const auto records = static_cast<uint32_t>(planet.vertices.size());
    for (const VertexRun& run : vertexRuns(*changed.ids, records, joinGap)) {
        mesh.refillVertexRange(planet.vertices.data(), run.first, run.count);
    }
}

} // namespace

void LiveRebuild::update(Planet& planet, Mesh& mesh, bool erosionPaused) {
    if (planet.kind() != GeneratorKind::MarchingCubes) {
        if (planet.regenerate) {
            switch (planet.update()) {
            case MeshChange::Rebuilt:
                mesh.show(planet.vertices, planet.indices);
                break;
            case MeshChange::Moved:
                uploadMovedVertices(planet, mesh);
                break;
            case MeshChange::None:
                break;
            }
        }
        erodedPlanet = &planet;
        erodedMesh = &mesh;
        if (!erosionPaused && !planet.erosionHalted && planet.dropletsDone < planet.dropletBudget) {
            lentPlanet = &planet;
            meteredDroplets = planet.dropletsDone;
            meteredBudget = planet.dropletBudget;
            erosionWorker.lend(planet);
        } else {
            showErosion();
        }
        return;
    }
    auto& cubes = static_cast<MarchingCubes&>(planet);
    // a slider being dragged (or typed into) is the active item
    requestIfEdited(cubes, ImGui::IsAnyItemActive());
    showFinished(cubes, mesh);
    if (const std::optional<BuildCost> cost = builder.takeCost(); cost && cost->request == shownRequest) {
        shownCost = costStatement(*cost);
    }
    drawProgress();
}

void LiveRebuild::takeBackErosion() {
    if (lentPlanet == nullptr) {
        return;
    }
    erosionWorker.reclaim();
    lentPlanet = nullptr;
    if (steadySeconds() - lastShown >= showCostFactor * lastShowCost) {
        showErosion();
    }
}

void LiveRebuild::showErosion() {
    assert(lentPlanet == nullptr && "the planet is the erosion worker's");
    if (erodedPlanet == nullptr || erodedPlanet->erosionCache.written.empty()) {
        return;
    }
    // note: a Mesh Detail edited in this frame no longer describes the arrays;
    // the rebuild it asks for replaces them and their mesh whole
    const int32_t n = erodedPlanet->meshDetail;
    if (!sphereGrid::validDetail(n) || erodedPlanet->vertices.size() != sphereGrid::vertexCount(n)) {
        return;
    }
    erosion::refreshNormals(*erodedPlanet);
    uploadMovedVertices(*erodedPlanet, *erodedMesh);
    lastShown = steadySeconds();
    shownInFrame = true;
}

void LiveRebuild::meterErosion(double seconds, double frameTookSeconds) {
    if (shownInFrame) {
        lastShowCost = frameTookSeconds;
        shownInFrame = false;
    }
    // note: the droplets done as of the last hand-over; the worker's count
    // is its own while the planet is lent
    const std::string line = erosionMeter.frame(seconds, meteredDroplets, meteredBudget, eroding());
    if (!line.empty()) {
        std::cout << line << std::endl;
    }
}

void LiveRebuild::drawProgress() const {
    // appended to the generator's panel as its last line, present in every
    // frame so the panel's first-use height already makes room for it
    ImGui::Begin(panelTitle(GeneratorKind::MarchingCubes));
    ImGui::AlignTextToFramePadding();
    if (builder.busy() && builder.runningSeconds() >= progressAfterSeconds) {
        const std::string label = (builder.runningKind() == BuildKind::Preview ? "Preview at Mesh Detail "
                                                                               : "Building Mesh Detail ") +
                                  std::to_string(builder.runningGridDetail());
        ImGui::ProgressBar(builder.progress(), ImVec2(-1.0f, 0.0f), label.c_str());
    } else if (shownRequest == 0) {
        ImGui::TextUnformatted("Building the first planet...");
    } else {
        ImGui::Text("Shown: Mesh Detail %d, built in %.3f s", shownGridDetail, shownSeconds);
    }
    // what a slow build spent its time on; a blank line otherwise, so the
    // panel's height never has to grow for it
    ImGui::TextDisabled("%s", shownCost.c_str());
    ImGui::End();
}
