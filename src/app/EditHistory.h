// Undo and redo of parameter edits, as whole parameter sets. The app records
// the set at the end of every frame in which no widget is held (no slider
// being dragged, no value being typed), so one drag, one typed value, one
// preset load, one randomise or one reset is one step. Recording a set equal
// to the current step adds nothing. No GL, no GUI.
#pragma once

#include <cstddef>
#include <deque>

#include "params/PlanetParameters.h"

class EditHistory {
public:
    static constexpr size_t defaultCapacity = 256; // steps kept; the oldest go first

    explicit EditHistory(size_t capacity = defaultCapacity);

    // Forgets everything; start is the only step.
    void reset(const PlanetSettings& start);
    // Adds now as a new step after the current one (dropping any redo steps)
    // when it differs from the current step. True when a step was added.
    bool record(const PlanetSettings& now);

    bool canUndo() const;
    bool canRedo() const;
    // Moves one step back or forward and returns that step's set, or null
    // when there is none.
    const PlanetSettings* undo();
    const PlanetSettings* redo();

    bool empty() const { return steps.empty(); }
    size_t size() const { return steps.size(); }
    size_t position() const { return current; } // index of the current step

private:
    size_t capacity;
    std::deque<PlanetSettings> steps;
    size_t current = 0;
};
