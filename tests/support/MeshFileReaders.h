// Small readers for the mesh files the exporter writes: they count what a
// file holds and check that it is well formed.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ScratchFolder.h"

namespace testsupport {

// Both readers scan a mesh file into counts and stop at the first problem: ok starts false and
// turns true only as the last step, so an early return leaves it false with problem filled in.
// Counts gathered before such a return stay in the result and mean something only when ok is set.
// The OBJ reader tallies text lines, while the PLY reader takes its counts from the header and
// then checks the binary body against them.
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
    // Indices are kept until the whole file is read, because the number of vertices they are
    // checked against is known only then.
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
                // Only the part before the first slash names the position: "7//7" gives 7, and a
                // corner without a slash is taken whole.
                faceIndices.push_back(std::stoull(corner.substr(0, corner.find('/'))));
            }
            if (corners != 3) {
                counts.problem = "a face without three corners: " + line;
                return counts;
            }
        }
    }
    for (uint64_t index : faceIndices) {
        // OBJ counts from 1, so 8 vertices allow 1 to 8. A relative index such as -1 wraps to a
        // huge value in stoull and is refused too.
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
        // Lines whose third word is not a number, such as "property float x", fail the read and
        // are passed over.
        if (words >> keyword >> element >> count && keyword == "element") {
            (element == "vertex" ? counts.vertices : counts.triangles) = count;
        }
    }
    counts.normals = counts.vertices;
    const size_t bodyStart = headerEnd + std::strlen("end_header\n");
    const size_t faceStart = bodyStart + counts.vertices * 27;
    // With 8 vertices and 12 faces the body must be 216 + 156 = 372 bytes. Passing this check is
    // also what keeps the face loop below inside the buffer.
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
            // A face is one count byte and three 4-byte indices, so the indices are unaligned and
            // have to be copied out. They count from 0, unlike those in OBJ.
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

} // namespace testsupport
