// Hands the colouring parameters to the planet shader, every frame.
#include "view/PlanetColourUniforms.h"

#include "render/Shader.h"
#include "sphere/Planet.h"

// Every uniform here has the same name as the planet member it is read from, and values go over
// unscaled and unclamped. setPlanetUniforms calls this before drawPlanetMesh makes the shader
// current.
void setColourUniforms(const Shader& program, const Planet& planet) {
    program.setFloat("planetRadius", planet.planetRadius);
    program.setFloat("maxFlatHeight", planet.maxFlatHeight);
    program.setFloat("shoreHeight", planet.shoreHeight);
    program.setFloat("shoreBlend", planet.shoreBlend);
    program.setFloat("steepThreshold", planet.steepThreshold);
    program.setFloat("steepBlend", planet.steepBlend);
    program.setFloat("oceanBlend", planet.oceanBlend);
    program.setVec3("grassCol", planet.grassCol);
    program.setVec3("shoreCol", planet.shoreCol);
    program.setVec3("steepCol", planet.steepCol);
    program.setVec3("deepOceanCol", planet.deepOceanCol);
    program.setVec3("shallowOceanCol", planet.shallowOceanCol);
    // Sent through setInt, so the shader receives a whole number rather than a float.
    program.setInt("erosionTest", planet.erosionTest);
}
