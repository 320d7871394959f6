// The memory a marching-cubes build will need beyond its density grid, taken
// before the fill: the vertex and index arrays are reserved for a smooth
// planet of this grid size and the welding map's entries are tried once, so a
// build that cannot have that much fails in its first moments instead of
// after minutes of filling.
//
// A smooth planet (radius 116.5 of 255 grid units) cuts about 4 gridDetail^2
// grid edges; rougher terrain only needs more, so this is a floor, not a cap.
#include <cstdlib>
#include <new>

#include "marching/MarchingCubes.h"

namespace {

constexpr size_t verticesPerSquareCell = 4; // measured: 39356 at gridDetail 100, 158978 at 200
constexpr size_t indicesPerVertex = 6;      // two triangles per vertex on a closed surface
constexpr size_t weldEntryBytes = 96;       // hash node, key text and bucket of one welded vertex

// A smooth planet's vertex count at a grid size.
size_t smoothPlanetVertices(int32_t detail) {
    const size_t n = detail > 0 ? static_cast<size_t>(detail) : 0;
    return verticesPerSquareCell * n * n;
}

} // namespace

size_t MarchingCubes::expectedMeshBytes(int32_t detail) {
    return smoothPlanetVertices(detail) *
           (sizeof(Vertex) + indicesPerVertex * sizeof(uint32_t) + weldEntryBytes);
}

// note: the arrays are reserved an eighth above the smooth planet's count
// (4.04 gridDetail^2 vertices and a hair over 6 indices each at 600): an
// array that outgrows its reservation is copied into one twice its size,
// and first touching those pages costs more than the copy. Reserved pages
// that are never written take address space only.
size_t MarchingCubes::reservedVertexCount(int32_t detail) {
    const size_t expected = smoothPlanetVertices(detail);
    return expected + expected / 8;
}

bool MarchingCubes::reserveMeshMemory() {
    const size_t expectedVertices = smoothPlanetVertices(gridDetail);
    const size_t reservedVertices = reservedVertexCount(gridDetail);
    try {
        vertices.reserve(reservedVertices);
        indices.reserve(indicesPerVertex * reservedVertices);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    // note: the map allocates node by node; one block of the same size shows
    // whether the address space has room for them.
    void* trial = std::malloc(expectedVertices * weldEntryBytes);
    if (trial == nullptr && expectedVertices > 0) {
        return false;
    }
    std::free(trial);
    return true;
}
