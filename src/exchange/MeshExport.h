// Writers for an export mesh: Wavefront OBJ (positions with "v x y z r g b"
// colours, normals, 1-based faces), binary little-endian PLY (positions,
// normals, 8-bit colours, uint32 faces) and glTF 2.0 binary (.glb: POSITION
// with bounds, NORMAL, COLOR_0, uint32 indices, a metallic-roughness
// material, one node and one mesh). Levels of detail are files of their own
// (LodFiles.h); a level's file says which level it is and its error bound.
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
#include <vector>

#include <glm/vec3.hpp>

#include "exchange/ExportMesh.h"

enum class MeshFormat { Obj, Ply, Glb };

// The glTF surface: base colour from COLOR_0 (factor 1), no metal, and a
// roughness for the shader's land (shininess 8, specular 0.05), which
// covers most of a planet; the water's sharper glint has no per-vertex
// counterpart in the metallic-roughness model without a texture.
constexpr double glbSurfaceRoughness = 0.85;

// glTF vertex colours are linear; the display colour is sRGB-encoded. One
// channel, clamped to 0..1 (NaN counts as 0).
float srgbToLinear(float c);

// The format named by the path's extension (.obj, .ply or .glb, any letter
// case). False for any other extension.
bool meshFormatFromPath(std::string_view path, MeshFormat& format);

struct MeshView {
    std::span<const glm::vec3> positions; // mesh space
    std::span<const glm::vec3> normals;   // unit, one per position
    std::span<const uint32_t> indices;    // triangle list, three per triangle
    std::span<const glm::vec3> colours;   // per vertex, display colour 0..1; empty: none (white in PLY/glTF)
    int32_t lodLevel = 0;                 // 0: the full mesh; i > 0: its level of detail i
    float maxDeviation = 0.0f;            // level i's bound: no full-mesh vertex is further from its surface
};

// The view of a prepared export mesh's full detail.
MeshView meshView(const ExportMesh& mesh);

// Writes the mesh in the format. False with a message naming the path on any
// failure (no partial file is left), and without writing anything when a
// position, normal or colour is not a finite number.
bool exportMesh(const std::string& path, MeshFormat format, const MeshView& mesh, std::string& error);

// What a mesh file holds as written: after cleaning, and for one level.
struct WrittenMesh {
    std::string path;
    size_t vertices = 0;
    size_t triangles = 0;
};

// Prepares the planet's export mesh (prepareExport) and writes it: the full
// mesh to path and each coarser level to lodFilePath(path, i), in any format.
// written lists each file written with its counts, in that order. The files
// appear together or not at all. False with a message on any failure, and at
// once when the planet holds a value that is not a finite number.
bool exportPlanet(const std::string& path, MeshFormat format, const Planet& planet,
                  const ExportOptions& options, std::vector<WrittenMesh>& written, std::string& error);

// What to tell the user when an export with these options wrote fewer
// levels of detail than they asked for (written counts the full mesh too);
// empty when it wrote them all.
std::string missingLevelsText(const ExportOptions& options, size_t written);
