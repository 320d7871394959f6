// The pacing rules: a frame cap always, and an event wait once the window
// has been quiet for a few frames. A few comparisons per frame.
#include "app/FramePacing.h"

#include <algorithm>

FrameWait FramePacer::afterFrame(const FrameActivity& activity, double frameElapsedSeconds) {
    FrameWait wait;
    // note: a frame time that is not a number sleeps nothing rather than forever
    const double rest = frameSeconds - frameElapsedSeconds;
    wait.sleepSeconds = rest > 0.0 ? std::min(rest, frameSeconds) : 0.0;

    // a widget active with nothing held down is the release frame of a
    // click: it needs the next frame, unless that would share the cores
    // with the build it started
    const bool widgetNeedsFrame = activity.widgetActive && !activity.buildRunning;
    const bool active = activity.inputHeld || activity.animating || activity.inputQueued || widgetNeedsFrame;
    if (active || activity.eventArrived || activity.widgetActive) {
        // the quiet frames are counted from the last busy one
        fullRateFramesLeft = settleFrames;
    }
    if (active) {
        return wait;
    }
    if (activity.buildRunning) {
        // the settling frames wait for the build's end, which wakes the loop
        wait.eventWaitSeconds = buildWaitSeconds;
        return wait;
    }
    if (activity.eventArrived) {
        return wait;
    }
    if (fullRateFramesLeft > 0) {
        --fullRateFramesLeft;
        return wait;
    }
    wait.eventWaitSeconds = idleWaitSeconds;
    return wait;
}
