// The "File" window: a path field and four buttons that get a planet out of
// the app and back in: "Save preset", "Load preset", "Export mesh" (.glb,
// .obj or .ply by the path's extension; with "LOD levels" above 1 each
// coarser level goes to a file of the same format beside it, PATH-lodI.EXT),
// "Screenshot" (PNG of the window) and "Heightmap" (16-bit PNGs and a JSON
// sidecar).
//
// A button whose file (or one of the files it writes: levels of detail,
// heightmap faces and sidecar) exists already asks first: the window names
// the file and offers "Replace" and "Cancel"; nothing is written before
// "Replace". Every result is shown in the window and written to standard output. A
// preset is checked whole before any value reaches the planet, so a bad file
// leaves the planet on screen as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/BackgroundExport.h"
#include "app/WindowLayout.h"

class Planet;

class FileWindow {
public:
    char path[1024] = "planet.json"; // the path field; relative to the working directory
    std::string message;             // result of the last action, shown under the buttons
    bool messageIsError = false;     // shown in red when set
    std::string pendingScreenshot;   // a requested screenshot waiting for the frame to be drawn
    int lodLevels = 1;               // levels of detail an export writes, the full mesh included
    WindowPlacement placement;       // where the app wants it: its width, and the most height it may take
    // Called before an export reads the planet's mesh, to bring it up to
    // date (the eroding sphere's normals); may be empty.
    std::function<void()> beforeMeshRead;

    // Draws the window; call inside the GUI frame, after the generator's panel.
    void draw(Planet& planet);
    // Called once the frame (planet, composite and GUI) is drawn into the
    // window's back buffer and before the swap: takes a requested screenshot.
    void afterFrameDrawn(int framebufferWidth, int framebufferHeight);

    // The buttons' actions. Each reports its result and returns whether it succeeded.
    bool savePreset(const Planet& planet, const std::string& file);
    // Sets the planet to its generator's defaults overridden by the preset's
    // values, and sets regenerate; or changes nothing when the preset is bad.
    bool loadPreset(Planet& planet, const std::string& file);
    // Exports at once, on this thread.
    bool exportMesh(const Planet& planet, const std::string& file);
    // The "Export mesh" button: the export runs on a thread of its own (see
    // BackgroundExport) and reports when it ends; false when it cannot start.
    bool startExport(const Planet& planet, const std::string& file);
    // An export is running (the window keeps drawing to show its end).
    bool exportRunning() const { return exporting.running(); }
    // The path must end in .png; see writeHeightmap for the files written.
    bool exportHeightmap(const Planet& planet, const std::string& file);
    // Checks the name; the picture is taken by the next afterFrameDrawn.
    bool requestScreenshot(const std::string& file);

    // The actions a button starts; asked about before an existing file is replaced.
    enum class Action { SavePreset, ExportMesh, Screenshot, Heightmap };
    // The files an action on this path writes.
    std::vector<std::string> filesWrittenBy(Action action, const std::string& file) const;
    std::string replaceQuestion; // "a.json exists. Replace it?" while an action waits for an answer

private:
    bool report(bool succeeded, const std::string& text);
    // The export format the path's extension names; false, reported, when it names none.
    bool meshFormatOf(const std::string& file, MeshFormat& format);
    // Runs the action, or asks first when it would replace a file.
    void start(Action action, Planet& planet, const std::string& file);
    void run(Action action, Planet& planet, const std::string& file);
    Action waitingAction = Action::SavePreset; // what "Replace" runs
    std::string waitingFile;                   // on which path
    BackgroundExport exporting;                // the mesh export running off this thread, if any
};
