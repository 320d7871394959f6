// Each call captures the planet's parameter set once (a few dozen values).
#include "app/EditSession.h"

#include <iostream>

#include "params/ParameterSets.h"
#include "params/Seed.h"
#include "sphere/Planet.h"

// Turns one frame's editor requests into parameter changes, then settles what becomes an undo step
// and whether the planet is rebuilt. applyRequests changes the planet through undo, redo, the
// defaults or a seed; endOfFrame, called after it, records the outcome and sets the regenerate
// flag; builtFor then tells the gate which values the mesh was built with.
bool EditSession::undo(Planet& planet) {
    const PlanetSettings* step = history.undo();
    if (step != nullptr) {
        applySettings(*step, planet);
    }
    return step != nullptr;
}

bool EditSession::redo(Planet& planet) {
    const PlanetSettings* step = history.redo();
    if (step != nullptr) {
        applySettings(*step, planet);
    }
    return step != nullptr;
}

void EditSession::endOfFrame(Planet& planet, bool widgetHeld) {
    const PlanetSettings now = captureSettings(planet);
    if (!widgetHeld) {
        history.record(now);
    }
    // A restart forces the flag for one call even when the gate sees nothing new; clearing it
    // leaves the next call to the gate alone.
    planet.regenerate = restart || gate.needsBuild(now);
    restart = false;
}

void EditSession::builtFor(const Planet& planet) {
    gate.built(captureSettings(planet));
}

bool EditSession::showsSeed(const Planet& planet) const {
    return seedApplied && sameValues(captureSettings(planet), seededSettings);
}

void EditSession::applyRequests(const EditorActions& actions, bool undoKey, bool redoKey, Planet& planet) {
    // Undo wins when both are asked for in one frame, so the two never cancel out.
    if (actions.undo || undoKey) {
        undo(planet);
    } else if (actions.redo || redoKey) {
        redo(planet);
    }
    if (actions.resetToDefaults) {
        applySettings(defaultSettings(planet.kind()), planet);
    }
    if (actions.applySeed) {
        PlanetSettings seeded = captureSettings(planet);
        applySeed(actions.seed, seeded);
        applySettings(seeded, planet);
        seedApplied = true;
        seed = actions.seed;
        // Read back from the planet, not kept from seeded, so showsSeed compares one capture with
        // another.
        seededSettings = captureSettings(planet);
    }
    if (actions.pauseErosion || actions.resumeErosion) {
        erosionPaused = actions.pauseErosion;
        std::cout << (erosionPaused ? "Erosion paused: " : "Erosion resumed: ") << planet.dropletsDone
                  << " of " << planet.dropletBudget << " droplets" << std::endl;
    }
    if (actions.restartErosion) {
        restart = true;
        erosionPaused = false;
    }
}
