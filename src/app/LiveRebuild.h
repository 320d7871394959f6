// How the window keeps the marching-cubes planet current without waiting for
// a build: an edit becomes a request to the background builder; the newest
// finished mesh is moved into the planet and uploaded in the frame, and a
// full-detail one then prints "Vertex Count: " and "Time Taken: " as a
// synchronous rebuild does. While a slider is held and a full build would
// take longer than a frame, coarse previews (a lower Mesh Detail, the same
// parameters, printing nothing) follow the slider, and full detail is built
// once it is released.
//
// The preview grid is chosen from what the last build cost per sample, taken
// to grow with the cube of the grid side, and re-chosen after every build.
//
// The sphere rebuilds in the frame, and its erosion runs on the erosion
// worker between hand-overs: the frame takes the planet back before its
// panels and lends it again after its update. What the droplets moved is
// shown (normals brought up to date, the moved records uploaded) at a
// hand-over once five times the last showing frame's time has passed, so
// that showing frames take at most about a fifth of the time; and whenever
// the planet is not lent again, is switched away from or is exported.
#pragma once

#include <cstdint>
#include <string>

#include "app/ErosionMeter.h"
#include "app/ErosionWorker.h"
#include "builder/PlanetBuilder.h"

class Mesh;
class Planet;
class MarchingCubes;

class LiveRebuild {
public:
    static constexpr double frameSeconds = 1.0 / 60.0;   // what one frame may spend waiting for a build
    static constexpr double progressAfterSeconds = 0.2;  // a build running longer shows its progress
    static constexpr int32_t firstPreviewDetail = 50;    // preview grid before any build was timed
    static constexpr int32_t smallestPreviewDetail = 16; // coarser than this shows too little

    PlanetBuilder builder;
    uint64_t shownRequest = 0;     // request whose mesh the planet holds (0: none yet)
    int32_t shownGridDetail = 0;   // grid of the mesh shown (lower than the planet's for a preview)
    double shownSeconds = 0.0;     // its build time on the worker
    bool fullDetailOwed = false;   // previews were requested; full detail follows the release
    double secondsPerSample = 0.0; // last build's time over its (gridDetail+1)^3 samples; 0: unknown
    std::string shownCost;         // which terms cost most of the shown build (BuildCost.h); empty: none

    // Once per frame, after the panels: an edit (the planet's regenerate
    // flag, which this clears) becomes a build request; a preview when the
    // slider is still held and a full build would not fit in a frame. A
    // release after previews requests full detail.
    void requestIfEdited(MarchingCubes& planet, bool sliderHeld);
    // Moves the newest finished build into the planet and uploads it to mesh
    // (GL calls only with a current context); the arrays it replaces go back
    // to the builder for its next build. True when the planet changed.
    bool showFinished(MarchingCubes& planet, Mesh& mesh);
    // Estimated seconds of a full build at this grid; +infinity before any build was timed.
    double estimatedSeconds(int32_t gridDetail) const;
    // Grid of the next preview for a planet of this Mesh Detail.
    int32_t previewDetailFor(int32_t gridDetail) const;

    // The frame's part, inside the GUI frame after the panels: for a
    // MarchingCubes the steps above plus the progress bar in its panel; the
    // sphere rebuilds in the frame when edited (what its update changed is
    // uploaded to mesh), then, unless its erosion is paused, finished or
    // halted, is lent to the erosion worker until takeBackErosion.
    void update(Planet& planet, Mesh& mesh, bool erosionPaused = false);
    // Before anything in the frame reads or edits the planet lent in the last
    // update: takes it back from the worker and, when due, shows what its
    // droplets moved (showErosion). GL calls only with a current context.
    // Nothing when nothing was lent.
    void takeBackErosion();
    // Brings the normals of the vertices the erosion moved since it was last
    // shown up to date and uploads those records to the planet's mesh. The
    // planet must not be lent. GL calls only with a current context.
    void showErosion();
    // Whether the planet was lent in this frame's update: its erosion runs.
    bool eroding() const { return lentPlanet != nullptr; }
    // Once per drawn frame, with the time since start-up and what the frame
    // took: a line on standard output every few seconds while the erosion
    // runs, with its droplet and frame rates. A frame that showed the
    // erosion also sets the showing's cost: the whole frame, planet drawn anew.
    void meterErosion(double seconds, double frameTookSeconds);

    ErosionWorker erosionWorker;
    ErosionMeter erosionMeter;

private:
    void drawProgress() const;

    Planet* lentPlanet = nullptr;   // lent to the worker in this frame's update; null: none
    Planet* erodedPlanet = nullptr; // the planet last lent, and its mesh: what showErosion shows
    Mesh* erodedMesh = nullptr;
    double lastShown = 0.0;      // steady-clock seconds of the last showing
    double lastShowCost = 0.0;   // and what its frame took
    bool shownInFrame = false;   // the erosion was shown in the frame being drawn
    int64_t meteredDroplets = 0; // its droplets done when it was lent
    int64_t meteredBudget = 0;
};
