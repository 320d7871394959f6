// What the frames the window draws cost, without the time it sleeps or waits
// for events between them: the average over the last frames drawn, and the
// rate that cost allows under the frame cap. An idle window waits on events
// for up to a second at a time, so an average over wall-clock frames would
// report those waits, not the drawing.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

class FrameCost {
public:
    // One drawn frame's work, in seconds.
    void add(double seconds) {
        sum += seconds - recent[next];
        recent[next] = seconds;
        next = (next + 1) % recent.size();
        count = std::min(count + 1, recent.size());
    }
    // Average milliseconds per drawn frame (0 before the first).
    double milliseconds() const {
        return count == 0 ? 0.0 : std::max(sum, 0.0) * 1000.0 / static_cast<double>(count);
    }
    // Frames per second that cost allows, at most capRate.
    double framesPerSecond(double capRate) const {
        const double ms = milliseconds();
        return ms > 0.0 ? std::min(1000.0 / ms, capRate) : 0.0;
    }

private:
    std::array<double, 120> recent{}; // the last frames' seconds, a ring
    size_t next = 0;
    size_t count = 0;
    double sum = 0.0;
};
