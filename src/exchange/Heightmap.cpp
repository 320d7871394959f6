// Heightmaps. The cube-sphere's faces are read straight off its grid. The
// marching-cubes map casts one ray per pixel from the centre and keeps the
// furthest hit (Moller-Trumbore ray-triangle test). Triangles are first
// binned into blocks of 8 x 8 pixels by their longitude-latitude extent
// (unwrapped across the date line, widened by a pixel for the bulge of
// great-circle edges, and spread over whole rows of blocks near the poles),
// so each ray tests only the triangles of its block. Cost: O(T) to bin plus
// about (triangles per block) tests per pixel.
#include "exchange/Heightmap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "exchange/FiniteValues.h"
#include "exchange/Png16.h"
#include "exchange/SphereSeamTwins.h"
#include "files/AtomicFile.h"
#include "files/AtomicFileSet.h"
#include "files/PrintableText.h"
#include "marching/MarchingCubes.h"
#include "sphere/Planet.h"

namespace {

constexpr double pi = std::numbers::pi;
constexpr uint32_t blockPixels = 8;
constexpr double polarLatitude = 85.0 * pi / 180.0; // beyond it a triangle spans every longitude
// The map is twice as wide as high, so this bounds it at 8192 x 4096 pixels.
constexpr uint32_t maxMapHeight = 4096;

// The cube faces as the sphere grid lays them out: corner of column 0, row 0
// and the directions of growing column and row.
struct FaceLayout {
    // These values go only into the sidecar and no image is computed from them. Their order must
    // match the face numbers of sphereFaceHeights, because writeHeightmap pairs file and layout by
    // index. With n = 5 the grid step is 2 / 4 = 0.5, so column 4 reaches the edge opposite the
    // corner.
    const char* cubeFace;
    int corner[3];
    int column[3];
    int row[3];
};
constexpr FaceLayout faceLayouts[6] = {
    {"-z", {-1, -1, -1}, {1, 0, 0}, {0, 1, 0}}, {"+x", {1, -1, -1}, {0, 0, 1}, {0, 1, 0}},
    {"+z", {1, -1, 1}, {-1, 0, 0}, {0, 1, 0}},  {"-x", {-1, -1, 1}, {0, 0, -1}, {0, 1, 0}},
    {"+y", {-1, 1, -1}, {1, 0, 0}, {0, 0, 1}},  {"-y", {-1, -1, 1}, {1, 0, 0}, {0, 0, -1}},
};

// Angles are taken at pixel centres, so no ray points exactly at a pole. In a 4 x 2 map, pixel (2,
// 0) looks along longitude 45 and latitude 45 degrees, which gives about (0.5, 0.707, 0.5). The
// result has unit length, so the distance rayHit returns is a radius.
glm::dvec3 pixelDirection(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    const double longitude = (x + 0.5) / width * 2.0 * pi - pi;
    const double latitude = pi / 2.0 - (y + 0.5) / height * pi;
    return {std::cos(latitude) * std::sin(longitude), std::sin(latitude),
            std::cos(latitude) * std::cos(longitude)};
}

// Distance along the unit direction d from the origin to triangle (a, b, c),
// or a negative number when the ray misses it.
double rayHit(const glm::dvec3& d, const glm::dvec3& a, const glm::dvec3& b, const glm::dvec3& c) {
    const glm::dvec3 ab = b - a, ac = c - a;
    const glm::dvec3 p = glm::cross(d, ac);
    const double determinant = glm::dot(ab, p);
    // Zero means that the ray runs parallel to the triangle's plane or that the triangle has no
    // area; dividing by it would be undefined. The sign is not tested, so a triangle is hit from
    // either side whatever its winding.
    if (determinant == 0.0) {
        return -1.0;
    }
    const double inverse = 1.0 / determinant;
    // The ray starts at the origin, so the usual "origin minus a" is just -a.
    const glm::dvec3 s = -a;
    const double u = glm::dot(s, p) * inverse;
    // u and v are the weights of b and c at the hit point. The bounds are inclusive, so a hit
    // exactly on an edge counts.
    if (u < 0.0 || u > 1.0) {
        return -1.0;
    }
    const glm::dvec3 q = glm::cross(s, ab);
    const double v = glm::dot(d, q) * inverse;
    if (v < 0.0 || u + v > 1.0) {
        return -1.0;
    }
    // This is negative when the triangle lies behind the origin, which the caller treats like a
    // miss.
    return glm::dot(ac, q) * inverse;
}

// Blocks of the map each triangle may cover, as lists of triangle starts per block.
struct TriangleBlocks {
    uint32_t columns = 0, rows = 0;
    std::vector<uint32_t> start;     // per block, into triangles; one more entry at the end
    std::vector<uint32_t> triangles; // first-corner positions in the index list
};

// Collects (block, triangle) pairs, sorts them, and packs them so that block b owns
// triangles[start[b]] up to but not including triangles[start[b + 1]]. Block counts round up: a
// width of 20 gives 3 columns, the last only 4 pixels wide.
TriangleBlocks binTriangles(std::span<const glm::vec3> positions, std::span<const uint32_t> indices,
                            uint32_t width, uint32_t height) {
    TriangleBlocks blocks;
    blocks.columns = (width + blockPixels - 1) / blockPixels;
    blocks.rows = (height + blockPixels - 1) / blockPixels;
    std::vector<std::pair<uint32_t, uint32_t>> entries; // (block, triangle)
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        double longitude[3], latitude[3];
        bool atCentre = false;
        for (int c = 0; c < 3; ++c) {
            const glm::dvec3 p(positions[indices[t + c]]);
            const double length = glm::length(p);
            atCentre = atCentre || length == 0.0;
            // Must stay the inverse of pixelDirection, with 0 towards +z and 90 degrees towards
            // +x, or triangles land in blocks whose rays never meet them.
            longitude[c] = std::atan2(p.x, p.z);
            // Rounding can push the quotient just past 1, where asin would return NaN; hence the
            // clamp.
            latitude[c] = length > 0.0 ? std::asin(std::clamp(p.y / length, -1.0, 1.0)) : 0.0;
        }
        // A corner at the origin has no direction, so the triangle has no usable extent and is
        // left out of the map.
        if (atCentre) {
            continue;
        }
        double lowLatitude = std::min({latitude[0], latitude[1], latitude[2]});
        double highLatitude = std::max({latitude[0], latitude[1], latitude[2]});
        // longitudes unwrapped around the first corner
        for (int c = 1; c < 3; ++c) {
            // Example: corners at 170 and -170 degrees differ by -340, so the second becomes 190
            // and the extent is 170 to 190. Without this it would be -170 to 170, nearly the whole
            // map.
            longitude[c] += longitude[c] - longitude[0] > pi ? -2.0 * pi : 0.0;
            longitude[c] += longitude[c] - longitude[0] < -pi ? 2.0 * pi : 0.0;
        }
        double lowLongitude = std::min({longitude[0], longitude[1], longitude[2]});
        double highLongitude = std::max({longitude[0], longitude[1], longitude[2]});
        // A triangle this close to a pole may contain it, and then its corners show neither its
        // highest latitude nor its full span of longitudes. The extent is therefore stretched to
        // the pole and right round.
        if (highLatitude > polarLatitude) {
            highLatitude = pi / 2.0;
            lowLongitude = -pi, highLongitude = pi;
        }
        if (lowLatitude < -polarLatitude) {
            lowLatitude = -pi / 2.0;
            lowLongitude = -pi, highLongitude = pi;
        }
        // pixel extents, widened by a pixel for the bulge of great-circle edges
        const double leftPixel = (lowLongitude + pi) / (2.0 * pi) * width - 1.5;
        // Pixel x has its centre at x + 0.5, so an angle's position in pixel indices is half a
        // pixel less than its share of the width. With the margin of one pixel, that makes -1.5 on
        // the low sides and +0.5 on the high sides.
        const double rightPixel = (highLongitude + pi) / (2.0 * pi) * width + 0.5;
        const double topPixel = (pi / 2.0 - highLatitude) / pi * height - 1.5;
        const double bottomPixel = (pi / 2.0 - lowLatitude) / pi * height + 0.5;
        // note: finite positions give pixels within a few image widths; the
        // clamp only keeps the conversion defined whatever the angles are.
        const auto block = [](double pixel) {
            // std::floor matters for negative pixels: -1.5 must fall in block -1, which wraps to
            // the far side, while a plain cast would truncate it to block 0.
            return static_cast<int64_t>(std::floor(std::clamp(pixel, -1e9, 1e9) / blockPixels));
        };
        const int64_t firstColumn = block(leftPixel);
        // Stops a full-circle triangle from entering a block twice. At width 64 there are 8
        // columns and the extent gives blocks -1 to 8; the cap ends it at 6, and -1 to 6 wrap to
        // each column once.
        const int64_t lastColumn = std::min<int64_t>(block(rightPixel), firstColumn + blocks.columns - 1);
        // Rows are cut off at the map's edges instead of wrapped, since latitude ends at the
        // poles.
        const int64_t firstRow = std::max<int64_t>(block(topPixel), 0);
        const int64_t lastRow = std::min<int64_t>(block(bottomPixel), blocks.rows - 1);
        for (int64_t row = firstRow; row <= lastRow; ++row) {
            for (int64_t column = firstColumn; column <= lastColumn; ++column) {
                // In C++ the remainder of a negative number is negative, so the column count is
                // added before the second remainder: with 8 columns, -1 becomes 7.
                const int64_t wrapped = ((column % blocks.columns) + blocks.columns) % blocks.columns;
                entries.emplace_back(static_cast<uint32_t>(row * blocks.columns + wrapped),
                                     static_cast<uint32_t>(t));
            }
        }
    }
    // Sorting groups the pairs by block, which lets the triangles be appended in order below.
    std::sort(entries.begin(), entries.end());
    blocks.start.assign(static_cast<size_t>(blocks.columns) * blocks.rows + 1, 0);
    blocks.triangles.reserve(entries.size());
    for (const auto& [block, triangle] : entries) {
        // Counts go one slot late so that the running sum turns them into starts. Blocks holding
        // 2, 0 and 3 triangles give 0, 2, 0, 3 and then 0, 2, 2, 5.
        ++blocks.start[block + 1];
        blocks.triangles.push_back(triangle);
    }
    for (size_t b = 1; b < blocks.start.size(); ++b) {
        blocks.start[b] += blocks.start[b - 1];
    }
    return blocks;
}

// Cuts the last four characters whatever they are, so the path must really end in .png.
std::string withoutPngExtension(const std::string& path) {
    return path.size() >= 4 ? path.substr(0, path.size() - 4) : path;
}

std::string fileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// All images of a set are encoded with the same range, so equal radii get equal greys across
// faces. A pixel without a surface has radius 0 and is clamped to grey 0, like the lowest radius.
std::vector<uint16_t> encodeImage(const HeightImage& image, const HeightRange& range) {
    std::vector<uint16_t> samples(image.radius.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = encodeHeight(image.radius[i], range);
    }
    return samples;
}

// The range over every vertex radius and every pixel that found a surface.
HeightRange rangeOf(const Planet& planet, const std::vector<HeightImage>& images) {
    // Starting from an inverted range shows at the end whether anything was found; if not, low
    // stays above high and the result is the default 0 to 0.
    float low = std::numeric_limits<float>::infinity(), high = -low;
    for (const Vertex& v : planet.vertices) {
        low = std::min(low, glm::length(v.position));
        high = std::max(high, glm::length(v.position));
    }
    for (const HeightImage& image : images) {
        for (float r : image.radius) {
            // Pixels that found no surface hold 0 and would otherwise drag the minimum down to 0.
            // The others are needed besides the vertices, because the inside of a flat triangle
            // lies nearer the centre than its corners can.
            if (r > 0.0f) {
                low = std::min(low, r);
                high = std::max(high, r);
            }
        }
    }
    return low <= high ? HeightRange{low, high} : HeightRange{};
}

} // namespace

uint16_t encodeHeight(float radius, const HeightRange& range) {
    const double span = static_cast<double>(range.maxRadius) - range.minRadius;
    // Written as a negation so that a NaN span is refused along with an empty or inverted one;
    // radius == radius is false only for NaN.
    if (!(span > 0.0) || !(radius == radius)) {
        return 0;
    }
    // The clamp keeps the cast within 16 bits for radii outside the range. With a range of 90 to
    // 110, radius 95 has share 0.25, and 16383.75 rounds to 16384.
    const double share = std::clamp((radius - static_cast<double>(range.minRadius)) / span, 0.0, 1.0);
    return static_cast<uint16_t>(std::lround(share * 65535.0));
}

std::vector<HeightImage> sphereFaceHeights(const Planet& planet) {
    const std::vector<uint32_t> twins = sphereSeamTwins(planet);
    if (twins.empty()) {
        return {};
    }
    // every copy of a border vertex gets the radius of the copies' mean, as the export merges them
    std::vector<glm::dvec3> sums(planet.vertices.size(), glm::dvec3(0.0));
    std::vector<uint32_t> counts(planet.vertices.size(), 0);
    for (size_t v = 0; v < planet.vertices.size(); ++v) {
        // Sums are gathered under twins[v] in a single step, so all copies of a vertex must name
        // the same one directly.
        sums[twins[v]] += glm::dvec3(planet.vertices[v].position);
        ++counts[twins[v]];
    }
    const uint32_t n = static_cast<uint32_t>(planet.meshDetail);
    std::vector<HeightImage> faces(6);
    for (uint32_t face = 0; face < 6; ++face) {
        HeightImage& image = faces[face];
        image.width = image.height = n;
        image.radius.resize(static_cast<size_t>(n) * n);
        for (uint32_t row = 0; row < n; ++row) {
            for (uint32_t column = 0; column < n; ++column) {
                // Vertices are expected face by face and row by row, n x n for each face. With n =
                // 5, face 2, row 1, column 3 is vertex (2 * 5 + 1) * 5 + 3 = 58.
                const uint32_t twin = twins[(static_cast<size_t>(face) * n + row) * n + column];
                // Measures the mean position instead of averaging the lengths, which matches how
                // cleanMesh places merged vertices.
                const float radius =
                    static_cast<float>(glm::length(sums[twin] / static_cast<double>(counts[twin])));
                // Flips the rows: with n = 5, grid row 0 goes to image row 4.
                image.radius[static_cast<size_t>(n - 1 - row) * n + column] = radius;
            }
        }
    }
    return faces;
}

HeightImage outermostRadiusMap(std::span<const glm::vec3> positions, std::span<const uint32_t> indices,
                               uint32_t width, uint32_t height) {
    HeightImage image;
    image.width = width;
    image.height = height;
    image.radius.assign(static_cast<size_t>(width) * height, 0.0f);
    // Must come before the binning, where blocks.rows - 1 would wrap round to a huge number for a
    // map without rows.
    if (width == 0 || height == 0) {
        return image;
    }
    const TriangleBlocks blocks = binTriangles(positions, indices, width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const glm::dvec3 direction = pixelDirection(x, y, width, height);
            const size_t block = static_cast<size_t>(y / blockPixels) * blocks.columns + x / blockPixels;
            // Starting at 0 makes misses and hits behind the origin lose to it, and leaves 0 where
            // nothing was hit.
            double furthest = 0.0;
            for (uint32_t e = blocks.start[block]; e < blocks.start[block + 1]; ++e) {
                const uint32_t t = blocks.triangles[e];
                furthest = std::max(furthest, rayHit(direction, glm::dvec3(positions[indices[t]]),
                                                     glm::dvec3(positions[indices[t + 1]]),
                                                     glm::dvec3(positions[indices[t + 2]])));
            }
            image.radius[static_cast<size_t>(y) * width + x] = static_cast<float>(furthest);
        }
    }
    return image;
}

// "out/moon.png" gives "out/moon-face0.png" to "out/moon-face5.png" for the cube-sphere, then
// "out/moon.json". writeHeightmap relies on the sidecar being last and on the images being in face
// order.
std::vector<std::string> heightmapFiles(const std::string& path, bool marchingCubes) {
    const std::string stem = withoutPngExtension(path);
    std::vector<std::string> files;
    if (marchingCubes) {
        files.push_back(path);
    } else {
        for (size_t face = 0; face < 6; ++face) {
            files.push_back(stem + "-face" + std::to_string(face) + ".png");
        }
    }
    files.push_back(stem + ".json");
    return files;
}

bool writeHeightmap(const std::string& path, const Planet& planet, std::vector<std::string>& written,
                    std::string& error) {
    // Comes first because the angles, blocks and range below are only meaningful for finite
    // positions. A failure up to the point where writing starts leaves written as the caller
    // passed it.
    if (const std::string vertex = firstNonFiniteVertex(planet); !vertex.empty()) {
        error = nonFiniteRefusal(path, vertex);
        return false;
    }
    // The generator's type selects the kind of map: whatever is not a MarchingCubes is read as a
    // cube-sphere grid.
    const auto* marching = dynamic_cast<const MarchingCubes*>(&planet);
    std::vector<HeightImage> images;
    std::vector<std::string> files = heightmapFiles(path, marching != nullptr);
    const std::string sidecarPath = files.back();
    files.pop_back();
    if (marching != nullptr) {
        std::vector<glm::vec3> positions;
        positions.reserve(planet.vertices.size());
        for (const Vertex& v : planet.vertices) {
            positions.push_back(v.position);
        }
        // Two rows per grid cell: gridDetail 64 gives a 256 x 128 map, while 3000 is held to 4096
        // rows. The inner max keeps a negative detail from turning into a huge unsigned number.
        const uint32_t rows = std::clamp<uint32_t>(
            2u * static_cast<uint32_t>(std::max(marching->gridDetail, 1)), 2u, maxMapHeight);
        images.push_back(outermostRadiusMap(positions, planet.indices, 2 * rows, rows));
    } else {
        images = sphereFaceHeights(planet);
    }
    // sphereFaceHeights returns no images when there are no twins. The marching-cubes branch
    // always yields one, so an empty mesh there shows only in the vertices.
    if (images.empty() || planet.vertices.empty()) {
        error = quotedPath(path) + ": the planet has no mesh to take heights from";
        return false;
    }
    // Needs all images finished, since the sidecar states this one range and each image is encoded
    // with it.
    const HeightRange range = rangeOf(planet, images);

    using Json = nlohmann::ordered_json;
    Json sidecar;
    sidecar["generator"] = marching != nullptr ? "marching-cubes" : "sphere";
    sidecar["minRadius"] = static_cast<double>(range.minRadius);
    sidecar["maxRadius"] = static_cast<double>(range.maxRadius);
    sidecar["decode"] = "radius = minRadius + value / 65535 * (maxRadius - minRadius), in mesh units";
    // The first image can speak for all, as the six faces share one size.
    sidecar["width"] = images[0].width;
    sidecar["height"] = images[0].height;
    if (marching != nullptr) {
        sidecar["layout"] =
            "equirectangular: column x at longitude (x + 0.5) / width * 360 - 180 degrees "
            "(0 towards +z, 90 towards +x), row y at latitude 90 - (y + 0.5) / height * 180 "
            "degrees (+y north); each pixel is the outermost surface radius in that direction";
        // The name goes in without its folder; the sidecar lies beside the image, so the set can
        // be moved together.
        sidecar["file"] = fileName(files[0]);
    } else {
        sidecar["layout"] = "one image per cube face: pixel column k is grid column k, pixel row 0 is grid "
                            "row n-1; a grid point is corner + (column, row) * 2 / (n - 1) along the face's "
                            "directions, pushed out to the sphere";
        Json faces = Json::array();
        for (size_t face = 0; face < files.size(); ++face) {
            const FaceLayout& layout = faceLayouts[face];
            faces.push_back({{"file", fileName(files[face])},
                             {"cubeFace", layout.cubeFace},
                             {"corner", layout.corner},
                             {"columnDirection", layout.column},
                             {"rowDirection", layout.row}});
        }
        sidecar["faces"] = faces;
    }

    // The images and the sidecar replace an older set as a whole: staged
    // together here, or in the caller's set when one is staging.
    std::optional<AtomicFileSet> ownSet;
    if (AtomicFileSet::stagingSet() == nullptr) {
        ownSet.emplace();
    }
    written.clear();
    for (size_t i = 0; i < images.size(); ++i) {
        if (!writeGreyPng16(files[i], encodeImage(images[i], range), images[i].width, images[i].height,
                            error)) {
            return false;
        }
    }
    const std::string text = sidecar.dump(2) + "\n";
    if (!writeFileAtomically(sidecarPath, text.data(), text.size(), error)) {
        return false;
    }
    // When the caller's set is staging, nothing is committed here, and true means only that the
    // files joined that set.
    if (ownSet.has_value() && !ownSet->commit(error)) {
        return false;
    }
    // Filled only on success, so after a failed write or commit the list stays empty.
    written = files;
    written.push_back(sidecarPath);
    return true;
}
