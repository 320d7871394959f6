// A bounded list of parameter sets with a cursor: recording cuts the redo
// tail and appends; undo and redo move the cursor. Each set is a few hundred
// bytes, so the whole history stays well under a megabyte.
#include "app/EditHistory.h"

#include <cassert>

#include "params/ParameterSets.h"

EditHistory::EditHistory(size_t stepCapacity) : capacity(stepCapacity) {
    assert(capacity >= 2 && "a history needs room for a step to undo");
}

void EditHistory::reset(const PlanetSettings& start) {
    steps.clear();
    steps.push_back(start);
    current = 0;
}

bool EditHistory::record(const PlanetSettings& now) {
    if (steps.empty()) {
        reset(now);
        return false;
    }
    if (sameValues(steps[current], now)) {
        return false;
    }
    steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(current) + 1, steps.end());
    steps.push_back(now);
    if (steps.size() > capacity) {
        steps.pop_front();
    }
    current = steps.size() - 1;
    return true;
}

bool EditHistory::canUndo() const {
    return !steps.empty() && current > 0;
}

bool EditHistory::canRedo() const {
    return !steps.empty() && current + 1 < steps.size();
}

const PlanetSettings* EditHistory::undo() {
    if (!canUndo()) {
        return nullptr;
    }
    --current;
    return &steps[current];
}

const PlanetSettings* EditHistory::redo() {
    if (!canRedo()) {
        return nullptr;
    }
    ++current;
    return &steps[current];
}
