// computeNormals for the cube-sphere just built, one face per task.
#pragma once

class Planet;

namespace sphereGrid {

// The same normals as planet.computeNormals() gives, bit for bit, when the
// index list starts with the face grids' triangles as Planet::buildIndices
// lays them out (face after face) and the normals are cleared. Without
// erosionTest only those triangles count, and each touches only vertices of
// its own face, so the faces are summed in parallel, each in index order.
// With erosionTest set (seams counted too) it is computeNormals itself.
void computeGridNormals(Planet& planet);

} // namespace sphereGrid
