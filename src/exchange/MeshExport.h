// Writers for an export mesh: Wavefront OBJ (positions with "v x y z r g b"
// colours, normals, 1-based faces), binary little-endian PLY (positions,
// normals, 8-bit colours, uint32 faces) and glTF 2.0 binary (.glb: POSITION
// with bounds, NORMAL, COLOR_0, uint32 indices, a metallic-roughness
// material, and the levels of detail as MSFT_lod nodes).
//
// Every file is written to a temporary name in the destination's directory
// and renamed over the destination only once it is complete and flushed, so a
// failure never leaves a partial file behind. Vertices and triangles are
// written in the view's order, so the same mesh always gives byte-identical files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "exchange/ExportMesh.h"

enum class MeshFormat { Obj, Ply, Glb };

// The format named by the path's extension (.obj, .ply or .glb, any letter
// case). False for any other extension.
bool meshFormatFromPath(std::string_view path, MeshFormat& format);

struct MeshView {
    std::span<const glm::vec3> positions; // mesh space
    std::span<const glm::vec3> normals;   // unit, one per position
    std::span<const uint32_t> indices;    // triangle list, three per triangle
    std::span<const glm::vec3> colours;   // per vertex, display colour 0..1; empty: none (white in PLY/glTF)
    std::span<const LodLevel> coarserLevels; // .glb only: simplified levels over the same vertices
};

// The view of a prepared export mesh.
MeshView meshView(const ExportMesh& mesh);

// Writes the mesh in the format. False with a message naming the path on any
// failure (no partial file is left), and without writing anything when a
// position, normal or colour is not a finite number.
bool exportMesh(const std::string& path, MeshFormat format, const MeshView& mesh, std::string& error);

// Prepares the planet's export mesh (prepareExport) and writes it; the
// levels of detail go only into a .glb. False with a message on any failure,
// and at once when the planet holds a value that is not a finite number.
bool exportPlanet(const std::string& path, MeshFormat format, const Planet& planet,
                  const ExportOptions& options, std::string& error);
