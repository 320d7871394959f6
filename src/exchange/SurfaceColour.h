// The planet shader's colouring rules on the CPU, for exported vertex
// colours: ocean by depth below sea level, shore blending into grass above
// it, rock on steep slopes and high ground. Base colours only: the lighting
// of the shader is left out, so a viewer lights the mesh itself.
//
// note: the shader colours each fragment from the interpolated position and
// normal; this colours each vertex, so colour changes between two vertices
// (the sea-level switch above all) become gradients across a triangle.
#pragma once

#include <vector>

#include <glm/vec3.hpp>

class Planet;

// GLSL's smoothstep; an empty or reversed edge pair steps at edge1. Always within
// 0..1, also for an infinite edge or an x that is not a number.
float shaderSmoothstep(float edge0, float edge1, float x);

// Display colour (0..1 per channel) of a surface point given in mesh space,
// with the planet's centre at the origin, and its unit normal.
glm::vec3 surfaceColour(const Planet& planet, const glm::vec3& position, const glm::vec3& normal);

// surfaceColour of every vertex of the planet's mesh, in vertex order.
std::vector<glm::vec3> surfaceColours(const Planet& planet);
