// Reads /proc/meminfo, the address-space limit and /proc/self/status once per
// call: a few small file reads, made once per build.
#include "marching/MeshBudget.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/resource.h>

#include "sphere/Planet.h"

namespace {

// A "Name:   1234 kB" line of a /proc file, in bytes; 0 when absent.
size_t procKilobytes(const char* file, const char* name) {
    std::ifstream in(file);
    const std::string prefix = std::string(name) + ":";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) {
            return static_cast<size_t>(std::strtoull(line.c_str() + prefix.size(), nullptr, 10)) * 1024;
        }
    }
    return 0;
}

} // namespace

size_t meshBudget::bytesPerBuiltVertex() {
    constexpr size_t indicesPerVertex = 6;
    const size_t grown = sizeof(float) * 3 + indicesPerVertex * sizeof(uint32_t);
    return sizeof(Vertex) + 2 * grown;
}

size_t meshBudget::affordableVertexCount() {
    size_t available = procKilobytes("/proc/meminfo", "MemAvailable");
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const size_t inUse = procKilobytes("/proc/self/status", "VmSize");
        const size_t left = limit.rlim_cur > inUse ? static_cast<size_t>(limit.rlim_cur) - inUse : 0;
        available = available == 0 ? left : std::min(available, left);
    }
    const size_t indexable = UINT32_MAX;
    if (available == 0) {
        return indexable;
    }
    return std::min(available / bytesPerBuiltVertex(), indexable);
}
