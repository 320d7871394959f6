// Full readers for the exporter's OBJ, PLY and GLB files: positions,
// colours and triangles, for tests that compare files vertex by vertex or
// check the surface they describe. The files must be well formed (check them
// with MeshFileReaders.h first); these readers trust the layout.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/ScratchFolder.h"

namespace testsupport {

struct MeshContents {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> colours;       // OBJ: as written, 0..1
    std::vector<std::array<uint8_t, 3>> colourBytes; // PLY: as written
    std::vector<uint32_t> indices;                   // 0-based
};

inline MeshContents readObjContents(const fs::path& file) {
    MeshContents mesh;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v") {
            std::array<float, 3> p{}, c{};
            words >> p[0] >> p[1] >> p[2];
            mesh.positions.push_back(p);
            if (words >> c[0] >> c[1] >> c[2]) {
                mesh.colours.push_back(c);
            }
        } else if (kind == "f") {
            for (std::string corner; words >> corner;) {
                mesh.indices.push_back(
                    static_cast<uint32_t>(std::stoul(corner.substr(0, corner.find('/'))) - 1));
            }
        }
    }
    return mesh;
}

inline MeshContents readPlyContents(const fs::path& file) {
    MeshContents mesh;
    const std::string bytes = readText(file);
    const size_t headerEnd = bytes.find("end_header\n");
    size_t vertices = 0, faces = 0;
    std::istringstream header(bytes.substr(0, headerEnd));
    for (std::string line; std::getline(header, line);) {
        std::istringstream words(line);
        std::string keyword, element;
        size_t count = 0;
        if (words >> keyword >> element >> count && keyword == "element") {
            (element == "vertex" ? vertices : faces) = count;
        }
    }
    const char* body = bytes.data() + headerEnd + std::strlen("end_header\n");
    for (size_t v = 0; v < vertices; ++v) {
        std::array<float, 3> p{};
        std::array<uint8_t, 3> c{};
        std::memcpy(p.data(), body + 27 * v, 12);
        std::memcpy(c.data(), body + 27 * v + 24, 3);
        mesh.positions.push_back(p);
        mesh.colourBytes.push_back(c);
    }
    const char* faceData = body + 27 * vertices;
    for (size_t f = 0; f < faces; ++f) {
        for (int c = 0; c < 3; ++c) {
            uint32_t index = 0;
            std::memcpy(&index, faceData + 13 * f + 1 + 4 * c, 4);
            mesh.indices.push_back(index);
        }
    }
    return mesh;
}

// A .glb's JSON document and binary chunk.
struct GlbContents {
    nlohmann::json document;
    std::string binary;
};

inline GlbContents readGlb(const fs::path& file) {
    GlbContents glb;
    const std::string bytes = readText(file);
    uint32_t jsonLength = 0;
    std::memcpy(&jsonLength, bytes.data() + 12, 4);
    glb.document = nlohmann::json::parse(bytes.substr(20, jsonLength), nullptr, false);
    if (bytes.size() > 28 + jsonLength) {
        glb.binary = bytes.substr(28 + jsonLength);
    }
    return glb;
}

// The uint32 indices of accessor a of the .glb.
inline std::vector<uint32_t> glbIndices(const GlbContents& glb, size_t accessor) {
    const nlohmann::json& a = glb.document["accessors"][accessor];
    const nlohmann::json& view = glb.document["bufferViews"][a["bufferView"].get<size_t>()];
    std::vector<uint32_t> indices(a["count"].get<size_t>());
    std::memcpy(indices.data(), glb.binary.data() + view["byteOffset"].get<size_t>(), 4 * indices.size());
    return indices;
}

} // namespace testsupport
