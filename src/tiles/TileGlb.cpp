// Compressed tiles: three vertex streams of 8, 4 and 4 bytes per vertex
// (meshopt's vertex codec wants strides that are multiples of four) and the
// index stream, each encoded on its own into the binary chunk. Each buffer
// view points into an uncompressed fallback buffer with no data of its own,
// as the extension asks, and carries the encoded range in its extension.
// Linear in the vertices and indices.
#include "tiles/TileGlb.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <meshoptimizer.h>
#include <nlohmann/json.hpp>

#include "exchange/MeshExport.h"
#include "files/AtomicFile.h"

namespace {

using Json = nlohmann::ordered_json;

// Writes the lowest byte first by shifting, so the output is little-endian as GLB requires
// whatever the host's byte order: 0x00000102 becomes 02 01 00 00.
void putU32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFFu));
    }
}

// Rounds to the symmetric range -127..127, so -128 is not produced and opposite normals get
// opposite bytes. The clamp keeps a component slightly above 1 from wrapping: 1.01 gives 127, and
// 0.5 gives 64 (63.5 rounded away from zero).
int8_t normalByte(float value) {
    return static_cast<int8_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 127.0f));
}

// glTF reads COLOR_0 as linear, so the display value is converted before it is rounded to a byte.
uint8_t colourByte(float displayValue) {
    return static_cast<uint8_t>(std::lround(srgbToLinear(displayValue) * 255.0f));
}

// One encoded stream and the view that describes it.
struct Stream {
    std::vector<unsigned char> bytes; // encoded
    // Size after decoding, count * stride; it lays out the fallback buffer, while bytes.size()
    // lays out the binary chunk.
    size_t decodedBytes = 0;
    size_t stride = 0;
    size_t count = 0;
    // Selects the index form of the view in compressedJson: its target, its codec mode and the
    // absence of a plain byteStride.
    bool indices = false;
};

Stream encodeVertices(const void* data, size_t count, size_t stride) {
    Stream stream;
    // The encoder needs room for its worst case up front; it returns the size really used, and the
    // second resize trims to that.
    stream.bytes.resize(meshopt_encodeVertexBufferBound(count, stride));
    stream.bytes.resize(
        meshopt_encodeVertexBuffer(stream.bytes.data(), stream.bytes.size(), data, count, stride));
    stream.decodedBytes = count * stride;
    stream.stride = stride;
    stream.count = count;
    return stream;
}

Stream encodeIndices(const std::vector<uint32_t>& indices, size_t vertexCount, size_t stride) {
    Stream stream;
    // Sets a library-wide option, not one of this call. Version 1 is the index encoding that
    // EXT_meshopt_compression specifies, so it has to be set before the encode.
    meshopt_encodeIndexVersion(1);
    stream.bytes.resize(meshopt_encodeIndexBufferBound(indices.size(), vertexCount));
    stream.bytes.resize(
        meshopt_encodeIndexBuffer(stream.bytes.data(), stream.bytes.size(), indices.data(), indices.size()));
    // The encoder always takes 32-bit indices; stride is only the width the reader decodes them
    // to, so it changes the described size and not the encoded bytes.
    stream.decodedBytes = indices.size() * stride;
    stream.stride = stride;
    stream.count = indices.size();
    stream.indices = true;
    return stream;
}

// Rounds up to a multiple of four: 5 gives 8, and 8 stays 8.
size_t padded(size_t bytes) {
    return (bytes + 3) / 4 * 4;
}

// Builds the JSON chunk. The streams must come in the order positions, normals, colours, indices,
// because the accessors name their buffer views by position; low and high are in quantised units.
std::string compressedJson(const TileMesh& mesh, const std::vector<Stream>& streams, float step,
                           const int32_t low[3], const int32_t high[3], size_t binaryBytes) {
    Json document;
    document["asset"] = {{"version", "2.0"}, {"generator", "Veltrane"}};
    document["extensionsUsed"] = {"KHR_mesh_quantization", "EXT_meshopt_compression"};
    document["extensionsRequired"] = {"KHR_mesh_quantization", "EXT_meshopt_compression"};
    document["scene"] = 0;
    document["scenes"] = Json::array({{{"nodes", {0}}}});
    const double s = static_cast<double>(step);
    // The node's scale turns the stored integers back into coordinates: with a step of 0.5, a
    // stored 3 is drawn at 1.5.
    document["nodes"] = Json::array({{{"mesh", 0}, {"name", "tile"}, {"scale", {s, s, s}}}});
    document["meshes"] = Json::array(
        {{{"name", "tile"},
          {"primitives", Json::array({{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}, {"COLOR_0", 2}}},
                                       {"indices", 3},
                                       {"material", 0},
                                       {"mode", 4}}})}}});
    document["materials"] = Json::array({{{"name", "planet surface"},
                                          {"pbrMetallicRoughness",
                                           {{"baseColorFactor", {1.0, 1.0, 1.0, 1.0}},
                                            {"metallicFactor", 0.0},
                                            {"roughnessFactor", glbSurfaceRoughness}}}}});
    const size_t vertexCount = mesh.positions.size();
    Json accessors = Json::array();
    // Signed 16-bit and not normalized, so the integers reach the node's scale unchanged. min and
    // max describe the stored values, before that scale.
    accessors.push_back({{"bufferView", 0},
                         {"componentType", 5122},
                         {"count", vertexCount},
                         {"type", "VEC3"},
                         {"min", {low[0], low[1], low[2]}},
                         {"max", {high[0], high[1], high[2]}}});
    accessors.push_back({{"bufferView", 1},
                         {"componentType", 5120},
                         {"normalized", true},
                         {"count", vertexCount},
                         {"type", "VEC3"}});
    accessors.push_back({{"bufferView", 2},
                         {"componentType", 5121},
                         {"normalized", true},
                         {"count", vertexCount},
                         {"type", "VEC3"}});
    accessors.push_back({{"bufferView", 3},
                         {"componentType", streams[3].stride == 2 ? 5123 : 5125},
                         {"count", mesh.indices.size()},
                         {"type", "SCALAR"}});
    document["accessors"] = accessors;

    Json views = Json::array();
    size_t encodedOffset = 0;
    size_t decodedOffset = 0;
    // Two offsets advance side by side: one through the encoded data in buffer 0, one through the
    // decoded layout of buffer 1. Encoded sizes of 10 and 7 put the third stream at 12 + 8 = 20.
    for (const Stream& stream : streams) {
        Json view = {{"buffer", 1}, {"byteOffset", decodedOffset}, {"byteLength", stream.decodedBytes}};
        // glTF allows byteStride only on vertex attribute views; the extension object below needs
        // the stride for indices too.
        if (!stream.indices) {
            view["byteStride"] = stream.stride;
        }
        view["target"] = stream.indices ? 34963 : 34962;
        view["extensions"] = {{"EXT_meshopt_compression",
                               {{"buffer", 0},
                                {"byteOffset", encodedOffset},
                                {"byteLength", stream.bytes.size()},
                                {"byteStride", stream.stride},
                                {"count", stream.count},
                                {"mode", stream.indices ? "TRIANGLES" : "ATTRIBUTES"}}}};
        views.push_back(view);
        encodedOffset += padded(stream.bytes.size());
        decodedOffset += padded(stream.decodedBytes);
    }
    document["bufferViews"] = views;
    // Buffer 0 has no uri, which in a GLB means the binary chunk. Buffer 1 is marked as the
    // fallback, so its length describes decoded data that the file does not hold.
    document["buffers"] =
        Json::array({{{"byteLength", binaryBytes}},
                     {{"byteLength", decodedOffset},
                      {"extensions", {{"EXT_meshopt_compression", {{"fallback", true}}}}}}});
    return document.dump();
}

// Expects normals and colours to have an entry for every position, since one loop index reads all
// three.
bool writeCompressed(const std::string& path, const TileMesh& mesh, float step, std::string& error) {
    const size_t vertexCount = mesh.positions.size();
    // Four components per vertex, the last left 0 as padding; the VEC3 accessors step over it by
    // the stride.
    std::vector<int16_t> positions(4 * vertexCount, 0);
    std::vector<int8_t> normals(4 * vertexCount, 0);
    std::vector<uint8_t> colours(4 * vertexCount, 0);
    // Inverted limits, so the first vertex sets both; writeTileContent has already refused a mesh
    // without positions.
    int32_t low[3] = {INT32_MAX, INT32_MAX, INT32_MAX};
    int32_t high[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    for (size_t i = 0; i < vertexCount; ++i) {
        for (int c = 0; c < 3; ++c) {
            const int32_t q = quantisedCoordinate(mesh.positions[i][c], step);
            // Checked while still 32 bits wide, because the narrowing below would wrap: 40000
            // would become -25536. Nothing has been written to disk when this fails.
            if (q < -32767 || q > 32767) {
                error = path + ": a vertex lies outside the grid the tile's positions are quantised on";
                return false;
            }
            positions[4 * i + c] = static_cast<int16_t>(q);
            low[c] = std::min(low[c], q);
            high[c] = std::max(high[c], q);
            normals[4 * i + c] = normalByte(mesh.normals[i][c]);
            colours[4 * i + c] = colourByte(mesh.colours[i][c]);
        }
    }
    std::vector<Stream> streams;
    streams.push_back(encodeVertices(positions.data(), vertexCount, 8));
    streams.push_back(encodeVertices(normals.data(), vertexCount, 4));
    streams.push_back(encodeVertices(colours.data(), vertexCount, 4));
    streams.push_back(encodeIndices(mesh.indices, vertexCount, vertexCount <= 65536 ? 2 : 4));
    size_t binaryBytes = 0;
    for (const Stream& stream : streams) {
        binaryBytes += padded(stream.bytes.size());
    }
    std::string json = compressedJson(mesh, streams, step, low, high, binaryBytes);
    // Chunks must end on a four-byte boundary, and JSON is padded with spaces: 101 bytes get 3.
    // The outer % 4 adds none when the length already fits.
    json.append((4 - json.size() % 4) % 4, ' ');

    std::string bytes;
    putU32(bytes, 0x46546C67u); // "glTF"
    putU32(bytes, 2);
    // The 12-byte file header, then an 8-byte header before each chunk: 1000 bytes of JSON and 500
    // of binary give 1528. It counts the padding, so json must be padded first.
    putU32(bytes, static_cast<uint32_t>(12 + 8 + json.size() + 8 + binaryBytes));
    putU32(bytes, static_cast<uint32_t>(json.size()));
    putU32(bytes, 0x4E4F534Au); // "JSON"
    bytes += json;
    putU32(bytes, static_cast<uint32_t>(binaryBytes));
    putU32(bytes, 0x004E4942u); // "BIN\0"
    // The order and padding must match the loop in compressedJson, or the byte offsets in the
    // views would point into the wrong stream.
    for (const Stream& stream : streams) {
        bytes.append(reinterpret_cast<const char*>(stream.bytes.data()), stream.bytes.size());
        bytes.append(padded(stream.bytes.size()) - stream.bytes.size(), '\0');
    }
    return writeFileAtomically(path, bytes.data(), bytes.size(), error);
}

} // namespace

int32_t quantisedCoordinate(float coordinate, float step) {
    return static_cast<int32_t>(std::lround(static_cast<double>(coordinate) / static_cast<double>(step)));
}

bool writeTileContent(const std::string& path, const TileMesh& mesh, const TileContentFormat& format,
                      std::string& error) {
    if (mesh.positions.empty() || mesh.indices.empty()) {
        error = path + ": a tile must have triangles";
        return false;
    }
    // The plain form hands the float data to the general exporter; quantisationStep and its range
    // check apply only to the compressed form.
    if (format.plain) {
        const MeshView view{mesh.positions, mesh.normals, mesh.indices, mesh.colours};
        return exportMesh(path, MeshFormat::Glb, view, error);
    }
    return writeCompressed(path, mesh, format.quantisationStep, error);
}
