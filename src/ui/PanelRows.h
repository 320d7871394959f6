// Drawing a panel table (params/PanelTable.h) as Dear ImGui widgets. Every
// widget row's value is clamped into the range the parameter table gives it
// for the generator right after its widget, so a typed value can never skip
// its clamp.
#pragma once

#include <cstdint>
#include <span>

#include "params/PanelTable.h"

class Planet;

// Draws the rows into the current Dear ImGui window, clamping each widget's
// value after it. True when an edit in a Rebuilds row changed a value; a
// clamp alone never counts. Every row's parameter must be in the parameter
// table and a member of the planet's generator (asserted).
bool drawPanelRows(Planet& planet, std::span<const PanelRow> rows);

// A whole-number row's edited value as an int32: rounded, held to the int32
// range (so a typed value never wraps), 0 for a value that is not a number;
// the row's clamp then brings it into the parameter's range.
int32_t typedWholeNumber(double value);
