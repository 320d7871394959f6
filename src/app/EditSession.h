// One generator's editing state in the app: its undo history, its last
// build, and its erosion controls. The frame loop calls endOfFrame after the
// panels and the editor's requests, and builtFor after a rebuild; the rules
// (what is an undo step, what needs a rebuild) live here, with no GL, so
// headless GUI frames can test them.
#pragma once

#include <cstdint>

#include "app/EditHistory.h"
#include "app/EditorWindow.h"
#include "app/RebuildGate.h"
#include "params/PlanetParameters.h"

class Planet;

struct EditSession {
    EditHistory history;           // parameter sets, one step per edit
    RebuildGate gate;              // rebuilds only for changed shaping values
    bool erosionPaused = false;    // sphere only: skip the erosion batches
    bool restart = false;          // rebuild once even with unchanged values (restart erosion)
    bool seedApplied = false;      // a seed was applied to this generator
    uint32_t seed = 0;             // the last one
    PlanetSettings seededSettings; // the values it gave; the planet shows the seed while they hold

    // Moves the planet's parameters one step back or forward; false when
    // there is no such step.
    bool undo(Planet& planet);
    bool redo(Planet& planet);

    // Carries out the Editor window's parameter requests (undo, redo, reset
    // to defaults, seed, erosion pause / resume / restart) and the undo and
    // redo shortcuts. Switching generators and the view are the app's.
    void applyRequests(const EditorActions& actions, bool undoKey, bool redoKey, Planet& planet);
    // Whether the planet is exactly what the last seed gave it (not edited since).
    bool showsSeed(const Planet& planet) const;

    // Records the planet's values as an undo step unless a widget is still
    // held (a drag or a value being typed is one edit in the making), then
    // sets the planet's regenerate flag: true only when the shaping values
    // differ from the last build's, or a restart was asked for.
    void endOfFrame(Planet& planet, bool widgetHeld);
    // The planet has just been rebuilt with its current values.
    void builtFor(const Planet& planet);
};
