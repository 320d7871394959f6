// The "Editor" window: which generator is shown, undo / redo, reset to
// defaults, the seed, the view reset, and for the cube-sphere the erosion's
// progress with pause / resume / restart. It only reports what the user
// asked for; the application carries it out.
#pragma once

#include <cstdint>

#include "app/WindowLayout.h"
#include "params/PlanetParameters.h"

// What the window shows.
struct EditorStatus {
    GeneratorKind generator = GeneratorKind::MarchingCubes;
    bool canUndo = false;
    bool canRedo = false;
    int32_t dropletsDone = 0;     // sphere only: droplets run since the last rebuild
    int32_t dropletBudget = 0;    // sphere only: droplets per rebuild in total
    bool erosionPaused = false;   // sphere only
    bool erosionHalted = false;   // sphere only: stopped on a height that is not a number
    bool seedShown = false;       // the planet is exactly what `seed` gave it
    bool seedEverApplied = false; // some seed was applied to this generator (edited past it when not shown)
    uint32_t seed = 0;            // the last seed applied to this generator
};

// What the user asked for this frame.
struct EditorActions {
    bool switchGenerator = false; // show `generator` instead
    GeneratorKind generator = GeneratorKind::MarchingCubes;
    bool undo = false;
    bool redo = false;
    bool resetToDefaults = false;
    bool applySeed = false; // write the offsets of `seed` (typed, or drawn by "Random")
    uint32_t seed = 0;      // the seed to apply
    bool resetView = false;
    bool pauseErosion = false;
    bool resumeErosion = false;
    bool restartErosion = false;
};

class EditorWindow {
public:
    char seedText[16] = {};    // the "Seed" field: the shown planet's seed, or empty with a hint
    WindowPlacement placement; // where the app wants it; rows wrap to its width
    float oneLineWidth = 0.0f; // set by draw: the window's width with each row on one line
    float drawnHeight = 0.0f;  // set by draw: its height

    // Draws the window; call inside the GUI frame.
    EditorActions draw(const EditorStatus& status);
};
