// The generator's control panel, "Marching Cubes Controls" or "Planet
// Controls", drawn from its table: every shaping parameter and the colours,
// edited live, and the frame time as the last line.
#pragma once

class Planet;

// Draws the panel of planet's generator; an edit that changes a shaping value
// sets planet.regenerate (a clamp alone never does). The last line shows
// what a drawn frame costs and the rate that allows.
void drawControls(Planet& planet, double frameMilliseconds = 0.0, double framesPerSecond = 0.0);
