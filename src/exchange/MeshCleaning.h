// Turns a generator's mesh into a clean closed surface for export, leaving
// the generator's own arrays (the mesh the window draws) untouched.
//
// What is cleaned, and why:
// - Vertices the mesh keeps apart by design are merged: the cube-sphere keeps
//   one copy of every face-border vertex per face (the erosion moves them
//   separately) and joins the copies with seam triangles. Merged, the faces
//   share their borders and the seam triangles collapse.
// - Triangles with a repeated index are dropped: they have no area, and the
//   marching-cubes weld produces them where the surface passes exactly
//   through a grid sample.
// - Pairs of triangles over the same three vertices with opposite winding are
//   dropped: they enclose nothing and make their edges used four times.
// - Vertices no triangle uses any more are dropped.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "mesh/Vertex.h"

struct CleanedMesh {
    std::vector<glm::vec3> positions; // mesh space, as generated (merged twins: their mean)
    std::vector<glm::vec3> normals;   // unit; merged twins get the area-weighted normal of the cleaned mesh
    std::vector<uint32_t> indices;    // triangle list, the generator's winding
    std::vector<uint32_t>
        sourceVertex; // per vertex: the generator vertex it stands for (the lowest of its twins)
};

// Cleans the triangle list over vertices. twinOf holds, for every vertex, the
// vertex it merges into (itself when it stays alone; every chain must end in
// a vertex that maps to itself) or is empty when nothing is merged. Vertices
// keep their relative order; triangles keep theirs.
CleanedMesh cleanMesh(std::span<const Vertex> vertices, std::span<const uint32_t> indices,
                      std::span<const uint32_t> twinOf);

// Drops pairs of triangles over the same three vertices with opposite
// winding; of a group of such triangles, the earliest of each winding pair
// up. Keeps the order of the rest.
void dropCancellingTriangles(std::vector<uint32_t>& indices);

// The vertices at either end of an edge that indices does not use exactly
// once in each direction (where the surface is open or not a manifold), each
// once, in increasing order.
std::vector<uint32_t> verticesOnBadEdges(std::span<const uint32_t> indices);
