// What the window's erosion achieves, measured as it runs: droplets per
// second and frames drawn per second over the last few seconds of eroding,
// for a line on standard output each period ("Erosion: 1200000 of 5000000
// droplets, 98000 droplets/s, 4.100 frames/s"), so a user sees what the
// erosion costs the view and how long the rest will take. A period starts
// afresh whenever erosion stops (paused, finished, another generator) or
// starts over. A few arithmetic steps per frame.
#pragma once

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

class ErosionMeter {
public:
    static constexpr double periodSeconds = 5.0;

    // Once per drawn frame: the time in seconds, the droplets done and the
    // budget, and whether erosion ran during the frame. Returns the line
    // when a period has ended, else an empty string.
    std::string frame(double seconds, int64_t dropletsDone, int64_t budget, bool eroding) {
        if (!eroding || dropletsDone < startDroplets || frames < 0) {
            frames = eroding ? 0 : -1;
            startSeconds = seconds;
            startDroplets = dropletsDone;
            return {};
        }
        ++frames;
        const double elapsed = seconds - startSeconds;
        if (!(elapsed >= periodSeconds)) {
            return {};
        }
        std::ostringstream line;
        line.setf(std::ios::fixed);
        line.precision(3);
        line << "Erosion: " << dropletsDone << " of " << budget << " droplets, "
             << std::llround(static_cast<double>(dropletsDone - startDroplets) / elapsed) << " droplets/s, "
             << static_cast<double>(frames) / elapsed << " frames/s";
        frames = 0;
        startSeconds = seconds;
        startDroplets = dropletsDone;
        return line.str();
    }

private:
    int64_t frames = -1; // frames drawn in this period; -1: no period running
    double startSeconds = 0.0;
    int64_t startDroplets = 0;
};
