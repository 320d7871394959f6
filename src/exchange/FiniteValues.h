// The check every writer makes before a mesh reaches a file: a position,
// normal or colour that is not a finite number has no meaning in OBJ, PLY,
// glTF or a heightmap, so the writer refuses instead of writing it.
#pragma once

#include <span>
#include <string>

#include <glm/vec3.hpp>

class Planet;

// The first vertex with a value that is not a finite number, described for a
// message ("vertex 17 has the position (nan, 1, 2)"); empty when all are
// finite. One pass over the arrays; colours may be empty.
std::string firstNonFiniteVertex(std::span<const glm::vec3> positions, std::span<const glm::vec3> normals,
                                 std::span<const glm::vec3> colours);

// The same over a generator's vertex positions and normals.
std::string firstNonFiniteVertex(const Planet& planet);

// The refusal a writer gives for such a vertex.
std::string nonFiniteRefusal(const std::string& path, const std::string& vertex);
