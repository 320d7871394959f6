// Runs a test body once per instruction set Highway compiled in and this CPU
// supports, so code with runtime dispatch is checked on every path it can take.
#pragma once

#include <cstdint>
#include <string>

#include <hwy/targets.h>

template <class Body> void forEachTarget(Body body) {
    for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        body(std::string(hwy::TargetName(target)));
    }
    hwy::SetSupportedTargetsForTest(0);
}
