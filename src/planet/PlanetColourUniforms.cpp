// Hands the colouring parameters to the planet shader, every frame.
#include "planet/Planet.h"
#include "render/Shader.h"

void Planet::setColourUniforms(const Shader& program) const {
    program.setFloat("planetRadius", planetRadius);
    program.setFloat("maxFlatHeight", maxFlatHeight);
    program.setFloat("shoreHeight", shoreHeight);
    program.setFloat("shoreBlend", shoreBlend);
    program.setFloat("steepThreshold", steepThreshold);
    program.setFloat("steepBlend", steepBlend);
    program.setFloat("oceanBlend", oceanBlend);
    program.setVec3("grassCol", grassCol);
    program.setVec3("shoreCol", shoreCol);
    program.setVec3("steepCol", steepCol);
    program.setVec3("deepOceanCol", deepOceanCol);
    program.setVec3("shallowOceanCol", shallowOceanCol);
    program.setInt("erosionTest", erosionTest);
}
