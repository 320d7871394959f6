// Keeps a GUI window inside the display: called right after Begin, it moves
// and shrinks the current window so that it lies within the display with a
// small margin, every frame, so a window placed for a large framebuffer is
// still whole (scrolling where it must) after the framebuffer shrinks.
#pragma once

// Call between Begin and End of the window to keep in view. The window also
// grows back, as far as the display allows, to at least the height of its
// contents and to smallestWidth, so a window shrunk with the display (or
// restored shrunk from imgui.ini) is whole again once there is room.
void keepWindowInsideDisplay(float smallestWidth = 0.0f);

// Makes the widgets of the current window leave room for the longest label
// on their right, whatever the window's width; pair with ImGui::PopItemWidth.
void pushItemWidthForLabel(const char* longestLabel);
