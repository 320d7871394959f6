// A level's own vertex array: one pass over its indices with a table from the
// full mesh's vertex ids to the level's, so O(vertices + indices).
#include "exchange/LodFiles.h"

#include <vector>

std::string lodFilePath(std::string_view path, int32_t level) {
    const size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        dot = path.size();
    }
    return std::string(path.substr(0, dot)) + "-lod" + std::to_string(level) + std::string(path.substr(dot));
}

ExportMesh levelMesh(const ExportMesh& mesh, size_t level) {
    constexpr uint32_t unused = UINT32_MAX;
    const std::vector<uint32_t>& indices = mesh.coarserLevels[level].indices;
    std::vector<uint32_t> renumbered(mesh.positions.size(), unused);
    ExportMesh out;
    out.radius = mesh.radius;
    out.indices.reserve(indices.size());
    for (const uint32_t index : indices) {
        if (renumbered[index] == unused) {
            renumbered[index] = static_cast<uint32_t>(out.positions.size());
            out.positions.push_back(mesh.positions[index]);
            out.normals.push_back(mesh.normals[index]);
            if (!mesh.colours.empty()) {
                out.colours.push_back(mesh.colours[index]);
            }
        }
        out.indices.push_back(renumbered[index]);
    }
    return out;
}
