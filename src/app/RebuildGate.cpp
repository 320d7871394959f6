// One comparison of the shaping values per frame (a few dozen entries).
#include "app/RebuildGate.h"

#include "params/ParameterSets.h"

bool RebuildGate::needsBuild(const PlanetSettings& now) const {
    return !lastBuilt.has_value() || !sameShape(*lastBuilt, now);
}
