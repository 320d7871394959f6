// Quick taps are never lost: a press and release of one key queued before a
// frame reach the GUI in two frames, in order, and characters keep their
// place among the keys.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/InputQueue.h"

namespace {

constexpr int press = 1;   // GLFW_PRESS
constexpr int release = 0; // GLFW_RELEASE
constexpr int enter = 257; // GLFW_KEY_ENTER
constexpr int shift = 340; // GLFW_KEY_LEFT_SHIFT

InputEvent key(int code, int action) {
    InputEvent e;
    e.key = code;
    e.action = action;
    return e;
}

InputEvent character(char c) {
    InputEvent e;
    e.character = true;
    e.codepoint = static_cast<uint32_t>(c);
    return e;
}

// The events each frame hands over, written as "k257+" / "k257-" / "c4".
std::vector<std::string> frames(InputQueue& queue) {
    std::vector<std::string> out;
    while (!queue.empty()) {
        std::string frame;
        queue.deliverFrame([&](const InputEvent& e) {
            if (e.character) {
                frame.append("c");
                frame.push_back(static_cast<char>(e.codepoint));
                frame.append(" ");
            } else {
                frame.append("k");
                frame.append(std::to_string(e.key));
                frame.append(e.action == press ? "+ " : "- ");
            }
        });
        out.push_back(frame);
    }
    return out;
}

TEST(InputQueue, aTapWithinOneFrameIsSeenAsPressThenRelease) {
    InputQueue queue;
    queue.push(key(enter, press));
    queue.push(key(enter, release));
    EXPECT_EQ(frames(queue), (std::vector<std::string>{"k257+ ", "k257- "}));
}

TEST(InputQueue, nineTapsAreNineAppliedEntersInOrderWithTheirDigits) {
    InputQueue queue;
    for (char digit = '1'; digit <= '9'; ++digit) {
        queue.push(character(digit));
        queue.push(key(enter, press));
        queue.push(key(enter, release));
    }
    const std::vector<std::string> seen = frames(queue);
    std::string all;
    int presses = 0;
    for (const std::string& frame : seen) {
        all += frame;
        presses += frame.find("k257+") != std::string::npos ? 1 : 0;
        EXPECT_LE(std::count(frame.begin(), frame.end(), 'k'), 1)
            << "one change of Enter per frame: " << frame;
    }
    EXPECT_EQ(presses, 9);
    EXPECT_EQ(all.find("c1 k257+ "), 0u) << "a digit typed before Enter arrives with it";
}

TEST(InputQueue, differentKeysShareAFrame) {
    InputQueue queue;
    queue.push(key(shift, press));
    queue.push(key(enter, press));
    queue.push(key(enter, release));
    queue.push(key(shift, release));
    EXPECT_EQ(frames(queue), (std::vector<std::string>{"k340+ k257+ ", "k257- k340- "}));
}

TEST(InputQueue, aClickAfterTypingArrivesAfterTheTypedKeys) {
    InputQueue queue;
    for (char c : std::string("gg")) {
        queue.push(key(c, press));
        queue.push(character(c));
        queue.push(key(c, release));
    }
    InputEvent click;
    click.mouse = true;
    click.key = 0;
    click.action = press;
    queue.push(click);
    click.action = release;
    queue.push(click);
    std::vector<std::string> order;
    while (!queue.empty()) {
        queue.deliverFrame([&](const InputEvent& e) {
            order.push_back(e.mouse ? (e.action == press ? "down" : "up") : e.character ? "char" : "key");
        });
        order.push_back("|");
    }
    // each change of g waits for the frame after the last one, and the click waits behind them
    const std::vector<std::string> expected = {"key", "char", "|",    "key", "|",  "key", "char",
                                               "|",   "key",  "down", "|",   "up", "|"};
    EXPECT_EQ(order, expected);
}

} // namespace
