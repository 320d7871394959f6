// Keeps a GUI window inside the display: called right after Begin, it moves
// and shrinks the current window so that it lies within the display with a
// small margin, every frame, so a window placed for a large framebuffer is
// still whole (scrolling where it must) after the framebuffer shrinks.
#pragma once

// Call between Begin and End of the window to keep in view.
void keepWindowInsideDisplay();

// Makes the widgets of the current window leave room for the longest label
// on their right, whatever the window's width; pair with ImGui::PopItemWidth.
void pushItemWidthForLabel(const char* longestLabel);
