// How the frame loop paces itself, so that a window with nothing to do leaves
// the cores to the background builds. A frame never starts less than
// frameSeconds after the last one (vsync may not block under a software
// renderer, so the loop sleeps the rest of the frame itself). Once nothing
// is held, nothing moves by itself and a few frames have been drawn since
// the last input, the loop waits on window events instead, with a timeout:
// long when nothing runs, shorter while a build runs, so that its progress
// bar still moves. A finished build wakes the wait by posting an event.
// While a build runs, those few settling frames wait for its end: drawn at
// once they would take the cores from the build (a software renderer draws
// on the same cores), and the build's end brings them anyway. So does the
// frame after a click's release, when the button it started the build with
// is still active but nothing is held down any more.
//
// Pure rules on what the frame reports; no GLFW, no clock.
#pragma once

#include <cstdint>

// What the frame just drawn saw, as the pacing needs it.
struct FrameActivity {
    bool inputHeld = false;    // a key or a mouse button is held, or text is being typed
    bool widgetActive = false; // a GUI widget is active (held, or released this frame)
    bool animating = false;    // the picture changes without input (erosion running)
    bool buildRunning = false; // a background build is waiting or running
    bool eventArrived = false; // input changed since the last frame, or an event (a finished
                               // build, a resize) ended the wait before it early
    bool inputQueued = false;  // input already received waits for the next frames
};

// What the loop does before the next frame: sleep, then wait on events.
struct FrameWait {
    double sleepSeconds = 0.0;     // the rest of the frame's share of time; 0 when the frame took longer
    double eventWaitSeconds = 0.0; // then wait on window events at most this long; 0: poll at once
};

class FramePacer {
public:
    static constexpr double frameSeconds = 1.0 / 60.0; // shortest time from one frame to the next
    static constexpr double idleWaitSeconds = 1.0;     // longest wait for an event while nothing runs
    static constexpr double buildWaitSeconds = 0.25;   // the same while a build runs: its progress bar
    static constexpr int32_t settleFrames = 4;         // quiet frames at the full rate after any input, so
                                                       // hover, auto-sized windows and layout catch up

    // Called once the frame is drawn, with the time it took since it began.
    FrameWait afterFrame(const FrameActivity& activity, double frameElapsedSeconds);

private:
    int32_t fullRateFramesLeft = settleFrames; // the first frames lay the windows out
};
