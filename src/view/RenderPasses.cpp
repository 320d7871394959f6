/*
 * Draws a frame in two steps that share one OffscreenTarget. beginPlanetPass clears a region of
 * the off-screen target and records it, the planet is drawn there, and endPlanetPass lifts the
 * scissor; compositePass then reads the recorded region to decide where the final shader must run
 * and where a copy of the starfield is enough. presentComposite keeps the finished picture in the
 * scene texture, so later frames can be served by copies. The skyDrawn and sceneComposited flags
 * say which stored pictures still hold, and a resize clears both.
 */
#include "view/RenderPasses.h"

#include <algorithm>
#include <cmath>

#include <GL/glew.h>

#include "output/LibraryLog.h"
#include "render/Mesh.h"
#include "render/Shader.h"
#include "sphere/Planet.h"
#include "view/PlanetColourUniforms.h"

namespace {

// Two counter-clockwise triangles over the clip square: (x, y) then (u, v).
constexpr float quadVertices[] = {
    -1.0f, 1.0f,  0.0f, 1.0f, //
    -1.0f, -1.0f, 0.0f, 0.0f, //
    1.0f,  -1.0f, 1.0f, 0.0f, //
    -1.0f, 1.0f,  0.0f, 1.0f, //
    1.0f,  -1.0f, 1.0f, 0.0f, //
    1.0f,  1.0f,  1.0f, 1.0f, //
};
// Six vertices of four 4-byte floats make 96 bytes. The draws pass a literal count of 6 and
// createScreenQuad a stride of four floats, so a change of layout has to reach those places too.
static_assert(sizeof(quadVertices) == 96, "the screen quad is six vertices of four floats");

// Reads the size from the target, so width and height must be set first. The null data pointers
// reserve storage without filling it: the texels are undefined until something is drawn into them.
void allocateTargetTextures(const OffscreenTarget& target) {
    glBindTexture(GL_TEXTURE_2D, target.colourTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, target.width, target.height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, target.depthTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, target.width, target.height, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_2D, target.skyTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, target.width, target.height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, target.sceneTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, target.width, target.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// True when the region takes in every texel, even if it reaches past the edges. For an 800x600
// target, (0, 0, 800, 600) covers it, while (10, 0, 790, 600) does not, because its x is above 0.
bool coversTarget(const PixelRect& region, const OffscreenTarget& target) {
    return region.x <= 0 && region.y <= 0 && region.x + region.width >= target.width &&
           region.y + region.height >= target.height;
}

// The starfield into the target's sky texture, at the target's size.
void drawSky(const Shader& finalShader, uint32_t quadVAO, OffscreenTarget& target) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.skyFramebuffer);
    // The viewport is left at this size. compositePass sets none of its own, so when the sky is
    // already drawn it works with whatever viewport the caller has set.
    glViewport(0, 0, target.width, target.height);
    glDisable(GL_DEPTH_TEST);
    // the texture drawn into is bound to no unit while it is drawn
    glActiveTexture(GL_TEXTURE2);
    // Unit 2 is where compositePass leaves the sky texture bound, and GL gives undefined results
    // when a texture is sampled while it is being drawn into.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    finalShader.setInt("drawSky", 1);
    finalShader.use();
    glBindVertexArray(quadVAO);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    // The composite uses this same shader and does not set drawSky itself, so the switch has to be
    // back at 0 before that draw.
    finalShader.setInt("drawSky", 0);
    target.skyDrawn = true;
}

} // namespace

void createOffscreenTarget(OffscreenTarget& target, int width, int height) {
    // Stored before anything else because allocateTargetTextures takes the size from the target.
    target.width = width;
    target.height = height;

    glGenTextures(1, &target.colourTexture);
    glBindTexture(GL_TEXTURE_2D, target.colourTexture);
    // The textures have level 0 alone, and GL's default minifying filter expects mipmaps, so
    // without a filter set here they would be incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    glGenTextures(1, &target.depthTexture);
    glBindTexture(GL_TEXTURE_2D, target.depthTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenTextures(1, &target.skyTexture);
    glBindTexture(GL_TEXTURE_2D, target.skyTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenTextures(1, &target.sceneTexture);
    glBindTexture(GL_TEXTURE_2D, target.sceneTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Storage comes before the framebuffers, since an attachment without a size leaves its
    // framebuffer incomplete.
    allocateTargetTextures(target);

    glGenFramebuffers(1, &target.skyFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.skyFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.skyTexture, 0);

    glGenFramebuffers(1, &target.sceneFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.sceneFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.sceneTexture, 0);

    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.colourTexture, 0);
    glFramebufferTexture(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, target.depthTexture, 0);
    const GLenum drawBuffers[] = {GL_COLOR_ATTACHMENT0};
    glDrawBuffers(1, drawBuffers);
}

void resizeOffscreenTarget(OffscreenTarget& target, int width, int height) {
    target.width = width;
    target.height = height;
    // The new storage holds nothing usable, so both stored pictures are marked as missing.
    // planetRegion still describes the old size until beginPlanetPass sets it, so a planet pass
    // must come before the next composite.
    target.skyDrawn = false;
    target.sceneComposited = false;
    allocateTargetTextures(target);
}

void deleteOffscreenTarget(OffscreenTarget& target) {
    glDeleteFramebuffers(1, &target.framebuffer);
    glDeleteFramebuffers(1, &target.skyFramebuffer);
    glDeleteFramebuffers(1, &target.sceneFramebuffer);
    glDeleteTextures(1, &target.sceneTexture);
    glDeleteTextures(1, &target.colourTexture);
    glDeleteTextures(1, &target.depthTexture);
    glDeleteTextures(1, &target.skyTexture);
    // Back to zero names and cleared flags. GL ignores a name of 0 when deleting, so a second call
    // does no harm, and the target can be created again.
    target = OffscreenTarget{};
}

void createScreenQuad(uint32_t& quadVAO, uint32_t& quadVBO) {
    glGenVertexArrays(1, &quadVAO);
    glGenBuffers(1, &quadVBO);
    glBindVertexArray(quadVAO);
    glBindBuffer(GL_ARRAY_BUFFER, quadVBO);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quadVertices), quadVertices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Attribute 0 is the position at byte 0 and attribute 1 the texture coordinate at byte 8, both
    // stepping 16 bytes per vertex.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<const void*>(2 * sizeof(float)));
}

// Sets the state the passes build on. Of these settings they switch only the depth test
// themselves: the sky and composite draws turn it off, and beginPlanetPass turns it on again.
void applyGlobalGlState() {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDepthFunc(GL_LESS);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

bool beginPlanetPass(OffscreenTarget& target) {
    return beginPlanetPass(target, PixelRect{0, 0, target.width, target.height});
}

bool beginPlanetPass(OffscreenTarget& target, const PixelRect& region) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glEnable(GL_DEPTH_TEST);
    // An incomplete target returns before the region or the scissor is touched, so planetRegion
    // keeps the value of the previous pass. The target stays bound.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        libraryText("[Error] Framebuffer is not complete!\n");
        return false;
    }
    // compositePass uses this to tell fresh texels from stale ones, so it must be the same
    // rectangle that is cleared below.
    target.planetRegion = region;
    // glClear obeys the scissor but not the viewport, so the scissor is what limits the clear as
    // well as the draw. A region covering the target needs no limit.
    if (!coversTarget(region, target)) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(region.x, region.y, region.width, region.height);
    }
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    return true;
}

// Call before compositing: a scissor still enabled would also cut the composite's clear and its
// starfield copy down to the planet's region.
void endPlanetPass() {
    glDisable(GL_SCISSOR_TEST);
}

PixelRect planetFootprint(const Mesh& mesh, const glm::mat4& view, const glm::mat4& projection,
                          const OffscreenTarget& target) {
    // the model matrix is translate * rotations * scale: a vertex lies
    // within the largest scale factor times its length of the translation
    const float stretch =
        std::max({std::fabs(mesh.scale.x), std::fabs(mesh.scale.y), std::fabs(mesh.scale.z)});
    // The absolute values keep a mirrored axis from shrinking the sphere. With a reach of 1.5 and
    // a scale of (1, -2, 1), stretch is 2 and the radius is 3, centred on the mesh's position.
    return sphereFootprint(mesh.position, mesh.reach * stretch, view, projection, target.width,
                           target.height);
}

// Among these functions, this one alone uploads lightPos0 and cameraPos; the two matrices are sent
// again by setPlanetUniforms. A light or camera that moves therefore needs another call.
void setSceneUniforms(const Shader& planetShader, const glm::mat4& viewMatrix,
                      const glm::mat4& projectionMatrix, const glm::vec3& lightPos,
                      const glm::vec3& cameraPos) {
    planetShader.setMat4("viewMatrix", viewMatrix);
    planetShader.setMat4("projectionMatrix", projectionMatrix);
    planetShader.setVec3("lightPos0", lightPos);
    planetShader.setVec3("cameraPos", cameraPos);
}

void setPlanetUniforms(const Shader& planetShader, const Planet& planet, Mesh& mesh, const Material& material,
                       const glm::mat4& projectionMatrix, const glm::mat4& viewMatrix) {
    planetShader.setVec3("planetPos", mesh.position);
    setColourUniforms(planetShader, planet);
    planetShader.setVec3("material.ambient", material.ambient);
    planetShader.setVec3("material.diffuse", material.diffuse);
    planetShader.setVec3("material.specular", material.specular);

    planetShader.setMat4("projectionMatrix", projectionMatrix);
    planetShader.setMat4("viewMatrix", viewMatrix);

    // The matrix must be rebuilt before its upload, or the draw would use the previous placement.
    // This is also why mesh is not const here.
    mesh.updateModelMatrix();
    planetShader.setMat4("modelMatrix", mesh.modelMatrix);
}

void drawPlanetMesh(const Shader& planetShader, const Mesh& mesh) {
    // note: until the first build is uploaded there is no vertex array to draw from
    if (mesh.vao == 0) {
        return;
    }
    planetShader.use();
    glBindVertexArray(mesh.vao);
    // The null pointer is an offset of 0 into the index buffer recorded in the mesh's vertex
    // array, not a missing array.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.indexCount), GL_UNSIGNED_INT, nullptr);
}

// To skip unchanged frames, call the two halves separately, with planetPassInputs compared in
// between.
void drawPlanet(const Shader& planetShader, const Planet& planet, Mesh& mesh, const Material& material,
                const glm::mat4& projectionMatrix, const glm::mat4& viewMatrix) {
    setPlanetUniforms(planetShader, planet, mesh, material, projectionMatrix, viewMatrix);
    drawPlanetMesh(planetShader, mesh);
}

// Call after setPlanetUniforms; earlier, the change count would not yet include this frame's
// values, and a changed picture could pass for the same one.
PlanetPassInputs planetPassInputs(const Shader& planetShader, const Mesh& mesh,
                                  const OffscreenTarget& target) {
    // The values fill the struct by position, so their order must follow the fields of
    // PlanetPassInputs.
    return {planetShader.valueChanges(),
            mesh.contentVersion,
            mesh.vao,
            mesh.indexCount,
            target.width,
            target.height};
}

void compositePass(const Shader& finalShader, uint32_t drawFramebuffer, uint32_t quadVAO,
                   OffscreenTarget& target) {
    if (!target.skyDrawn) {
        drawSky(finalShader, quadVAO, target);
    }
    // Bound after the sky step, because drawSky leaves its own framebuffer bound.
    glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
    glDisable(GL_DEPTH_TEST);
    const PixelRect& region = target.planetRegion;
    const bool whole = coversTarget(region, target);
    if (whole) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    } else {
        // note: what the composite writes where no planet is: the starfield,
        // copied (a copy costs a fraction of the shader under a software
        // renderer), and the shader only over the planet's region
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target.skyFramebuffer);
        // Only the read binding was replaced above, so the copy lands in drawFramebuffer. Both
        // rectangles have the target's size, so nothing is scaled.
        glBlitFramebuffer(0, 0, target.width, target.height, 0, 0, target.width, target.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // Puts the read binding back on drawFramebuffer along with the draw binding.
        glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
        // With no planet in view the copied starfield is already the whole picture. The scissor is
        // not yet enabled, so there is nothing to undo.
        if (region.width <= 0 || region.height <= 0) {
            return;
        }
        // The quad still spans the full viewport, so its texture coordinates are the same as in an
        // uncut draw; the scissor just drops the pixels outside the region.
        glEnable(GL_SCISSOR_TEST);
        glScissor(region.x, region.y, region.width, region.height);
    }
    // These numbers must match the texture units bound below.
    finalShader.setInt("colourTexture", 0);
    finalShader.setInt("depthTexture", 1);
    finalShader.setInt("skyTexture", 2);
    finalShader.use();
    glBindVertexArray(quadVAO);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, target.colourTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, target.depthTexture);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, target.skyTexture);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    // Disabled even when it was not enabled above, so later clears and copies reach the whole
    // framebuffer.
    glDisable(GL_SCISSOR_TEST);
}

void presentComposite(const Shader& finalShader, uint32_t quadVAO, OffscreenTarget& target) {
    if (!target.sceneComposited) {
        compositePass(finalShader, target.sceneFramebuffer, quadVAO, target);
        // Later calls skip the composite until the flag is cleared, by a resize or by the caller
        // after a new planet pass.
        target.sceneComposited = true;
    }
    // note: a copy costs a fraction of the composite under a software
    // renderer, and a frame that changed only the panels needs no more
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Colour is left out because the copy that follows overwrites it across the target's size.
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    restoreComposite(target, {PixelRect{0, 0, target.width, target.height}});
}

void restoreComposite(const OffscreenTarget& target, const std::vector<PixelRect>& regions) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.sceneFramebuffer);
    for (const PixelRect& r : regions) {
        // A blit takes corners, not sizes: a rectangle at (10, 20) of 30 by 40 runs to (40, 60).
        // Source and destination are equal, so pixels keep their place. An empty list copies
        // nothing.
        glBlitFramebuffer(r.x, r.y, r.x + r.width, r.y + r.height, r.x, r.y, r.x + r.width, r.y + r.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Leaves the window bound for reading as well as drawing, instead of the scene framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void resetBindings() {
    glBindVertexArray(0);
    glUseProgram(0);
    // compositePass ends with unit 2 active, so unit 0 is selected before unbinding. The textures
    // on units 1 and 2 stay bound.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
}
