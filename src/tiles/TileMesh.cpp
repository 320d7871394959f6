// Work files: a magic word, the vertex and index counts, then positions,
// normals, colours and indices as stored in memory (the tiler reads them back
// on the machine that wrote them).
#include "tiles/TileMesh.h"

#include <cstdio>
#include <memory>

namespace {

// Converts leaf bricks to tile meshes, and saves and reloads such meshes as raw binary files. The
// header holds a single vertex count for three arrays, so positions, normals and colours must be
// equally long when a mesh is written. Writer and reader must keep the same array order, since
// nothing in the file marks where one array ends.
constexpr uint64_t workMagic = 0x3148534D454C4954ull; // "TILEMSH1"

// unique_ptr does not call its deleter on null, so a failed fopen never reaches fclose.
struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

template <typename T> bool writeArray(std::FILE* file, const std::vector<T>& values) {
    return values.empty() || std::fwrite(values.data(), sizeof(T), values.size(), file) == values.size();
}

template <typename T> bool readArray(std::FILE* file, std::vector<T>& values, uint64_t count) {
    values.resize(count);
    return values.empty() || std::fread(values.data(), sizeof(T), values.size(), file) == values.size();
}

} // namespace

TileMesh tileMeshOf(const LeafBrick& brick) {
    TileMesh mesh;
    mesh.positions.reserve(brick.vertices.size());
    mesh.normals.reserve(brick.vertices.size());
    mesh.colours.reserve(brick.vertices.size());
    for (const Vertex& v : brick.vertices) {
        mesh.positions.push_back(v.position);
        mesh.normals.push_back(v.normal);
        mesh.colours.push_back(v.colour);
    }
    mesh.indices = brick.indices;
    return mesh;
}

bool writeTileMesh(const std::string& path, const TileMesh& mesh, std::string& error) {
    File file(std::fopen(path.c_str(), "wb"));
    const uint64_t header[3] = {workMagic, mesh.positions.size(), mesh.indices.size()};
    // The chain stops at the first failure. The flush belongs to the test because buffered bytes
    // may meet a full disk only here; the deleter discards fclose's result.
    const bool written = file && std::fwrite(header, sizeof header, 1, file.get()) == 1 &&
                         writeArray(file.get(), mesh.positions) && writeArray(file.get(), mesh.normals) &&
                         writeArray(file.get(), mesh.colours) && writeArray(file.get(), mesh.indices) &&
                         std::fflush(file.get()) == 0;
    if (!written) {
        error = path + ": cannot write the tile's work file";
    }
    return written;
}

bool readTileMesh(const std::string& path, TileMesh& mesh, std::string& error) {
    File file(std::fopen(path.c_str(), "rb"));
    uint64_t header[3] = {};
    // The magic word and both counts are checked before the counts size any array. On failure the
    // mesh may be left partly filled.
    const bool read =
        file && std::fread(header, sizeof header, 1, file.get()) == 1 && header[0] == workMagic &&
        header[1] <= UINT32_MAX && header[2] <= (uint64_t{1} << 40) &&
        readArray(file.get(), mesh.positions, header[1]) && readArray(file.get(), mesh.normals, header[1]) &&
        readArray(file.get(), mesh.colours, header[1]) && readArray(file.get(), mesh.indices, header[2]);
    if (!read) {
        error = path + ": the tile's work file is missing or damaged";
        return false;
    }
    // Later steps address vertices by these values, so one bad index rejects the file here.
    for (uint32_t index : mesh.indices) {
        if (index >= mesh.positions.size()) {
            error = path + ": the tile's work file has an index out of range";
            return false;
        }
    }
    return true;
}
