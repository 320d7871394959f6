// Hands the colouring parameters to the planet shader, every frame, and
// names the radius the shader colours against.
#include "planet/Planet.h"
#include "render/Shader.h"

// Scales planetRadius by about 1.033 for marching cubes, so a radius of 2 gives about 2.065; the
// base class's Sphere kind gets planetRadius unchanged.
float Planet::colourReferenceRadius() const {
    constexpr float marchingCubesReferenceScale = 1.15f * 114.5f / 127.5f;
    return kind() == GeneratorKind::MarchingCubes ? planetRadius * marchingCubesReferenceScale : planetRadius;
}

// Reads the members afresh on each call, so ShaderOnly edits show without a rebuild.
void Planet::setColourUniforms(const Shader& program) const {
    program.setFloat("planetRadius", planetRadius);
    program.setFloat("maxFlatHeight", maxFlatHeight);
    program.setFloat("shoreHeight", shoreHeight);
    program.setFloat("shoreBlend", shoreBlend);
    program.setFloat("steepThreshold", steepThreshold);
    // Has no row in planetPanelRows, so that panel cannot change it.
    program.setFloat("steepBlend", steepBlend);
    program.setFloat("oceanBlend", oceanBlend);
    program.setVec3("grassCol", grassCol);
    program.setVec3("shoreCol", shoreCol);
    program.setVec3("steepCol", steepCol);
    program.setVec3("deepOceanCol", deepOceanCol);
    program.setVec3("shallowOceanCol", shallowOceanCol);
    // The same flag, when nonzero, makes sumTriangleNormals include the seam triangles.
    program.setInt("erosionTest", erosionTest);
}
