// Where a key press goes: to the GUI field being edited, to the planet's
// movement, or to the editor's shortcuts. The app reads the held keys from
// GLFW once per frame and asks the KeyRouter; the rules live here, without
// GL or a window, so headless GUI frames can test them.
//
// Rules:
// - While the GUI has the keyboard (a text field or a slider being typed
//   into, or any widget held: Dear ImGui's WantTextInput/WantCaptureKeyboard),
//   the movement keys, Home and the shortcuts do nothing, and an Escape that
//   went down then only leaves the field (Dear ImGui handles it); it does not
//   quit, even if it is still held once the field has let go.
// - While ctrl is held the movement keys do nothing, so ctrl+Z is undo and
//   not "up". ctrl+Z undoes, ctrl+Y or ctrl+shift+Z redoes (once per press).
// - Home puts the planet back where it started.
// - Movement uses the frame time capped at maximumMovementStep, so one slow
//   frame (a rebuild) never throws the planet out of view.
#pragma once

#include <glm/vec3.hpp>

// Keys held down this frame.
struct HeldKeys {
    bool escape = false;
    bool w = false, s = false, a = false, d = false, x = false, z = false;
    bool q = false, e = false, c = false, v = false, r = false, f = false;
    bool y = false;
    bool home = false;
    bool ctrl = false;  // either control key
    bool shift = false; // either shift key
};

// What the keys ask for this frame.
struct KeyCommands {
    bool quit = false;      // set the window's close flag
    bool move = false;      // apply the movement keys
    bool resetView = false; // position and rotation back to the start
    bool undo = false;
    bool redo = false;
};

class KeyRouter {
public:
    // guiHasKeyboard: the GUI held the keyboard at any point of this frame.
    KeyCommands route(const HeldKeys& keys, bool guiHasKeyboard);

private:
    HeldKeys previous;         // last frame's keys, for presses
    bool escapeForGui = false; // the held Escape went down while the GUI had the keyboard
};

constexpr float maximumMovementStep = 0.1f; // seconds of movement one frame may apply

// The measured frame time limited to 0..maximumMovementStep (not a number: 0).
float movementTimeStep(float frameSeconds);

// The movement keys' five groups (W/S, A/D, X/Z/Q/E, C/V, R/F), each an
// if / else-if chain: 3 units and 60 degrees per second of dt.
void applyMovementKeys(const HeldKeys& keys, float dt, glm::vec3& position, glm::vec3& rotation);
