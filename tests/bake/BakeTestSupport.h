// Helpers for the bake tests: a scratch folder per test, the built tool run
// as a subprocess (no shell), small readers for the three mesh formats, and
// the glTF validator run through node.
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

extern char** environ;

namespace baketest {

namespace fs = std::filesystem;

// Small grids keep every bake well under a second.
inline const std::string smallGrid = "gridDetail=50";
inline const std::string smallSphere = "meshDetail=20";

inline std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A fresh folder for one test, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "veltrane-bake-test.XXXXXX").string();
        path = ::mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    fs::path operator/(const std::string& name) const { return path / name; }
    // Names of everything in the folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path path;
};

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

struct MeshCounts {
    bool ok = false;
    std::string problem;
    size_t vertices = 0;
    size_t normals = 0;
    size_t triangles = 0;
};

// OBJ: counts "v", "vn" and "f" lines; every face index must name a vertex.
inline MeshCounts readObj(const fs::path& file) {
    MeshCounts counts;
    std::ifstream in(file);
    std::vector<uint64_t> faceIndices;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v") {
            ++counts.vertices;
        } else if (kind == "vn") {
            ++counts.normals;
        } else if (kind == "f") {
            ++counts.triangles;
            int corners = 0;
            for (std::string corner; words >> corner; ++corners) {
                faceIndices.push_back(std::stoull(corner.substr(0, corner.find('/'))));
            }
            if (corners != 3) {
                counts.problem = "a face without three corners: " + line;
                return counts;
            }
        }
    }
    for (uint64_t index : faceIndices) {
        if (index < 1 || index > counts.vertices) {
            counts.problem = "face index " + std::to_string(index) + " names no vertex";
            return counts;
        }
    }
    counts.ok = true;
    return counts;
}

// Binary little-endian PLY with the tool's layout: 27-byte vertices and
// 13-byte faces; the file must end exactly after the last face.
inline MeshCounts readPly(const fs::path& file) {
    MeshCounts counts;
    const std::string bytes = readText(file);
    const size_t headerEnd = bytes.find("end_header\n");
    if (bytes.rfind("ply\nformat binary_little_endian 1.0\n", 0) != 0 || headerEnd == std::string::npos) {
        counts.problem = "not a binary little-endian PLY";
        return counts;
    }
    std::istringstream header(bytes.substr(0, headerEnd));
    for (std::string line; std::getline(header, line);) {
        std::istringstream words(line);
        std::string keyword, element;
        size_t count = 0;
        if (words >> keyword >> element >> count && keyword == "element") {
            (element == "vertex" ? counts.vertices : counts.triangles) = count;
        }
    }
    counts.normals = counts.vertices;
    const size_t bodyStart = headerEnd + std::strlen("end_header\n");
    const size_t faceStart = bodyStart + counts.vertices * 27;
    if (bytes.size() != faceStart + counts.triangles * 13) {
        counts.problem = "file size does not match the element counts";
        return counts;
    }
    for (size_t t = 0; t < counts.triangles; ++t) {
        const char* face = bytes.data() + faceStart + 13 * t;
        if (face[0] != 3) {
            counts.problem = "a face without three corners";
            return counts;
        }
        for (int c = 0; c < 3; ++c) {
            uint32_t index = 0;
            std::memcpy(&index, face + 1 + 4 * c, 4);
            if (index >= counts.vertices) {
                counts.problem = "face index " + std::to_string(index) + " names no vertex";
                return counts;
            }
        }
    }
    counts.ok = true;
    return counts;
}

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
