// The key rules as plain functions of the held keys and the GUI's keyboard
// flag; a handful of comparisons per frame.
#include "app/InputRouting.h"

#include <cmath>

// Compares the held keys with the previous frame's, so undo and redo fire only on the frame Z or Y
// goes down, while quit and Home follow the held state. It needs a call every frame, or the stored
// keys go stale.
KeyCommands KeyRouter::route(const HeldKeys& keys, bool guiHasKeyboard) {
    KeyCommands commands;
    // An Escape press belongs to whoever had the keyboard when it went down.
    if (keys.escape && !previous.escape) {
        escapeForGui = guiHasKeyboard;
    }
    if (!keys.escape) {
        escapeForGui = false;
    }
    // The current flag counts too: an Escape pressed outside the GUI stops quitting if a field
    // takes the keyboard.
    commands.quit = keys.escape && !escapeForGui && !guiHasKeyboard;

    if (!guiHasKeyboard) {
        commands.move = !keys.ctrl;
        commands.resetView = keys.home;
        const bool zPressed = keys.z && !previous.z;
        const bool yPressed = keys.y && !previous.y;
        if (keys.ctrl) {
            commands.undo = zPressed && !keys.shift;
            commands.redo = (zPressed && keys.shift) || yPressed;
        }
    }
    // Stored even while the GUI has the keyboard, so a Z still held when a field lets go is no new
    // press.
    previous = keys;
    return commands;
}

float movementTimeStep(float frameSeconds) {
    // Negated so that NaN, which fails every comparison, also gives 0.
    if (!(frameSeconds > 0.0f)) {
        return 0.0f;
    }
    return frameSeconds < maximumMovementStep ? frameSeconds : maximumMovementStep;
}

void applyMovementKeys(const HeldKeys& keys, float dt, glm::vec3& position, glm::vec3& rotation) {
    // At the capped dt of 0.1 a frame moves 0.3 units or turns 6 degrees.
    const float step = (dt * 0.05f) * 60.0f;
    const float turn = (dt * 1.0f) * 60.0f;
    if (keys.w) {
        position += glm::vec3(0.0f, 0.0f, -step);
    } else if (keys.s) {
        position += glm::vec3(0.0f, 0.0f, step);
    }
    if (keys.a) {
        position += glm::vec3(-step, 0.0f, 0.0f);
    } else if (keys.d) {
        position += glm::vec3(step, 0.0f, 0.0f);
    }
    // Holding X blocks Z, Q and E, so this group never climbs and turns in one frame.
    if (keys.x) {
        position += glm::vec3(0.0f, -step, 0.0f);
    } else if (keys.z) {
        position += glm::vec3(0.0f, step, 0.0f);
    } else if (keys.q) {
        rotation += glm::vec3(0.0f, -turn, 0.0f);
    } else if (keys.e) {
        rotation += glm::vec3(0.0f, turn, 0.0f);
    }
    if (keys.c) {
        rotation += glm::vec3(-turn, 0.0f, 0.0f);
    } else if (keys.v) {
        rotation += glm::vec3(turn, 0.0f, 0.0f);
    }
    if (keys.r) {
        rotation += glm::vec3(0.0f, 0.0f, -turn);
    } else if (keys.f) {
        rotation += glm::vec3(0.0f, 0.0f, turn);
    }
}
