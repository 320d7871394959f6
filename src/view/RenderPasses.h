// The two passes of a frame, shared by the application window and the bake
// tool's off-screen render: the planet drawn lit into an off-screen colour and
// depth target, then one full-screen quad compositing that target over a
// starfield. Every function needs a current GL context.
#pragma once

#include <cstdint>

#include "view/Material.h"
#include <glm/mat4x4.hpp>

class Mesh;
class Planet;
class Shader;

// The planet's off-screen target: colour and depth textures of one size.
struct OffscreenTarget {
    uint32_t framebuffer = 0;   // framebuffer object
    uint32_t colourTexture = 0; // RGB8 colour attachment, linear filtering
    uint32_t depthTexture = 0;  // 24-bit depth attachment, nearest filtering
    int width = 0;              // texels
    int height = 0;             // texels
};

// Framebuffer, colour texture, depth texture and draw-buffer list, in that
// order. The framebuffer is left bound.
void createOffscreenTarget(OffscreenTarget& target, int width, int height);
// Re-specifies both textures' storage at a new size (the attachments stay).
void resizeOffscreenTarget(OffscreenTarget& target, int width, int height);
void deleteOffscreenTarget(OffscreenTarget& target);

// The six-vertex full-screen quad; its vertex array is left bound.
void createScreenQuad(uint32_t& quadVAO, uint32_t& quadVBO);

// Depth test, back-face culling of counter-clockwise fronts, alpha blending.
void applyGlobalGlState();

// Binds the target, enables depth testing and checks completeness. Prints
// "[Error] Framebuffer is not complete!" and returns false when incomplete;
// otherwise clears colour, depth and stencil and returns true.
bool beginPlanetPass(const OffscreenTarget& target);

// Uploads the scene's fixed uniforms, as start-up does once: "viewMatrix",
// "projectionMatrix", "lightPos0" and "cameraPos".
void setSceneUniforms(const Shader& planetShader, const glm::mat4& viewMatrix,
                      const glm::mat4& projectionMatrix, const glm::vec3& lightPos,
                      const glm::vec3& cameraPos);

// Uploads the per-frame uniforms and draws the planet with one indexed draw.
void drawPlanet(const Shader& planetShader, const Planet& planet, Mesh& mesh, const Material& material,
                const glm::mat4& projectionMatrix, const glm::mat4& viewMatrix);

// Composites the target over the starfield into drawFramebuffer (0: the window).
void compositePass(const Shader& finalShader, uint32_t drawFramebuffer, uint32_t quadVAO,
                   const OffscreenTarget& target);

// Unbinds vertex array, program and texture unit 0.
void resetBindings();
