// Where the Editor and File windows go for a given display size, so that
// neither covers the other at any window size. Both sit in the column right
// of the generator's panel: the File window at the display's top right
// corner and the Editor left of it, its rows wrapped to the room there; when
// that room is too narrow (a small window), the Editor takes the column's
// width and the File window goes under it. Where the column is narrower than
// the File window it reaches over the panel, since the File window's buttons
// must stay whole. The app re-applies the places whenever they change (a
// resize, the Editor growing a row moves the File window under it); in
// between the user may move the windows freely.
//
// Pure arithmetic on rectangles in display pixels; no GUI.
#pragma once

struct ScreenRect {
    float x = 0.0f;      // left edge
    float y = 0.0f;      // top edge
    float width = 0.0f;  // pixels
    float height = 0.0f; // pixels
    float right() const { return x + width; }
    float bottom() const { return y + height; }
    bool overlaps(const ScreenRect& other) const;
    bool operator==(const ScreenRect&) const = default;
};

// What the layout depends on.
struct WindowLayoutInput {
    float displayWidth = 0.0f;
    float displayHeight = 0.0f;
    float panelRight = 0.0f;   // right edge of the generator's panel
    float editorWidth = 0.0f;  // the Editor with each of its rows on one line (0: not yet known)
    float editorHeight = 0.0f; // the Editor's height as last drawn (it wraps to the width it is given)
};

struct WindowLayout {
    ScreenRect editor; // its width is the most it may take; its height as given
    ScreenRect file;   // its height is the most it may take, down to the display's bottom edge
    bool operator==(const WindowLayout&) const = default;
};

constexpr float layoutEdge = 10.0f;       // pixels kept free at the display's top and right
constexpr float layoutGap = 10.0f;        // pixels between neighbouring windows
constexpr float fileWindowWidth = 440.0f; // the File window's width where the display allows it
constexpr float editorNarrowest = 360.0f; // the Editor wrapped narrower than this grows too tall

WindowLayout layoutWindows(const WindowLayoutInput& input);

// Where the app asks one window to be: applied by the window's draw.
struct WindowPlacement {
    ScreenRect rect;      // position; width and height as WindowLayout gives them
    bool moveNow = false; // put the window at rect's corner in the next draw (then cleared)
    bool placed = false;  // a layout was given; until then the window sizes itself freely
};

// Carries layoutWindows over frames: before the windows are drawn, lays them
// out for this display and their last drawn sizes; the sizes always follow,
// the windows are moved only when a place differs from the last one applied.
class WindowArranger {
public:
    void arrange(const WindowLayoutInput& input, WindowPlacement& editor, WindowPlacement& file);

private:
    WindowLayout applied;
    bool anyApplied = false;
};
