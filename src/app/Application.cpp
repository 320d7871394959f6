#include "app/Application.h"

#include <chrono>
#include <iostream>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include "planet/MarchingCubes.h"
#include "render/Shader.h"
#include "view/Camera.h"

namespace {

constexpr int initialWidth = 1900;
constexpr int initialHeight = 1000;

bool held(GLFWwindow* window, int key) {
    return glfwGetKey(window, key) == GLFW_PRESS;
}

} // namespace

Application::Application(std::string startPreset) : presetPath(std::move(startPreset)) {
    if (!init()) {
        return;
    }
    started = true;
}

bool Application::init() {
    // GLFW's own reasons (no display, no suitable context) go to standard
    // error, so a start-up that fails without a line of its own is explained.
    glfwSetErrorCallback([](int code, const char* description) {
        std::cerr << "GLFW error " << code << ": " << description << std::endl;
    });
    if (!glfwInit()) {
        return false;
    }
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 4);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);

    window = glfwCreateWindow(initialWidth, initialHeight, "Veltrane", nullptr, nullptr);
    if (window == nullptr) {
        std::cout << "Failed Window Creation!" << std::endl;
        glfwTerminate();
        return false;
    }
    glfwGetFramebufferSize(window, &width, &height);
    glfwMakeContextCurrent(window);
    // Keys are read as held state once per frame; sticky keys keep a press
    // that was released before the frame looked (a quick tap of Escape
    // during a slow rebuild frame) visible to that frame.
    glfwSetInputMode(window, GLFW_STICKY_KEYS, GLFW_TRUE);

    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) {
        std::cout << "Failed GLEW Init!" << std::endl;
        glfwTerminate();
        return false;
    }

    // The target starts at the window's nominal size; the first frame brings
    // it to the real framebuffer size if that differs.
    createOffscreenTarget(target, initialWidth, initialHeight);
    createScreenQuad(quadVAO, quadVBO);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::StyleColorsDark();
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 440");

    applyGlobalGlState();

    planetShader =
        std::make_unique<Shader>("Resources/Shaders/vertex.glsl", "Resources/Shaders/fragment.glsl");
    finalShader = std::make_unique<Shader>("Resources/Shaders/FinalVertex.glsl",
                                           "Resources/Shaders/StarfieldFragment.glsl");

    // The first build runs in the background: the window, its stars and its
    // panels show from the first frame, the planet once its build is done.
    planet = std::make_unique<MarchingCubes>(MarchingCubes::InitialBuild::Deferred);
    if (!presetPath.empty()) {
        // a bad preset is reported and the planet keeps its defaults
        const size_t length = presetPath.copy(fileWindow.path, sizeof(fileWindow.path) - 1);
        fileWindow.path[length] = '\0';
        fileWindow.loadPreset(*planet, presetPath);
    }
    material = std::make_unique<Material>();

    const SceneView scene;
    cameraFront = scene.cameraFront;
    cameraUp = scene.cameraUp;
    cameraPos = scene.cameraPos;
    viewMatrix = cameraView(cameraPos, cameraFront, cameraUp);
    projectionMatrix = perspectiveProjection(fov, width, height, nearPlane, farPlane);
    lightPos = scene.lightPos;

    setSceneUniforms(*planetShader, viewMatrix, projectionMatrix, lightPos, cameraPos);
    planetShader->use();
    return true;
}

Application::~Application() {
    if (!started) {
        return;
    }
    // a build still running stops now, while the rest is torn down
    liveRebuild.builder.cancel();
    glDeleteFramebuffers(1, &target.framebuffer);

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();

    finalShader.reset();
    planet.reset();
    material.reset();
    planetShader.reset();

    glfwDestroyWindow(window);
    glfwTerminate();
}

void Application::followFramebufferSize() {
    if (width != target.width || height != target.height) {
        resizeOffscreenTarget(target, width, height);
    }
}

bool Application::run() {
    while (!glfwWindowShouldClose(window)) {
        glfwPollEvents();

        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();

        planet->drawControls();
        fileWindow.draw(*planet);
        processInput();
        liveRebuild.update(*planet);

        glfwGetFramebufferSize(window, &width, &height);
        // A minimised window has no pixels: nothing is drawn, the loop goes on.
        const bool visible = width > 0 && height > 0;
        if (visible) {
            followFramebufferSize();
            if (!beginPlanetPass(target)) {
                ImGui::EndFrame();
                return false;
            }
            glViewport(0, 0, width, height);
            projectionMatrix = perspectiveProjection(fov, width, height, nearPlane, farPlane);
            viewMatrix = cameraView(cameraPos, cameraFront, cameraUp);
            drawPlanet(*planetShader, *planet, *material, projectionMatrix, viewMatrix);
            compositePass(*finalShader, 0, quadVAO, target);
        }

        ImGui::Render();
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        if (visible) {
            fileWindow.afterFrameDrawn(width, height);
        }

        glfwSwapBuffers(window);
        glFlush();
        resetBindings();
    }
    return true;
}

void Application::processInput() {
    if (held(window, GLFW_KEY_ESCAPE)) {
        glfwSetWindowShouldClose(window, GLFW_TRUE);
    }

    static std::chrono::steady_clock::time_point previous = std::chrono::steady_clock::now();
    const auto now = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - previous).count();
    const float dt = static_cast<float>(static_cast<double>(elapsed) / 1e9);
    previous = now;

    const float step = (dt * 0.05f) * 60.0f;
    const float turn = (dt * 1.0f) * 60.0f;
    glm::vec3& position = planet->position;
    glm::vec3& rotation = planet->rotation;

    if (held(window, GLFW_KEY_W)) {
        position += glm::vec3(0.0f, 0.0f, -step);
    } else if (held(window, GLFW_KEY_S)) {
        position += glm::vec3(0.0f, 0.0f, step);
    }
    if (held(window, GLFW_KEY_A)) {
        position += glm::vec3(-step, 0.0f, 0.0f);
    } else if (held(window, GLFW_KEY_D)) {
        position += glm::vec3(step, 0.0f, 0.0f);
    }
    if (held(window, GLFW_KEY_X)) {
        position += glm::vec3(0.0f, -step, 0.0f);
    } else if (held(window, GLFW_KEY_Z)) {
        position += glm::vec3(0.0f, step, 0.0f);
    } else if (held(window, GLFW_KEY_Q)) {
        rotation += glm::vec3(0.0f, -turn, 0.0f);
    } else if (held(window, GLFW_KEY_E)) {
        rotation += glm::vec3(0.0f, turn, 0.0f);
    }
    if (held(window, GLFW_KEY_C)) {
        rotation += glm::vec3(-turn, 0.0f, 0.0f);
    } else if (held(window, GLFW_KEY_V)) {
        rotation += glm::vec3(turn, 0.0f, 0.0f);
    }
    if (held(window, GLFW_KEY_R)) {
        rotation += glm::vec3(0.0f, 0.0f, -turn);
    } else if (held(window, GLFW_KEY_F)) {
        rotation += glm::vec3(0.0f, 0.0f, turn);
    }
}
