// The planet shader's colouring uniforms, from the generator's parameters.
#pragma once

class Planet;
class Shader;

// Uploads the thirteen colouring uniforms; leaves no program current.
void setColourUniforms(const Shader& program, const Planet& planet);
