// Levels of detail as files of their own: the export's main file holds the
// full mesh alone, so every reader sees one planet, and level i goes beside it
// as PATH-lodI.EXT (planet.glb, planet-lod1.glb, planet-lod2.glb, ...), each a
// complete mesh over only the vertices its triangles use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "exchange/ExportMesh.h"

// "dir/planet-lod2.glb" for ("dir/planet.glb", 2): the level's number before
// the extension (the path must have one, as every mesh format's does).
std::string lodFilePath(std::string_view path, int32_t level);

// Coarser level `level` (0: the first coarser one) of the export mesh as a
// mesh of its own: the vertices its triangles use, in order of first use
// (which keeps the level's vertex-cache order), and its triangles renumbered.
// No coarser levels; the radius stays the full mesh's.
ExportMesh levelMesh(const ExportMesh& mesh, size_t level);
