// The pacing rules: a frame cap always, and an event wait once the window
// has been quiet for a few frames. A few comparisons per frame.
#include "app/FramePacing.h"

#include <algorithm>

FrameWait FramePacer::afterFrame(const FrameActivity& activity, double frameElapsedSeconds) {
    FrameWait wait;
    // note: a frame time that is not a number sleeps nothing rather than forever
    const double rest = frameSeconds - frameElapsedSeconds;
    wait.sleepSeconds = rest > 0.0 ? std::min(rest, frameSeconds) : 0.0;

    if (activity.inputHeld || activity.animating || activity.eventArrived) {
        // the quiet frames are counted from the last busy one
        fullRateFramesLeft = settleFrames;
        return wait;
    }
    if (fullRateFramesLeft > 0) {
        --fullRateFramesLeft;
        return wait;
    }
    wait.eventWaitSeconds = activity.buildRunning ? buildWaitSeconds : idleWaitSeconds;
    return wait;
}
