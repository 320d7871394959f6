// Joins a plan's bricks into the single build's mesh, byte for byte.
//
// The single build numbers vertices as the walk (x, then y, then z over the
// whole grid) first uses them, welds by "%f" key, emits triangles in walk
// order and sums each vertex's normal over its triangles in index order. A
// brick holds the same triangles of its cubes, row by row of cubes (x, y),
// with vertices welded by the same keys within the brick. So the merge walks
// the whole grid's rows in order; for row (x, y) it takes that row's
// triangles from each brick along z in turn, and gives each brick vertex,
// when first used, the global vertex of its key (VertexWelder, the single
// build's welder: keys of points two slabs apart never meet, so it keeps two
// slabs). A key's first use anywhere is its first use in some brick, whose
// position is the brick's vertex position, so positions, numbering and
// indices are the single build's. Normals are then summed over the whole
// index list in order, the single build's own step: a seam step at the end,
// exact by construction, rather than a halo around each brick.
//
// Memory: the output mesh plus one slab of bricks (the bricks sharing an x
// coordinate) at a time.
#pragma once

#include <functional>
#include <string>

#include "bricks/BrickPlan.h"

class MarchingCubes;

// Replaces planet's vertices and indices with the merged mesh (normals
// computed). planet must hold the plan's parameters. False with a message
// naming the first missing or damaged brick, or a brick of other parameters.
// progress, when given, gets the slabs of bricks done and their count.
bool mergeBricks(const std::string& directory, const BrickPlan& plan, MarchingCubes& planet,
                 std::string& error, const std::function<void(int32_t, int32_t)>& progress = {});
