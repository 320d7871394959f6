// Helpers for the bake tests: the built tool run as a subprocess (no shell)
// and the glTF validator run through node; the scratch folder and the mesh
// readers come from tests/support.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/MeshFileReaders.h"
#include "support/ScratchFolder.h"

extern char** environ;

namespace baketest {

namespace fs = std::filesystem;

// Small grids keep every bake well under a second.
inline const std::string smallGrid = "gridDetail=50";
inline const std::string smallSphere = "meshDetail=20";

using testsupport::readText;
using testsupport::ScratchFolder;
using testsupport::writeText;

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs program with the arguments, standard output and error captured in
// files of the scratch folder.
inline RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                            const ScratchFolder& scratch) {
    static int serial = 0;
    const std::string stem = (scratch.path / (".run" + std::to_string(serial++))).string();
    const std::string outPath = stem + ".out";
    const std::string errPath = stem + ".err";

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    RunResult result;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        result.err = "cannot start " + program + ": " + std::strerror(spawned);
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readText(outPath);
    result.err = readText(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
}

inline RunResult bake(const std::vector<std::string>& args, const ScratchFolder& scratch) {
    std::vector<std::string> all = {"--quiet"};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(VELTRANE_BAKE_PATH, all, scratch);
}

using testsupport::MeshCounts;
using testsupport::readObj;
using testsupport::readPly;

struct ValidatorResult {
    int exitCode = -1;
    std::string summary; // the validator script's JSON line
};

// Runs tests/gltf/validate.js (the Khronos validator) on a .glb file.
inline ValidatorResult validateGlb(const fs::path& file, const ScratchFolder& scratch) {
    const std::string script = std::string(VELTRANE_SOURCE_DIR) + "/tests/gltf/validate.js";
    const RunResult run = runProgram("/usr/bin/env", {"node", script, file.string()}, scratch);
    return ValidatorResult{run.exitCode, run.out + run.err};
}

inline bool validatorInstalled() {
    return fs::exists(fs::path(VELTRANE_SOURCE_DIR) / "tests/gltf/node_modules/gltf-validator");
}

} // namespace baketest
