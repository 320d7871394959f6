// The frame's step that feeds WindowLayout from Dear ImGui: the display
// size, the generator panel's right edge and the Editor's last drawn size go
// in, the Editor's and File window's placements come out. Call inside the GUI
// frame, after the generator's panel and before the Editor and File windows.
#pragma once

#include "app/EditorWindow.h"
#include "app/FileWindow.h"
#include "app/WindowLayout.h"

void arrangeEditorAndFile(WindowArranger& arranger, const char* panelTitle, EditorWindow& editor,
                          FileWindow& file);
