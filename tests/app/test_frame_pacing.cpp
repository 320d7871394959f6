// The frame loop's pacing rules: every frame keeps to the frame cap, a
// window left alone waits on events (shorter while a build runs), and any
// input, held widget or animation brings back the full rate for a few frames.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "app/FrameCost.h"
#include "app/FramePacing.h"

namespace {

constexpr double quickFrame = 0.004; // seconds a cheap frame takes

// Draws quiet frames until the pacer waits on events; the number of frames drawn at the full rate.
int framesUntilEventWait(FramePacer& pacer, const FrameActivity& quiet, int limit = 100) {
    for (int frame = 0; frame < limit; ++frame) {
        if (pacer.afterFrame(quiet, quickFrame).eventWaitSeconds > 0.0) {
            return frame;
        }
    }
    return limit;
}

} // namespace

TEST(FramePacing, aFrameSleepsOnlyTheRestOfItsShare) {
    struct Case {
        double elapsed;
        double sleep;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0.0, FramePacer::frameSeconds},
        {quickFrame, FramePacer::frameSeconds - quickFrame},
        {FramePacer::frameSeconds, 0.0},
        {0.25, 0.0},                      // a slow frame starts the next one at once
        {-1.0, FramePacer::frameSeconds}, // a clock that stepped back never sleeps longer than a frame
        {nan, 0.0},
        {std::numeric_limits<double>::infinity(), 0.0},
    };
    for (const Case& c : cases) {
        FramePacer pacer;
        const FrameWait wait = pacer.afterFrame(FrameActivity{}, c.elapsed);
        EXPECT_NEAR(wait.sleepSeconds, c.sleep, 1e-12) << "frame of " << c.elapsed << " s";
        EXPECT_FALSE(std::isnan(wait.sleepSeconds));
    }
}

TEST(FramePacing, aQuietWindowWaitsOnEventsOnceItsFirstFramesAreDrawn) {
    FramePacer pacer;
    EXPECT_EQ(framesUntilEventWait(pacer, FrameActivity{}), FramePacer::settleFrames);
    // and keeps waiting, each wait still after the frame's own sleep
    for (int frame = 0; frame < 3; ++frame) {
        const FrameWait wait = pacer.afterFrame(FrameActivity{}, quickFrame);
        EXPECT_EQ(wait.eventWaitSeconds, FramePacer::idleWaitSeconds);
        EXPECT_GT(wait.sleepSeconds, 0.0);
    }
    // a build running unattended: shorter waits, so that its progress shows
    FrameActivity building;
    building.buildRunning = true;
    EXPECT_EQ(pacer.afterFrame(building, quickFrame).eventWaitSeconds, FramePacer::buildWaitSeconds);
    EXPECT_LT(FramePacer::buildWaitSeconds, FramePacer::idleWaitSeconds);
}

TEST(FramePacing, inputHeldOrAnimationKeepsTheFullRateAndAnEventRestoresIt) {
    struct Case {
        const char* name;
        FrameActivity activity;
    };
    const Case cases[] = {
        {"held key or button", {true, false, false, false, false}},
        {"active widget", {false, true, false, false, false}},
        {"erosion running", {false, false, true, false, false}},
        {"held widget during a build", {true, true, false, true, false}},
        {"input queued for the next frames", {false, false, false, true, false, true}},
    };
    for (const Case& c : cases) {
        FramePacer pacer;
        framesUntilEventWait(pacer, FrameActivity{});
        // held for as long as a slider drag: never an event wait
        for (int frame = 0; frame < 600; ++frame) {
            ASSERT_EQ(pacer.afterFrame(c.activity, quickFrame).eventWaitSeconds, 0.0)
                << c.name << ", frame " << frame;
        }
        // let go: the full rate lasts a few frames, so the GUI settles
        EXPECT_EQ(framesUntilEventWait(pacer, FrameActivity{}), FramePacer::settleFrames) << c.name;
    }

    // one event (a click, a finished build) after a long wait: a few frames at the full rate
    FramePacer pacer;
    framesUntilEventWait(pacer, FrameActivity{});
    FrameActivity event;
    event.eventArrived = true;
    EXPECT_EQ(pacer.afterFrame(event, quickFrame).eventWaitSeconds, 0.0);
    EXPECT_EQ(framesUntilEventWait(pacer, FrameActivity{}), FramePacer::settleFrames);
}

TEST(FrameCost, averagesTheDrawnFramesAndCapsTheRate) {
    FrameCost cost;
    EXPECT_EQ(cost.milliseconds(), 0.0);
    EXPECT_EQ(cost.framesPerSecond(60.0), 0.0);
    cost.add(0.004);
    cost.add(0.006);
    EXPECT_NEAR(cost.milliseconds(), 5.0, 1e-9);
    EXPECT_EQ(cost.framesPerSecond(60.0), 60.0) << "cheap frames run at the cap";
    // only the last 120 frames count: slow ones push the cheap ones out
    for (int n = 0; n < 120; ++n) {
        cost.add(0.1);
    }
    EXPECT_NEAR(cost.milliseconds(), 100.0, 1e-6);
    EXPECT_NEAR(cost.framesPerSecond(60.0), 10.0, 1e-6);
}

TEST(FramePacing, theSettlingFramesAfterAnEditWaitForItsBuild) {
    FramePacer pacer;
    framesUntilEventWait(pacer, FrameActivity{});
    // the frame of a click that starts a build: no frame at the full rate until the build ends
    FrameActivity clicked;
    clicked.eventArrived = true;
    clicked.buildRunning = true;
    EXPECT_EQ(pacer.afterFrame(clicked, quickFrame).eventWaitSeconds, FramePacer::buildWaitSeconds);
    FrameActivity building;
    building.buildRunning = true;
    for (int frame = 0; frame < 10; ++frame) {
        EXPECT_EQ(pacer.afterFrame(building, quickFrame).eventWaitSeconds, FramePacer::buildWaitSeconds);
    }
    // so does the release frame of the click, its button still active
    FrameActivity released;
    released.widgetActive = true;
    released.buildRunning = true;
    EXPECT_EQ(pacer.afterFrame(released, quickFrame).eventWaitSeconds, FramePacer::buildWaitSeconds);
    // its end (an event) brings them
    FrameActivity finished;
    finished.eventArrived = true;
    EXPECT_EQ(pacer.afterFrame(finished, quickFrame).eventWaitSeconds, 0.0);
    EXPECT_EQ(framesUntilEventWait(pacer, FrameActivity{}), FramePacer::settleFrames);
}
