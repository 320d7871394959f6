// Small helpers shared by the marching-cubes tests: a generator that has not
// built anything yet, hand-made density grids and captured standard output.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "marching/MarchingCubes.h"
#include "output/LibraryOutput.h"

// A generator with no mesh and a grid of gridDetail cubes per axis, every
// sample set by value(i, j, k).
inline std::unique_ptr<MarchingCubes>
generatorWithGrid(int32_t gridDetail, const std::function<float(int32_t, int32_t, int32_t)>& value) {
    auto generator = std::make_unique<MarchingCubes>(MarchingCubes::InitialBuild::Deferred);
    generator->gridDetail = gridDetail;
    generator->densityGrid.resize(gridDetail + 1);
    for (int32_t i = 0; i <= gridDetail; ++i) {
        for (int32_t j = 0; j <= gridDetail; ++j) {
            for (int32_t k = 0; k <= gridDetail; ++k) {
                generator->densityGrid.at(i, j, k) = value(i, j, k);
            }
        }
    }
    return generator;
}

// Runs work and returns the library lines it printed.
inline std::string captureStdout(const std::function<void()>& work) {
    LibraryOutputCapture capture;
    work();
    return capture.text();
}

template <typename T> bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}
