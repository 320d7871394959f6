#include "app/Application.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <iterator>
#include <thread>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include "app/PanelRects.h"
#include "app/WindowArrangement.h"
#include "marching/MarchingCubes.h"
#include "params/PanelTable.h"
#include "params/PlanetParameters.h"
#include "render/Mesh.h"
#include "render/Shader.h"
#include "ui/GeneratorPanels.h"
#include "view/Camera.h"

namespace {

constexpr int initialWidth = 1900;
constexpr int initialHeight = 1000;

bool held(GLFWwindow* window, int key) {
    return glfwGetKey(window, key) == GLFW_PRESS;
}

HeldKeys readHeldKeys(GLFWwindow* window) {
    HeldKeys keys;
    keys.escape = held(window, GLFW_KEY_ESCAPE);
    keys.w = held(window, GLFW_KEY_W);
    keys.s = held(window, GLFW_KEY_S);
    keys.a = held(window, GLFW_KEY_A);
    keys.d = held(window, GLFW_KEY_D);
    keys.x = held(window, GLFW_KEY_X);
    keys.z = held(window, GLFW_KEY_Z);
    keys.q = held(window, GLFW_KEY_Q);
    keys.e = held(window, GLFW_KEY_E);
    keys.c = held(window, GLFW_KEY_C);
    keys.v = held(window, GLFW_KEY_V);
    keys.r = held(window, GLFW_KEY_R);
    keys.f = held(window, GLFW_KEY_F);
    keys.y = held(window, GLFW_KEY_Y);
    keys.home = held(window, GLFW_KEY_HOME);
    keys.ctrl = held(window, GLFW_KEY_LEFT_CONTROL) || held(window, GLFW_KEY_RIGHT_CONTROL);
    keys.shift = held(window, GLFW_KEY_LEFT_SHIFT) || held(window, GLFW_KEY_RIGHT_SHIFT);
    return keys;
}

bool guiHasKeyboard() {
    const ImGuiIO& io = ImGui::GetIO();
    return io.WantCaptureKeyboard || io.WantTextInput;
}

double secondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count()) / 1e9;
}

size_t indexOf(GeneratorKind kind) {
    return kind == GeneratorKind::MarchingCubes ? 0 : 1;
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
    // Swaps wait for the display's refresh where the driver honours it; the
    // frame loop caps its rate itself as well (see FramePacing.h).
    glfwSwapInterval(1);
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
    // Keys and characters reach the GUI through the input queue (see
    // InputQueue.h): these replace the back end's two callbacks, which the
    // frame loop then calls itself with each frame's share of the events.
    glfwSetWindowUserPointer(window, this);
    glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int scancode, int action, int mods) {
        auto* app = static_cast<Application*>(glfwGetWindowUserPointer(w));
        InputEvent event;
        event.key = key;
        event.scancode = scancode;
        event.action = action;
        event.mods = mods;
        app->inputQueue.push(event);
    });
    glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int codepoint) {
        auto* app = static_cast<Application*>(glfwGetWindowUserPointer(w));
        InputEvent event;
        event.character = true;
        event.codepoint = codepoint;
        app->inputQueue.push(event);
    });
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int mods) {
        auto* app = static_cast<Application*>(glfwGetWindowUserPointer(w));
        InputEvent event;
        event.mouse = true;
        event.key = button;
        event.action = action;
        event.mods = mods;
        glfwGetCursorPos(w, &event.x, &event.y);
        app->inputQueue.push(event);
    });
    glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) {
        static_cast<Application*>(glfwGetWindowUserPointer(w))->presenter.windowExposed();
    });
    ImGui_ImplOpenGL3_Init("#version 440");

    applyGlobalGlState();
    presenter.start();

    planetShader =
        std::make_unique<Shader>("Resources/Shaders/vertex.glsl", "Resources/Shaders/fragment.glsl");
    finalShader = std::make_unique<Shader>("Resources/Shaders/FinalVertex.glsl",
                                           "Resources/Shaders/StarfieldFragment.glsl");

    // The first build runs in the background: the window, its stars and its
    // panels show from the first frame, the planet once its build is done.
    planet = std::make_unique<MarchingCubes>(MarchingCubes::InitialBuild::Deferred);
    planetMesh = std::make_unique<Mesh>();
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
    // an export reads the eroding sphere's normals as the droplets left them
    fileWindow.beforeMeshRead = [this] { liveRebuild.showErosion(); };
    // a finished build wakes a frame loop that waits on events (thread-safe in GLFW)
    liveRebuild.builder.setFinishedNotice([] { glfwPostEmptyEvent(); });
    return true;
}

Application::~Application() {
    if (!started) {
        return;
    }
    // the erosion worker lets go of the planet before it goes; a build still
    // running stops now, while the rest is torn down, and no longer posts to
    // a GLFW about to end
    liveRebuild.takeBackErosion();
    liveRebuild.builder.setFinishedNotice({});
    liveRebuild.builder.cancel();
    glDeleteFramebuffers(1, &target.framebuffer);

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();

    finalShader.reset();
    planet.reset();
    parkedPlanet.reset();
    planetMesh.reset();
    parkedMesh.reset();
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
    const auto startTime = std::chrono::steady_clock::now();
    while (!glfwWindowShouldClose(window)) {
        const auto frameStart = std::chrono::steady_clock::now();
        glfwPollEvents();

        bool clicked = false;
        double clickX = 0.0;
        double clickY = 0.0;
        inputQueue.deliverFrame([&](const InputEvent& event) {
            if (event.character) {
                ImGui_ImplGlfw_CharCallback(window, event.codepoint);
            } else if (event.mouse) {
                if (event.key >= 0 && event.key < static_cast<int>(std::size(queuedMouseDown))) {
                    queuedMouseDown[event.key] = event.action == GLFW_PRESS;
                }
                clicked = true;
                clickX = event.x;
                clickY = event.y;
            } else {
                ImGui_ImplGlfw_KeyCallback(window, event.key, event.scancode, event.action, event.mods);
            }
        });
        // events left for the next frame: it must not wait for new ones
        activity.inputQueued = !inputQueue.empty();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        // the buttons as the queue has delivered them, at the place they changed
        ImGuiIO& io = ImGui::GetIO();
        for (size_t b = 0; b < std::size(queuedMouseDown); ++b) {
            io.MouseDown[b] = queuedMouseDown[b];
        }
        if (clicked) {
            io.MousePos = ImVec2(static_cast<float>(clickX), static_cast<float>(clickY));
        }
        noteInput();
        ImGui::NewFrame();
        guiHadKeyboardAtStart = guiHasKeyboard();

        // the planet is the frame's from here until updateGenerator lends it again
        liveRebuild.takeBackErosion();
        drawControls(*planet, frameCost.milliseconds(),
                     frameCost.framesPerSecond(1.0 / FramePacer::frameSeconds));
        arrangeEditorAndFile(windowArranger, panelTitle(planet->kind()), editorWindow, fileWindow);
        fileWindow.draw(*planet);
        const EditorActions actions = editorWindow.draw(editorStatus());
        processInput();
        applyEdits(actions);
        updateGenerator();

        glfwGetFramebufferSize(window, &width, &height);
        // A minimised window has no pixels: nothing is drawn, the loop goes on.
        const bool visible = width > 0 && height > 0;
        if (visible) {
            followFramebufferSize();
            glViewport(0, 0, width, height);
            projectionMatrix = perspectiveProjection(fov, width, height, nearPlane, farPlane);
            viewMatrix = cameraView(cameraPos, cameraFront, cameraUp);
            setPlanetUniforms(*planetShader, *planet, *planetMesh, *material, projectionMatrix, viewMatrix);
            // a frame that changed only the panels keeps the planet pass it has
            const PlanetPassInputs inputs = planetPassInputs(*planetShader, *planetMesh, target);
            if (inputs != drawnPlanetPass) {
                // only the pixels the planet can cover are cleared, drawn and composited
                if (!beginPlanetPass(target,
                                     planetFootprint(*planetMesh, viewMatrix, projectionMatrix, target))) {
                    ImGui::EndFrame();
                    return false;
                }
                drawPlanetMesh(*planetShader, *planetMesh);
                endPlanetPass();
                drawnPlanetPass = inputs;
                target.sceneComposited = false;
            }
        }

        ImGui::Render();
        // A frame whose composite is the one the window already holds only
        // puts it back under the panels, where they are now and where they were.
        std::vector<PixelRect> changed;
        const bool onlyPanels = visible && target.sceneComposited && presenter.holdsLastFrame(width, height);
        if (visible) {
            std::vector<PixelRect> panels = panelRects(*ImGui::GetDrawData(), width, height);
            if (onlyPanels) {
                changed = panels;
                for (const PixelRect& before : lastPanelRects) {
                    if (std::find(changed.begin(), changed.end(), before) == changed.end()) {
                        changed.push_back(before);
                    }
                }
                restoreComposite(target, changed);
            } else {
                presentComposite(*finalShader, quadVAO, target);
            }
            lastPanelRects = std::move(panels);
        }
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        if (visible) {
            fileWindow.afterFrameDrawn(width, height);
        }

        presenter.present(window, onlyPanels ? &changed : nullptr, width, height);
        glFlush();
        resetBindings();
        const auto frameEnd = std::chrono::steady_clock::now();
        frameCost.add(secondsBetween(frameStart, frameEnd));
        liveRebuild.meterErosion(secondsBetween(startTime, frameEnd), secondsBetween(frameStart, frameEnd));
        paceFrame(frameStart);
    }
    return true;
}

void Application::noteInput() {
    const ImGuiIO& io = ImGui::GetIO();
    activity.inputHeld =
        std::any_of(std::begin(io.MouseDown), std::end(io.MouseDown), [](bool b) { return b; }) ||
        std::any_of(std::begin(io.KeysDown), std::end(io.KeysDown), [](bool b) { return b; });
    // note: the mouse outside the window reads the same "nowhere" every frame
    activity.eventArrived = activity.eventArrived || io.MousePos.x != lastMouseX ||
                            io.MousePos.y != lastMouseY || io.DisplaySize.x != lastDisplayWidth ||
                            io.DisplaySize.y != lastDisplayHeight || io.MouseWheel != 0.0f ||
                            io.MouseWheelH != 0.0f || !io.InputQueueCharacters.empty();
    lastMouseX = io.MousePos.x;
    lastMouseY = io.MousePos.y;
    lastDisplayWidth = io.DisplaySize.x;
    lastDisplayHeight = io.DisplaySize.y;
}

void Application::paceFrame(std::chrono::steady_clock::time_point frameStart) {
    // a field being typed into; a widget held still (a slider under a
    // resting mouse) counts through its button, read at the frame's start
    activity.inputHeld = activity.inputHeld || ImGui::GetIO().WantTextInput;
    activity.widgetActive = ImGui::IsAnyItemActive() || guiHasKeyboard();
    activity.animating =
        !fileWindow.pendingScreenshot.empty() || fileWindow.exportRunning() || liveRebuild.eroding();
    activity.buildRunning = liveRebuild.builder.busy();
    const FrameWait wait =
        pacer.afterFrame(activity, secondsBetween(frameStart, std::chrono::steady_clock::now()));
    activity = FrameActivity{};
    if (glfwWindowShouldClose(window)) {
        return;
    }
    if (wait.sleepSeconds > 0.0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(wait.sleepSeconds));
    }
    if (wait.eventWaitSeconds > 0.0) {
        const auto before = std::chrono::steady_clock::now();
        glfwWaitEventsTimeout(wait.eventWaitSeconds);
        const auto after = std::chrono::steady_clock::now();
        // woken before the timeout: an event (input, a resize, a finished build)
        activity.eventArrived = secondsBetween(before, after) < 0.9 * wait.eventWaitSeconds;
        // no movement key was held while waiting, so movement restarts from here
        movementClock = after - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>(FramePacer::frameSeconds));
    }
}

void Application::processInput() {
    // The GUI's flags are checked at the frame's start and after the widgets,
    // so a field left this frame (Escape, Enter) still counts as holding the keyboard.
    const HeldKeys keys = readHeldKeys(window);
    keyCommands = keyRouter.route(keys, guiHadKeyboardAtStart || guiHasKeyboard());
    if (keyCommands.quit) {
        glfwSetWindowShouldClose(window, GLFW_TRUE);
    }

    const auto now = std::chrono::steady_clock::now();
    const float dt = static_cast<float>(secondsBetween(movementClock, now));
    movementClock = now;

    if (keyCommands.move) {
        applyMovementKeys(keys, movementTimeStep(dt), planetMesh->position, planetMesh->rotation);
    }
}

EditSession& Application::session() {
    return sessions[indexOf(planet->kind())];
}

EditorStatus Application::editorStatus() const {
    const GeneratorKind kind = planet->kind();
    const EditSession& current = sessions[indexOf(kind)];
    EditorStatus status;
    status.generator = kind;
    status.canUndo = current.history.canUndo();
    status.canRedo = current.history.canRedo();
    status.dropletsDone = planet->dropletsDone;
    status.dropletBudget = planet->dropletBudget;
    status.erosionPaused = current.erosionPaused;
    status.erosionHalted = planet->erosionHalted;
    status.seedShown = current.showsSeed(*planet);
    status.seedEverApplied = current.seedApplied;
    status.seed = current.seed;
    return status;
}

void Application::switchGenerator(GeneratorKind kind) {
    if (planet->kind() == kind) {
        return;
    }
    // what the sphere's erosion moved is on its mesh before it is parked
    liveRebuild.showErosion();
    if (parkedPlanet == nullptr) {
        // The sphere is made on first use: its erosion brushes take memory
        // that a marching-cubes session never needs.
        parkedPlanet = kind == GeneratorKind::Sphere
                           ? std::make_unique<Planet>()
                           : std::make_unique<MarchingCubes>(MarchingCubes::InitialBuild::Deferred);
        parkedMesh = std::make_unique<Mesh>();
    }
    // The view stays where it is; each generator keeps its own parameters.
    parkedMesh->position = planetMesh->position;
    parkedMesh->rotation = planetMesh->rotation;
    std::swap(planet, parkedPlanet);
    std::swap(planetMesh, parkedMesh);
    std::cout << "Generator: " << generatorName(kind) << std::endl;
}

void Application::applyEdits(const EditorActions& actions) {
    if (actions.switchGenerator) {
        switchGenerator(actions.generator);
    }
    EditSession& current = session();
    current.applyRequests(actions, keyCommands.undo, keyCommands.redo, *planet);
    if (actions.resetView || keyCommands.resetView) {
        planetMesh->position = glm::vec3(0.0f);
        planetMesh->rotation = glm::vec3(0.0f);
    }
    current.endOfFrame(*planet, ImGui::IsAnyItemActive());
}

void Application::updateGenerator() {
    EditSession& current = session();
    const bool paused = planet->kind() == GeneratorKind::Sphere && current.erosionPaused;
    if (planet->regenerate) {
        // The values are taken when the build is asked for: the same values
        // never start a second build, whether or not the first has finished.
        current.builtFor(*planet);
    }
    // note: from here until the next frame's takeBackErosion, an eroding
    // sphere is the erosion worker's
    liveRebuild.update(*planet, *planetMesh, paused);
}
