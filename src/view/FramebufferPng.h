// Pictures of what was drawn: the app's screenshots and the bake tool's --png.
#pragma once

#include <cstdint>
#include <string>

// Reads the colour of framebuffer (0: the window's back buffer) and writes it
// as a PNG, top row first. Needs a current GL context.
bool writeFramebufferPng(uint32_t framebuffer, int width, int height, const std::string& file,
                         std::string& error);
