// Writers for a generated mesh: Wavefront OBJ (positions, normals, 1-based
// faces), binary little-endian PLY (positions, normals, 8-bit colours, uint32
// faces) and glTF 2.0 binary (.glb: POSITION with bounds, NORMAL, COLOR_0,
// uint32 indices, one mesh node).
//
// Every file is written to a temporary name in the destination's directory
// and renamed over the destination only once it is complete and flushed, so a
// failure never leaves a partial file behind. Vertices and triangles keep the
// generator's order, so the same mesh always gives byte-identical files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "render/Vertex.h"

enum class MeshFormat { Obj, Ply, Glb };

// The format named by the path's extension (.obj, .ply or .glb, any letter
// case). False for any other extension.
bool meshFormatFromPath(std::string_view path, MeshFormat& format);

struct MeshView {
    std::span<const Vertex> vertices;   // positions and unit normals
    std::span<const uint32_t> indices;  // triangle list, three per triangle
    std::span<const glm::vec3> colours; // per vertex, display colour 0..1; may be empty for OBJ
};

// Writes the mesh in the format. False with a message naming the path on any
// failure (no partial file is left).
bool exportMesh(const std::string& path, MeshFormat format, const MeshView& mesh, std::string& error);
