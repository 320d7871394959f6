// The program's one window and GL context, and everything drawn in it: the
// start-up sequence, the frame loop with its keyboard handling, and teardown.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "app/EditSession.h"
#include "app/EditorWindow.h"
#include "app/FileWindow.h"
#include "app/FrameCost.h"
#include "app/FramePacing.h"
#include "app/InputQueue.h"
#include "app/InputRouting.h"
#include "app/LiveRebuild.h"
#include "app/PartialPresent.h"
#include "app/WindowLayout.h"
#include "view/Material.h"
#include "view/RenderPasses.h"
#include "view/SceneView.h"

struct GLFWwindow;
class Mesh;
class Planet;
class Shader;

class Application {
public:
    GLFWwindow* window = nullptr;
    float fov = SceneView().fov;             // vertical field of view, degrees
    float nearPlane = SceneView().nearPlane; // near clip distance
    float farPlane = SceneView().farPlane;   // far clip distance
    int32_t width = 0;                       // framebuffer size in pixels, queried every frame
    int32_t height = 0;
    std::unique_ptr<Shader> planetShader; // draws the planet into the off-screen target
    std::unique_ptr<Material> material;
    std::unique_ptr<Planet> planet;   // the terrain generator; a MarchingCubes
    std::unique_ptr<Mesh> planetMesh; // what the GPU holds of planet's mesh, and where it is shown
    glm::mat4 viewMatrix{0.0f};
    glm::mat4 projectionMatrix{0.0f};
    glm::vec3 cameraFront{0.0f};
    glm::vec3 cameraUp{0.0f};
    glm::vec3 cameraPos{0.0f};
    glm::vec3 lightPos{0.0f};
    OffscreenTarget target;              // framebuffer, colourTexture, depthTexture
    PlanetPassInputs drawnPlanetPass;    // what the target's planet pass was drawn from
    std::unique_ptr<Shader> finalShader; // composites the target over the starfield
    uint32_t quadVAO = 0;
    uint32_t quadVBO = 0;
    PartialPresent presenter;              // swaps, or copies only what a frame changed
    std::vector<PixelRect> lastPanelRects; // where the last presented frame drew its panels

    FileWindow fileWindow;   // presets, mesh export and screenshots, beside the generator's panel
    bool started = false;    // init succeeded; teardown runs only then
    std::string presetPath;  // preset the window starts with (empty: the defaults)
    LiveRebuild liveRebuild; // builds the planet in the background; the frame only uploads

    // The editor around the generator: both generators, each with its own
    // parameters, undo history and last build; `planet` is the one shown.
    std::unique_ptr<Planet> parkedPlanet; // the generator not shown; null until first switched to
    std::unique_ptr<Mesh> parkedMesh;     // its GPU mesh
    EditSession sessions[2];              // indexed by GeneratorKind
    EditorWindow editorWindow;
    WindowArranger windowArranger; // keeps the Editor and File windows apart at any window size
    InputQueue inputQueue; // the GUI's keys, characters and buttons, handed over a frame's share at a time
    bool queuedMouseDown[5] = {}; // the mouse buttons as the queue has delivered them
    KeyRouter keyRouter;
    KeyCommands keyCommands;            // what this frame's keys asked for (set by processInput)
    bool guiHadKeyboardAtStart = false; // the GUI held the keyboard when this frame began
    FramePacer pacer;                   // frame cap, and event waits while nothing happens
    FrameCost frameCost;                // what drawn frames cost, waits left out
    FrameActivity activity;             // what this frame saw, for the pacer
    float lastMouseX = 0.0f;            // the mouse and display size of the last frame, to see input change
    float lastMouseY = 0.0f;
    float lastDisplayWidth = 0.0f;
    float lastDisplayHeight = 0.0f;
    std::chrono::steady_clock::time_point movementClock =
        std::chrono::steady_clock::now(); // last movement step

    // Starts the window; with a preset path, the planet starts with that preset.
    explicit Application(std::string startPreset = {});
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    ~Application();

    bool init();
    // Runs frames until the window is asked to close. False when the frame
    // could not draw (incomplete off-screen framebuffer).
    bool run();
    void processInput();

private:
    // Brings the off-screen target to the framebuffer's size when it changed.
    void followFramebufferSize();
    EditSession& session();
    EditorStatus editorStatus() const;
    // Carries out the editor's and the keys' requests, records the undo step
    // and decides whether this frame rebuilds.
    void applyEdits(const EditorActions& actions);
    // The generator's update; an eroding sphere is then lent to the erosion
    // worker until the next frame takes it back.
    void updateGenerator();
    void switchGenerator(GeneratorKind kind);
    // Reads the input the GUI back end gathered for this frame (call before ImGui::NewFrame).
    void noteInput();
    // Sleeps the rest of the frame and, when the pacer says so, waits on window events.
    void paceFrame(std::chrono::steady_clock::time_point frameStart);
};
