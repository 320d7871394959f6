// The bake tool's picture plug-in: one frame of the application's drawing,
// off screen, behind two C entry points the tool looks up after loading it
// (see tools/bake/PictureRequest.h). A hidden GLFW window
// supplies the OpenGL 4.4 core context (GLFW needs an X display, so a machine
// without one runs the tool under Xvfb); the picture itself is drawn into
// framebuffer objects of the requested size, not into the window.
#include "PictureRequest.h"

#include <fstream>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include "LibraryLines.h"
#include "files/PrintableText.h"
#include "render/Mesh.h"
#include "render/Shader.h"
#include "sphere/Planet.h"
#include "view/FramebufferPng.h"
#include "view/Material.h"
#include "view/RenderPasses.h"
#include "view/SceneView.h"

namespace {

std::string lastGlfwError;

void recordGlfwError(int, const char* description) {
    lastGlfwError = description;
}

bool readable(const std::string& path) {
    return std::ifstream(path).good();
}

std::string shaderFolder(const std::string& requested) {
    if (!requested.empty()) {
        return requested;
    }
    if (readable("Resources/Shaders/vertex.glsl")) {
        return "Resources/Shaders";
    }
    return VELTRANE_SOURCE_DIR "/Resources/Shaders";
}

bool shaderFilesIn(const std::string& folder, std::string& error) {
    for (const char* name : {"vertex.glsl", "fragment.glsl", "FinalVertex.glsl", "StarfieldFragment.glsl"}) {
        const std::string file = folder + "/" + name;
        if (!readable(file)) {
            error = "cannot read the shader file " + quotedPath(file) + " (use --shaders FOLDER)";
            return false;
        }
    }
    return true;
}

bool linked(const Shader& shader) {
    GLint status = GL_FALSE;
    glGetProgramiv(shader.program, GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}

// The picture's own colour buffer, the composite pass's destination.
struct PictureTarget {
    GLuint framebuffer = 0;
    GLuint colour = 0;

    bool create(int width, int height) {
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~PictureTarget() {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &colour);
    }
};

// Everything drawn while the context is current; GL objects are released
// before the caller destroys the context.
bool drawAndWrite(Planet& planet, const RenderRequest& request, const std::string& folder, std::ostream& err,
                  std::string& error) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    if (request.width > largest || request.height > largest) {
        error = "--size " + std::to_string(request.width) + "x" + std::to_string(request.height) +
                " exceeds this GL's largest picture side, " + std::to_string(largest);
        return false;
    }

    LibraryOutputCapture library(libraryLinesTo(err));
    if (!shaderFilesIn(folder, error)) {
        return false;
    }
    const std::string vertex = folder + "/vertex.glsl";
    const std::string fragment = folder + "/fragment.glsl";
    const std::string finalVertex = folder + "/FinalVertex.glsl";
    const std::string starfield = folder + "/StarfieldFragment.glsl";
    Shader planetShader(vertex.c_str(), fragment.c_str());
    Shader finalShader(finalVertex.c_str(), starfield.c_str());
    if (!linked(planetShader) || !linked(finalShader)) {
        error = "the shaders in " + folder + " did not build";
        return false;
    }

    OffscreenTarget target;
    createOffscreenTarget(target, request.width, request.height);
    GLuint quadVAO = 0;
    GLuint quadVBO = 0;
    createScreenQuad(quadVAO, quadVBO);
    applyGlobalGlState();
    PictureTarget picture;
    bool written = false;
    if (!picture.create(request.width, request.height)) {
        error = "the picture's framebuffer is not complete";
    } else {
        Mesh mesh;
        mesh.show(planet.vertices, planet.indices);

        const SceneView scene;
        const Material material;
        const glm::mat4 view = scene.view();
        const glm::mat4 projection = scene.projection(request.width, request.height);
        setSceneUniforms(planetShader, view, projection, scene.lightPos, scene.cameraPos);

        if (!beginPlanetPass(target)) {
            error = "the off-screen framebuffer is not complete";
        } else {
            glViewport(0, 0, request.width, request.height);
            drawPlanet(planetShader, planet, mesh, material, projection, view);
            compositePass(finalShader, picture.framebuffer, quadVAO, target);
            resetBindings();
            glFinish();
            written =
                writeFramebufferPng(picture.framebuffer, request.width, request.height, request.path, error);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteVertexArrays(1, &quadVAO);
    glDeleteBuffers(1, &quadVBO);
    deleteOffscreenTarget(target);
    return written;
}

// Connects to the display and stays connected until render ends (or the
// process does). An X server started without -noreset, as xvfb-run starts
// Xvfb, resets whenever its last client leaves and refuses whoever connects
// during the reset, so a check that let go of the display would make the
// drawing's own connection fail at random.
bool displayReady(std::string& error) {
    glfwSetErrorCallback(recordGlfwError);
    // note: glfwInit returns at once when GLFW is already initialised
    if (!glfwInit()) {
        error = "no OpenGL context for --png: " + lastGlfwError +
                ". It needs an X display; on a machine without one run the tool under Xvfb "
                "(xvfb-run -a veltrane-bake ...)";
        return false;
    }
    return true;
}

bool render(Planet& planet, const RenderRequest& request, std::ostream& err, std::string& error) {
    if (!displayReady(error)) {
        return false;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 4);
    GLFWwindow* window = glfwCreateWindow(64, 64, "veltrane-bake", nullptr, nullptr);
    if (window == nullptr) {
        error = "no OpenGL 4.4 core context for --png: " + lastGlfwError;
        glfwTerminate();
        return false;
    }
    glfwMakeContextCurrent(window);
    glewExperimental = GL_TRUE;
    bool written = false;
    if (glewInit() != GLEW_OK) {
        error = "the OpenGL entry points could not be loaded for --png";
    } else {
        written = drawAndWrite(planet, request, shaderFolder(request.shaderDirectory), err, error);
    }
    glfwMakeContextCurrent(nullptr);
    glfwDestroyWindow(window);
    glfwTerminate();
    return written;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) bool veltranePictureDisplayAvailable(std::string* error) {
    return displayReady(*error);
}

__attribute__((visibility("default"))) bool
veltranePictureRender(Planet* planet, const RenderRequest* request, std::ostream* err, std::string* error) {
    return render(*planet, *request, *err, *error);
}

__attribute__((visibility("default"))) bool
veltranePictureShaderFilesReadable(const std::string* shaderDirectory, std::string* error) {
    return shaderFilesIn(shaderFolder(*shaderDirectory), *error);
}

} // extern "C"
