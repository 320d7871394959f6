// Which panel controls do nothing under the current values, and why: the
// mountain terms while the mountain mask is 0 everywhere (Mountain Roughness
// 0 makes the mask one value, and at the default offsets that value is below
// 0), the ridge shape while the mountain height is 0, the cave controls
// while caves are off. The panel shows the reason beside the control, so a
// designer knows a slider that changes nothing is not broken.
#pragma once

#include <string>

class Planet;

// Empty when an edit of the parameter (the table's name) can change the planet.
std::string noEffectNote(const Planet& planet, const char* parameter);
