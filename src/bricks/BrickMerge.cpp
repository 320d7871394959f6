/*
 * Loads the brick files one x slab at a time and appends their triangles to the planet's index
 * list in whole-grid order, joining vertices that bricks share. Positions gather in a local array
 * through the welder, and the vertex records are made from it once the last slab is done. Summing
 * and normalising the normals come last, as both need the complete mesh. The planet's old mesh is
 * dropped at the start, so after a false return it holds no usable mesh.
 */
#include "bricks/BrickMerge.h"

#include <cstring>
#include <map>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "bricks/BrickFile.h"
#include "bricks/BrickHash.h"
#include "marching/CubeBox.h"
#include "marching/MarchingCubes.h"
#include "marching/VertexWelder.h"

namespace {

// Can never be a real merged index, because the merge stops before the vertex count would reach
// it.
constexpr uint32_t unseen = UINT32_MAX;

struct OpenBrick {
    BrickData data;
    std::vector<uint32_t> global; // per brick vertex: its merged index, or unseen
};

} // namespace

bool mergeBricks(const std::string& directory, const BrickPlan& plan, MarchingCubes& planet,
                 std::string& error, const std::function<void(int32_t, int32_t)>& progress) {
    const BrickLattice lattice = plan.lattice();
    const int32_t m = lattice.bricksPerAxis();
    const int32_t n = plan.gridDetail;
    std::vector<glm::vec3> positions;
    std::vector<uint32_t>& indices = planet.indices;
    indices.clear();
    planet.vertices.clear();
    VertexWelder welder(positions);
    size_t next = 0; // the plan's next brick; they are in x, y, z order
    for (int32_t bx = 0; bx < m; ++bx) {
        // this slab's bricks, [y][z]; absent where proven empty
        std::map<std::pair<int32_t, int32_t>, OpenBrick> open;
        // next only moves forward, so the plan is read once across all slabs. This relies on the
        // plan listing its bricks by rising x.
        for (; next < plan.bricks.size() && plan.bricks[next].brick.x == bx; ++next) {
            const BrickCoords brick = plan.bricks[next].brick;
            // The file is read straight into the map's entry, so the mesh is not copied.
            OpenBrick& entry = open[{brick.y, brick.z}];
            uint64_t contentHash = 0;
            const std::string path = brickFilePath(directory, brick);
            const BrickFileStatus status = readBrickFile(path, entry.data, contentHash, error);
            if (status == BrickFileStatus::Missing) {
                error = "brick " + brickName(brick) + " is missing (" + path +
                        "): run its task again (veltrane-bake brick)";
                return false;
            }
            if (status == BrickFileStatus::Damaged) {
                error = "brick " + brickName(brick) + ": " + error;
                return false;
            }
            const CubeBox box = lattice.box(brick);
            const BrickData& data = entry.data;
            if (data.parametersHash != plan.parametersHash) {
                error = "brick " + brickName(brick) + " (" + path +
                        ") was built for other parameters (hash " + hashText(data.parametersHash) +
                        ", the plan's is " + hashText(plan.parametersHash) + ")";
                return false;
            }
            // A row is the line of cubes along z at one (x, y), so a brick of 256 by 256 in x and
            // y has 65536 rows.
            const int32_t rows = (box.to[0] - box.from[0]) * (box.to[1] - box.from[1]);
            // The walk below finds its rows from the box and rowEnds, so both must match the
            // lattice before any row is looked up.
            if (!(data.brick == brick) || std::memcmp(&data.box, &box, sizeof box) != 0 ||
                data.mesh.rowEnds.size() != static_cast<size_t>(rows)) {
                error = "brick " + brickName(brick) + " (" + path + ") holds another part of the grid";
                return false;
            }
            entry.global.assign(data.mesh.positions.size(), unseen);
        }
        // The bricks of a slab share one x range, so the brick at y = z = 0 gives it even when it
        // is proven empty and has no file.
        const CubeBox slab = lattice.box(BrickCoords{bx, 0, 0});
        for (int32_t x = slab.from[0]; x < slab.to[0]; ++x) {
            // The welder's slab is one layer of cubes, not a slab of bricks, so this is called for
            // every x.
            welder.beginSlab();
            for (int32_t y = 0; y < n; ++y) {
                const int32_t by = y / plan.brickCells;
                for (int32_t bz = 0; bz < m; ++bz) {
                    const auto found = open.find({by, bz});
                    if (found == open.end()) {
                        // Only a brick the plan does not list gets here, as a listed one without a
                        // file has already ended the merge.
                        continue;
                    }
                    OpenBrick& brick = found->second;
                    const CubeBox& box = brick.data.box;
                    // Rows are numbered with y fastest. In a brick that starts at x = 256, y = 0
                    // and is 256 cubes wide in y, the row at (258, 5) is 2 * 256 + 5 = 517.
                    const size_t row = static_cast<size_t>(x - box.from[0]) * (box.to[1] - box.from[1]) +
                                       static_cast<size_t>(y - box.from[1]);
                    const std::vector<uint32_t>& rowEnds = brick.data.mesh.rowEnds;
                    // rowEnds holds running totals, so a row starts where the one before it ended.
                    // A row without triangles has equal ends and is passed over.
                    const uint32_t first = row == 0 ? 0 : rowEnds[row - 1];
                    for (uint32_t t = first; t < rowEnds[row]; ++t) {
                        const uint32_t local = brick.data.mesh.indices[t];
                        uint32_t& global = brick.global[local];
                        // Each brick vertex goes to the welder once and is then looked up here.
                        // Copies of a seam vertex in two bricks meet in the welder and get the
                        // same index.
                        if (global == unseen) {
                            if (positions.size() >= unseen) {
                                error = "the merged mesh has more vertices than 32-bit indices can name";
                                return false;
                            }
                            global = welder.weld(brick.data.mesh.positions[local]);
                        }
                        indices.push_back(global);
                    }
                }
            }
        }
        if (progress) {
            progress(bx + 1, m);
        }
    }
    planet.vertices.resize(positions.size());
    // Each range writes only its own vertices, so the threads need no lock.
    tbb::parallel_for(tbb::blocked_range<size_t>(0, positions.size(), 8192),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (size_t v = range.begin(); v < range.end(); ++v) {
                              planet.vertices[v] = marchingCubesVertex(positions[v]);
                          }
                      });
    // Assigning an empty vector gives the memory back before the normals are summed, where clear()
    // would keep the capacity.
    positions = std::vector<glm::vec3>();
    planet.sumTriangleNormals();
    // Has to follow the whole sum, since a seam vertex collects triangles from several bricks.
    tbb::parallel_for(tbb::blocked_range<size_t>(0, planet.vertices.size(), 8192),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (size_t v = range.begin(); v < range.end(); ++v) {
                              Planet::normaliseSummedNormal(planet.vertices[v]);
                          }
                      });
    return true;
}
