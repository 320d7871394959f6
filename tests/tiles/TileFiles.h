// Reading a tileset back for the tests: tileset.json, and each tile's .glb
// as positions, normals and indices, plain (float, uint32) or compressed
// (meshopt streams decoded, positions scaled by the node's step).
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <meshoptimizer.h>
#include <nlohmann/json.hpp>

namespace tilefiles {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Reads a tile from disk into plain arrays that tests can compare. The container is split into its
// JSON and binary parts, then the first primitive of the first mesh is followed through its
// accessors to buffer views, which are decompressed where needed. The accessor's component type
// decides how the bytes become floats or indices. A tile is marked ok only when positions, normals
// and indices all yielded bytes, so callers must check that before using the arrays.
struct Glb {
    Json json;
    std::vector<unsigned char> binary;
};

inline uint32_t readU32(const unsigned char* bytes) {
    // The top byte is widened to unsigned before its shift, since a value of 128 or more shifted
    // by 24 would not fit in an int.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The JSON and binary chunks; an empty JSON when the container is malformed.
inline Glb readGlb(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    Glb glb;
    // The 20 bytes are the 12-byte file header and the first chunk's 8-byte header. The length
    // stored at offset 8 must equal the file's size, so a truncated file is refused.
    if (bytes.size() < 20 || readU32(bytes.data()) != 0x46546C67u ||
        readU32(bytes.data() + 8) != bytes.size()) {
        return glb;
    }
    const uint32_t jsonBytes = readU32(bytes.data() + 12);
    glb.json = Json::parse(bytes.begin() + 20, bytes.begin() + 20 + jsonBytes);
    const size_t binary = 20 + jsonBytes;
    // The binary chunk is optional. With 1000 bytes of JSON its own 8-byte header starts at 1020
    // and its data at 1028.
    if (binary + 8 <= bytes.size()) {
        const uint32_t binaryBytes = readU32(bytes.data() + binary);
        glb.binary.assign(bytes.begin() + static_cast<long>(binary) + 8,
                          bytes.begin() + static_cast<long>(binary + 8 + binaryBytes));
    }
    return glb;
}

struct DecodedTile {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<uint32_t> indices;
    bool ok = false;
};

// The bytes of a buffer view, decoding a meshopt-compressed one.
inline std::vector<unsigned char> viewBytes(const Glb& glb, size_t view) {
    const Json& v = glb.json["bufferViews"][view];
    // For a compressed view this outer byteLength is the decoded size; the extension's byteLength,
    // read below, is the size of the compressed stream.
    std::vector<unsigned char> out(v["byteLength"].get<size_t>());
    if (v.contains("extensions") && v["extensions"].contains("EXT_meshopt_compression")) {
        const Json& m = v["extensions"]["EXT_meshopt_compression"];
        const unsigned char* source = glb.binary.data() + m["byteOffset"].get<size_t>();
        const size_t count = m["count"], stride = m["byteStride"], length = m["byteLength"];
        // Starting from a failure value makes an unknown mode end like a corrupt stream: with an
        // empty result.
        int status = -1;
        if (m["mode"] == "ATTRIBUTES") {
            status = meshopt_decodeVertexBuffer(out.data(), count, stride, source, length);
        } else if (m["mode"] == "TRIANGLES") {
            status = meshopt_decodeIndexBuffer(out.data(), count, stride, source, length);
        }
        if (status != 0) {
            out.clear();
        }
        return out;
    }
    std::memcpy(out.data(), glb.binary.data() + v.value("byteOffset", size_t{0}), out.size());
    return out;
}

// Positions in mesh space (the node's scale applied), normals as floats, indices.
inline DecodedTile decodeTile(const fs::path& file) {
    DecodedTile tile;
    const Glb glb = readGlb(file);
    if (glb.json.is_null()) {
        return tile;
    }
    const Json& primitive = glb.json["meshes"][0]["primitives"][0];
    const Json& accessors = glb.json["accessors"];
    // Only the first component is read, so the node's scale is taken to be the same on all axes.
    const float scale =
        glb.json["nodes"][0].contains("scale") ? glb.json["nodes"][0]["scale"][0].get<float>() : 1.0f;
    const auto attribute = [&](const char* name, std::vector<glm::vec3>& out, float normalise) {
        const Json& accessor = accessors[primitive["attributes"][name].get<size_t>()];
        const size_t view = accessor["bufferView"];
        const std::vector<unsigned char> bytes = viewBytes(glb, view);
        const size_t count = accessor["count"];
        const int type = accessor["componentType"];
        // Without a byteStride the elements are tightly packed, which for three floats is 12
        // bytes.
        const size_t stride = glb.json["bufferViews"][view].value("byteStride", size_t{12});
        out.resize(count);
        // When decoding failed there is nothing to read: the loop is skipped, out keeps count zero
        // vectors and the lambda returns false.
        for (size_t i = 0; i < count && !bytes.empty(); ++i) {
            for (int c = 0; c < 3; ++c) {
                const unsigned char* at = bytes.data() + i * stride;
                if (type == 5126) {
                    std::memcpy(&out[i][c], at + 4 * c, 4);
                } else if (type == 5122) {
                    int16_t q;
                    std::memcpy(&q, at + 2 * c, 2);
                    // The stored integer counts steps: 200 with a node scale of 0.01 gives 2.0.
                    out[i][c] = static_cast<float>(q) * normalise;
                } else if (type == 5120) {
                    // Signed bytes map 127 to 1.0; -128 would give about -1.008, hence the clamp
                    // to -1.
                    out[i][c] = std::max(static_cast<float>(static_cast<int8_t>(at[c])) / 127.0f, -1.0f);
                }
            }
        }
        return !bytes.empty();
    };
    const Json& indexAccessor = accessors[primitive["indices"].get<size_t>()];
    const std::vector<unsigned char> indexBytes = viewBytes(glb, indexAccessor["bufferView"]);
    // Component type 5123 is a 16-bit unsigned index; any other type is read as 32 bits.
    const size_t indexSize = indexAccessor["componentType"] == 5123 ? 2 : 4;
    tile.indices.resize(indexAccessor["count"]);
    for (size_t i = 0; i < tile.indices.size() && !indexBytes.empty(); ++i) {
        tile.indices[i] =
            indexSize == 2 ? indexBytes[2 * i] | indexBytes[2 * i + 1] << 8 : readU32(&indexBytes[4 * i]);
    }
    tile.ok = attribute("POSITION", tile.positions, scale) && attribute("NORMAL", tile.normals, 1.0f) &&
              !indexBytes.empty();
    return tile;
}

inline Json readJson(const fs::path& file) {
    // With exceptions off, a missing or malformed file gives a discarded value, which the caller
    // has to test with is_discarded().
    std::ifstream in(file);
    return Json::parse(in, nullptr, false);
}

} // namespace tilefiles
