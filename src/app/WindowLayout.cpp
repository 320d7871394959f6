// The layout rules, one rectangle after the other; a few comparisons.
#include "app/WindowLayout.h"

#include <algorithm>

bool ScreenRect::overlaps(const ScreenRect& other) const {
    return x < other.right() && other.x < right() && y < other.bottom() && other.y < bottom();
}

WindowLayout layoutWindows(const WindowLayoutInput& input) {
    WindowLayout layout;
    const float displayRight = input.displayWidth - layoutEdge;

    // the File window's width, as much of it as the display holds
    const float fileWidth = std::max(0.0f, std::min(fileWindowWidth, input.displayWidth - 2.0f * layoutEdge));

    // the column right of the panel, widened over the panel where the File window would not fit
    const float columnLeft =
        std::max(layoutEdge, std::min(input.panelRight + layoutGap, displayRight - fileWidth));
    const float columnWidth = std::max(0.0f, displayRight - columnLeft);

    // The File window at the column's top right and the Editor left of it,
    // its rows wrapped to the room there, as long as that room is not too
    // narrow; else the Editor takes the column's width and the File window
    // goes under it. (Before the Editor was first measured, it may take the whole column.)
    const float wanted = input.editorWidth > 0.0f ? input.editorWidth : columnWidth;
    const float besideFile = columnWidth - layoutGap - fileWidth;
    const bool sideBySide = besideFile >= std::min(wanted, editorNarrowest);
    const float editorWidth = std::max(0.0f, std::min(wanted, sideBySide ? besideFile : columnWidth));
    layout.editor = ScreenRect{columnLeft, layoutEdge, editorWidth, input.editorHeight};
    layout.file = ScreenRect{displayRight - fileWidth, layoutEdge, fileWidth, 0.0f};
    if (!sideBySide) {
        layout.file.y = layout.editor.bottom() + layoutGap;
    }
    layout.file.height = std::max(0.0f, input.displayHeight - layoutEdge - layout.file.y);
    return layout;
}

void WindowArranger::arrange(const WindowLayoutInput& input, WindowPlacement& editor, WindowPlacement& file) {
    const WindowLayout layout = layoutWindows(input);
    // the sizes always follow, so that a window the user moved still wraps and fits
    editor.rect.width = layout.editor.width;
    editor.rect.height = layout.editor.height;
    file.rect.width = layout.file.width;
    file.rect.height = layout.file.height;
    editor.placed = file.placed = true;
    // note: only a change of place moves the windows; a size alone (a taller
    // display, a longer message) leaves where the user put them
    const bool samePlaces = anyApplied && layout.editor.x == applied.editor.x &&
                            layout.editor.y == applied.editor.y && layout.file.x == applied.file.x &&
                            layout.file.y == applied.file.y;
    if (samePlaces) {
        return;
    }
    editor.rect = layout.editor;
    file.rect = layout.file;
    editor.moveNow = file.moveNow = true;
    applied = layout;
    anyApplied = true;
}
