// 16-bit greyscale PNG files (stb_image_write only writes 8-bit ones).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The bytes of a PNG of width x height 16-bit grey samples, rows top first.
// Empty when the sizes do not match or zlib fails.
std::vector<uint8_t> encodeGreyPng16(std::span<const uint16_t> samples, uint32_t width, uint32_t height);

// Encodes and writes through a temporary file and rename. False with a
// message naming the path on failure.
bool writeGreyPng16(const std::string& path, std::span<const uint16_t> samples, uint32_t width,
                    uint32_t height, std::string& error);
