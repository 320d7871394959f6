// Which noise layers an admitted parameter set pushes past float precision.
// A float holds whole numbers exactly only up to 2^24; a layer whose lattice
// coordinates (the sample point times the layer's frequency and the noise's
// own, plus the offset, skewed onto the simplex lattice: up to three times
// the largest component) go beyond that is evaluated at points rounded
// farther apart than a lattice cell, and returns values far outside the
// noise's range: spikes, not detail. Where every coordinate a layer reaches
// is a positive whole number (the ridged mountains' upper layers, far from
// the origin) its noise is exactly 0 instead: the layer adds no detail. Such
// values stay admitted (presets rely on them); the panel and the bake tool's
// summary say which layers they are.
#pragma once

#include <string>

class Planet;

// "Noise layers 7 to 8 of 8 pass float precision: they add spikes, not detail."
// ("Noise layer 8 of 8 passes ...: it adds ...")
// "Mountain layers 8 to 10 of 10 pass float precision: their noise is 0
// there, so they add no detail." (both may be said of one kind); empty when
// every layer is within it.
std::string noisePrecisionWarning(const Planet& planet);
