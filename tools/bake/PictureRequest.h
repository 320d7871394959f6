// The --png picture: the planet drawn by the application's own passes and
// shaders (lit planet into an off-screen target, composited over the
// starfield) in a hidden window's GL context, read back and written as PNG.
//
// The drawing lives in a plug-in, libveltrane-picture.so beside the tool,
// loaded only when a picture is asked for: the tool itself links no GL, no
// windowing and no GUI library, so it runs on machines that have none.
#pragma once

#include <ostream>
#include <string>

class Planet;

struct RenderRequest {
    std::string path;            // PNG file to write
    int width = 1900;            // pixels
    int height = 1000;           // pixels
    std::string shaderDirectory; // empty: Resources/Shaders here, else in the source tree
};

// A quick check, before any generation, that the plug-in loads and a
// display for the GL context is there. False with the same message
// renderPlanetPng would give.
bool displayAvailable(std::string& error);

// Whether the four shader files --png needs can be read from the folder
// (empty: the default one). False with the message renderPlanetPng would give.
bool shaderFilesReadable(const std::string& shaderDirectory, std::string& error);

// Uploads the planet's mesh into a fresh GL context, draws one frame and
// writes it. False with a message when the plug-in cannot be loaded, no GL
// context can be had (no display: run under Xvfb), a shader does not build,
// or the file cannot be written.
bool renderPlanetPng(Planet& planet, const RenderRequest& request, std::ostream& err, std::string& error);
