// The label under which each generator's control panel shows a parameter,
// for listings (`veltrane-bake --list-parameters`) and messages. Null when
// the panel has no widget for it: such a value is set only through presets
// and the bake tool's --set.
#pragma once

#include "params/PlanetParameters.h"

const char* panelLabel(const PlanetParameter& parameter, GeneratorKind kind);
