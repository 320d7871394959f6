// Keys, characters and mouse buttons for the GUI, in the order they happened,
// however slow the frames. Dear ImGui 1.86 reads keys as held state once a
// frame, so a key pressed and released between two frames (a quick Enter
// while erosion holds the frame rate down) would never be seen. The window's
// callbacks queue every event instead; each frame hands the GUI the events up
// to the first one that would change a key or button already changed this
// frame, which waits for the next frame, with everything after it. Every
// press and every release is seen by some frame, in order, and a click
// after typing lands after the typed text. No GLFW here, so tests feed it
// directly.
#pragma once

#include <cstdint>
#include <deque>

struct InputEvent {
    bool character = false; // a typed character (codepoint)
    bool mouse = false;     // a mouse button (key is the button) at (x, y); else a key event
    int key = 0;            // GLFW key code, or mouse button
    double x = 0.0;         // the cursor where a mouse button changed
    double y = 0.0;
    int scancode = 0;
    int action = 0; // GLFW_PRESS, GLFW_RELEASE or GLFW_REPEAT
    int mods = 0;
    uint32_t codepoint = 0;
};

class InputQueue {
public:
    void push(const InputEvent& event) { events.push_back(event); }
    bool empty() const { return events.empty(); }

    // Calls deliver with this frame's events, oldest first, and keeps the rest.
    template <typename Deliver> void deliverFrame(Deliver&& deliver) {
        int changed[maxKeysPerFrame];
        int changedCount = 0;
        while (!events.empty()) {
            const InputEvent& event = events.front();
            if (!event.character) {
                // buttons and keys share the list: a button is a negative code
                const int code = event.mouse ? -1 - event.key : event.key;
                for (int n = 0; n < changedCount; ++n) {
                    if (changed[n] == code) {
                        return; // its second change this frame: next frame
                    }
                }
                if (changedCount == maxKeysPerFrame) {
                    return;
                }
                changed[changedCount++] = code;
            }
            deliver(event);
            events.pop_front();
        }
    }

private:
    static constexpr int maxKeysPerFrame = 32; // distinct keys handed over in one frame
    std::deque<InputEvent> events;
};
