// The two passes of a frame, shared by the application window and the bake
// tool's off-screen render: the planet drawn lit into an off-screen colour and
// depth target, then one full-screen quad compositing that target over a
// starfield. The starfield depends on the pixel alone, so it is drawn once
// per target size into a texture of its own, and the composite copies it.
// The window's passes touch only the planet's footprint (ScreenFootprint.h):
// the clear, the draw and the composite shader run there, and the rest of
// the picture is the starfield, copied.
// Every function needs a current GL context.
#pragma once

#include <cstdint>
#include <vector>

#include "view/Material.h"
#include "view/ScreenFootprint.h"
#include <glm/mat4x4.hpp>

class Mesh;
class Planet;
class Shader;

// The planet's off-screen target: colour and depth textures of one size,
// the starfield at that size, and the composited picture.
struct OffscreenTarget {
    uint32_t framebuffer = 0;      // framebuffer object
    uint32_t colourTexture = 0;    // RGB8 colour attachment, linear filtering
    uint32_t depthTexture = 0;     // 24-bit depth attachment, nearest filtering
    uint32_t skyFramebuffer = 0;   // framebuffer of the starfield texture
    uint32_t skyTexture = 0;       // RGB8 starfield, read texel by texel
    bool skyDrawn = false;         // the starfield texture holds the starfield at this size
    uint32_t sceneFramebuffer = 0; // framebuffer of the composited picture
    uint32_t sceneTexture = 0;     // RGBA8: the composite of the last planet pass over the starfield
    bool sceneComposited = false;  // sceneTexture holds the composite of the planet pass drawn last
    int width = 0;                 // texels
    int height = 0;                // texels
    PixelRect planetRegion;        // the pixels the last planet pass cleared and drew; the
                                   // colour and depth textures are stale outside them
};

// What a planet pass was drawn from. The same inputs again draw the same
// picture, so a frame whose inputs match the last drawn ones can keep it.
struct PlanetPassInputs {
    uint64_t uniformChanges = 0; // the planet shader's valueChanges()
    uint64_t meshVersion = 0;    // the mesh's contentVersion
    uint32_t vao = 0;
    uint32_t indexCount = 0;
    int width = 0; // the target's size
    int height = 0;
    bool operator==(const PlanetPassInputs&) const = default;
};

// The four textures and their storage, the starfield's and the composite's
// framebuffers, then the planet's framebuffer with its attachments and
// draw-buffer list, which is left bound.
void createOffscreenTarget(OffscreenTarget& target, int width, int height);
// Re-specifies the textures' storage at a new size (the attachments stay);
// the starfield and the composite are drawn again.
void resizeOffscreenTarget(OffscreenTarget& target, int width, int height);
void deleteOffscreenTarget(OffscreenTarget& target);

// The six-vertex full-screen quad; its vertex array is left bound.
void createScreenQuad(uint32_t& quadVAO, uint32_t& quadVBO);

// Depth test, back-face culling of counter-clockwise fronts, alpha blending.
void applyGlobalGlState();

// Binds the target, enables depth testing and checks completeness. Prints
// "[Error] Framebuffer is not complete!" and returns false when incomplete;
// otherwise clears colour, depth and stencil and returns true.
bool beginPlanetPass(OffscreenTarget& target);
// The same for the pixels of region alone, which a planet within the
// footprint the region came from never leaves: clears them, and leaves the
// scissor test on them for the draw until endPlanetPass. The composite
// copies the starfield everywhere else.
bool beginPlanetPass(OffscreenTarget& target, const PixelRect& region);
void endPlanetPass();
// The pixels the mesh can cover under view and projection in the target
// (sphereFootprint of the sphere around its vertices, as the model matrix
// places them).
PixelRect planetFootprint(const Mesh& mesh, const glm::mat4& view, const glm::mat4& projection,
                          const OffscreenTarget& target);

// Uploads the scene's fixed uniforms, as start-up does once: "viewMatrix",
// "projectionMatrix", "lightPos0" and "cameraPos".
void setSceneUniforms(const Shader& planetShader, const glm::mat4& viewMatrix,
                      const glm::mat4& projectionMatrix, const glm::vec3& lightPos,
                      const glm::vec3& cameraPos);

// Uploads the per-frame uniforms (the model matrix rebuilt first).
void setPlanetUniforms(const Shader& planetShader, const Planet& planet, Mesh& mesh, const Material& material,
                       const glm::mat4& projectionMatrix, const glm::mat4& viewMatrix);
// The planet with one indexed draw; nothing before the first upload.
void drawPlanetMesh(const Shader& planetShader, const Mesh& mesh);
// setPlanetUniforms, then drawPlanetMesh.
void drawPlanet(const Shader& planetShader, const Planet& planet, Mesh& mesh, const Material& material,
                const glm::mat4& projectionMatrix, const glm::mat4& viewMatrix);
// The inputs of a planet pass drawn now, its uniforms set.
PlanetPassInputs planetPassInputs(const Shader& planetShader, const Mesh& mesh,
                                  const OffscreenTarget& target);

// Composites the target over the starfield into drawFramebuffer (0: the
// window), with the viewport at the target's size. Draws the starfield
// texture first when the target does not hold it yet.
// The window's form: the composite goes into the target's scene texture,
// only when the planet pass or the size changed since it was made (clear
// sceneComposited after drawing a planet pass), and is copied to the window.
void compositePass(const Shader& finalShader, uint32_t drawFramebuffer, uint32_t quadVAO,
                   OffscreenTarget& target);
void presentComposite(const Shader& finalShader, uint32_t quadVAO, OffscreenTarget& target);
// Copies the target's composite to the window only within these rectangles,
// for a window whose other pixels still hold the same composite.
void restoreComposite(const OffscreenTarget& target, const std::vector<PixelRect>& regions);

// Unbinds vertex array, program and texture unit 0.
void resetBindings();
