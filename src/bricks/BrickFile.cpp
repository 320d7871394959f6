/*
 * Stores one brick's mesh as a binary file and loads it back, refusing contents that do not hold
 * together. Writing streams a fixed header, then the positions, row ends and indices, through a
 * running hash whose value closes the file. Reading takes the whole file into memory and checks
 * length, hash, version, counts and index ranges in that order, each check making the next step's
 * reads valid. A further loader turns the stored positions into full vertices by computing their
 * normals again. The write order and the read order must change together, along with the header
 * size and the version.
 */
#include "bricks/BrickFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "bricks/BrickHash.h"
#include "files/AtomicFile.h"
#include "marching/MarchingCubes.h"

namespace {

constexpr char magic[8] = {'V', 'L', 'T', 'B', 'R', 'I', 'C', 'K'};
constexpr uint32_t version = 1;
// Magic, version, parameters hash, brick coordinates, box corners and three counts: 68 bytes, so
// the shortest file accepted is 76 with its closing hash. Values are raw memory in the machine's
// own byte order.
constexpr size_t headerBytes = 8 + 4 + 8 + 3 * 4 + 6 * 4 + 3 * 4;

// Bytes appended to a buffer and to the file's hash at once.
class HashedWriter {
public:
    // Keeps a reference, so the target file must outlive the writer.
    explicit HashedWriter(AtomicFile& target) : file(target) {}
    void write(const void* data, size_t size) {
        if (size == 0) {
            return; // note: an empty array's data() may be null
        }
        file.write(data, size);
        hash.add(data, size);
    }
    template <typename T> void value(const T& v) { write(&v, sizeof v); }
    Hash64 hash;

private:
    AtomicFile& file;
};

class Reader {
public:
    Reader(const std::vector<char>& bytes) : data(bytes) {}
    bool read(void* out, size_t size) {
        // at never passes the end, so this subtraction cannot wrap; comparing at + size instead
        // could overflow. A refused read leaves both the output and the position unchanged.
        if (data.size() - at < size) {
            return false;
        }
        if (size == 0) {
            return true; // note: an empty array's data() may be null, which memcpy must never get
        }
        std::memcpy(out, data.data() + at, size);
        at += size;
        return true;
    }
    template <typename T> bool value(T& v) { return read(&v, sizeof v); }
    size_t at = 0;

private:
    const std::vector<char>& data;
};

} // namespace

bool writeBrickFile(const std::string& path, const BrickData& data, uint64_t& contentHash,
                    std::string& error) {
    AtomicFile file;
    if (!file.open(path, error)) {
        return false;
    }
    HashedWriter out(file);
    const BoxMesh& mesh = data.mesh;
    out.write(magic, sizeof magic);
    out.value(version);
    out.value(data.parametersHash);
    for (int32_t v : {data.brick.x, data.brick.y, data.brick.z}) {
        out.value(v);
    }
    out.write(data.box.from, sizeof data.box.from);
    out.write(data.box.to, sizeof data.box.to);
    // The counts go out as positions, indices, rows, but the arrays follow as positions, rows,
    // indices; the reader depends on both orders.
    out.value(static_cast<uint32_t>(mesh.positions.size()));
    out.value(static_cast<uint32_t>(mesh.indices.size()));
    out.value(static_cast<uint32_t>(mesh.rowEnds.size()));
    out.write(mesh.positions.data(), mesh.positions.size() * sizeof(glm::vec3));
    out.write(mesh.rowEnds.data(), mesh.rowEnds.size() * sizeof(uint32_t));
    out.write(mesh.indices.data(), mesh.indices.size() * sizeof(uint32_t));
    contentHash = out.hash.value();
    // Written past the hasher, since the hash covers only the bytes before it.
    file.write(&contentHash, sizeof contentHash);
    return file.commit(error);
}

BrickFileStatus readBrickFile(const std::string& path, BrickData& data, uint64_t& contentHash,
                              std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // errno is read before any other call can change it. A file that exists but cannot be
        // opened is reported as Damaged, not Missing.
        const bool missing = errno == ENOENT;
        error = path + (missing ? ": no such brick file"
                                : ": cannot be read (" + std::string(std::strerror(errno)) + ")");
        return missing ? BrickFileStatus::Missing : BrickFileStatus::Damaged;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto damaged = [&](const std::string& why) {
        error = path + ": damaged brick file (" + why + ")";
        return BrickFileStatus::Damaged;
    };
    if (in.bad()) {
        return damaged("read error");
    }
    // Without this check the subtraction below could wrap, and the header reads, whose results are
    // ignored, could fail unnoticed.
    if (bytes.size() < headerBytes + sizeof(uint64_t)) {
        return damaged("too short");
    }
    const size_t body = bytes.size() - sizeof(uint64_t);
    // The caller's contentHash is overwritten even when the comparison then fails. The same goes
    // for data in the later checks, so both mean something only after Read is returned.
    std::memcpy(&contentHash, bytes.data() + body, sizeof contentHash);
    if (hash64(bytes.data(), body) != contentHash) {
        return damaged("its hash does not match its contents");
    }
    Reader reader(bytes);
    char start[8];
    uint32_t fileVersion = 0;
    uint32_t counts[3] = {};
    int32_t at[3] = {};
    reader.read(start, sizeof start);
    reader.value(fileVersion);
    if (std::memcmp(start, magic, sizeof magic) != 0 || fileVersion != version) {
        return damaged("not a version 1 brick");
    }
    reader.value(data.parametersHash);
    reader.read(at, sizeof at);
    data.brick = BrickCoords{at[0], at[1], at[2]};
    reader.read(data.box.from, sizeof data.box.from);
    reader.read(data.box.to, sizeof data.box.to);
    reader.read(counts, sizeof counts);
    // Summed in 64 bits so that large counts cannot wrap, and compared before the arrays are
    // resized, so a wrong count never causes a huge allocation. With 3 positions, 3 indices and 2
    // rows it is 36 + 8 + 12 = 56, which fits a file of 68 + 56 + 8 = 132 bytes.
    const uint64_t expected =
        uint64_t{counts[0]} * sizeof(glm::vec3) + uint64_t{counts[2]} * 4 + uint64_t{counts[1]} * 4;
    if (expected != body - reader.at) {
        return damaged("its counts do not match its size");
    }
    BoxMesh& mesh = data.mesh;
    mesh.positions.resize(counts[0]);
    mesh.indices.resize(counts[1]);
    mesh.rowEnds.resize(counts[2]);
    reader.read(mesh.positions.data(), mesh.positions.size() * sizeof(glm::vec3));
    reader.read(mesh.rowEnds.data(), mesh.rowEnds.size() * sizeof(uint32_t));
    reader.read(mesh.indices.data(), mesh.indices.size() * sizeof(uint32_t));
    // what the merge relies on: rows in order within the index list, and
    // every index naming a vertex
    uint32_t previous = 0;
    for (uint32_t end : mesh.rowEnds) {
        // Equal neighbours are allowed and mean an empty row: ends 3, 3, 9 pass with 9 indices,
        // while 3, 2 fails.
        if (end < previous || end > counts[1]) {
            return damaged("its rows are out of order");
        }
        previous = end;
    }
    if (!mesh.rowEnds.empty() && mesh.rowEnds.back() != counts[1]) {
        return damaged("its rows do not cover its triangles");
    }
    for (uint32_t index : mesh.indices) {
        if (index >= counts[0]) {
            return damaged("an index names no vertex");
        }
    }
    return BrickFileStatus::Read;
}

bool readBrickMesh(const std::string& path, std::vector<Vertex>& vertices, std::vector<uint32_t>& indices,
                   BrickCoords& brick, std::string& error) {
    BrickData data;
    uint64_t contentHash = 0;
    if (readBrickFile(path, data, contentHash, error) != BrickFileStatus::Read) {
        return false;
    }
    // Deferred, because this object only lends its normal code to the loaded mesh and needs no
    // planet of its own.
    MarchingCubes mesh(MarchingCubes::InitialBuild::Deferred);
    mesh.vertices.reserve(data.mesh.positions.size());
    for (const glm::vec3& position : data.mesh.positions) {
        mesh.vertices.push_back(marchingCubesVertex(position));
    }
    mesh.indices = std::move(data.mesh.indices);
    // Needs both vertices and indices in place: it sums over the triangles, and the loop after it
    // brings each sum to unit length.
    mesh.sumTriangleNormals();
    for (Vertex& vertex : mesh.vertices) {
        Planet::normaliseSummedNormal(vertex);
    }
    // The outputs are assigned only here, so a failed read leaves the caller's mesh and brick as
    // they were.
    vertices = std::move(mesh.vertices);
    indices = std::move(mesh.indices);
    brick = data.brick;
    return true;
}
