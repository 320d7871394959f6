// The "File" window: a path field and buttons to save or load a preset,
// export the mesh and take a screenshot of the window.
#pragma once

class Planet;

class FileWindow {
public:
    // Draws the window; call inside the GUI frame, after the generator's panel.
    void draw(Planet& planet);
    // Called once the frame (planet, composite and GUI) is drawn into the
    // window's back buffer and before the swap: takes a requested screenshot.
    void afterFrameDrawn(int framebufferWidth, int framebufferHeight);
};
