// Surface material of the planet, uploaded to the planet shader every frame.
#pragma once

#include <glm/vec3.hpp>

struct Material {
    glm::vec3 ambient{0.1f, 0.1f, 0.1f};  // "material.ambient"
    glm::vec3 diffuse{1.0f, 1.0f, 1.0f};  // "material.diffuse"
    glm::vec3 specular{1.0f, 1.0f, 1.0f}; // "material.specular"
};
