// PNG encoder for 16-bit greyscale: signature, IHDR (bit depth 16, colour
// type 0), one IDAT of the zlib-deflated scanlines and IEND, each chunk with
// its CRC-32 (zlib's crc32). Samples are big-endian as PNG requires; each
// scanline uses the "Up" filter (difference to the row above), which suits
// smooth height fields. Cost: one pass over the samples plus deflate; the
// output depends only on the samples and the zlib build, so it is reproducible.
#include "exchange/Png16.h"

#include <zlib.h>

#include "files/AtomicFile.h"
#include "files/PrintableText.h"

namespace {

void putBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void appendChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    putBigEndian32(out, static_cast<uint32_t>(data.size()));
    const size_t typeStart = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + typeStart, static_cast<uInt>(out.size() - typeStart));
    putBigEndian32(out, static_cast<uint32_t>(crc));
}

} // namespace

std::vector<uint8_t> encodeGreyPng16(std::span<const uint16_t> samples, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || samples.size() != static_cast<size_t>(width) * height ||
        width > (1u << 24) || height > (1u << 24)) {
        return {};
    }
    // scanlines: filter byte 2 ("Up"), then each sample minus the one above, big-endian
    const size_t rowBytes = 1 + 2 * static_cast<size_t>(width);
    std::vector<uint8_t> raw(rowBytes * height);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = raw.data() + rowBytes * y;
        row[0] = 2;
        for (uint32_t x = 0; x < width; ++x) {
            const uint16_t value = samples[static_cast<size_t>(y) * width + x];
            const uint16_t above = y > 0 ? samples[static_cast<size_t>(y - 1) * width + x] : 0;
            // note: "Up" works bytewise, modulo 256, on the big-endian bytes
            row[1 + 2 * x] = static_cast<uint8_t>((value >> 8) - (above >> 8));
            row[2 + 2 * x] = static_cast<uint8_t>((value & 0xFF) - (above & 0xFF));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
        return {};
    }
    packed.resize(packedSize);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBigEndian32(header, width);
    putBigEndian32(header, height);
    header.insert(header.end(), {16, 0, 0, 0, 0}); // bit depth, grey, deflate, adaptive filters, no interlace
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

bool writeGreyPng16(const std::string& path, std::span<const uint16_t> samples, uint32_t width,
                    uint32_t height, std::string& error) {
    const std::vector<uint8_t> png = encodeGreyPng16(samples, width, height);
    if (png.empty()) {
        error = quotedPath(path) + ": cannot encode a " + std::to_string(width) + "x" +
                std::to_string(height) + " PNG";
        return false;
    }
    return writeFileAtomically(path, png.data(), png.size(), error);
}
