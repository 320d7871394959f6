// Heightmaps for terrain tools, as 16-bit greyscale PNGs with a JSON sidecar
// that states the radius range the grey values span:
//
//   radius = minRadius + value / 65535 * (maxRadius - minRadius)
//
// The cube-sphere gives one image per cube face, n x n for meshDetail n:
// pixel column k is grid column k, pixel row 0 is grid row n-1 (the face's
// row direction points up the image). A face border is shared with the
// neighbouring face, and its copies there carry the same value (their mean
// radius, as in the mesh export).
//
// The marching-cubes planet gives one equirectangular image, 2h x h: pixel
// (x, y) looks along longitude (x + 0.5) / 2h * 360 - 180 degrees (0 towards
// +z, 90 towards +x) and latitude 90 - (y + 0.5) / h * 180 degrees (+y is
// north), and holds the radius of the outermost surface in that direction.
// A cave therefore shows only where it opens to the sky: there the outermost
// surface is the cave's own floor or wall, a pit in the map.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

class Planet;

struct HeightImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<float> radius; // per pixel, rows top first; 0 where no surface was found
};

struct HeightRange {
    float minRadius = 0.0f;
    float maxRadius = 0.0f;
};

// The 16-bit value of a radius in the range, rounded; 0 when the range is empty.
uint16_t encodeHeight(float radius, const HeightRange& range);

// The six face images of the surface generator, in face order.
std::vector<HeightImage> sphereFaceHeights(const Planet& planet);

// The outermost radius of the triangle mesh along each pixel's direction
// from the origin, on a width x height equirectangular grid.
HeightImage outermostRadiusMap(std::span<const glm::vec3> positions, std::span<const uint32_t> indices,
                               uint32_t width, uint32_t height);

// The files writeHeightmap writes for path: the images, then the sidecar.
std::vector<std::string> heightmapFiles(const std::string& path, bool marchingCubes);

// Writes the planet's heightmap for a path ending in .png: the marching-cubes
// planet to that path, the cube-sphere to PATH-face0.png .. PATH-face5.png
// (PATH without .png), and the sidecar to PATH.json. The range spans every
// pixel and every vertex radius of the mesh. written lists the files.
bool writeHeightmap(const std::string& path, const Planet& planet, std::vector<std::string>& written,
                    std::string& error);
