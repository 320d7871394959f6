// The File window's widgets and actions. The actions are thin: presets,
// export and the colouring live in the exchange library and the screenshot
// writer in the view; this file adds the widgets and the reporting.
#include "app/FileWindow.h"

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <iostream>
#include <vector>

#include <imgui.h>

#include "exchange/FiniteValues.h"
#include "exchange/Heightmap.h"
#include "exchange/LodFiles.h"
#include "exchange/MeshExport.h"
#include "exchange/PlanetPreset.h"
#include "files/PrintableText.h"
#include "params/ParameterSets.h"
#include "params/PlanetParameters.h"
#include "sphere/Planet.h"
#include "ui/PanelFit.h"
#include "view/FramebufferPng.h"

namespace {

// Draws the File window and carries out its buttons on the path typed there. Actions that write go
// through start, which asks before replacing an existing file, and then run, which picks the
// method; loading a preset skips both. Outcomes end in report, whose message draw shows in a later
// frame or the same one. Two actions finish later: a mesh export is collected by draw through
// takeResult, and a screenshot is written by afterFrameDrawn.
bool endsWithPng(const std::string& file) {
    // Without this check size() - 4 would wrap around for a shorter name and substr would throw.
    if (file.size() < 4) {
        return false;
    }
    std::string extension = file.substr(file.size() - 4);
    for (char& c : extension) {
        // Folds ASCII capitals only, whatever the locale: 'P' is 80 and becomes 112, 'p', so
        // "A.PNG" passes.
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return extension == ".png";
}

} // namespace

void FileWindow::draw(Planet& planet) {
    // Top right, clear of the generator's panel and of the Editor; the app
    // places it (see WindowLayout.h), and without a placement it opens top right.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    if (!placement.placed) {
        // Recomputed each frame while the app gives no placement, so the size limits below have a
        // width; the position itself is applied only on first use. The height of FLT_MAX leaves
        // the window free to grow.
        placement.rect =
            ScreenRect{display.x - fileWindowWidth - layoutEdge, layoutEdge, fileWindowWidth, FLT_MAX};
        ImGui::SetNextWindowPos(ImVec2(placement.rect.x, placement.rect.y), ImGuiCond_FirstUseEver);
    }
    if (placement.moveNow) {
        ImGui::SetNextWindowPos(ImVec2(placement.rect.x, placement.rect.y), ImGuiCond_Always);
        placement.moveNow = false;
    }
    // The width is the layout's; the height follows the contents, so a long
    // message shows whole (wrapped), down to the display's bottom edge, where it scrolls.
    ImGui::SetNextWindowSizeConstraints(ImVec2(placement.rect.width, 0.0f),
                                        ImVec2(placement.rect.width, std::max(placement.rect.height, 60.0f)));
    ImGui::Begin("File", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    keepWindowInsideDisplay();
    ImGui::InputText("Path", path, sizeof(path));
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("Presets .json, meshes .glb .obj .ply, screenshots and heightmaps .png");
    }
    const std::string file = path;
    // waitingFile is the path the question was asked about, so editing the field after that
    // withdraws the question.
    if (file != waitingFile) {
        replaceQuestion.clear(); // a new path drops the question about the old one
    }
    if (ImGui::Button("Save preset")) {
        start(Action::SavePreset, planet, file);
    }
    ImGui::SameLine();
    if (ImGui::Button("Load preset")) {
        // Loading overwrites no file and needs no question, but one still open from another button
        // must not outlive this click.
        replaceQuestion.clear();
        loadPreset(planet, file);
    }
    ImGui::SameLine();
    if (ImGui::Button("Export mesh")) {
        start(Action::ExportMesh, planet, file);
    }
    ImGui::SameLine();
    if (ImGui::Button("Screenshot")) {
        start(Action::Screenshot, planet, file);
    }
    if (ImGui::Button("Heightmap")) {
        start(Action::Heightmap, planet, file);
    }
    ImGui::SameLine();
    // the slider takes what is left of the line after its label, so the
    // label stays whole at any window width
    const float labelWidth = ImGui::CalcTextSize("LOD levels").x + ImGui::GetStyle().ItemInnerSpacing.x;
    // At least 40 pixels: with 100 left and a label of 75 the slider would get 25, so it takes 40
    // and the label runs past the edge.
    ImGui::SetNextItemWidth(std::max(40.0f, ImGui::GetContentRegionAvail().x - labelWidth));
    ImGui::SliderInt("LOD levels", &lodLevels, 1, maxLodLevels, "%d", ImGuiSliderFlags_AlwaysClamp);
    // a finished export reports like any action; a running one can be cancelled
    bool exported = false;
    std::string exportMessage;
    // Taken before the message is drawn below, so the outcome shows in the frame that collects it.
    if (exporting.takeResult(exported, exportMessage)) {
        report(exported, exportMessage);
    }
    if (exporting.running()) {
        ImGui::Text("Exporting %s ... %.0f s", quotedPath(exporting.file()).c_str(),
                    exporting.runningSeconds());
        ImGui::SameLine();
        if (ImGui::Button("Cancel export")) {
            exporting.cancel();
        }
    }
    // An open question hides the last message, which returns once the question is answered or
    // dropped.
    if (!replaceQuestion.empty()) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(ImVec4(1.0f, 0.85f, 0.4f, 1.0f), "%s", replaceQuestion.c_str());
        ImGui::PopTextWrapPos();
        if (ImGui::Button("Replace")) {
            replaceQuestion.clear();
            // Calls run, not start, which would find the same file and ask again. It uses the
            // remembered action and file, the ones the question named.
            run(waitingAction, planet, waitingFile);
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel")) {
            replaceQuestion.clear();
        }
    } else if (!message.empty()) {
        const ImVec4 colour =
            messageIsError ? ImVec4(1.0f, 0.4f, 0.4f, 1.0f) : ImVec4(0.6f, 1.0f, 0.6f, 1.0f);
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(colour, "%s", message.c_str());
        ImGui::PopTextWrapPos();
    }
    ImGui::End();
}

// Lists the paths to check before writing; nothing is created here. An export with lodLevels 3
// gives the file and levels 1 and 2. A heightmap to "moon.png" gives that path, "moon.json" and
// "moon-face0.png" to "moon-face5.png", eight in all. The stem is the name less its last four
// characters; the extension is checked later, by exportHeightmap.
std::vector<std::string> FileWindow::filesWrittenBy(Action action, const std::string& file) const {
    std::vector<std::string> files{file};
    if (action == Action::ExportMesh) {
        for (int32_t level = 1; level < lodLevels; ++level) {
            files.push_back(lodFilePath(file, level));
        }
    }
    if (action == Action::Heightmap && file.size() > 4) {
        const std::string_view stem(file.data(), file.size() - 4);
        files.emplace_back(stem).append(".json");
        for (char face = '0'; face <= '5'; ++face) {
            files.emplace_back(stem).append("-face").append(1, face).append(".png");
        }
    }
    return files;
}

// Asks about the first existing file only; one "Replace" answers for the whole action. With
// nothing in the way the action runs at once.
void FileWindow::start(Action action, Planet& planet, const std::string& file) {
    for (const std::string& written : filesWrittenBy(action, file)) {
        std::error_code error;
        // The error_code overload does not throw inside the GUI frame; a failed lookup counts as
        // no file. An empty path passes through, so the action itself reports it.
        if (!written.empty() && std::filesystem::exists(written, error)) {
            waitingAction = action;
            waitingFile = file;
            replaceQuestion = quotedPath(written);
            replaceQuestion.append(" exists. Replace it?");
            return;
        }
    }
    replaceQuestion.clear();
    run(action, planet, file);
}

void FileWindow::run(Action action, Planet& planet, const std::string& file) {
    // Only these two actions read the mesh, so only they call the hook, and it must come before
    // the switch, where the reading starts. An unset hook is skipped.
    if ((action == Action::ExportMesh || action == Action::Heightmap) && beforeMeshRead) {
        beforeMeshRead();
    }
    switch (action) {
    case Action::SavePreset:
        savePreset(planet, file);
        break;
    case Action::ExportMesh:
        startExport(planet, file);
        break;
    case Action::Screenshot:
        requestScreenshot(file);
        break;
    case Action::Heightmap:
        exportHeightmap(planet, file);
        break;
    }
}

// Called after each drawn frame; does nothing unless requestScreenshot has left a name.
void FileWindow::afterFrameDrawn(int framebufferWidth, int framebufferHeight) {
    if (pendingScreenshot.empty()) {
        return;
    }
    const std::string file = pendingScreenshot;
    // Cleared before writing, so a failure is reported once and not retried every frame.
    pendingScreenshot.clear();
    std::string error;
    if (writeFramebufferPng(0, framebufferWidth, framebufferHeight, file, error)) {
        report(true, "Saved screenshot " + file + " (" + std::to_string(framebufferWidth) + "x" +
                         std::to_string(framebufferHeight) + ")");
    } else {
        report(false, "Screenshot failed: " + error);
    }
}

bool FileWindow::savePreset(const Planet& planet, const std::string& file) {
    std::string error;
    if (!writePresetFile(file, captureSettings(planet), error)) {
        return report(false, "Save preset failed: " + error);
    }
    return report(true, "Saved preset " + file);
}

bool FileWindow::loadPreset(Planet& planet, const std::string& file) {
    Preset preset;
    std::string error;
    // A preset gives the same planet whatever the window held before: the
    // keys it leaves out take their defaults.
    PlanetSettings settings = defaultSettings(planet.kind());
    if (!readPresetFile(file, preset, error) || !applyPreset(preset, settings, error)) {
        return report(false, "Load preset failed: " + error);
    }
    applySettings(settings, planet);
    return report(true, "Loaded preset " + file);
}

// Reports its own failure, so callers just return false; format may be used only after true.
bool FileWindow::meshFormatOf(const std::string& file, MeshFormat& format) {
    if (file.empty()) {
        return report(false, "Export mesh failed: no file name given (the path is empty)");
    }
    if (!meshFormatFromPath(file, format)) {
        return report(false, "Export mesh failed: " + file + " must end in .glb, .obj or .ply");
    }
    return true;
}

bool FileWindow::exportMesh(const Planet& planet, const std::string& file) {
    MeshFormat format;
    if (!meshFormatOf(file, format)) {
        return false;
    }
    // Every format takes levels: each coarser one goes to a file beside this one.
    std::vector<WrittenMesh> written;
    std::string error;
    const ExportOptions options{false, lodLevels};
    if (!exportPlanet(file, format, planet, options, written, error)) {
        return report(false, "Export mesh failed: " + error);
    }
    return report(true, exportedText(written, file, options));
}

// True means the export has started, not that it succeeded; draw reports the outcome later. A
// second request during an export is refused and the first goes on.
bool FileWindow::startExport(const Planet& planet, const std::string& file) {
    MeshFormat format;
    if (!meshFormatOf(file, format)) {
        return false;
    }
    if (!exporting.start(planet, file, format, ExportOptions{false, lodLevels})) {
        return report(false, "Export mesh: the export to " + exporting.file() + " is still running");
    }
    // Drops the previous action's outcome, which would otherwise stand under the progress line as
    // if it were this export's.
    message.clear();
    std::cout << "Exporting " << file << " in the background" << std::endl;
    return true;
}

bool FileWindow::exportHeightmap(const Planet& planet, const std::string& file) {
    if (!endsWithPng(file)) {
        return report(false, "Heightmap failed: " + file + " must end in .png");
    }
    std::vector<std::string> written;
    std::string error;
    if (!writeHeightmap(file, planet, written, error)) {
        return report(false, "Heightmap failed: " + error);
    }
    // The last path is named on its own and the others are counted as images: seven paths read as
    // "6 image(s) and" the seventh.
    return report(true, "Wrote heightmap " + std::to_string(written.size() - 1) + " image(s) and " +
                            written.back());
}

bool FileWindow::requestScreenshot(const std::string& file) {
    if (file.empty()) {
        return report(false, "Screenshot failed: no file name given (the path is empty)");
    }
    if (!endsWithPng(file)) {
        return report(false, "Screenshot failed: " + file + " must end in .png");
    }
    // Holds one name: a second request before the frame is drawn replaces the first.
    pendingScreenshot = file;
    return true;
}

// Hands succeeded back so that callers can report and return in one statement. The text stays
// until the next report or export start.
bool FileWindow::report(bool succeeded, const std::string& text) {
    message = text;
    messageIsError = !succeeded;
    std::cout << text << std::endl;
    return succeeded;
}
