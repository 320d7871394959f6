// One linear pass per array; the description is built only for the first
// vertex found.
#include "exchange/FiniteValues.h"

#include <charconv>
#include <cmath>

#include "files/PrintableText.h"
#include "sphere/Planet.h"

namespace {

bool finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// NaN is caught before std::to_chars so that its sign never shows as "-nan". Infinities come out
// as "inf" or "-inf", and finite values as the shortest text that reads back to the same float. If
// the conversion failed, end is replaced by text and the string is empty.
std::string shortFloat(float value) {
    if (std::isnan(value)) {
        return "nan";
    }
    char text[32];
    const auto [end, status] = std::to_chars(text, text + sizeof(text), value);
    return std::string(text, status == std::errc() ? end : text);
}

std::string describe(size_t index, const char* what, const glm::vec3& v) {
    return "vertex " + std::to_string(index) + " has the " + what + " (" + shortFloat(v.x) + ", " +
           shortFloat(v.y) + ", " + shortFloat(v.z) + ")";
}

} // namespace

// Positions set the number of vertices. Normals and colours are checked only as far as they reach,
// so either may be shorter or empty. Within a vertex the position is reported before the normal
// and the normal before the colour.
std::string firstNonFiniteVertex(std::span<const glm::vec3> positions, std::span<const glm::vec3> normals,
                                 std::span<const glm::vec3> colours) {
    for (size_t i = 0; i < positions.size(); ++i) {
        if (!finite(positions[i])) {
            return describe(i, "position", positions[i]);
        }
        if (i < normals.size() && !finite(normals[i])) {
            return describe(i, "normal", normals[i]);
        }
        if (i < colours.size() && !finite(colours[i])) {
            return describe(i, "colour", colours[i]);
        }
    }
    return {};
}

// Reads the vertices in place, without copying them into separate arrays. There is no colour to
// check here.
std::string firstNonFiniteVertex(const Planet& planet) {
    for (size_t i = 0; i < planet.vertices.size(); ++i) {
        const Vertex& v = planet.vertices[i];
        if (!finite(v.position)) {
            return describe(i, "position", v.position);
        }
        if (!finite(v.normal)) {
            return describe(i, "normal", v.normal);
        }
    }
    return {};
}

std::string nonFiniteRefusal(const std::string& path, const std::string& vertex) {
    return quotedPath(path) + ": not written: " + vertex +
           ", which is not a finite number and has no place in the file";
}
